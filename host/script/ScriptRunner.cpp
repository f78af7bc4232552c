// The engine of a scripted session: its steps in order, each waited for
// until it is done or fails, and what the steps of every family share.

#include "ScriptRunner.h"
#include "ScriptSteps.h"

#include "host/HostSession.h"

#include "protocol/FrameProtocol.h"
#include "qtdisplay/QtDisplay.h"
#include "runtime/Thread.h"

#include <QAbstractItemView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace host {

using namespace steps;

// Connects what can change the outcome of a wait to check(). Where a signal also updates m_windows
// or a counter, that comes first, because the waiting condition reads those values.
ScriptRunner::ScriptRunner(HostSession& session, std::vector<Step> steps, QString pictureFolder)
    : m_session(session)
    , m_steps(std::move(steps))
    , m_pictures(std::move(pictureFolder))
{
    auto& display = m_session.display();
    connect(&display, &qtdisplay::QtDisplay::windowShown, this, [this](quint64 window, const QString& structure) {
        QWidget* w = m_session.display().windowWidget(window);
        m_windows.shown(
            window, structure, w ? w->windowTitle().trimmed() : QString(), m_session.display().windowThread(window));
        check();
    });
    connect(&display, &qtdisplay::QtDisplay::windowChanged, this, [this](quint64 window) {
        m_windows.changed(window);
        check();
    });
    connect(&display, &qtdisplay::QtDisplay::windowClosed, this, [this](quint64 window) {
        m_windows.closed(window, [](long thread) { return rt::isRunning(thread); });
        check();
    });
    connect(&display, &qtdisplay::QtDisplay::questionShown, this, &ScriptRunner::check);
    connect(&m_session, &HostSession::treeEvent, this, &ScriptRunner::check);
    connect(&m_session, &HostSession::loginDone, this, &ScriptRunner::check);
    // A counter and not a flag, so that submitLogin() can tell a new refusal from an earlier one.
    connect(&m_session, &HostSession::loginRefused, this, [this] {
        ++m_refusals;
        check();
    });
    connect(&m_session, &HostSession::finished, this, &ScriptRunner::check);
    connect(&m_session, &HostSession::loggedOff, this, &ScriptRunner::check);
    if (LoginDialog* login = m_session.login()) {
        connect(login, &LoginDialog::newPasswordAsked, this, [this] {
            ++m_newPasswordAsks;
            check();
        });
    }
    // Widgets also change without a runtime signal (a dialog closing): look
    // again now and then while a step waits.
    m_tick = new QTimer(this);
    // The tick also enforces the deadline: check() is where it is tested, so a wait during which
    // no signal arrives would otherwise not end. waitFor() starts the timer, and it stops when the
    // wait is over.
    m_tick->setInterval(100);
    connect(m_tick, &QTimer::timeout, this, &ScriptRunner::check);
}

void ScriptRunner::start()
{
    // Marks next() as already queued, so that check() does not queue it a second time.
    m_scheduled = true;
    QTimer::singleShot(0, this, &ScriptRunner::next);
}

// Runs steps one after another until one leaves a condition behind. A step whose wait is met at
// once leaves none, so the loop goes straight on to the next.
void ScriptRunner::next()
{
    m_scheduled = false;
    while (!m_done && !m_waitingFor) {
        // A session that is ending between steps skips those that are left, and the result stays
        // Ok; ending during an unmet wait is a failure, in check().
        if (m_session.ending() || m_next >= m_steps.size()) {
            finish(m_result);
            return;
        }
        // Still set after the step returns, so that fail() can name the right line when check()
        // gives up on its wait. It points into m_steps, which must not change while the script
        // runs.
        m_current = &m_steps[m_next++];
        if (!step(*m_current)) {
            // Drops a condition the step may have left before it failed.
            m_waitingFor = nullptr;
            finish(Exit::ScriptFailed);
            return;
        }
    }
}

