// Pictures of the tree window drawn by the Qt display from its declaration:
// fonts and geometry in dialog units, colours, the tree's open and closed
// branches. Each picture is saved for a person to look at.

#include "TreeWindowFixture.h"

#include "treewindow/Images.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QTabWidget>
#include <QTreeWidget>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

namespace C = qurvo::Control;

// The declared number has blue in its highest colour byte: E2 is blue 226, C8 green 200 and AF red
// 175, the reverse of qRgb's argument order.
constexpr QRgb kBackground = qRgb(175, 200, 226); // 0x00E2C8AF
constexpr QRgb kMagenta = qRgb(255, 0, 255);
constexpr QRgb kDarkRed = qRgb(128, 0, 0);
constexpr QRgb kYellow = qRgb(255, 255, 0);

using TreeWindowPicture = TreeWindowTest;

// The expected face depends on the machine: the declared one if it is installed, else DejaVu Sans.
// A machine with neither fails here, and the pixel positions in the other tests follow this font.
TEST_F(TreeWindowPicture, WindowFontIsTheDeclaredFaceOrTheClosestInstalled)
{
    bool declared = QFontDatabase::families().contains(QStringLiteral("MS Sans Serif"));
    QString expected = declared ? QStringLiteral("MS Sans Serif") : QStringLiteral("DejaVu Sans");
    EXPECT_EQ(top()->font().family(), expected);
    EXPECT_EQ(top()->font().pointSize(), 8);
    EXPECT_EQ(tree()->font().weight(), QFont::Bold) << "the tree list declares Arial bold";
    EXPECT_EQ(widget(C::Button1)->font().weight(), QFont::Normal);
}

// Positions and sizes are compared in pixels after the same rounding the fixture uses. The search
// field at (7, 18) lies inside the sheet's area, yet its parent must be the window, because its
// coordinates count from the client area's corner.
TEST_F(TreeWindowPicture, EveryControlSitsAtItsDialogUnits)
{
    struct Place {
        int control, x, y, w, h;
    };
    const Place places[] = {
        { C::Button1, 3, 46, 207, 14 },
        { C::List1, 4, 61, 206, 297 },
        { C::Sheet1, 3, 1, 207, 44 },
        { C::locFind, 7, 18, 11, 10 },
        { C::List2, 21, 18, 169, 10 },
        { C::Button7, 87, 30, 62, 14 },
        { C::Button4, 150, 30, 42, 14 },
        { C::Button8, 24, 30, 62, 14 },
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.control);
        QWidget* w = widget(p.control);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), top()) << "placed from the client area's corner";
        EXPECT_EQ(w->geometry(), pixels(p.x, p.y, p.w, p.h));
        EXPECT_TRUE(w->isVisible());
    }
    // The check box takes its own size at its declared corner.
    QWidget* box = widget(C::locExact);
    // The declaration supplies just the corner; the size has to equal the widget's own hint, which
    // varies with font and style.
    EXPECT_EQ(box->pos(), QPoint(px(191), py(18)));
    EXPECT_EQ(box->size(), box->sizeHint());
    EXPECT_EQ(top()->size(), QSize(px(214), py(361)));
}

// The list covers x 4 to 210 and y 61 to 358 in a window of 214 by 361 units. So x 212 falls in
// the strip at its right and y 360 in the gap below it.
TEST_F(TreeWindowPicture, BackgroundIsTheDeclaredColour)
{
    QImage picture = top()->grab().toImage();
    save(picture, "tree-window-collapsed");
    // The strip right of the tree list and the gap under it belong to the window.
    EXPECT_EQ(picture.pixel(px(212), py(200)) & 0xFFFFFF, kBackground & 0xFFFFFF);
    EXPECT_EQ(picture.pixel(px(100), py(360)) & 0xFFFFFF, kBackground & 0xFFFFFF);
    // The strip is four units wide and loses one pixel on either side, which keeps rounded edges
    // out of the count. Nine tenths of its pixels must match, leaving room for a few that belong
    // to a neighbour's border.
    EXPECT_GT(countExact(picture, QRect(px(210) + 1, py(61), px(4) - 2, py(297)), kBackground),
        (px(4) - 2) * py(297) * 9 / 10);
}

// fillMenu leaves the root at level -1, so its seventeen descendants are in the queue but not on
// view.
TEST_F(TreeWindowPicture, CollapsedRootShowsOnlyItsOwnRow)
{
    ASSERT_EQ(visibleRows(), (std::vector<long> { 1 }));
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), QStringLiteral("Sistema de Documentación"));
    QImage picture = tree()->viewport()->grab().toImage();
    QRect first = tree()->visualItemRect(tree()->topLevelItem(0));
    // Below the one row the list is empty white.
    QRect below(0, first.bottom() + 2, picture.width(), picture.height() - first.bottom() - 2);
    EXPECT_EQ(countExact(picture, below, qRgb(255, 255, 255)), below.width() * below.height());
    // The root's text has the list's own colour (no colour of its own).
    EXPECT_GT(countNear(picture, first, tree()->palette().color(QPalette::Text), 40), 10);
    // Magenta is the colour of a level 2 row, so finding it here would mean the root took a
    // group's colour.
    EXPECT_EQ(countNear(picture, first, kMagenta, 40), 0);
}

