/*
 * Runs WindowManager against a window on a headless display and checks the order in which its
 * methods are called, the response Run gives and what it writes to the trace. Tests queue input
 * first and then call Run, which goes through Init, a loop that hands queued events to the Take
 * methods, and Kill. A recording subclass notes those calls and answers with levels the test has
 * set, so a test can stop the run at a chosen point. The event queue, the display and the trace
 * belong to the runtime rather than to a fixture object, so they are reset around each test.
 */
#include "support/TestWindow.h"

#include "classlib/ToolbarClass.h"
#include "classlib/TranslatorClass.h"
#include "classlib/WindowManager.h"
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using testwin::Ctl::Button;
using testwin::Ctl::Entry;
using testwin::Ctl::Tree;

// A window manager that records what it is given, answering with the
// levels a test sets per event number.
class RecordingManager : public WindowManager {
public:
    // The window is borrowed and must outlive the manager. With a null pointer Init still succeeds
    // but opens nothing.
    explicit RecordingManager(rt::Window* window, Journal journal = Journal::Steps)
        : WindowManager(journal)
        , m_win(window)
    {
    }

    uint8_t Init() override
    {
        calls.push_back("Init");
        uint8_t level = WindowManager::Init();
        if (level != Level::Benign)
            return level;
        // Returning here skips Open, so a test that sets initLevel gets a manager that never
        // opened the window and has nothing of its own to close.
        if (initLevel != Level::Benign)
            return initLevel;
        if (m_win)
            Open(*m_win);
        return Level::Benign;
    }
    uint8_t Kill() override
    {
        calls.push_back("Kill");
        return WindowManager::Kill();
    }
    uint8_t TakeAccepted() override
    {
        calls.push_back("Accepted " + std::to_string(rt::ACCEPTED()));
        // The base method runs for its effects and its answer is dropped; the level comes from the
        // test's map alone.
        WindowManager::TakeAccepted();
        return levelFor(rt::EVENT());
    }
    uint8_t TakeNewSelection() override
    {
        calls.push_back(
            "NewSelection " + std::to_string(rt::FIELD()) + " choice=" + std::to_string(rt::CHOICE(rt::FIELD())));
        WindowManager::TakeNewSelection();
        return levelFor(rt::EVENT());
    }
    uint8_t TakeWindowEvent() override
    {
        calls.push_back("WindowEvent " + std::to_string(rt::EVENT()));
        uint8_t level = WindowManager::TakeWindowEvent();
        // Here the base's answer is kept: a level other than Benign from the base wins, and the
        // test's map counts only when the base had nothing to say.
        return level != Level::Benign ? level : levelFor(rt::EVENT());
    }

    uint8_t levelFor(int event) const
    {
        // Looks up without inserting, so an event number the test did not set answers Benign and
        // the map stays as the test left it.
        auto it = levels.find(event);
        return it == levels.end() ? Level::Benign : it->second;
    }

    uint8_t initLevel = Level::Benign;
    std::map<int, uint8_t> levels;
    std::vector<std::string> calls;

private:
    rt::Window* m_win;
};

class Manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::setDisplay(&display);
        // Takes out whatever an earlier test left, since the tests compare exact event lists and
        // pending counts.
        while (rt::takeEvent()) { }
        bound.addRow("Sistema", -1);
        bound.addRow("Clientes", 2);
        window = testwin::openTestWindow(bound);
        ASSERT_NE(window, nullptr);
        rt::trace::startCapture();
        rt::trace::clearCaptured();
    }
    void TearDown() override
    {
        rt::trace::stopCapture();
        // The window is destroyed while the display is still set, and the queue is emptied last so
        // that it also loses anything the window's end put there.
        window.reset();
        rt::setDisplay(nullptr);
        while (rt::takeEvent()) { }
    }

    // Queues, as the user would, events for the window before it runs.
    void queueUserEvents()
    {
        // A failed ASSERT in this helper returns from the helper alone, so the test itself would
        // go on with fewer events queued.
        uint64_t id = window->id();
        ASSERT_TRUE(rt::deliverInput(id, accepted(Button)));
        rt::Event sel;
        sel.event = rt::EVENT::NewSelection;
        sel.control = Tree;
        sel.choice = 2;
        ASSERT_TRUE(rt::deliverInput(id, sel));
        // The notification reaches TakeWindowEvent as event 526, while the posted number on the
        // next line arrives unchanged as 99999.
        ASSERT_TRUE(rt::NOTIFY(2, rt::THREAD(), 0));
        ASSERT_TRUE(rt::POST(99999, 0, rt::THREAD()));
        rt::Event sized;
        sized.event = rt::EVENT::Sized;
        sized.size = rt::Rect { 0, 0, 400, 300 };
        ASSERT_TRUE(rt::deliverInput(id, sized));
        rt::Event text = accepted(Entry);
        text.text = "buscar";
        ASSERT_TRUE(rt::deliverInput(id, text));
    }
    static rt::Event accepted(int control)
    {
        rt::Event e;
        e.event = rt::EVENT::Accepted;
        e.control = control;
        return e;
    }
    std::vector<std::string> managerTrace()
    {
        std::vector<std::string> out;
        for (const auto& l : rt::trace::captured()) {
            auto at = l.find(" CALL WindowManager.");
            // Skipping six characters drops " CALL " with both its spaces, so a line holding "
            // CALL WindowManager.Init -> 0" yields "WindowManager.Init -> 0". Lines without the
            // marker are left out.
            if (at != std::string::npos)
                out.push_back(l.substr(at + 6));
        }
        return out;
    }

    rt::HeadlessDisplay display;
    // Declared before the window that is bound to it, so it is destroyed after the window.
    testwin::Bound bound;
    std::unique_ptr<rt::Window> window;
};

