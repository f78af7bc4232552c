// Branches the user opens and closes by hand in the Qt tree reach QPRC: the
// sign of that row's level follows, so that "Contraer Todo", "Expandir Todo"
// and every later redraw show what the levels say. The window's code is
// played by the menu's own routines on this thread.

#include "TreeWindowFixture.h"
#include "support/Waiting.h"

#include "menu/TreeNavigation.h"
#include "runtime/Properties.h"
#include "support/MenuLevels.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <vector>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

namespace C = qurvo::Control;

using testsupport::collapsedBut;
// Plays a user who opens and closes branches with the mouse and keyboard, and compares the tree's
// visible rows with the levels stored in the queue. A gesture changes the Qt tree first; the test
// then takes the resulting event on the window's side, and only after that are the levels
// compared. Menu routines such as CollapseAll are called directly, on the same queue and search
// text that the window shows. Each test starts from a fully collapsed tree with only the root
// visible.
const std::vector<long>& kCollapsed = testsupport::kCollapsedLevels;
const std::vector<long>& kExpanded = testsupport::kExpandedLevels;

class HandBranch : public TreeWindowTest {
protected:
    void SetUp() override
    {
        TreeWindowTest::SetUp();
        top()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
        // The starting state is made by the menu's own routine, so the tree and the levels agree
        // before the first gesture.
        CollapseAll(menu);
        QApplication::processEvents();
        ASSERT_EQ(levels(), kCollapsed);
        ASSERT_EQ(visibleRows(), std::vector<long> { 1 });
    }

    std::vector<long> levels() const
    {
        std::vector<long> out;
        // Queue records count from 1, so the loop runs up to and including the record count.
        for (std::size_t r = 1; r <= qprc.records(); ++r)
            out.push_back(qprc.row(r).LEVEL);
        return out;
    }

    QTreeWidgetItem* item(long row) const
    {
        // Each item carries its queue row number as user data. The iterator also visits items
        // inside closed branches, so a row is found even when it is not visible; an unknown row
        // gives null.
        for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
            if ((*it)->data(0, Qt::UserRole).toLongLong() == row)
                return *it;
        }
        return nullptr;
    }

    // A click on the box in front of the row, which opens or closes its branch.
    void clickArrow(long row)
    {
        QTreeWidgetItem* at = item(row);
        ASSERT_NE(at, nullptr);
        QRect r = tree()->visualItemRect(at);
        // The item's rectangle starts after the indentation, so the box sits half an indentation
        // to its left: with a left edge of 40 and an indentation of 20, the click goes to x = 30.
        // The row must be visible for its rectangle to mean anything.
        QPoint arrow(r.left() - tree()->indentation() / 2, r.center().y());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, arrow);
    }

    void clickRow(long row)
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item(row)).center());
    }

    // Clicks the button and takes its Accepted event, but does not run the button's action: the
    // test calls the matching menu routine afterwards.
    void press(int control)
    {
        QTest::mouseClick(widget(control), Qt::LeftButton);
        ASSERT_TRUE(windowTakes(rt::EVENT::Accepted, control));
    }

    // What the tree window's code does for a new selection in the tree.
    void newSelectionCopiesTheText()
    {
        // The choice is the row number in the queue, so it fetches the selected record directly.
        rt::GET(qprc, window->choice(C::List1));
        find = qprc.TEXTO.clipped();
        window->display();
    }

    rt::FixedString<1> secProc;
    int32_t row = 0;
    // Declared last because members are initialised in order of declaration, and this one is built
    // from the fields above it.
    MenuState menu { qprc, secProc, find, exact, row };
};

TEST_F(HandBranch, EachHandChangeLandsInItsRowsLevel)
{
    struct Step {
        const char* what;
        std::function<void()> act;
        int event;
        std::vector<long> levels;
        std::vector<long> visible;
    };
    // The steps form one sequence: each starts from the tree the step before it left, so they
    // cannot be reordered or run alone. Opening the root shows its children 2, 5, 11 and 16;
    // opening row 11 then adds 12 to 15.
    const Step steps[] = {
        { "a click on the root's box", [this] { clickArrow(1); }, rt::EVENT::Expanded, collapsedBut({ 1 }),
            { 1, 2, 5, 11, 16 } },
        { "a click on the box of \"Registro\"", [this] { clickArrow(11); }, rt::EVENT::Expanded,
            collapsedBut({ 1, 11 }), { 1, 2, 5, 11, 12, 13, 14, 15, 16 } },
        { "Left on \"Registro\"",
            [this] {
                // Keys act on the current item. The Right and minus steps that follow rely on row
                // 11 still being current.
                tree()->setCurrentItem(item(11));
                QTest::keyClick(tree(), Qt::Key_Left);
            },
            rt::EVENT::Contracted, collapsedBut({ 1 }), { 1, 2, 5, 11, 16 } },
        { "Right on \"Registro\"", [this] { QTest::keyClick(tree(), Qt::Key_Right); }, rt::EVENT::Expanded,
            collapsedBut({ 1, 11 }), { 1, 2, 5, 11, 12, 13, 14, 15, 16 } },
        { "- on \"Registro\"", [this] { QTest::keyClick(tree(), Qt::Key_Minus); }, rt::EVENT::Contracted,
            collapsedBut({ 1 }), { 1, 2, 5, 11, 16 } },
        { "+ on \"Consultas\"",
            [this] {
                tree()->setCurrentItem(item(5));
                QTest::keyClick(tree(), Qt::Key_Plus);
            },
            rt::EVENT::Expanded, collapsedBut({ 1, 5 }), { 1, 2, 5, 6, 7, 8, 9, 10, 11, 16 } },
        { "a click on the root's box again: the root closes, \"Consultas\" keeps its sign", [this] { clickArrow(1); },
            rt::EVENT::Contracted, collapsedBut({ 5 }), { 1 } },
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        auto e = windowTakes(s.event, C::List1);
        ASSERT_TRUE(e);
        // Takes whatever else the gesture caused, such as a selection change from setCurrentItem,
        // so that the next step does not meet leftover events.
        windowTakesAll();
        EXPECT_EQ(levels(), s.levels);
        EXPECT_EQ(visibleRows(), s.visible);
    }
}