TEST_F(TreeWindowPicture, ExpandingShowsTheChildrenInTheirColours)
{
    // These are the root and the four groups. The other rows get negative levels, which hides
    // nothing because they have no children.
    setOpen({ 1, 2, 5, 11, 16 });
    redisplay();
    std::vector<long> all;
    for (long r = 1; r <= 18; ++r)
        all.push_back(r);
    ASSERT_EQ(visibleRows(), all);
    // The whole window too, for a person to compare with the collapsed one.
    save(top()->grab().toImage(), "tree-window-expanded");
    QImage picture = tree()->viewport()->grab().toImage();
    save(picture, "tree-list-expanded");
    struct Look {
        long row;
        QRgb text;
    };
    const Look looks[] = { { 2, kMagenta }, { 3, kDarkRed }, { 5, kMagenta }, { 13, kDarkRed }, { 16, kMagenta },
        { 18, kDarkRed } };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.row);
        // Items are found by the queue row number stored with them rather than by position or
        // text.
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree()); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toLongLong() == l.row)
                item = *it;
        ASSERT_NE(item, nullptr);
        QRect r = tree()->visualItemRect(item);
        EXPECT_GT(countNear(picture, r, QColor(l.text), 40), 8);
        // Checks that the other level's colour is absent too. The two cannot be confused at
        // tolerance 40: magenta needs red of at least 215, dark red at most 168.
        QRgb other = l.text == kMagenta ? kDarkRed : kMagenta;
        EXPECT_EQ(countNear(picture, r, QColor(other), 40), 0);
    }
    // Children lie further right than their parents.
    auto indentOf = [&](int row) {
        // Walks down from the root, so a row number equals a position only because all branches
        // are open here.
        QModelIndex at = tree()->model()->index(0, 0);
        for (int i = 1; i < row; ++i)
            at = tree()->indexBelow(at);
        return tree()->visualRect(at).left();
    };
    EXPECT_LT(indentOf(1), indentOf(2));
    EXPECT_LT(indentOf(2), indentOf(3));
}

TEST_F(TreeWindowPicture, SelectedRowUsesItsSelectedColours)
{
    // Row 13 lies under group 11, so both the root and that group must be open for it to be drawn.
    setOpen({ 1, 11 });
    window->select(C::List1, 13); // "Clientes", dark red on yellow when selected
    redisplay();
    ASSERT_EQ(tree()->currentItem()->text(0), QStringLiteral("Clientes"));
    QImage picture = tree()->viewport()->grab().toImage();
    save(picture, "tree-list-selected");
    QRect r = tree()->visualItemRect(tree()->currentItem());
    // The yellow fill is flat and can be counted exactly, and the text covers less than half of
    // it. The text needs the tolerant count because its edges are blended.
    EXPECT_GT(countExact(picture, r, kYellow), r.width() * r.height() / 2);
    EXPECT_GT(countNear(picture, r, QColor(kDarkRed), 40), 8);
}

// An icon pixel counts when its value is not zero. Equality with the exact colour count shows that
// the icon is drawn unscaled and unblended, and that nothing else on the button has its colour.
TEST_F(TreeWindowPicture, IconButtonShowsEveryIconPixelInItsColour)
{
    QImage picture = widget(C::Button4)->grab().toImage();
    save(picture, "icon-button");
    int iconPixels = 0;
    for (uint32_t p : qurvo::SUBIR1_ICO().argb)
        iconPixels += p != 0;
    EXPECT_EQ(countExact(picture, picture.rect(), qRgb(251, 170, 47)), iconPixels);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(widget(C::Button4))->text().isEmpty());
}

// The root is collapsed, so the tree shows one row while the drop-down must hold all eighteen.
// Combo indexes start at 0, so index 12 is queue row 13.
TEST_F(TreeWindowPicture, DropDownListsEveryRowFlatAndKeepsToItsRows)
{
    auto* combo = qobject_cast<QComboBox*>(widget(C::List2));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->maxVisibleItems(), 35);
    ASSERT_EQ(combo->count(), 18) << "hidden rows of the tree are listed too";
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Sistema de Documentación"));
    EXPECT_EQ(combo->itemText(12), QStringLiteral("Clientes"));
    // The list has its real height only once the popup is open and Qt has processed the opening.
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = combo->view();
    save(view->window()->grab().toImage(), "drop-down-open");
    int rowHeight = view->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    EXPECT_GE(view->viewport()->height() / rowHeight, 18) << "every row shows without scrolling";
    combo->hidePopup();
}

TEST_F(TreeWindowPicture, DropDownShowsAtMostItsDeclaredRows)
{
    // Forty rows, more than the declaration lets the drop-down show at once.
    for (int i = 0; i < 22; ++i) {
        // Only these two fields are set; the others keep what the queue's buffer last held, which
        // does not matter for counting rows. The 22 additions to the 18 menu rows make 40.
        qprc.TEXTO = "Extra";
        qprc.LEVEL = 3;
        rt::ADD(qprc);
    }
    redisplay();
    auto* combo = qobject_cast<QComboBox*>(widget(C::List2));
    ASSERT_EQ(combo->count(), 40);
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = combo->view();
    int rowHeight = view->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    // Rounds to the nearest whole row, so a few pixels of frame do not matter. With rows of 17
    // pixels and a view of 590, plain division gives 34, but (590 + 8) / 17 gives 35.
    int shown = (view->viewport()->height() + rowHeight / 2) / rowHeight;
    EXPECT_EQ(shown, 35);
    combo->hidePopup();
}

}
