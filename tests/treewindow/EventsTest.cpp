// The tree window's events, driven through the headless display as a user
// would drive them, with TreeApp running on its own thread.

#include "TreeSession.h"

#include "support/Waiting.h"

#include "treewindow/TreeWindow.h"
#include "treewindow/TreeWindowLayout.h"

#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/EventQueue.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/Thread.h"

namespace treetest {
namespace {

using namespace rt::literals;

// Adds trace counts and a barrier to TreeTest. The tests act through the display and see the tree
// thread's work in its trace lines and snapshots. An effect is waited for directly; where a test
// must show that nothing happened, it passes the barrier first, since an early look would prove
// nothing. The barrier itself expands the tree and adds one Update, which later expectations have
// to allow for.
class EventsTest : public TreeTest {
protected:
    // START lines the tree thread wrote.
    int treeStarts() { return countLines(traceLines(), "^" + tid(treeThread) + " START "); }
    // Counts the trace lines of the notification that tells the host the tree has hidden itself.
    int hideNotifies() { return countLines(traceLines(), "^" + tid(treeThread) + " NOTIFY 2 "); }
    // Expand-all as a barrier: once its Update is traced, every earlier
    // event of the window has been handled.
    void barrier()
    {
        // Counted before the click: the tree thread may trace its Update at once, and a count
        // taken later would include it and make the wait below expect one more that never comes.
        const int before = updateCount();
        display().click(window, Button7);
        waitUpdates(before + 1);
    }
};

// Button1 starts BrwBAT without hiding the tree, without telling the host and without replacing
// the thread number kept from the last launch.
TEST_F(EventsTest, DefinidosPorUsuarioStartsBrwBatAndKeepsTheTreeUp)
{
    Scenario s;
    // With "1" a launch from the tree hides the window and notifies the host; the first part of
    // the test needs that to learn the launched thread's number.
    s.ocultaArbol = "1";
    openTree(s);

    // A launch first, so that loc:thread holds a number worth keeping.
    acceptRow(List1, 13);
    auto hidden = waitNotify(2);
    ASSERT_TRUE(hidden.has_value());
    const long launched = hidden->param;
    ASSERT_NE(launched, 0);
    // The launch has hidden the window. It has to be visible again before the button is clicked,
    // or the check that BrwBAT leaves it up would see the earlier hiding.
    rt::POST(qurvo::kShowTreeEvent, 0, treeThread);
    waitSnapshot([](const rt::WindowSnapshot& w) { return !w.hidden; }, "shown again");

    display().click(window, Button1);
    // Reset is the last of the three steps compared below, so once it is traced the copy of the
    // trace taken next holds the START as well.
    ASSERT_TRUE(waitForLine("^" + tid(treeThread) + " CALL WindowManager\\.Reset force=0$"));
    const auto lines = traceLines();
    const int update = findLine(lines, "^" + tid(treeThread) + " CALL WindowManager\\.Update$");
    const int start = findLine(lines, "^" + tid(treeThread) + " START (\\d+) HEVUT:BRWBAT stack=25000$");
    const int reset = findLine(lines, "^" + tid(treeThread) + " CALL WindowManager\\.Reset force=0$");
    EXPECT_GE(update, 0);
    // findLine() gives -1 for a missing line, so these comparisons check presence along with the
    // order Update, START, Reset.
    EXPECT_GT(start, update);
    EXPECT_GT(reset, start);
    EXPECT_FALSE(snapshot().hidden);
    // The one counted is from the launch of row 13.
    EXPECT_EQ(hideNotifies(), 1) << "BrwBAT is neither hidden for nor notified";

    // The hide button tells the host the thread of the last launch, not BrwBAT's.
    display().click(window, Button4);
    auto again = waitNotify(2);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->param, launched);
    EXPECT_EQ(closeTree().loc.thread, launched);
}

// Accepting a root or group row redraws and selects it but launches nothing, and it also sets the
// remembered thread back to 0.
TEST_F(EventsTest, GroupAndRootRowsStartNothingButAreSelected)
{
    Scenario s;
    s.ocultaArbol = "0";
    openTree(s);
    // This launch gives the remembered thread a value first; without it, the 0 expected at the end
    // would be the same as if nothing had ever been launched.
    acceptRow(List1, 13);
    ASSERT_TRUE(waitForLine("^" + tid(treeThread) + " START \\d+ WIFTA:BRWPRO stack=25000$"));
    // Taken after the START line has appeared, so the launch is part of the baseline.
    const int startsAfterLaunch = treeStarts();

    for (long row : { 1L, 2L, 5L, 11L, 16L }) {
        SCOPED_TRACE("row " + std::to_string(row));
        // Both counts are taken before the row is accepted, so that neither the Update nor the
        // redraw it causes can be missed.
        const int before = updateCount();
        const std::size_t shots = snapshots();
        acceptRow(List1, row);
        waitUpdates(before + 1);
        EXPECT_GT(snapshots(), shots) << "redrawn";
        const auto snap = snapshot();
        EXPECT_EQ(control(snap, List1).choice, row);
        EXPECT_FALSE(snap.hidden);
    }
    EXPECT_EQ(treeStarts(), startsAfterLaunch) << "no group or root row starts anything";

    // The last accepted row started nothing, so the hide button reports 0.
    display().click(window, Button4);
    auto hidden = waitNotify(2);
    ASSERT_TRUE(hidden.has_value());
    EXPECT_EQ(hidden->param, 0);
    const Outcome out = closeTree();
    EXPECT_EQ(out.loc.thread, 0);
    EXPECT_EQ(out.loc.choice, 16);
    // The accepted handling sets this property to 10 even for rows that launch nothing; it stays 0
    // when the handler stops early, as in the next test.
    EXPECT_EQ(out.props.at({ 0, qurvo::TreeProp::Prop7C86 }), 10);
}

// Row 0 means no current row: the handler's read of the queue fails and it returns before its
// Update, its launch and the property.
TEST_F(EventsTest, TreeAcceptedWithoutACurrentRowDoesNothing)
{
    openTree(Scenario {});
    const std::size_t shots = snapshots();
    acceptRow(List1, 0);
    barrier(); // one Update: the tree list's handler stopped before its own
    // The one Update is the barrier's own. Had the tree list's handler run to its end, there would
    // be two.
    EXPECT_EQ(updateCount(), 1);
    EXPECT_EQ(treeStarts(), 0);
    EXPECT_GT(snapshots(), shots); // the barrier's redraw only
    const Outcome out = closeTree();
    EXPECT_EQ(out.props.at({ 0, qurvo::TreeProp::Prop7C86 }), 0) << "the failed read returns before 0x7C86";
}

TEST_F(EventsTest, NewSelectionInTheTreeCopiesTheRowText)
{
    openTree(Scenario {});
    struct Case {
        long row;
        std::string_view text;
    };
    // Neighbouring cases have different texts, so a snapshot left from the case before cannot
    // satisfy the wait for the next one.
    const Case cases[] = { { 3, "Documentación"_cp }, { 13, "Clientes" }, { 1, "Sistema de Documentación"_cp },
        { 18, "Variables Generales de Usuario" } };
    for (const auto& c : cases) {
        display().selectRow(window, List1, c.row);
        const auto snap = waitSnapshot(
            [&](const rt::WindowSnapshot& w) { return control(w, locFind).value == c.text; }, std::string(c.text));
        EXPECT_EQ(control(snap, locFind).value, c.text);
    }
    // A new selection in the flat list leaves loc:find alone.
    display().selectRow(window, List2, 6);
    // Selecting in the flat list should change nothing that could be waited for, so the barrier
    // makes sure the event was handled before the field is read. The text expected is still that
    // of row 18, the last case above.
    barrier();
    EXPECT_EQ(control(snapshot(), locFind).value, "Variables Generales de Usuario");
    const Outcome out = closeTree();
    EXPECT_EQ(out.loc.row, 1) << "the barrier's expand-all reads row 1";
    EXPECT_EQ(out.loc.find, std::string_view("Variables Generales de Usuario"));
}

// The search ignores case here: "clientes" finds "Clientes" in row 13, makes that row current and
// puts the row's own text into the field.
TEST_F(EventsTest, SearchFieldFindsTheNextMatchingRow)
{
    openTree(Scenario {});
    display().enterText(window, locFind, "clientes");
    const auto snap = waitSnapshot([&](const rt::WindowSnapshot& w) { return control(w, locFind).value == "Clientes"; },
        "Clientes copied into the search field");
    EXPECT_EQ(control(snap, List1).choice, 13);
    EXPECT_TRUE(display().questions().empty());

    // Searching again looks for the whole text found last, after its row.
    display().answer(rt::BUTTON::No);
    // The answer is set before the search is accepted, because the question comes up on the tree's
    // thread and could otherwise be asked before there is an answer for it. No later row matches
    // "Clientes", so the search has to ask.
    display().accept(window, locFind);
    ASSERT_TRUE(display().waitForQuestions(1, kWait));
    const auto q = display().questions().at(0);
    EXPECT_EQ(q.text, "'Clientes' not found.\r\n\r\nContinue search from beginning?");
    EXPECT_EQ(q.caption, "Search results");
    // Waits until the handling of the No is over; the barrier's expand-all leaves the current row
    // alone, so row 13 can still be checked.
    barrier();
    EXPECT_EQ(control(snapshot(), List1).choice, 13) << "No leaves the current row";
}

// Accepting a row in the flat list expands the tree and makes the same row current there. With the
// exact box on, the tree list's accepted handling follows and launches the row's procedure.
TEST_F(EventsTest, FlatListExpandsAndSelectsAndLaunchesOnlyWhenExact)
{
    for (bool exact : { false, true }) {
        SCOPED_TRACE(exact ? "exact on" : "exact off");
        // Each pass needs an application and trace of its own: waitUpdates(1) and the count of no
        // starts both reckon from zero.
        freshApp();
        openTree(Scenario {});
        if (exact) {
            display().check(window, locExact, true);
            waitSnapshot([](const rt::WindowSnapshot&) { return true; }, "any");
        }
        acceptRow(List2, 13);
        const auto snap = waitSnapshot(
            [&](const rt::WindowSnapshot& w) { return control(w, List1).choice == 13; }, "row 13 current in the tree");
        // The tree opens collapsed, so the expanded levels are the work of the accepted row.
        EXPECT_EQ(levels(snap), kExpanded);
        if (exact) {
            ASSERT_TRUE(waitForLine("^" + tid(treeThread) + " START \\d+ WIFTA:BRWPRO stack=25000$"));
            waitUpdates(1); // the tree list's accepted handling ran to its end
            EXPECT_EQ(closeTree().props.at({ 0, qurvo::TreeProp::Prop7C86 }), 10);
        } else {
            // With exact off there is no launch to wait for; after the barrier a START would
            // already be in the trace.
            barrier();
            EXPECT_EQ(treeStarts(), 0);
            // Still 0, which shows that the tree list's accepted handling did not run.
            EXPECT_EQ(closeTree().props.at({ 0, qurvo::TreeProp::Prop7C86 }), 0);
        }
        closeSiblings();
    }
}

TEST_F(EventsTest, ExpandAndCollapseButtons)
{
    openTree(Scenario {});
    display().click(window, Button7);
    // The sign of a row's level tells whether its branch is open, so comparing the whole list of
    // levels checks every row's state at once.
    auto snap = waitSnapshot([&](const rt::WindowSnapshot& w) { return levels(w) == kExpanded; }, "expanded");
    EXPECT_EQ(levels(snap), kExpanded);
    display().click(window, Button8);
    snap = waitSnapshot([&](const rt::WindowSnapshot& w) { return levels(w) == kCollapsed; }, "collapsed");
    EXPECT_EQ(levels(snap), kCollapsed);
    const Outcome out = closeTree();
    EXPECT_EQ(out.loc.row, 1);
}

// A branch the user opened or closed by hand is in QPRC, so that the two
// buttons act on it like on any other.
TEST_F(EventsTest, TheButtonsActOnBranchesChangedByHand)
{
    openTree(Scenario {});
    // Flips the open or closed state of one row in a copy of the levels. Rows count from 1 and the
    // vector from 0, so row 11 is levels[10].
    auto withSign = [](std::vector<long> levels, long row) {
        levels[row - 1] = -levels[row - 1];
        return levels;
    };
    display().setBranch(window, List1, 1, true);
    waitSnapshot([&](const rt::WindowSnapshot& w) { return levels(w) == withSign(kCollapsed, 1); }, "the root open");
    // Only the root is open at this point, and by hand; the button must bring back the fully
    // collapsed levels.
    display().click(window, Button8);
    auto snap = waitSnapshot([&](const rt::WindowSnapshot& w) { return levels(w) == kCollapsed; }, "collapsed");
    EXPECT_EQ(levels(snap), kCollapsed);
    display().click(window, Button7);
    waitSnapshot([&](const rt::WindowSnapshot& w) { return levels(w) == kExpanded; }, "expanded");
    display().setBranch(window, List1, 11, false);
    waitSnapshot([&](const rt::WindowSnapshot& w) { return levels(w) == withSign(kExpanded, 11); }, "Registro closed");
    // The reverse case: all is expanded but row 11, and expand-all must open that one again.
    display().click(window, Button7);
    snap = waitSnapshot([&](const rt::WindowSnapshot& w) { return levels(w) == kExpanded; }, "expanded again");
    EXPECT_EQ(levels(snap), kExpanded);
    closeTree();
}

TEST_F(EventsTest, HideButtonBeforeAnyLaunchAndShowTree)
{
    openTree(Scenario {});
    display().click(window, Button4);
    auto hidden = waitNotify(2);
    ASSERT_TRUE(hidden.has_value());
    // Nothing has been launched yet, so the host is told thread 0.
    EXPECT_EQ(hidden->param, 0);
    EXPECT_EQ(hidden->notifyThread, treeThread);
    const auto lines = traceLines();
    // The order matters to the host: by the time it gets the notification, the window must already
    // be out of sight.
    EXPECT_TRUE(hiddenBefore(lines, treeThread, findLine(lines, "^" + tid(treeThread) + " NOTIFY 2 ")))
        << "hidden before the host is told";

    rt::POST(qurvo::kShowTreeEvent, 0, treeThread);
    waitSnapshot([](const rt::WindowSnapshot& w) { return !w.hidden; }, "shown again");

    // While visible the show-tree event only redraws.
    const std::size_t shots = snapshots();
    // The snapshots were counted before this post, so the one awaited next is drawn after it and
    // not left from the showing above.
    rt::POST(qurvo::kShowTreeEvent, 0, treeThread);
    const auto snap = snapshotAfter(shots);
    EXPECT_FALSE(snap.hidden);
    EXPECT_EQ(hideNotifies(), 1);
}

// Resizing changes the width and height of the tree list alone; its corner, the button and the
// sheet stay where they were.
TEST_F(EventsTest, ResizeKeepsTheTreeListFilling)
{
    openTree(Scenario {});
    const auto before = snapshot();
    const rt::Rect button1 = control(before, Button1).at;
    const rt::Rect sheet = control(before, Sheet1).at;
    const rt::Rect list = control(before, List1).at;
    struct Case {
        int width, height, listWidth, listHeight;
    };
    // The list keeps 4 units at the right and 3 below, as declared: at the
    // declared size 214 by 361 it is as it was when the window opened.
    const Case cases[] = { { 400, 300, 392, 236 }, { 214, 361, 206, 297 }, { 300, 500, 292, 436 }, { 100, 100, 92, 36 },
        { 60, 50, 52, 0 } };
    // The list starts at 4, 61. At 400 by 300 it gets 400 - 4 - 4 = 392 by 300 - 61 - 3 = 236. At
    // 60 by 50 the height would be 50 - 61 - 3 = -14, and is held at 0.
    for (const auto& c : cases) {
        display().resize(window, c.width, c.height);
        const rt::Rect want { list.x, list.y, c.listWidth, c.listHeight };
        const auto snap = waitSnapshot(
            [&](const rt::WindowSnapshot& w) { return control(w, List1).at == want; }, "the list follows the size");
        EXPECT_EQ(control(snap, Button1).at, button1);
        EXPECT_EQ(control(snap, Sheet1).at, sheet);
    }
}

TEST_F(EventsTest, AltF11ShowsTheTranslationFields)
{
    Scenario s;
    openTree(s);
    display().pressKey(window, rt::KEY::AltF11);
    auto line = waitForLine("^" + tid(treeThread) + " CALL DOLKI:O_TRAERTF ");
    ASSERT_TRUE(line.has_value());
    EXPECT_NE(line->find("key=\"Qurvo_TreeApp\""), std::string::npos) << *line;
    EXPECT_NE(line->find("module=\"qurvO\""), std::string::npos) << *line;
    EXPECT_NE(line->find("proc=\"Qurvo:TreeApp\""), std::string::npos) << *line;
    EXPECT_NE(line->find("app=\"" + app + "\""), std::string::npos) << *line;
    closeSiblings();
    // The barrier passes only if the tree window still handles its events after the call.
    barrier();
}

// Goes through the three outcomes of the security question: agreed with the right to define,
// agreed without it, and cancelled.
TEST_F(EventsTest, AltF12AsksAndDefinesSecurityOnTheWindowsThread)
{
    enum class Answer { YesWithRight, YesWithoutRight, Cancel };
    for (Answer a : { Answer::YesWithRight, Answer::YesWithoutRight, Answer::Cancel }) {
        SCOPED_TRACE(static_cast<int>(a));
        freshApp();
        Scenario s;
        s.wam045Right = a == Answer::YesWithRight;
        // The two blanks at the end must not reach the question's caption, which is expected to
        // end in "7".
        s.cnfOpcion = "Opción 7  "_cp;
        openTree(s);
        // A known value beforehand, so that Cancel can be seen to leave it alone and Yes to
        // replace it.
        WAM::Proceso.set("Otro");
        display().answer(a == Answer::Cancel ? rt::BUTTON::Cancel : rt::BUTTON::Yes);
        display().pressKey(window, rt::KEY::AltF12);
        ASSERT_TRUE(display().waitForQuestions(1, kWait));
        const auto q = display().questions().at(0);
        EXPECT_EQ(q.text, "Define Seguridad en qurvO\n para el Procedimiento :\n ? Qurvo:TreeApp");
        EXPECT_EQ(q.caption, std::string("QURVO VERSION Opción 7"_cp));
        EXPECT_EQ(q.icon, 32515);
        EXPECT_EQ(q.buttons, 66);
        EXPECT_EQ(q.defaultButton, 64);
        EXPECT_EQ(q.style, 2);
        EXPECT_EQ(q.thread, treeThread);

        const std::string t = "^" + tid(treeThread) + " ";
        if (a == Answer::YesWithRight) {
            // WAM045 runs on the tree's own thread: its window belongs to it.
            ASSERT_TRUE(waitForLine(t + "CALL DOLKI:WAM045 controls=5 fields=0$"));
            uint64_t definition = 0;
            // The definition window's number is not known in advance, so any open window other
            // than the tree's is taken for it; 0 stands for none yet.
            ASSERT_TRUE(rttest::waitUntil(
                [&] {
                    for (uint64_t w : display().openWindows()) {
                        if (w != window)
                            definition = w;
                    }
                    return definition != 0;
                },
                rttest::Deadline(kWait)))
                << "the definition window did not open";
            const auto shown = display().lastSnapshot(definition);
            ASSERT_TRUE(shown.has_value());
            EXPECT_EQ(shown->thread, treeThread);
            // It lists the controls it was handed, in their order.
            std::vector<std::string> listed;
            // Gathers the rows of all controls, so the test need not know which of them is the
            // list.
            for (const auto& c : shown->controls) {
                for (const auto& row : c.rows)
                    listed.push_back(row.text);
            }
            // Guards the indexing below, which would run past the end of a shorter list.
            ASSERT_GE(listed.size(), kFiveNames.size());
            for (std::size_t i = 0; i < kFiveNames.size(); ++i)
                EXPECT_NE(listed[i].find(kFiveNames[i]), std::string::npos) << listed[i];
            // Has to come before the barrier: the tree's thread is inside WAM045 while this window
            // is open and could not handle the barrier's click.
            display().closeWindow(definition);
        }
        barrier();
        const auto lines = traceLines();
        // Matches whatever digit the check returned; -1 means that the right was never asked for,
        // as Cancel requires.
        const int verify = findLine(lines, t + "CALL DOLKI:O_VERIFI .*proc=\"WAM045\" -> (\\d)$");
        switch (a) {
        case Answer::YesWithRight:
            EXPECT_GE(verify, 0);
            // The name has 13 characters; the 14th, a blank, shows that it ends there.
            EXPECT_EQ(WAM::Proceso.get().substr(0, 14), "Qurvo:TreeApp ");
            break;
        case Answer::YesWithoutRight:
            // The right is asked for and refused with 0. The procedure's name is set all the same,
            // so it is stored whether or not the right is given.
            EXPECT_GE(findLine(lines, t + "CALL DOLKI:O_VERIFI .*proc=\"WAM045\" -> 0$"), 0);
            EXPECT_EQ(countLines(lines, "DOLKI:WAM045 "), 0) << "nothing opens";
            EXPECT_EQ(WAM::Proceso.get().substr(0, 14), "Qurvo:TreeApp ");
            EXPECT_EQ(display().openWindows().size(), 1u);
            break;
        case Answer::Cancel:
            EXPECT_EQ(verify, -1);
            EXPECT_EQ(countLines(lines, "DOLKI:WAM045 "), 0);
            EXPECT_EQ(WAM::Proceso.get().substr(0, 5), "Otro ") << "nothing changes";
            break;
        }
        EXPECT_EQ(display().questions().size(), 1u) << "no message of the window's own";
        const Outcome out = closeTree();
        EXPECT_EQ(out.loc.procName, std::string_view());
    }
}

}
}