TEST_F(HandBranch, TheWholeTreeButtonsWorkAfterHandChanges)
{
    // The root opened by hand, then "Contraer Todo".
    clickArrow(1);
    ASSERT_TRUE(windowTakes(rt::EVENT::Expanded, C::List1));
    ASSERT_EQ(visibleRows(), (std::vector<long> { 1, 2, 5, 11, 16 }));
    press(C::Button8);
    CollapseAll(menu);
    QApplication::processEvents();
    EXPECT_EQ(visibleRows(), std::vector<long> { 1 });
    EXPECT_EQ(levels(), kCollapsed);

    // Everything opened, "Registro" closed by hand, then "Expandir Todo".
    press(C::Button7);
    ExpandAll(menu);
    ShowFromFirstRow(menu);
    QApplication::processEvents();
    ASSERT_EQ(visibleRows(), testsupport::allMenuRows());
    clickArrow(11);
    ASSERT_TRUE(windowTakes(rt::EVENT::Contracted, C::List1));
    // Closing row 11 hides its four children, 12 to 15, and leaves 14 of the 18 rows.
    ASSERT_EQ(visibleRows().size(), 14u);
    press(C::Button7);
    ExpandAll(menu);
    ShowFromFirstRow(menu);
    QApplication::processEvents();
    EXPECT_EQ(visibleRows(), testsupport::allMenuRows());
    EXPECT_EQ(levels(), kExpanded);
}

TEST_F(HandBranch, ASearchHitInAClosedBranchOpensItAndCollapsingClosesItAgain)
{
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    entry->setFocus();
    QTest::keyClicks(entry, QStringLiteral("Clientes"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(windowTakes(rt::EVENT::Accepted, C::locFind));
    SearchTree(menu);
    ASSERT_TRUE(windowTakes(rt::EVENT::NewSelection, C::List1));
    newSelectionCopiesTheText();
    // Showing the hit opened rows 1 and 11 in the tree; their levels are compared only once the
    // remaining events have been taken.
    windowTakesAll();
    // The list opened the branches above "Clientes" to show it, and said so.
    EXPECT_EQ(tree()->currentItem(), item(13));
    EXPECT_EQ(visibleRows(), (std::vector<long> { 1, 2, 5, 11, 12, 13, 14, 15, 16 }));
    EXPECT_EQ(levels(), collapsedBut({ 1, 11 }));

    press(C::Button8);
    CollapseAll(menu);
    QApplication::processEvents();
    EXPECT_EQ(visibleRows(), std::vector<long> { 1 });
    // The branches opened by the search close like those opened by hand, because their levels had
    // turned positive too.
    EXPECT_EQ(levels(), kCollapsed);
}

TEST_F(HandBranch, AHandOpenedBranchStaysOpenThroughTheRedrawsOfAClickOnItsRow)
{
    clickArrow(1);
    clickArrow(11);
    const std::vector<long> open = { 1, 2, 5, 11, 12, 13, 14, 15, 16 };
    ASSERT_EQ(visibleRows(), open);
    // A click on "Clientes", whose new selection the window's code handles;
    // then a double click, which accepts the row and redraws.
    clickRow(13);
    ASSERT_TRUE(windowTakes(rt::EVENT::NewSelection, C::List1));
    newSelectionCopiesTheText();
    QApplication::processEvents();
    EXPECT_EQ(visibleRows(), open);
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item(13)).center());
    ASSERT_TRUE(windowTakes(rt::EVENT::Accepted, C::List1));
    window->select(C::List1, 13);
    window->setProp(0, rt::PROP::AcceptedRowMark, 10);
    window->display();
    windowTakesAll();
    EXPECT_EQ(visibleRows(), open);
    EXPECT_EQ(levels(), collapsedBut({ 1, 11 }));
    EXPECT_EQ(tree()->currentItem(), item(13));
}

}
