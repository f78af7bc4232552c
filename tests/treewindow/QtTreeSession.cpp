#include "QtTreeSession.h"

#include "support/RuntimeFolder.h"
#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/TestPassword.h"
#include "support/Waiting.h"

#include "menu/MenuTable.h"
#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindow.h"
#include "treewindow/TreeWindowLayout.h"

#include "classlib/ErrorClass.h"
#include "dolki/DolkiAdmin.h"
#include "dolki/Login.h"
#include "module/ModuleServices.h"
#include "raxo/Raxo.h"
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace qttree {

namespace {

namespace C = qurvo::Control;

// The Qt display, and beside it what it has drawn: each snapshot the
// runtime sends waits here until the display says, on the GUI thread, that
// it has applied it to the widgets. A test that waits for a snapshot then
// finds the widgets as that snapshot made them, never the ones before it.
class TapDisplay : public rt::Display {
public:
    explicit TapDisplay(qtdisplay::QtDisplay& qt)
        : m_qt(qt)
    {
        QObject::connect(
            &qt, &qtdisplay::QtDisplay::windowShown, &qt, [this](quint64 window, const QString&) { drawn(window); });
        QObject::connect(&qt, &qtdisplay::QtDisplay::windowChanged, &qt, [this](quint64 window) { drawn(window); });
    }
    void show(const rt::WindowSnapshot& snapshot) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_seen[snapshot.window].sent.push_back(snapshot);
        }
        m_qt.show(snapshot);
    }
    void close(uint64_t window) override { m_qt.close(window); }
    int ask(const rt::MessageRequest& request) override { return m_qt.ask(request); }

    std::optional<rt::WindowSnapshot> last(uint64_t window)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_seen.find(window);
        // A window whose snapshots are still waiting to be drawn counts as having none.
        return it == m_seen.end() || it->second.count == 0 ? std::nullopt : std::optional(it->second.last);
    }
    std::size_t count(uint64_t window)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_seen.find(window);
        return it == m_seen.end() ? 0 : it->second.count;
    }

private:
    // The display draws a window's snapshots in the order they were sent.
    void drawn(uint64_t window)
    {
        std::lock_guard lock(m_mutex);
        auto& seen = m_seen[window];
        // A signal with no snapshot waiting changes nothing, so count stays the number of
        // snapshots that really went through the queue.
        if (seen.sent.empty())
            return;
        seen.last = std::move(seen.sent.front());
        seen.sent.pop_front();
        ++seen.count;
    }

    struct Seen {
        std::deque<rt::WindowSnapshot> sent; // not drawn yet
        rt::WindowSnapshot last;             // drawn
        std::size_t count = 0;               // drawn
    };
    qtdisplay::QtDisplay& m_qt;
    // Guards m_seen, which window threads fill through show() while the GUI thread moves snapshots
    // on and tests read them.
    std::mutex m_mutex;
    // Entries stay when a window closes, so its last picture and its count can still be read
    // afterwards.
    std::map<uint64_t, Seen> m_seen;
};

qtdisplay::QtDisplay* g_qt = nullptr;
TapDisplay* g_tap = nullptr;
QWidget* g_frame = nullptr;
std::atomic<int> g_apps { 0 };

void runTree() { TreeApp(); }

// Empties the event queue of the calling thread, here the test thread in its role as host.
void drainHost()
{
    while (rt::takeEvent()) { }
}

}

qtdisplay::QtDisplay& qtDisplay() { return *g_qt; }
std::optional<rt::WindowSnapshot> lastSnapshot(uint64_t window) { return g_tap->last(window); }
std::size_t snapshotCount(uint64_t window) { return g_tap->count(window); }
QWidget* frame() { return g_frame; }

// Keeps Qt's events moving while it waits. A plain blocking wait would stop the drawing on this
// thread, and with it the very change awaited. Gives false when the time runs out.
bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

void QtTreeTest::SetUp()
{
    ASSERT_EQ(rt::THREAD(), 1) << "the test thread stands for the host frame";
    drainHost();
    // A new name per test (QT1, QT2 and so on) keeps grants and flags apart in the one database
    // the whole run shares.
    app = "QT" + std::to_string(++g_apps);
}

void QtTreeTest::TearDown()
{
    for (uint64_t w : otherWindows()) {
        rt::Event close;
        close.event = rt::EVENT::CloseWindow;
        rt::deliverInput(w, close);
    }
    if (thread != 0 && rt::isRunning(thread)) {
        rt::Event close;
        close.event = rt::EVENT::CloseWindow;
        rt::deliverInput(window, close);
    }
    EXPECT_TRUE(waitFor([] { return rt::runningThreads().empty(); })) << "every window's thread ended";
    EXPECT_TRUE(waitFor([] { return qtDisplay().windows().empty(); })) << "every window left the screen";
    dolki::LOGOFF();
    drainHost();
}

