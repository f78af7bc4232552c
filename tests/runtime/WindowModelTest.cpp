/*
 * Drives a test window through a headless display and checks that its bound variables, its
 * properties and the snapshots sent to the display agree. Input enters through the display, often
 * from another thread, and waits in the queue of the window's thread; nextEvent stores its effect
 * and hands it out, after which EVENT, FIELD and ACCEPTED describe it. Queue and current window
 * belong to the thread, so fixtures drain the queue and close windows before removing the display.
 * The last tests cover calls from a wrong thread, or from one with no window.
 */
#include "support/TestWindow.h"

#include "runtime/EventQueue.h"
#include "runtime/Properties.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using testwin::Ctl::Button;
using testwin::Ctl::Check;
using testwin::Ctl::Drop;
using testwin::Ctl::Entry;
using testwin::Ctl::Tree;

// Empties the calling thread's queue, which outlives any one window, so that no test starts with
// events of the one before.
void drain()
{
    while (rt::takeEvent()) { }
}

// Gives each test a shown window over a queue of three rows with levels -1, 2 and 3: a closed
// root, an open group and a leaf. Both the tree and the drop list draw these rows.
class WindowModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::setDisplay(&display);
        drain();
        bound.addRow("Sistema", -1, 0x0000FF);
        bound.addRow("Clientes", 2);
        bound.addRow("Facturas", 3, 0xFF00FF);
        window = testwin::openTestWindow(bound);
        ASSERT_NE(window, nullptr);
        window->show();
    }
    void TearDown() override
    {
        // Closed before the display is withdrawn; the drain comes last to catch what closing or
        // late input left in the queue.
        window.reset();
        rt::setDisplay(nullptr);
        drain();
    }

    // Acts as the user from another thread, then waits for the event to
    // arrive in this thread's queue and takes it.
    void actFromAnotherThread(const std::function<bool(rt::HeadlessDisplay&, uint64_t)>& act)
    {
        bool delivered = false;
        std::thread user([&] { delivered = act(display, window->id()); });
        // Joining before delivered is read makes the other thread's write visible here, and means
        // the act is over before the wait begins.
        user.join();
        // A failed ASSERT leaves only this helper. The calling test goes on, so its own checks may
        // then fail as well.
        ASSERT_TRUE(delivered);
        ASSERT_TRUE(testwin::waitPending(1));
        ASSERT_TRUE(window->nextEvent());
    }

    rt::WindowSnapshot last() { return display.lastSnapshot(window->id()).value(); }
    // Control numbers start at 1 and the vector at 0; at() throws on a number outside it. The
    // result points into s, so a snapshot that is a temporary must not be used beyond the same
    // full expression.
    const rt::ControlSnapshot& control(const rt::WindowSnapshot& s, int n) { return s.controls.at(n - 1); }

    rt::HeadlessDisplay display;
    testwin::Bound bound;
    std::unique_ptr<rt::Window> window;
};