// May be called at any moment: it does nothing unless a step is waiting. The condition is tested
// before the deadline and the end of the session, so a step fulfilled at the last moment still
// passes.
void ScriptRunner::check()
{
    if (m_done || !m_waitingFor)
        return;
    if (m_waitingFor()) {
        m_waitingFor = nullptr;
        m_tick->stop();
        // Go on from the event loop, not from inside the signal that told us.
        if (!m_scheduled) {
            m_scheduled = true;
            QTimer::singleShot(0, this, &ScriptRunner::next);
        }
        return;
    }
    if (m_session.ending() || m_deadline.hasExpired()) {
        const QString what = m_waitingWhat;
        m_waitingFor = nullptr;
        m_tick->stop();
        fail(m_session.ending() ? "the session ended while waiting for " + what : "gave up waiting for " + what);
        finish(Exit::ScriptFailed);
    }
}

// The first result stands and later calls are ignored. m_done also stops next() and check() from
// going on.
void ScriptRunner::finish(Exit result)
{
    if (m_done)
        return;
    m_done = true;
    m_result = result;
    m_tick->stop();
    // Taken while the windows are still there, before the session is told to end.
    if (result != Exit::Ok && !m_session.ending())
        savePicture("failure");
    m_current = nullptr;
    // Queued, so the session does not end inside the signal or step that led here. The session is
    // the context object: the call is dropped if the session is destroyed first, and still made if
    // the runner is.
    QTimer::singleShot(0, &m_session, [session = &m_session] { session->end(); });
}

// Reports and returns false, so that a verb can write "return fail(...)"; ending the script is
// left to next() or check().
bool ScriptRunner::fail(const QString& why)
{
    const QString where = m_current ? QString("script line %1 \"%2\"").arg(m_current->line).arg(m_current->source)
                                    : QString("script");
    std::fprintf(stderr, "qurvo-host: %s: %s\n", where.toUtf8().constData(), why.toUtf8().constData());
    return false;
}

// True means that the step has not failed, not that it is done. One condition is held at a time
// and a second call would replace the first, so a verb calls this last. `done` outlives the verb
// and must not refer to its locals.
bool ScriptRunner::waitFor(std::function<bool()> done, const QString& what)
{
    if (done())
        return true;
    m_waitingFor = std::move(done);
    m_waitingWhat = what;
    m_deadline = QDeadlineTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kWait));
    m_tick->start();
    return true;
}

bool ScriptRunner::step(const Step& s)
{
    // Printed before the verb runs, so that what the verb prints comes after its own step.
    out("STEP " + s.source);
    return (this->*(s.verb->run))(s.rest);
}

// Sends one click per character straight to the field. It stops at the first character that cannot
// be typed; those before it are already in the field.
bool ScriptRunner::type(QWidget* field, const QString& text, const QString& what)
{
    for (QChar c : text) {
        if (!isTypable(c))
            return fail(QString("%1 holds U+%2, which no key types").arg(what).arg(c.unicode(), 4, 16, QChar('0')));
        // The key a keyboard reports for a character is its upper-case form
        // (Qt::Key_Oacute for "ó"); the text is the character itself.
        const QChar upper = c.toUpper();
        // "a" gives 0x41, Qt::Key_A. "ÿ" has its upper-case form at U+0178, beyond 0xff, so its
        // own code 0xff is used as the key.
        const int key = upper.unicode() <= 0xff ? upper.unicode() : c.unicode();
        QTest::sendKeyEvent(QTest::Click, field, static_cast<Qt::Key>(key), QString(c), Qt::NoModifier);
    }
    return true;
}

bool ScriptRunner::hasWindow(long thread) const
{
    for (uint64_t id : m_session.display().windows()) {
        if (m_session.display().windowThread(id) == thread)
            return true;
    }
    return false;
}

