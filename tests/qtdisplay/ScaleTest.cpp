// The tree window on a screen scaled by two (QT_SCALE_FACTOR=2): geometry
// in logical pixels is unchanged, and the icon stays crisp, every icon pixel
// drawn as a two-by-two block of its exact colour.

#include "TreeWindowFixture.h"
#include "support/Waiting.h"

#include "treewindow/Images.h"
#include "treewindow/TreeWindowLayout.h"

#include "runtime/EventQueue.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

namespace C = qurvo::Control;
using ScaledTreeWindow = TreeWindowTest;

// Dialog units of a window's font, counted here from its metrics.
struct DialogUnitsOf {
    explicit DialogUnitsOf(const QWidget* w)
        : metrics(w->font())
    {
    }
    int toX(int units) const { return static_cast<int>(std::lround(units * metrics.averageCharWidth() / 4.0)); }
    int toY(int units) const { return static_cast<int>(std::lround(units * metrics.height() / 8.0)); }
    int fromY(int pixels) const { return static_cast<int>(std::lround(pixels * 8.0 / metrics.height())); }
    QFontMetrics metrics;
};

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

// At scale 2 the offscreen screen of 800 by 800 pixels is 400 by 400 of
// Qt's: the tree window, 361 units high, would be taller than that. It opens
// within the screen's free area, title bar included, and its code is told
// the size it got, in dialog units, as if the user had made it so.
TEST(ScaledFirstSize, TheTreeWindowOpensWithinTheScreenAndItsCodeKnows)
{
    QPRCQueue qprc;
    fillMenu(qprc);
    uint8_t exact = 0;
    rt::FixedString<255> find;
    auto window = rt::Window::open(qurvo::kTreeResource, qurvo::kTreeStructure, { &qprc, &exact, find.ref(), &qprc });
    ASSERT_NE(window, nullptr);
    while (rt::takeEvent()) { }
    window->show();
    QWidget* top = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (top = testDisplay().windowWidget(window->id())) && top->isVisible(); }, rttest::kPatienceMs));
    const QRect free = top->screen()->availableGeometry();
    ASSERT_LT(free.height(), DialogUnitsOf(top).toY(361)) << "the case: the declared size does not fit";
    const int titleBar = top->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, top);
    EXPECT_LE(top->height() + titleBar, free.height());
    EXPECT_LE(top->width(), free.width());
    EXPECT_EQ(top->width(), DialogUnitsOf(top).toX(214)) << "it was narrow enough";

    ASSERT_TRUE(QTest::qWaitFor([] { return rt::pendingEvents() > 0; }, rttest::kPatienceMs));
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(window->event().event, rt::EVENT::Sized);
    const rt::Rect client = window->position(0);
    EXPECT_EQ(client.width, 214);
    EXPECT_EQ(client.height, DialogUnitsOf(top).fromY(top->height()));
    EXPECT_LT(client.height, 361);
    window.reset();
    QApplication::processEvents();
}

}