TEST_F(WindowModel, StoresWhatTheUserDidBeforeTheEventIsHandedOut)
{
    // One user action, the event and field it must give, and a check run while that event is the
    // current one.
    struct Case {
        const char* what;
        std::function<bool(rt::HeadlessDisplay&, uint64_t)> act;
        int event;
        int field;
        std::function<void()> check;
    };
    // The cases share one window and run in order. The last one expects row 3 because an earlier
    // case selected it, and the check box is switched off after having been switched on.
    const Case cases[] = {
        { "entry text cut to the field's length", [](auto& d, auto w) { return d.enterText(w, Entry, "abcdefghij"); },
            rt::EVENT::Accepted, Entry,
            [&] {
                // The field holds five characters, so ten typed ones are cut to "abcde". Reading
                // the Text property gives the same stored value.
                EXPECT_EQ(bound.find.view(), "abcde");
                EXPECT_EQ(rt::currentWindow()->propText(Entry, rt::PROP::Text), "abcde");
            } },
        { "a shorter text is padded", [](auto& d, auto w) { return d.enterText(w, Entry, "ab"); }, rt::EVENT::Accepted,
            Entry, [&] { EXPECT_EQ(bound.find.view(), "ab   "); } },
        { "check box on stores 1", [](auto& d, auto w) { return d.check(w, Check, true); }, rt::EVENT::Accepted, Check,
            [&] { EXPECT_EQ(bound.exact, 1); } },
        { "check box off stores 0", [](auto& d, auto w) { return d.check(w, Check, false); }, rt::EVENT::Accepted,
            Check, [&] { EXPECT_EQ(bound.exact, 0); } },
        { "a new row in the tree", [](auto& d, auto w) { return d.selectRow(w, Tree, 3); }, rt::EVENT::NewSelection,
            Tree,
            [&] {
                EXPECT_EQ(rt::CHOICE(Tree), 3);
                EXPECT_EQ(rt::PROP(Tree, rt::PROP::Selected), 3);
                // Tree and Drop show the same rows, yet each keeps a choice of its own.
                EXPECT_EQ(rt::CHOICE(Drop), 0);
            } },
        { "a new size of the window", [](auto& d, auto w) { return d.resize(w, 400, 300); }, rt::EVENT::Sized, 0,
            [&] {
                // Control 0 stands for the window itself.
                rt::Rect at = rt::GETPOSITION(0);
                EXPECT_EQ(at.width, 400);
                EXPECT_EQ(at.height, 300);
            } },
        { "enter on the tree accepts its current row", [](auto& d, auto w) { return d.accept(w, Tree); },
            rt::EVENT::Accepted, Tree, [&] { EXPECT_EQ(rt::CHOICE(Tree), 3); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        actFromAnotherThread(c.act);
        EXPECT_EQ(rt::EVENT(), c.event);
        EXPECT_EQ(rt::FIELD(), c.field);
        // ACCEPTED gives the field for an Accepted event and 0 for other events: after a new
        // selection in the tree, FIELD is Tree and ACCEPTED is 0.
        EXPECT_EQ(rt::ACCEPTED(), c.event == rt::EVENT::Accepted ? c.field : 0);
        c.check();
    }
}

// A branch opened or closed by hand reaches the queue: the sign of that
// row's level says what the tree list shows, the depth stays, and the
// record buffer and the current position are left as they were.
TEST_F(WindowModel, ABranchOpenedOrClosedByHandIsWrittenIntoItsRowsLevel)
{
    // Loads row 3 into the record buffer and makes it current, a state the writes to other rows
    // must not disturb.
    rt::GET(bound.rows, 3);
    // A copy, because a view would follow the buffer and compare equal to itself even after a
    // change.
    const std::string buffered(bound.rows.TEXTO.view());
    struct Case {
        const char* what;
        int control;
        long row;
        bool open;
        std::vector<long> levels;
    };
    // Each case starts from the levels the one before left. From -1, 2, 3 the root is opened to 1,
    // then the group is closed to -2; closing it again must not flip the sign back.
    const Case cases[] = {
        { "the closed root opened", Tree, 1, true, { 1, 2, 3 } },
        { "an open group closed", Tree, 2, false, { 1, -2, 3 } },
        { "closed again: stays closed", Tree, 2, false, { 1, -2, 3 } },
        { "opened again", Tree, 2, true, { 1, 2, 3 } },
        { "the root closed", Tree, 1, false, { -1, 2, 3 } },
        { "the last row, a leaf: has no branch to close", Tree, 3, false, { -1, 2, 3 } },
        { "no such row", Tree, 9, true, { -1, 2, 3 } },
        { "no row", Tree, 0, true, { -1, 2, 3 } },
        { "a list that draws no tree", Drop, 2, false, { -1, 2, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        actFromAnotherThread([&](auto& d, auto w) { return d.setBranch(w, c.control, c.row, c.open); });
        // The event is handed out even where nothing is written, as for row 9, row 0 or the list
        // without a tree.
        EXPECT_EQ(rt::EVENT(), c.open ? rt::EVENT::Expanded : rt::EVENT::Contracted);
        EXPECT_EQ(rt::FIELD(), c.control);
        std::vector<long> levels;
        // Rows are numbered from 1, so the last one is records() itself.
        for (std::size_t r = 1; r <= bound.rows.records(); ++r)
            levels.push_back(bound.rows.row(r).LEVEL);
        EXPECT_EQ(levels, c.levels);
        std::vector<long> drawn;
        // Kept in a variable on purpose: looping straight over control(last(), Tree).rows would
        // let the snapshot die before the loop reads it, in standards before C++23.
        const rt::WindowSnapshot shown = last();
        for (const auto& row : control(shown, Tree).rows)
            drawn.push_back(row.level);
        EXPECT_EQ(drawn, c.levels) << "the display is told what the queue now says";
        EXPECT_EQ(rt::POINTER(bound.rows), 3);
        EXPECT_EQ(bound.rows.TEXTO.view(), buffered);
        EXPECT_EQ(bound.rows.LEVEL, 3) << "the buffer keeps the row it held";
    }
}

// The codes the system's windows alert and report are those of the system
// (Alt+F11 0x47A, Alt+F12 0x47B), built from a base key and modifier bits.
TEST(KeyCodes, AreTheSystemsNumbersBuiltFromTheBaseKeyAndTheModifiers)
{
    using namespace rt::KEY;
    // Modifier bits sit above the base key: Alt 0x400 with F11 0x7A gives 0x47A, Ctrl 0x200 with
    // Enter 0x0D gives 0x20D, and Shift 0x100 with 'A' 0x41 gives 0x141.
    const std::pair<int, int> codes[] = { { AltF11, 0x47A }, { AltF12, 0x47B }, { F(1), 0x70 }, { F(12), 0x7B },
        { Shift | 'A', 0x141 }, { Ctrl | Enter, 0x20D }, { Alt | Escape, 0x41B }, { Tab, 0x09 } };
    for (auto [built, system] : codes)
        EXPECT_EQ(built, system);
    // The two masks take a code apart again: from 0x47A, BaseKey leaves 0x7A and Modifiers leaves
    // 0x400.
    EXPECT_EQ(AltF11 & BaseKey, F(11));
    EXPECT_EQ(AltF11 & Modifiers, Alt);
}

TEST_F(WindowModel, OnlyAlertedKeysBecomeEvents)
{
    rt::ALERT(rt::KEY::AltF12);
    EXPECT_TRUE(window->isAlerted(rt::KEY::AltF12));
    EXPECT_FALSE(window->isAlerted(rt::KEY::AltF11));
    std::thread user([&] {
        display.pressKey(window->id(), rt::KEY::AltF11);
        display.pressKey(window->id(), rt::KEY::AltF12);
        rt::Event shown;
        // A marker sent after both keys. When it follows directly on Alt+F12, the unalerted
        // Alt+F11 was passed over without becoming an event.
        shown.event = 99999;
        display.deliver(window->id(), shown);
    });
    user.join();
    // All three inputs are counted as pending, the unalerted key too; it is discarded later, when
    // nextEvent reaches it.
    ASSERT_TRUE(testwin::waitPending(3));
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::EVENT(), rt::EVENT::AlertKey);
    EXPECT_EQ(rt::KEYCODE(), rt::KEY::AltF12);
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::EVENT(), 99999) << "the key that is not alerted is not an event";
    EXPECT_EQ(rt::pendingEvents(), 0u);
    EXPECT_EQ(last().alertKeys, std::vector<int> { rt::KEY::AltF12 });

    // PRESSKEY puts keys into the window's own input the same way.
    rt::PRESSKEY(5);
    // A key pressed by the code and not alerted leaves nothing pending, though pressedKeys still
    // lists it below.
    EXPECT_EQ(rt::pendingEvents(), 0u);
    rt::PRESSKEY(rt::KEY::AltF12);
    ASSERT_TRUE(testwin::waitPending(1));
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::EVENT(), rt::EVENT::AlertKey);
    EXPECT_EQ(rt::KEYCODE(), rt::KEY::AltF12);
    // Holds what PRESSKEY sent, alerted or not; the keys pressed through the display earlier are
    // not in it.
    EXPECT_EQ(window->pressedKeys(), (std::vector<int> { 5, rt::KEY::AltF12 }));
}

// The user acts on a control while the window's code is still setting the
// window up; by the time the event comes up, the code has hidden or
// disabled that control. What the user did there is not taken.
// Text typed into an entry and not yet handed over rides on the next event
// of any control, and is in the variable before that event is handed out,
// even when the event itself is then dropped.
TEST_F(WindowModel, TypedTextIsStoredBeforeTheEventThatCarriesIt)
{
    // Builds an event for one control that carries text for the entry, so the sender of the event
    // and the owner of the text differ.
    auto carrying = [](int event, int control, std::string text) {
        rt::Event e;
        e.event = event;
        e.control = control;
        e.typed.push_back({ Entry, std::move(text) });
        return e;
    };
    // All three are queued before the first is taken. The text of each must be stored only when
    // its own event comes up, or "abc" would already be overwritten at the first check.
    ASSERT_TRUE(display.deliver(window->id(), carrying(rt::EVENT::Accepted, Button, "abc")));
    ASSERT_TRUE(display.deliver(window->id(), carrying(rt::EVENT::NewSelection, Drop, "defghij")));
    ASSERT_TRUE(display.deliver(window->id(), carrying(rt::EVENT::Accepted, Button, "kl")));
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::ACCEPTED(), Button);
    EXPECT_EQ(bound.find.view(), "abc  ");
    EXPECT_EQ(control(last(), Entry).value, "abc") << "the display is told";
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::FIELD(), Drop);
    EXPECT_EQ(bound.find.view(), "defgh") << "cut to the field's length";
    // The third event, a click on this button, is already waiting when the button is disabled.
    rt::SETPROP(Button, rt::PROP::Disable, 1);
    // Queued behind the dropped click, this event gives nextEvent something to return; without it
    // the call could wait for input.
    rt::POST(0x500);
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::EVENT(), 0x500) << "the click on the disabled button is dropped";
    EXPECT_EQ(bound.find.view(), "kl   ") << "what it carried is kept";

    // An entry out of use takes nothing.
    rt::SETPROP(Entry, rt::PROP::Disable, 1);
    // The event is for the tree, which is in use, so it is handed out. The text it carries belongs
    // to the disabled entry and is left behind.
    ASSERT_TRUE(display.deliver(window->id(), carrying(rt::EVENT::NewSelection, Tree, "zz")));
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(bound.find.view(), "kl   ");
}

