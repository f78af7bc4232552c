// The tree window on a screen scaled by two (QT_SCALE_FACTOR=2): geometry
// in logical pixels is unchanged, and the icon stays crisp, every icon pixel
// drawn as a two-by-two block of its exact colour.

#include "TreeWindowFixture.h"

#include "treewindow/Images.h"
#include "treewindow/TreeWindowLayout.h"

#include <QScreen>
#include <QTreeWidget>

namespace {

namespace C = qurvo::Control;
using ScaledTreeWindow = TreeWindowTest;

TEST_F(ScaledTreeWindow, RunsAtTwiceTheDevicePixels)
{
    ASSERT_DOUBLE_EQ(top()->devicePixelRatioF(), 2.0) << "QT_SCALE_FACTOR=2 is set for this suite";
    EXPECT_EQ(widget(C::Button1)->geometry(), pixels(3, 46, 207, 14));
    QImage picture = top()->grab().toImage();
    save(picture, "tree-window-scale2");
    EXPECT_EQ(picture.size(), top()->size() * 2);
    EXPECT_EQ(picture.pixel(px(212) * 2, py(200) * 2) & 0xFFFFFF, 0xAFC8E2u);
}

TEST_F(ScaledTreeWindow, IconStaysCrisp)
{
    QImage picture = widget(C::Button4)->grab().toImage();
    save(picture, "icon-button-scale2");
    const rt::ImageDecl& icon = qurvo::SUBIR1_ICO();
    int iconPixels = 0;
    for (uint32_t p : icon.argb)
        iconPixels += p != 0;
    EXPECT_EQ(countExact(picture, picture.rect(), qRgb(251, 170, 47)), iconPixels * 4);
    // Find the icon's top left device pixel and compare block by block.
    QPoint origin(-1, -1);
    for (int y = 0; y < picture.height() && origin.x() < 0; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFBAA2Fu) {
                origin = QPoint(x, y);
                break;
            }
    ASSERT_GE(origin.x(), 0);
    // The first visible pixel of the data is in row 0 at column 9.
    int firstX = 0;
    while (icon.argb[firstX] == 0)
        ++firstX;
    QPoint corner = origin - QPoint(firstX * 2, 0);
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x) {
            if (icon.argb[y * icon.width + x] == 0)
                continue;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    ASSERT_EQ(picture.pixel(corner.x() + x * 2 + dx, corner.y() + y * 2 + dy) & 0xFFFFFF, 0xFBAA2Fu)
                        << x << "," << y;
        }
}

}