// What a manager is handed for queueUserEvents() and a close.
const std::vector<std::string> kUserEventsAndClose { "Init", "Accepted 1", "NewSelection 2 choice=2", "WindowEvent 526",
    "WindowEvent 99999", "WindowEvent 561", "Accepted 6", "WindowEvent 513", "Kill" };

TEST_F(Manager, DispatchesEveryEventUntilTheWindowCloses)
{
    queueUserEvents();
    rt::Event close;
    close.event = rt::EVENT::CloseWindow;
    ASSERT_TRUE(rt::deliverInput(window->id(), close));
    // Queued after the close: never handled, the window is gone by then.
    ASSERT_TRUE(rt::deliverInput(window->id(), accepted(Button)));

    RecordingManager manager(window.get());
    uint8_t response = manager.Run();

    EXPECT_EQ(response, ResponseCode::Cancelled);
    EXPECT_EQ(manager.calls, kUserEventsAndClose);
    // Six letters, "buscar", were typed and the bound variable shows the first five.
    EXPECT_EQ(bound.find.view(), "busca") << "stored before TakeAccepted ran";
    EXPECT_FALSE(window->isOpen());
    EXPECT_FALSE(display.isOpen(window->id()));
    EXPECT_TRUE(manager.Dead);
    auto trace = managerTrace();
    ASSERT_GE(trace.size(), 4u);
    // Init is traced before Open because the recorder opens the window after the base Init has
    // returned.
    EXPECT_EQ(trace.front(), "WindowManager.Init -> 0");
    EXPECT_EQ(trace[1], "WindowManager.Open window=" + std::to_string(window->id()));
    // Kill comes before the last line because Run calls it before writing its own result.
    EXPECT_EQ(trace[trace.size() - 2], "WindowManager.Kill -> 0");
    EXPECT_EQ(trace.back(), "WindowManager.Run -> 2");
}

TEST_F(Manager, AQuietManagerRunsTheSameLoopAndWritesNoneOfItsSteps)
{
    queueUserEvents();
    rt::Event close;
    close.event = rt::EVENT::CloseWindow;
    ASSERT_TRUE(rt::deliverInput(window->id(), close));

    RecordingManager manager(window.get(), WindowManager::Journal::Quiet);
    EXPECT_EQ(manager.Run(), ResponseCode::Cancelled);
    // Update and Reset are called as well, so the empty trace below covers steps outside the loop
    // too.
    manager.Update();
    manager.Reset();

    EXPECT_EQ(manager.calls, kUserEventsAndClose);
    EXPECT_FALSE(window->isOpen());
    EXPECT_TRUE(manager.Dead);
    EXPECT_EQ(managerTrace(), std::vector<std::string> {});
    // Guards the check above: had the capture recorded nothing at all, an empty manager trace
    // would prove nothing.
    EXPECT_FALSE(rt::trace::captured().empty()) << "the journal was written to all the same";
}

TEST_F(Manager, AFailedInitProcessesNoEventButKillStillRuns)
{
    for (uint8_t level : { Level::Fatal, Level::Notify }) {
        SCOPED_TRACE(int(level));
        // The first round leaves its events pending, so they are removed before the second round
        // queues its own and counts them.
        while (rt::takeEvent()) { }
        queueUserEvents();
        std::size_t pending = rt::pendingEvents();
        RecordingManager manager(window.get());
        manager.initLevel = level;
        uint8_t response = manager.Run();
        EXPECT_EQ(manager.calls, (std::vector<std::string> { "Init", "Kill" }));
        EXPECT_EQ(response, ResponseCode::Cancelled);
        EXPECT_EQ(rt::pendingEvents(), pending) << "no event was taken";
        EXPECT_TRUE(bound.find.isBlank());
        EXPECT_TRUE(window->isOpen()) << "never opened by this manager, so not its to close";
        EXPECT_FALSE(display.isOpen(window->id()));
    }
}