bool ScriptRunner::pressKeys(QWidget* window, const QString& keys)
{
    // The portable form reads "Ctrl+K" the same under any interface language.
    const QKeySequence sequence(keys, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return fail("cannot read the keys \"" + keys + "\"");
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // The keys go to the widget that has the focus in the window, as on a keyboard, or to the
    // window itself when none has.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    // A sequence may hold several combinations; for "Ctrl+K, Ctrl+C" just Ctrl+K is pressed.
    const QKeyCombination combination = sequence[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    return true;
}

QList<QWidget*> ScriptRunner::sessionWindows() const
{
    QList<QWidget*> windows;
    if (m_session.login())
        windows.push_back(m_session.login());
    if (m_session.frame())
        windows.push_back(m_session.frame());
    for (uint64_t id : m_session.display().windows())
        windows.push_back(m_session.display().windowWidget(id));
    if (QMessageBox* box = openQuestion())
        windows.push_back(box);
    // The frame's own windows (its help, its administration), each with its texts.
    if (MainFrame* frame = m_session.frame()) {
        for (QWidget* w : frame->findChildren<QWidget*>()) {
            // The open question may be a child of the frame and in the list already; contains()
            // keeps it from appearing twice.
            if (w->isWindow() && w->isVisible() && !windows.contains(w))
                windows.push_back(w);
        }
    }
    return windows;
}

bool ScriptRunner::waitFile(const QString& path)
{
    // No signal announces a file, so the tick finds it. Existing is enough; its contents may still
    // be being written.
    return waitFor([path] { return QFileInfo::exists(path); }, "the file " + path);
}

// `before` has to be read ahead of the action that causes the redraw. A window that has closed
// will not redraw, so closing ends the wait too.
bool ScriptRunner::waitForRedraw(uint64_t window, int before, const QString& what)
{
    return waitFor([this, window, before] { return changesOf(window) > before || !isOpen(window); }, what);
}

bool ScriptRunner::triggerFrameAction(QAction* action)
{
    if (!m_session.loggedIn())
        return fail("nobody is logged in");
    // Qt ignores trigger() on a disabled action, so without this test the step would pass having
    // done nothing.
    if (!action->isEnabled())
        return fail("\"" + action->text().remove('&') + "\" is disabled");
    action->trigger();
    return true;
}

// A picture that cannot be saved is reported in the output but does not fail the script.
void ScriptRunner::savePicture(const QString& name)
{
    if (!m_pictures.enabled())
        return;
    const QString file = m_pictures.save(name, sessionWindows());
    out(file.isEmpty() ? "PICTURE not saved: " + name : "PICTURE " + file);
}

uint64_t ScriptRunner::treeWindow() const
{
    const auto open = m_session.display().windows();
    // Searched from the end, so the tree opened last is found if two are open for a while.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (m_windows.structureOf(*it) == QLatin1String(qurvo::kTreeStructure.data(), qurvo::kTreeStructure.size()))
            return *it;
    }
    return 0;
}

QWidget* ScriptRunner::treeWidget() const
{
    const uint64_t id = treeWindow();
    return id ? m_session.display().windowWidget(id) : nullptr;
}

// Compares the whole title, trimmed and without regard to case: "clientes" finds "Clientes" but
// not "Clientes 2". With equal titles the first in the display's order is taken.
uint64_t ScriptRunner::windowTitled(const QString& title) const
{
    for (uint64_t id : m_session.display().windows()) {
        QWidget* w = m_session.display().windowWidget(id);
        if (w && w->windowTitle().trimmed().compare(title, Qt::CaseInsensitive) == 0)
            return id;
    }
    return 0;
}

uint64_t ScriptRunner::newestWindow() const
{
    const uint64_t tree = treeWindow();
    const auto open = m_session.display().windows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        QWidget* w = m_session.display().windowWidget(*it);
        // Hidden windows are passed over as well as the tree.
        if (*it != tree && w && w->isVisible())
            return *it;
    }
    return 0;
}

bool ScriptRunner::isOpen(uint64_t window) const
{
    const auto open = m_session.display().windows();
    return std::find(open.begin(), open.end(), window) != open.end();
}

QAbstractItemView* ScriptRunner::treeList() const
{
    const uint64_t id = treeWindow();
    return widgetOrChild<QAbstractItemView>(
        id ? m_session.display().controlWidget(id, qurvo::Control::List1) : nullptr);
}

// Searches all top-level widgets of the application, so the question is found whatever its parent
// is. Null when none is visible.
QMessageBox* ScriptRunner::openQuestion() const
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

// Meant for comparing two readings, one before an action and one after, as waitForRedraw() does.
int ScriptRunner::changesOf(uint64_t window) const { return m_windows.changesOf(window); }

}