TEST_F(WindowModel, InputForAControlHiddenOrDisabledMeanwhileIsDropped)
{
    rt::trace::startCapture();
    // Lines captured by an earlier test would otherwise be searched along with those of this one.
    rt::trace::clearCaptured();
    // Three inputs are queued while their controls are usable. The two controls are put out of use
    // only afterwards, so the decision has to fall when the event is taken, not when it is sent.
    ASSERT_TRUE(display.click(window->id(), Button));
    ASSERT_TRUE(display.enterText(window->id(), Entry, "abc"));
    ASSERT_TRUE(display.selectRow(window->id(), Tree, 2));
    rt::SETPROP(Button, rt::PROP::Disable, 1);
    rt::SETPROP(Entry, rt::PROP::Hide, 1);
    rt::POST(0x500);
    ASSERT_TRUE(window->nextEvent());
    // The first event to come out is the third one sent: nextEvent goes past both dropped inputs
    // in a single call.
    EXPECT_EQ(rt::EVENT(), rt::EVENT::NewSelection) << "a control still in use takes its input";
    EXPECT_EQ(rt::CHOICE(Tree), 2);
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::EVENT(), 0x500);
    EXPECT_TRUE(bound.find.isBlank()) << "the hidden entry's text is not stored";
    rt::trace::stopCapture();
    const auto lines = rt::trace::captured();
    const std::string id = std::to_string(window->id());
    // Each dropped input leaves one trace line naming the event, the control and the window, so
    // that lost input can be explained later.
    for (const auto& [event, control] : { std::pair { rt::EVENT::Accepted, Button }, { rt::EVENT::Accepted, Entry } }) {
        const std::string line = std::to_string(rt::THREAD()) + " INPUT " + std::to_string(event)
            + " control=" + std::to_string(control) + " window=" + id + " dropped: the control is hidden or disabled";
        EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
    }

    // The program's own events for such a control are still its own business.
    rt::POST(rt::EVENT::Accepted, Button);
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::ACCEPTED(), Button);
}

