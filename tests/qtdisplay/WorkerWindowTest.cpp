// A window owned by a started thread, as the tree window is in the program:
// its snapshots cross to the GUI thread, the user's input crosses back to
// the owning thread, and closing it there takes it off the screen.

#include "TreeWindowFixture.h"

#include "runtime/Event.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <mutex>
#include <vector>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

namespace C = qurvo::Control;

// Carries results from the window's thread to the test; the lock guards the other three fields,
// which both threads use.
struct Seen {
    std::mutex lock;
    std::vector<rt::Event> events;
    std::string find;
    long thread = 0;
};
Seen g_seen;

// Runs the tree window until the user accepts "Definidos por Usuario".
void runTreeWindow()
{
    // The queue and variables live on this thread's stack and are declared before the window, so
    // they are destroyed after it and its bindings stay valid.
    QPRCQueue qprc;
    fillMenu(qprc);
    uint8_t exact = 0;
    rt::FixedString<255> find("Clientes");
    auto window = rt::Window::open(qurvo::kTreeResource, qurvo::kTreeStructure, { &qprc, &exact, find.ref(), &qprc });
    if (!window)
        return;
    window->show();
    // After close() the next call to nextEvent returns false, which ends the loop and with it the
    // thread.
    while (window->nextEvent()) {
        const rt::Event& e = window->event();
        std::lock_guard guard(g_seen.lock);
        g_seen.events.push_back(e);
        g_seen.thread = rt::THREAD();
        // Copied while the event is current, which shows that the typed text was stored before the
        // window's code saw the event.
        if (e.event == rt::EVENT::Accepted && e.control == C::locFind)
            g_seen.find = std::string(rt::CLIP(find.view()));
        if (e.event == rt::EVENT::Accepted && e.control == C::Button1)
            window->close();
    }
}

// The test's thread runs Qt while the started thread runs the window's loop. The waits must keep
// Qt's loop going, since the widgets are created and the input delivered there.
TEST(QtWorkerWindow, InputReachesTheOwningThreadAndItsVariables)
{
    QSignalSpy shown(&testDisplay(), &qtdisplay::QtDisplay::windowShown);
    QSignalSpy closed(&testDisplay(), &qtdisplay::QtDisplay::windowClosed);
    rt::trace::startCapture();
    rt::trace::clearCaptured();
    long thread = rt::START("TEST:TREEWINDOW", runTreeWindow, 25000);
    ASSERT_GT(thread, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, 30000));
    uint64_t window = shown.at(0).at(0).value<quint64>();
    EXPECT_EQ(shown.at(0).at(1).toString(), QStringLiteral("P1$WINDOW"));
    auto* entry = qobject_cast<QLineEdit*>(testDisplay().controlWidget(window, C::locFind));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Clientes"));

    entry->setFocus();
    // Selecting everything makes the typed text replace "Clientes" instead of adding to it.
    entry->selectAll();
    typeText(entry, QStringLiteral("Documentación"));
    // Return accepts the field and the click accepts the button that ends the loop, so this order
    // puts the field's event first.
    QTest::keyClick(entry, Qt::Key_Return);
    QTest::mouseClick(testDisplay().controlWidget(window, C::Button1), Qt::LeftButton);

    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 30000));
    // The window disappears before its thread has finished, so both are awaited; after that g_seen
    // no longer changes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rt::isRunning(thread); }, 30000));
    EXPECT_EQ(testDisplay().windowWidget(window), nullptr);
    std::lock_guard guard(g_seen.lock);
    EXPECT_EQ(g_seen.thread, thread);
    // The variable holds one byte per character, so "ó" is the single byte F3 and not its two-byte
    // UTF-8 form.
    EXPECT_EQ(g_seen.find, std::string("Documentaci\xF3n")) << "stored into loc:find before the event was seen";
    ASSERT_GE(g_seen.events.size(), 2u);
    EXPECT_EQ(g_seen.events.back().control, C::Button1);
    auto lines = rt::trace::captured();
    std::string input = " INPUT " + std::to_string(rt::EVENT::Accepted) + " control=" + std::to_string(C::Button1);
    // Both parts must stand in the same trace line: the button's event, and the started thread as
    // its destination.
    EXPECT_TRUE(std::ranges::any_of(lines, [&](const std::string& l) {
        return l.find(input) != std::string::npos && l.find("to=" + std::to_string(thread)) != std::string::npos;
    }));
    rt::trace::stopCapture();
}

}