void QtTreeTest::openTree(const Setup& setup)
{
    const std::string user = "qt" + app;
    const std::string password = testsupport::randomPassword();
    ASSERT_TRUE(testsupport::succeeded(dolki::addUser(user, "QTG", { 1, 0, 0, 0 }, password)));
    ASSERT_TRUE(testsupport::succeeded(dolki::grant(user, app, "Qurvo:TreeApp", true)));
    ASSERT_TRUE(testsupport::succeeded(dolki::grant(user, app, "WAM045", setup.wam045)));
    ASSERT_TRUE(testsupport::succeeded(dolki::grant(user, app, "O_TRAERTF", true)));
    for (const auto& name : kExportNames) {
        const std::string procedure(name.view());
        const bool granted = setup.procedures.empty()
            || std::find(setup.procedures.begin(), setup.procedures.end(), procedure) != setup.procedures.end();
        ASSERT_TRUE(testsupport::succeeded(dolki::grant(user, app, procedure, granted)));
    }
    ASSERT_TRUE(testsupport::succeeded(dolki::setProcedureFlag(app, "Qurvo:TreeApp", setup.flag)));
    // Logged in as the frame would, so that what the windows save is the person's.
    ASSERT_TRUE(testsupport::succeeded(dolki::LOGIN(user, password)));
    WAM::Aplicacion.set(app);
    WAM::Grupo.set("QTG");
    WAM::Proceso.set("");
    WAM::OcultaArbol.set(setup.ocultaArbol);
    WAM::A_Adi.set(1);
    GLO::Boton.set(std::string(100, ' '));
    GLO::Boton.setElement(81, setup.boton81);

    const auto before = qtDisplay().windows();
    thread = rt::START("QURVO:TREEAPP", runTree, 25000);
    ASSERT_GT(thread, 1);
    ASSERT_TRUE(waitFor([&] { return qtDisplay().windows().size() > before.size(); })) << "the tree window opened";
    window = qtDisplay().windows().back();
    // Init ends with notify code 1: from then on the window takes events.
    ASSERT_TRUE(waitFor([] {
        while (auto e = rt::takeEvent()) {
            if (e->event == rt::EVENT::Notify && e->notifyCode == qurvo::TreeNotify::SetUp)
                return true;
        }
        return false;
    })) << "the tree told the frame it is set up";
    ASSERT_TRUE(waitFor([&] { return tree() && tree()->topLevelItemCount() == 1 && visibleRows().size() == 1; }));
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
}

QWidget* QtTreeTest::top() const { return qtDisplay().windowWidget(window); }
QWidget* QtTreeTest::widget(int control) const { return qtDisplay().controlWidget(window, control); }
QTreeWidget* QtTreeTest::tree() const { return qobject_cast<QTreeWidget*>(widget(C::List1)); }

// Finds a row by the number stored in its item. Rows inside closed branches are found as well; an
// unknown number gives null.
QTreeWidgetItem* QtTreeTest::item(long row) const
{
    for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toLongLong() == row)
            return *it;
    }
    return nullptr;
}

std::vector<long> QtTreeTest::visibleRows() const
{
    std::vector<long> rows;
    QTreeWidget* t = tree();
    // indexBelow follows the drawn order and steps over the children of closed branches, which is
    // why closed rows are left out. An empty tree starts with an invalid index and gives an empty
    // list.
    for (QModelIndex at = t->model()->index(0, 0); at.isValid(); at = t->indexBelow(at))
        rows.push_back(at.data(Qt::UserRole).toLongLong());
    return rows;
}

std::vector<long> QtTreeTest::levels() const
{
    std::vector<long> out;
    if (auto snap = lastSnapshot(window)) {
        // Controls are numbered from 1 but stored from 0.
        for (const auto& row : snap->controls.at(C::List1 - 1).rows)
            out.push_back(row.level);
    }
    return out;
}

void QtTreeTest::clickArrow(long row)
{
    QTreeWidgetItem* at = item(row);
    ASSERT_NE(at, nullptr);
    QRect r = tree()->visualItemRect(at);
    // The item's rectangle begins right of the box, so the click goes half an indentation to its
    // left: with a left edge at 40 and an indentation of 20, at x = 30.
    QTest::mouseClick(
        tree()->viewport(), Qt::LeftButton, {}, QPoint(r.left() - tree()->indentation() / 2, r.center().y()));
}

void QtTreeTest::clickRow(long row)
{
    QTreeWidgetItem* at = item(row);
    ASSERT_NE(at, nullptr);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(at).center());
}

void QtTreeTest::settle()
{
    for (int round = 0; round < 2; ++round) {
        // Taken before the event is sent, so only a snapshot drawn after this point ends the wait.
        const std::size_t shots = snapshotCount(window);
        ASSERT_TRUE(rt::POST(qurvo::kShowTreeEvent, 0, thread));
        ASSERT_TRUE(waitFor([&] { return snapshotCount(window) > shots; })) << "the tree drew the show-tree event";
    }
    QApplication::processEvents();
}

std::vector<uint64_t> QtTreeTest::otherWindows() const
{
    std::vector<uint64_t> out;
    for (uint64_t w : qtDisplay().windows()) {
        if (w != window)
            out.push_back(w);
    }
    return out;
}

}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TempFolder folder;
    RuntimeFolder runtimeFolder;
    setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    raxo::setDatabasePath(folder / "qurvo.db");
    QApplication app(argc, argv);
    int rc = 0;
    {
        qtdisplay::QtDisplay display;
        qttree::TapDisplay tap(display);
        QWidget frame;
        frame.setWindowTitle(QStringLiteral("Frame"));
        frame.resize(600, 400);
        frame.show();
        display.setFrame(&frame);
        qttree::g_qt = &display;
        qttree::g_tap = &tap;
        qttree::g_frame = &frame;
        rt::setDisplay(&tap);
        // The tree window's declaration is the library's resource, as in libqurvo.so.
        qurvo::setModuleResources(qurvo::launcherResources());
        qurvo::StartupHook();
        qurvo::OwnErrors().setSilent(true);
        rc = RUN_ALL_TESTS();
        rt::waitForAllThreads(std::chrono::milliseconds(qttree::kWaitMs));
        qurvo::ShutdownHook();
        rt::setDisplay(nullptr);
        qttree::g_qt = nullptr;
        qttree::g_tap = nullptr;
        qttree::g_frame = nullptr;
    }
    return rc;
}