TEST_F(WindowModel, PropertiesChangeTheModelAndWhatTheDisplayShows)
{
    // The byte F3 is the letter ó in CP1252. The snapshot has to carry the title in those same
    // bytes, with no conversion.
    const std::string title = "Sistema de Documentaci\xF3n";
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void(const rt::WindowSnapshot&)> check;
    };
    // State carries over from case to case: the button stays hidden and the entry stays disabled
    // once their cases have run.
    const Case cases[] = {
        { "hide the window", [] { rt::SETPROP(0, rt::PROP::Hide, 1); },
            [&](const auto& s) {
                EXPECT_TRUE(s.hidden);
                EXPECT_EQ(rt::PROP(0, rt::PROP::Hide), 1);
                EXPECT_FALSE(control(s, Button).hidden);
            } },
        { "show it again", [] { rt::SETPROP(0, rt::PROP::Hide, 0); },
            [&](const auto& s) {
                EXPECT_FALSE(s.hidden);
                EXPECT_EQ(rt::PROP(0, rt::PROP::Hide), 0);
            } },
        { "hide a control", [] { rt::SETPROP(Button, rt::PROP::Hide, 1); },
            [&](const auto& s) {
                EXPECT_TRUE(control(s, Button).hidden);
                // Hiding one control must not touch the window's own flag, just as hiding the
                // window left the button's flag alone.
                EXPECT_FALSE(s.hidden);
                EXPECT_EQ(rt::PROP(Button, rt::PROP::Hide), 1);
            } },
        { "disable a control", [] { rt::SETPROP(Entry, rt::PROP::Disable, 1); },
            [&](const auto& s) {
                EXPECT_TRUE(control(s, Entry).disabled);
                EXPECT_FALSE(control(s, Button).disabled);
                EXPECT_EQ(rt::PROP(Entry, rt::PROP::Disable), 1);
            } },
        { "the window's title", [&] { rt::SETPROP(0, rt::PROP::Text, title); },
            [&](const auto& s) {
                EXPECT_EQ(s.title, title);
                EXPECT_EQ(rt::currentWindow()->propText(0, rt::PROP::Text), title);
            } },
        { "a list's current row", [] { rt::SETPROP(Tree, rt::PROP::Selected, 2); },
            [&](const auto& s) {
                EXPECT_EQ(control(s, Tree).choice, 2);
                EXPECT_EQ(rt::CHOICE(Tree), 2);
            } },
        { "numbers without a meaning are kept",
            [] {
                rt::SETPROP(0, 0x7A47, 19);
                rt::SETPROP(0, 0x7C86, 10);
                rt::SETPROP(Tree, 0x7CFD, 10);
                // A property set as text can be read as a number: "-3" comes back as -3, just as
                // 19 set above as a number can be read as the text "19".
                rt::SETPROP(Tree, 0x7C05, "-3");
            },
            [&](const auto&) {
                EXPECT_EQ(rt::PROP(0, 0x7A47), 19);
                EXPECT_EQ(rt::PROP(0, 0x7C86), 10);
                EXPECT_EQ(rt::currentWindow()->propText(0, 0x7A47), "19");
                EXPECT_EQ(rt::PROP(Tree, 0x7CFD), 10);
                EXPECT_EQ(rt::PROP(Tree, 0x7C05), -3);
                EXPECT_EQ(rt::PROP(Button, 0x7CFD), 0) << "kept per control";
                // A property that was never set reads as 0.
                EXPECT_EQ(rt::PROP(0, 0x7A48), 0);
            } },
        { "an entry's text is its variable", [] { rt::SETPROP(Entry, rt::PROP::Text, "xyzuvw"); },
            [&](const auto& s) {
                // The entry is still disabled from an earlier case. That keeps out what the user
                // types, but not what the code assigns, which is cut to five characters in the
                // same way.
                EXPECT_EQ(bound.find.view(), "xyzuv");
                EXPECT_EQ(control(s, Entry).value, "xyzuv");
            } },
        { "an entry's text given as a number is its variable too", [] { rt::SETPROP(Entry, rt::PROP::Text, 42L); },
            [&](const auto& s) {
                // The variable is padded with blanks to its length, while the display gets the
                // text without them.
                EXPECT_EQ(bound.find.view(), "42   ");
                EXPECT_EQ(control(s, Entry).value, "42");
                EXPECT_EQ(rt::PROP(Entry, rt::PROP::Text), 42);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count is compared so that a change made in the model but never sent to the display
        // is caught.
        std::size_t before = display.snapshotCount(window->id());
        c.set();
        EXPECT_GT(display.snapshotCount(window->id()), before) << "the display was told";
        c.check(last());
    }
}

TEST_F(WindowModel, SnapshotsDrawTheBoundVariablesThroughTheFormats)
{
    // Variables and queue are changed directly, after the window was shown. DISPLAY then has to
    // draw their present values, with the fourth row among them.
    bound.find = "hola";
    bound.exact = 1;
    bound.addRow("Proveedores", 3);
    rt::DISPLAY();
    rt::WindowSnapshot s = last();
    EXPECT_EQ(s.structure, "W1$WINDOW");
    EXPECT_EQ(s.background, 0x00E2C8AF);
    // The position left open stays marked as default in the snapshot; only the size is fixed.
    EXPECT_EQ(s.at, (rt::Rect { rt::kDefault, rt::kDefault, 214, 361 }));
    ASSERT_EQ(s.controls.size(), 7u);

    const auto& tree = control(s, Tree);
    EXPECT_EQ(tree.font.face, "Arial");
    EXPECT_EQ(tree.font.weight, 700);
    EXPECT_EQ(tree.format.tooltip, "Nombre");
    ASSERT_EQ(tree.rows.size(), 4u);
    EXPECT_EQ(tree.rows[0].text, "Sistema");
    EXPECT_EQ(tree.rows[0].foreground, 0x0000FF);
    // The sign travels to the display along with the depth: -1 is a closed branch at depth 1.
    EXPECT_EQ(tree.rows[0].level, -1);
    EXPECT_EQ(tree.rows[2].foreground, 0xFF00FF);
    EXPECT_EQ(tree.rows[2].selectedBackground, 0x00FFFF);
    EXPECT_EQ(tree.rows[3].text, "Proveedores");
    EXPECT_EQ(tree.rows[3].level, 3);

    const auto& drop = control(s, Drop);
    ASSERT_EQ(drop.rows.size(), 4u);
    // The drop list reads the same row as the tree through a format of its own, whose picture
    // keeps four characters: "Clientes" becomes "Clie".
    EXPECT_EQ(drop.rows[1].text, "Clie") << "through the picture s4";
    EXPECT_EQ(drop.rows[1].level, 0) << "the flat list reads no level";
    // The flat list takes no colour from the row either.
    EXPECT_EQ(drop.rows[1].foreground, rt::kNoColour);
    EXPECT_EQ(drop.dropRows, 35);

    EXPECT_EQ(control(s, Entry).value, "hola");
    EXPECT_EQ(control(s, Entry).maxLength, 5);
    EXPECT_TRUE(control(s, Check).checked);
    EXPECT_EQ(control(s, Check).tooltip, "Buscar Exactamente");
    EXPECT_EQ(control(s, Check).parent, testwin::Ctl::Tab);
    // The button names no font of its own, unlike the tree with its Arial.
    EXPECT_EQ(control(s, Button).font.face, "MS Sans Serif") << "the window's font";
    EXPECT_EQ(control(s, Button).text, "Definidos");
}

TEST_F(WindowModel, SetPositionKeepsWhatIsLeftOpen)
{
    // kDefault means "leave as it is" here: the tree stays at 4, 61 and takes the new width and
    // height only.
    rt::SETPOSITION(Tree, rt::kDefault, rt::kDefault, 391, 211);
    EXPECT_EQ(rt::GETPOSITION(Tree), (rt::Rect { 4, 61, 391, 211 }));
    EXPECT_EQ(control(last(), Tree).at, (rt::Rect { 4, 61, 391, 211 }));
    // Other controls are not laid out again when one of them changes size.
    EXPECT_EQ(rt::GETPOSITION(Button), (rt::Rect { 3, 46, 207, 14 }));
}

TEST_F(WindowModel, NotificationsPostsAndUserEventsAreWindowEvents)
{
    // The code 1 and the parameter 7 must arrive apart from each other. The events come from three
    // different calls, and they are taken in the order in which they were sent.
    ASSERT_TRUE(rt::NOTIFY(1, rt::THREAD(), 7));
    ASSERT_TRUE(rt::POST(99999, 0, rt::THREAD()));
    rt::POST(rt::EVENT::Accepted, Button);
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::EVENT(), rt::EVENT::Notify);
    EXPECT_EQ(window->event().notifyCode, 1);
    EXPECT_EQ(window->event().param, 7);
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::EVENT(), 99999);
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::EVENT(), rt::EVENT::Accepted);
    EXPECT_EQ(rt::ACCEPTED(), Button);
}

