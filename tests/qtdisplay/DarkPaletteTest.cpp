// The tree window under a desktop's dark colour scheme (Qt's fusion style
// with a dark palette: light text on dark grounds). Where the window
// declares a background of its own, white for the tree list and the search
// field, its text must stand out on that background: the root row, the
// branch boxes and the text the user types.

#include "TreeWindowFixture.h"
#include "support/Waiting.h"

#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

namespace C = qurvo::Control;

// The contrast ratio of two colours as the accessibility guidelines count
// it: 1 for none, 21 for black on white; 4.5 is what text needs.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The highest contrast of any pixel of `area` against `background`.
double bestContrast(const QImage& image, const QRect& area, const QColor& background)
{
    double best = 1;
    QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

class DarkPalette : public TreeWindowTest {
protected:
    void SetUp() override
    {
        m_style = QApplication::style()->name();
        m_palette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette dark;
        const QColor ground(53, 53, 53), field(35, 35, 35), light(240, 240, 240);
        for (auto role : { QPalette::Window, QPalette::Button, QPalette::AlternateBase })
            dark.setColor(role, ground);
        dark.setColor(QPalette::Base, field);
        for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            dark.setColor(role, light);
        dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(QPalette::HighlightedText, Qt::black);
        QApplication::setPalette(dark);
        TreeWindowTest::SetUp();
    }

    void TearDown() override
    {
        TreeWindowTest::TearDown();
        QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
    }

    QString m_style;
    QPalette m_palette;
};

TEST_F(DarkPalette, TheRootRowItsBoxAndTheTypedSearchTextStandOutOnTheirWhite)
{
    ASSERT_LT(QApplication::palette().color(QPalette::Base).lightness(), 60) << "the case: a dark scheme";
    setOpen({ 1, 11 });
    redisplay();
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::keyClicks(entry, QStringLiteral("Clientes"));
    QTest::keyClick(entry, Qt::Key_Home);
    tree()->setFocus(); // the caret goes, the typed text stays
    QApplication::processEvents();
    drainInput();
    save(top()->grab().toImage(), "tree-window-dark");

    const QColor white(255, 255, 255);
    QImage list = tree()->viewport()->grab().toImage();
    ASSERT_EQ(list.pixelColor(list.width() - 3, list.height() - 3), white) << "the list keeps its declared white";
    const QRect root = tree()->visualItemRect(tree()->topLevelItem(0));
    EXPECT_GE(bestContrast(list, root, white), 4.5) << "the root row's text";
    const QRect box(0, root.top(), root.left(), root.height());
    EXPECT_GE(bestContrast(list, box, white), 3.0) << "the box that opens and closes the root";

    QImage field = entry->grab().toImage();
    const int frame = entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, entry) + 1;
    const QRect text = entry->rect().adjusted(frame, frame, -frame, -frame);
    ASSERT_EQ(entry->palette().color(QPalette::Base), white) << "the field keeps its declared white";
    EXPECT_GE(bestContrast(field, text, white), 4.5) << "the typed text";
}

}
