// The tree window's two images, as data: sizes, hot spot, colours and
// transparency, and what the resource lookup gives.

#include "runtime/Resources.h"
#include "treewindow/Images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

uint32_t at(const rt::ImageDecl& image, int x, int y)
{
    return image.argb[static_cast<std::size_t>(y) * image.width + x];
}

int visible(const rt::ImageDecl& image)
{
    int n = 0;
    for (uint32_t p : image.argb)
        n += (p >> 24) != 0;
    return n;
}

TEST(TreeWindowImages, SizesAndHotSpotsAreDeclared)
{
    struct Case {
        const rt::ImageDecl& image;
        const char* name;
        int width, height, hotX, hotY;
    };
    const Case cases[] = {
        { qurvo::MANO_CUR(), "MANO_CUR", 32, 32, 13, 3 },
        { qurvo::SUBIR1_ICO(), "SUBIR1_ICO", 20, 17, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.image.name, c.name);
        EXPECT_EQ(c.image.width, c.width);
        EXPECT_EQ(c.image.height, c.height);
        EXPECT_EQ(c.image.hotX, c.hotX);
        EXPECT_EQ(c.image.hotY, c.hotY);
        EXPECT_EQ(c.image.argb.size(), static_cast<std::size_t>(c.width * c.height));
    }
}

TEST(TreeWindowImages, HandIsBlackAndWhiteOnAFullyTransparentMask)
{
    const rt::ImageDecl& hand = qurvo::MANO_CUR();
    std::set<uint32_t> colours;
    for (uint32_t p : hand.argb) {
        uint32_t alpha = p >> 24;
        // The mask is all or nothing; a transparent pixel carries no colour.
        ASSERT_TRUE(alpha == 0 || alpha == 0xFF) << std::hex << p;
        if (alpha == 0)
            ASSERT_EQ(p, 0u);
        else
            colours.insert(p);
    }
    EXPECT_EQ(colours, (std::set<uint32_t> { 0xFF000000u, 0xFFFFFFFFu }));
    // Both colours are used a fair amount: an outline and its inside.
    EXPECT_GT(visible(hand), 150);
    EXPECT_LT(visible(hand), 32 * 32 / 2);
}

TEST(TreeWindowImages, HandPointsUpWithItsTipAtTheHotSpot)
{
    const rt::ImageDecl& hand = qurvo::MANO_CUR();
    // The tip is the topmost visible row, and the hot spot lies on it.
    int top = -1;
    for (int y = 0; y < hand.height && top < 0; ++y)
        for (int x = 0; x < hand.width; ++x)
            if (at(hand, x, y) >> 24) {
                top = y;
                break;
            }
    EXPECT_EQ(top, hand.hotY);
    EXPECT_EQ(at(hand, hand.hotX, hand.hotY), 0xFF000000u);
    // The raised finger is narrow: a few pixels wide for the rows under the
    // tip, while the palm lower down is much wider.
    auto width = [&](int y) {
        int n = 0;
        for (int x = 0; x < hand.width; ++x)
            n += (at(hand, x, y) >> 24) != 0;
        return n;
    };
    for (int y = hand.hotY + 1; y < hand.hotY + 5; ++y)
        EXPECT_LE(width(y), 4) << "row " << y;
    EXPECT_GE(width(20), 12);
}

TEST(TreeWindowImages, IconHasOneColourOnTransparent)
{
    const rt::ImageDecl& icon = qurvo::SUBIR1_ICO();
    for (uint32_t p : icon.argb)
        ASSERT_TRUE(p == 0 || p == 0xFFFBAA2Fu) << std::hex << p;
    EXPECT_EQ(qurvo::kSubirArgb, 0xFFFBAA2Fu); // red 251, green 170, blue 47
    EXPECT_GT(visible(icon), 100);
}

TEST(TreeWindowImages, IconIsAnArrowOnAStemOverABoxWithASlot)
{
    const rt::ImageDecl& icon = qurvo::SUBIR1_ICO();
    auto run = [&](int y) {
        int n = 0;
        for (int x = 0; x < icon.width; ++x)
            n += at(icon, x, y) != 0;
        return n;
    };
    // Arrow head: rows widen from the top; stem: narrower again; box: widest.
    EXPECT_LT(run(0), run(3));
    EXPECT_LT(run(3), run(6));
    EXPECT_LT(run(8), run(6));
    EXPECT_GT(run(11), run(6));
    // The slot: a row of the box whose middle is empty while its sides stand.
    bool slot = false;
    for (int y = 10; y < icon.height; ++y) {
        if (at(icon, 2, y) != 0 && at(icon, icon.width - 3, y) != 0 && at(icon, icon.width / 2, y) == 0)
            slot = true;
    }
    EXPECT_TRUE(slot);
}

TEST(TreeWindowImages, ResourceLookupFindsBothImages)
{
    EXPECT_EQ(rt::findImage("MANO_CUR"), &qurvo::MANO_CUR());
    EXPECT_EQ(rt::findImage("subir1_ico"), &qurvo::SUBIR1_ICO());
    EXPECT_EQ(rt::findImage("NO_SUCH_IMAGE"), nullptr);
}

}