// Returns at once so that its end, not its work, is what the watcher receives.
void endsAtOnce() { }

// What the window of a thread that listens for ended threads saw. That
// thread is one of its own: the wish to hear of every ended thread goes
// with it, where thread 1 would keep it for the tests that follow.
struct EndSeen {
    long started = 0;
    int event = 0;
    long param = 0;
    bool forItsWindow = false;
    bool startedEnded = false;
};
EndSeen g_endSeen; // written by that thread, read once it has ended

void watchAThreadEnd()
{
    // Declared before the window, so that it is destroyed after it: the window is bound to these
    // variables.
    testwin::Bound bound;
    auto window = testwin::openTestWindow(bound);
    if (!window)
        return;
    window->show();
    // Asked for before the thread is started; a thread this short could otherwise end before
    // anyone listens.
    rt::notifyThreadEnds();
    g_endSeen.started = rt::START("TEST:ENDS", endsAtOnce, 0);
    // A wait that runs out leaves event at 0, and the test then fails on its own comparison
    // instead of hanging.
    if (testwin::waitPending(1) && window->nextEvent()) {
        g_endSeen.event = rt::EVENT();
        g_endSeen.param = window->event().param;
        g_endSeen.forItsWindow = window->event().window == window->id();
    }
    // The started thread is over before the watcher returns, so it cannot run on into a later
    // test.
    g_endSeen.startedEnded = rt::waitForThread(g_endSeen.started, testwin::kLongWait);
}