TEST_F(Manager, FatalFromAHandlerEndsTheLoopAndNotifyOnlyTheEvent)
{
    queueUserEvents();
    RecordingManager manager(window.get());
    // Notify on the selection must not stop the events behind it, while Fatal on 99999 must;
    // setting both in one run shows the difference.
    manager.levels[rt::EVENT::NewSelection] = Level::Notify;
    manager.levels[99999] = Level::Fatal;
    uint8_t response = manager.Run();
    EXPECT_EQ(manager.calls,
        (std::vector<std::string> {
            "Init", "Accepted 1", "NewSelection 2 choice=2", "WindowEvent 526", "WindowEvent 99999", "Kill" }));
    EXPECT_EQ(response, ResponseCode::Cancelled);
    EXPECT_FALSE(window->isOpen()) << "Kill lets the window go";
    // Six events were queued and four were taken (button, selection, notification, 99999), which
    // leaves two.
    EXPECT_EQ(rt::pendingEvents(), 2u) << "the resize and the entry were never taken";
}

TEST_F(Manager, PostCompletedEndsTheWindowAsCompleted)
{
    // Asks for completion from inside a handler. The run still passes through window event 513, as
    // with a user's close, but the response becomes Completed instead of Cancelled.
    class Completing : public RecordingManager {
    public:
        using RecordingManager::RecordingManager;
        uint8_t TakeAccepted() override
        {
            RecordingManager::TakeAccepted();
            PostCompleted();
            return Level::Benign;
        }
    };
    ASSERT_TRUE(rt::deliverInput(window->id(), accepted(Button)));
    Completing manager(window.get());
    EXPECT_EQ(manager.Run(), ResponseCode::Completed);
    EXPECT_EQ(manager.calls, (std::vector<std::string> { "Init", "Accepted 1", "WindowEvent 513", "Kill" }));
    EXPECT_FALSE(window->isOpen());
}

TEST_F(Manager, KeepsItsItemsAndRequests)
{
    ToolbarClass toolbar;
    TranslatorClass translator;
    {
        // The inner block destroys the manager while the toolbar lives on, so the toolbar's
        // pointer back to it can be checked afterwards.
        WindowManager manager;
        manager.AddItem(toolbar);
        manager.AddItem(translator);
        EXPECT_EQ(manager.toolbar(), &toolbar);
        EXPECT_EQ(toolbar.manager(), &manager);
        EXPECT_EQ(manager.translator(), &translator);

        EXPECT_EQ(manager.Run(12, RequestCode::View), Level::Benign);
        EXPECT_EQ(manager.lastRunNumber(), 12);
        EXPECT_EQ(manager.lastRunRequest(), RequestCode::View);
        auto trace = managerTrace();
        ASSERT_FALSE(trace.empty());
        EXPECT_EQ(trace.back(), "WindowManager.Run number=12 request=6 -> 0");
    }
    EXPECT_EQ(toolbar.manager(), nullptr) << "a manager that is gone is not left behind";
}

TEST_F(Manager, OpenShowsTheWindowAndResetRedrawsIt)
{
    WindowManager manager;
    manager.Open(*window);
    EXPECT_EQ(manager.window(), window.get());
    ASSERT_TRUE(display.isOpen(window->id()));
    EXPECT_EQ(rt::currentWindow(), window.get());

    window->alert(rt::KEY::AltF12);
    window->alert(rt::KEY::AltF11);
    manager.SetAlerts();
    EXPECT_EQ(display.lastSnapshot(window->id())->alertKeys, (std::vector<int> { rt::KEY::AltF12, rt::KEY::AltF11 }));

    bound.find = "nuevo";
    // Counted before Update, so the one extra snapshot expected below covers Update and Reset
    // together.
    std::size_t before = display.snapshotCount(window->id());
    manager.Update();
    EXPECT_EQ(bound.find.view(), "nuevo") << "Update leaves the variables as they are";
    manager.Reset(0);
    EXPECT_EQ(display.snapshotCount(window->id()), before + 1);
    // Control numbers start at 1 and the snapshot's list at 0, so Entry, number 6, is found at
    // index 5.
    EXPECT_EQ(display.lastSnapshot(window->id())->controls.at(Entry - 1).value, "nuevo");
    auto trace = managerTrace();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[trace.size() - 2], "WindowManager.Update");
    EXPECT_EQ(trace.back(), "WindowManager.Reset force=0");
}

}
