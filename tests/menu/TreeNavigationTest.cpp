/*
 * Checks how collapsing and expanding the whole menu tree rewrite the signed LEVEL of its queue
 * rows, and what each does to the window. Each test builds a menu for a user, opens the window,
 * runs the tree routines on the shared state s, then compares levels, row position or display
 * snapshots. Collapsing also returns to row 1 and redraws, while expanding changes levels alone
 * and leaves the redraw to ShowFromFirstRow.
 */
#include "MenuFixture.h"

#include "runtime/EventQueue.h"

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace menutest {
namespace {

using TreeNavigationTest = MenuTest;

// One signed level per row, in queue order: the size is the depth, and a minus marks a closed
// branch. As built only the root is closed; the groups at rows 2, 5, 11 and 16 are already
// positive beneath it.
constexpr const char* kFullBuilt = "-1 2 3 3 2 3 3 3 3 3 2 3 3 3 3 2 3 3";
constexpr const char* kFullCollapsed = "-1 -2 3 3 -2 3 3 3 3 3 -2 3 3 3 3 -2 3 3";
constexpr const char* kFullExpanded = "1 2 3 3 2 3 3 3 3 3 2 3 3 3 3 2 3 3";

// In "two", rows 2 and 5 are followed by a level 3 row and so turn to -2, while rows 4 and 7 have
// nothing below them and stay 2.
struct TreeCase {
    const char* name;
    std::string_view user;
    const char* built;
    const char* collapsed;
    const char* expanded;
};

// A group whose procedures were all refused has no branch and stays open.
constexpr TreeCase kTrees[] = {
    { "full", kEvery, kFullBuilt, kFullCollapsed, kFullExpanded },
    { "refused", kNobody, "-1 2 2 2 2", "-1 2 2 2 2", "1 2 2 2 2" },
    { "two", kTwo, "-1 2 3 2 2 3 2", "-1 -2 3 2 -2 3 2", "1 2 3 2 2 3 2" },
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// struct's raw bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class Trees : public TreeNavigationTest, public ::testing::WithParamInterface<TreeCase> { };

TEST_P(Trees, CollapseExpandAndBackAreIdempotent)
{
    const auto& c = GetParam();
    build(c.user, "1");
    ASSERT_EQ(levels(), c.built);
    openWindow();

    CollapseAll(s.menu);
    EXPECT_EQ(levels(), c.collapsed);
    CollapseAll(s.menu);
    EXPECT_EQ(levels(), c.collapsed);

    ExpandAll(s.menu);
    EXPECT_EQ(levels(), c.expanded);
    ExpandAll(s.menu);
    EXPECT_EQ(levels(), c.expanded);

    CollapseAll(s.menu);
    EXPECT_EQ(levels(), c.collapsed);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, Trees, ::testing::ValuesIn(kTrees), [](const auto& info) { return std::string(info.param.name); });

TEST_F(TreeNavigationTest, CollapseAllChangesOnlyTheSign)
{
    build(kEvery, "0");
    openWindow();
    ExpandAll(s.menu);
    std::vector<QPRCRecord> before;
    // Queue rows count from 1 and the vector from 0, so row i is compared with before[i - 1].
    for (long i = 1; i <= 18; ++i)
        before.push_back(s.QPRC.row(i));
    CollapseAll(s.menu);
    for (long i = 1; i <= 18; ++i) {
        auto after = s.QPRC.row(i);
        EXPECT_EQ(after.LEVEL < 0 ? -after.LEVEL : after.LEVEL, before[i - 1].LEVEL) << i;
        after.LEVEL = before[i - 1].LEVEL;
        EXPECT_EQ(
            std::string(after.TEXTO.view()) + std::string(after.ORDEN.view()) + std::string(after.PROCEDIMIENTO.view()),
            std::string(before[i - 1].TEXTO.view()) + std::string(before[i - 1].ORDEN.view())
                + std::string(before[i - 1].PROCEDIMIENTO.view()));
        EXPECT_EQ(after.NORMALFG, before[i - 1].NORMALFG);
        EXPECT_EQ(after.SELECTEDBG, before[i - 1].SELECTEDBG);
    }
}

TEST_F(TreeNavigationTest, CollapseAllShowsTheTreeFromRowOne)
{
    build(kEvery, "0");
    openWindow();
    ExpandAll(s.menu);
    // Moves both the buffer and the row variable off row 1, so that the checks below can see them
    // return.
    rt::GET(s.QPRC, 9);
    s.row = 9;
    const auto shownBefore = display().snapshotCount(window->id());

    CollapseAll(s.menu);

    EXPECT_EQ(s.row, 1);
    EXPECT_EQ(rt::POINTER(s.QPRC), 1);
    // The buffer holds row 1 with its new level.
    EXPECT_EQ(s.QPRC.LEVEL, -1);
    EXPECT_EQ(s.QPRC.TEXTO.toUtf8(), "Sistema de Documentación");
    // Must hold before the last snapshot is read, or that could be a picture from before the
    // collapse.
    ASSERT_GT(display().snapshotCount(window->id()), shownBefore);
    const auto snapshot = display().lastSnapshot(window->id());
    ASSERT_TRUE(snapshot);
    const auto& list = snapshot->controls.at(1);
    ASSERT_EQ(list.number, 2);
    ASSERT_EQ(list.rows.size(), 18u);
    std::string shown;
    for (const auto& row : list.rows)
        shown += (shown.empty() ? "" : " ") + std::to_string(row.level);
    EXPECT_EQ(shown, kFullCollapsed);
}

TEST_F(TreeNavigationTest, ExpandAllRedrawsNothingAndMovesNoSelection)
{
    build(kEvery, "0");
    openWindow();
    CollapseAll(s.menu);
    // Selection 4 and row 7 differ from each other and from 1, so a reset of either one shows.
    rt::SELECT(qurvo::Control::List1, 4);
    s.row = 7;
    const auto shownBefore = display().snapshotCount(window->id());

    ExpandAll(s.menu);

    EXPECT_EQ(levels(), kFullExpanded);
    EXPECT_EQ(rt::CHOICE(qurvo::Control::List1), 4);
    EXPECT_EQ(s.row, 7);
    EXPECT_EQ(display().snapshotCount(window->id()), shownBefore);
    EXPECT_EQ(rt::pendingEvents(), 0u);
}

TEST_F(TreeNavigationTest, ShowFromFirstRowAfterExpandAll)
{
    build(kEvery, "0");
    openWindow();
    CollapseAll(s.menu);
    ExpandAll(s.menu);
    rt::GET(s.QPRC, 12);
    s.row = 12;
    const auto shownBefore = display().snapshotCount(window->id());
    ShowFromFirstRow(s.menu);
    EXPECT_EQ(s.row, 1);
    // The buffer is read again from row 1, which is open here: 1, not the -1 a collapse leaves.
    EXPECT_EQ(s.QPRC.LEVEL, 1);
    EXPECT_EQ(rt::POINTER(s.QPRC), 1);
    EXPECT_GT(display().snapshotCount(window->id()), shownBefore);
}

}
}