TEST_F(WindowModel, AnEndedThreadIsAWindowEvent)
{
    // Reset first, so that a repeated run cannot pass on values left by the run before.
    g_endSeen = {};
    long watcher = rt::START("TEST:WATCH", watchAThreadEnd, 0);
    ASSERT_NE(watcher, 0);
    // Nothing in g_endSeen is read until the watcher has ended, which is why it needs no lock.
    ASSERT_TRUE(rt::waitForThread(watcher, testwin::kLongWait));
    EXPECT_NE(g_endSeen.started, 0);
    EXPECT_EQ(g_endSeen.event, rt::EVENT::ThreadEnded);
    EXPECT_EQ(g_endSeen.param, g_endSeen.started);
    EXPECT_TRUE(g_endSeen.forItsWindow);
    EXPECT_TRUE(g_endSeen.startedEnded);
}

// Closing has to work in both directions: the display refuses new input, leaving the queue empty,
// and nextEvent returns false instead of waiting. The thread also has no current window any more,
// though the object still exists.
TEST_F(WindowModel, InputForAClosedWindowIsRefused)
{
    uint64_t id = window->id();
    EXPECT_TRUE(display.isOpen(id));
    window->close();
    EXPECT_FALSE(display.isOpen(id));
    EXPECT_FALSE(display.click(id, Button));
    EXPECT_EQ(rt::pendingEvents(), 0u);
    EXPECT_FALSE(window->nextEvent());
    EXPECT_EQ(rt::currentWindow(), nullptr);
}

TEST_F(WindowModel, EachWindowOfAThreadGetsItsOwnEvents)
{
    testwin::Bound second;
    auto inner = testwin::openTestWindow(second);
    ASSERT_NE(inner, nullptr);
    inner->show();
    EXPECT_EQ(rt::currentWindow(), inner.get());
    // The outer window's click is first in the queue, yet the inner window must be given its own
    // event and leave the click where it is.
    ASSERT_TRUE(display.click(window->id(), Button));
    ASSERT_TRUE(display.enterText(inner->id(), Entry, "dentro"));
    ASSERT_TRUE(inner->nextEvent());
    EXPECT_EQ(inner->event().control, Entry);
    // Both windows come from the same declaration, so this also shows that the text went to the
    // inner window's variables: "dentro" is cut to five characters, and the outer entry stays
    // blank.
    EXPECT_EQ(second.find.view(), "dentr");
    EXPECT_TRUE(bound.find.isBlank());
    // Destroying the inner window makes the outer one current again, and the click kept for it is
    // still there.
    inner.reset();
    EXPECT_EQ(rt::currentWindow(), window.get());
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::ACCEPTED(), Button);
}

// A handler posts an event for its own window; before that event comes up,
// another window opens on the thread (a dialog called from the next event).
// The posted event waits for the window that posted it.
TEST_F(WindowModel, APostedEventStaysWithTheWindowThatPostedIt)
{
    // Both are posted while the outer window is current, and that is what ties them to it.
    rt::POST(rt::EVENT::Accepted, Tree);
    rt::POST(rt::EVENT::CloseWindow);
    testwin::Bound second;
    auto inner = testwin::openTestWindow(second);
    ASSERT_NE(inner, nullptr);
    inner->show();
    // Posted with the inner window current, so it belongs to the inner one although two older
    // events are ahead of it.
    rt::POST(0x500);
    ASSERT_TRUE(inner->nextEvent());
    EXPECT_EQ(rt::EVENT(), 0x500) << "the dialog got an event of the window below it";
    // Had the waiting CloseWindow reached the wrong window, a dialog would see a request to close
    // that was not meant for it.
    EXPECT_TRUE(inner->isOpen());
    inner.reset();

    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::ACCEPTED(), Tree);
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(rt::EVENT(), rt::EVENT::CloseWindow);
    EXPECT_EQ(rt::pendingEvents(), 0u);
}

TEST_F(WindowModel, AnotherThreadCannotChangeTheModel)
{
    rt::trace::startCapture();
    rt::trace::clearCaptured();
    // Taken beforehand, to show that the refused calls did not even cause a redraw.
    std::size_t before = display.snapshotCount(window->id());
    long other = 0;
    // Starts as true so that only a returned false can satisfy the check.
    bool gotEvent = true;
    std::thread intruder([&] {
        other = rt::THREAD();
        // Each of the four calls has to return without effect. nextEvent in particular must not
        // wait on a queue that is not the window's.
        window->setProp(0, rt::PROP::Hide, 1);
        window->select(Tree, 2);
        gotEvent = window->nextEvent();
        window->close();
    });
    intruder.join();
    rt::trace::stopCapture();
    EXPECT_FALSE(gotEvent);
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(rt::currentWindow(), window.get());
    EXPECT_EQ(rt::PROP(0, rt::PROP::Hide), 0);
    EXPECT_EQ(rt::CHOICE(Tree), 0);
    EXPECT_EQ(display.snapshotCount(window->id()), before);
    auto lines = rt::trace::captured();
    std::string owner = " belongs to thread " + std::to_string(rt::THREAD());
    // The property and selection calls are traced under the names of the free functions, the other
    // two under the name of the class.
    for (const char* call : { "SETPROP", "SELECT", "Window.nextEvent", "Window.close" }) {
        std::string line = std::to_string(other) + " MISUSE " + call + ": window " + std::to_string(window->id())
            + owner;
        EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
    }
}

// The window of a started thread, driven from the test's thread.
struct Seen {
    int event;
    int control;
    long thread;
    long choice;
    std::string find;
};
// Guards g_seen, which the window's thread fills and the test's thread clears and reads.
std::mutex g_seenMutex;
std::vector<Seen> g_seen;

// A typical window loop: open, show, then take events until the window is closed. The state is
// noted within the same round, because EVENT, FIELD and CHOICE describe the event now being
// handled.
void windowThread()
{
    testwin::Bound bound;
    bound.addRow("Sistema", -1);
    bound.addRow("Clientes", 2);
    auto window = testwin::openTestWindow(bound);
    if (!window)
        return;
    window->show();
    while (window->nextEvent()) {
        std::lock_guard lock(g_seenMutex);
        // The entry's text is copied into a string, as the variable changes with later input and
        // is gone when the thread ends.
        g_seen.push_back(
            { rt::EVENT(), rt::FIELD(), rt::THREAD(), rt::CHOICE(Tree), std::string(bound.find.clipped()) });
        // The close request is an ordinary event; the code itself closes the window, after which
        // nextEvent returns false and the loop ends.
        if (rt::EVENT() == rt::EVENT::CloseWindow)
            window->close();
    }
}

TEST(WindowThreads, InputFromAnotherThreadReachesTheWindowsOwnThread)
{
    rt::HeadlessDisplay display;
    rt::setDisplay(&display);
    g_seen.clear();
    long thread = rt::START("TEST:WINDOW", windowThread, 0);
    // The lookup ignores case: the structure is declared as W1$WINDOW. The wait is needed since
    // the started thread opens the window in its own time, and the 0 checked below means that none
    // appeared.
    uint64_t id = display.waitForWindow("w1$window", testwin::kLongWait);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(display.lastSnapshot(id)->thread, thread);
    EXPECT_TRUE(display.selectRow(id, Tree, 2));
    EXPECT_TRUE(display.enterText(id, Entry, "Cli"));
    EXPECT_TRUE(display.closeWindow(id));
    // The thread has to be finished before the display is withdrawn, as its window uses the
    // display to the end.
    ASSERT_TRUE(rt::waitForThread(thread, testwin::kLongWait));
    EXPECT_FALSE(display.isOpen(id));
    rt::setDisplay(nullptr);

    std::lock_guard lock(g_seenMutex);
    ASSERT_EQ(g_seen.size(), 3u);
    // The three inputs must be recorded in the order they were sent, with row 2 already chosen
    // when the selection was handled.
    EXPECT_EQ(g_seen[0].event, rt::EVENT::NewSelection);
    EXPECT_EQ(g_seen[0].choice, 2);
    EXPECT_EQ(g_seen[1].event, rt::EVENT::Accepted);
    EXPECT_EQ(g_seen[1].control, Entry);
    EXPECT_EQ(g_seen[1].find, "Cli");
    EXPECT_EQ(g_seen[2].event, rt::EVENT::CloseWindow);
    for (const Seen& s : g_seen)
        EXPECT_EQ(s.thread, thread);
    // Confirms that the handling really took place on another thread than the one sending the
    // input.
    EXPECT_NE(thread, rt::THREAD());
}

TEST(WindowThreads, OperationsWithoutAWindowAreTracedAndHarmless)
{
    rt::trace::startCapture();
    rt::trace::clearCaptured();
    // These start at -1 so that the 0 checked later must come from the calls themselves.
    long choice = -1;
    int event = -1;
    long thread = 0;
    // A fresh thread that has opened no window, while the test's own thread might have one.
    // Reading calls answer 0 there, and the others do nothing but leave their trace line.
    std::thread other([&] {
        thread = rt::THREAD();
        choice = rt::CHOICE(2);
        event = rt::EVENT();
        rt::SELECT(2, 1);
        rt::DISPLAY();
    });
    other.join();
    rt::trace::stopCapture();
    EXPECT_EQ(choice, 0);
    EXPECT_EQ(event, 0);
    auto lines = rt::trace::captured();
    std::string prefix = std::to_string(thread) + " MISUSE ";
    // Each call is reported under its own name, so that the journal shows which one was made
    // without a window.
    for (const char* call : { "CHOICE", "EVENT", "SELECT", "DISPLAY" }) {
        std::string line = prefix + call + ": no window on this thread";
        EXPECT_NE(std::ranges::find(lines, line), lines.end()) << line;
    }
}

}
