/*
 * Plays the parsed steps against the live windows of a session with simulated keys and clicks.
 * next() runs steps in a row until one leaves a condition in m_waitingFor; control then goes back
 * to Qt's event loop. Signals from the display and the session, and a timer, call check(), which
 * tests the condition and queues next() when it holds. A failed step, a passed deadline or a
 * session that ends during a wait prints the reason and finishes with result 4. Everything runs
 * from the event loop, so nothing here may block.
 */
#include "ScriptRunner.h"

#include "HostSession.h"
#include "LoginDialog.h"
#include "MainFrame.h"

#include "protocol/FrameProtocol.h"
#include "qtdisplay/QtDisplay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace host {

namespace {

// Gives the widget itself when it is a T, otherwise its first descendant that is one, so callers
// need not know whether a control is wrapped in a container. Null in gives null out, which lets
// them pass on a failed lookup and test once.
template <typename T>
T* widgetOrChild(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* t = qobject_cast<T*>(w))
        return t;
    return w->findChild<T*>();
}

// Makes button texts comparable: "&Aceptar" becomes "aceptar", without its shortcut mark.
QString plain(QString text)
{
    return text.remove('&').trimmed().toLower();
}

// Visits a row before its children and looks at column 0 only. It goes through the model, not the
// view, so rows under a collapsed parent are visited too.
void walk(const QAbstractItemModel* model, const QModelIndex& parent, int depth,
    const std::function<bool(const QModelIndex&, int)>& visit)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (!visit(index, depth))
            return;
        walk(model, index, depth + 1, visit);
    }
}

// Flushed line by line, so that a program reading the output through a pipe sees each step as it
// happens.
void out(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}

ScriptRunner::ScriptRunner(HostSession& session, std::vector<Step> steps, QString pictureFolder)
    : m_session(session)
    , m_steps(std::move(steps))
    , m_pictures(std::move(pictureFolder))
{
    // Every connection ends in check(). Those that record something do so first, because the
    // condition being tested may depend on it: the tree window is found through m_structures, and
    // redraws and refusals are noticed by their counts.
    auto& display = m_session.display();
    connect(&display, &QtDisplay::windowShown, this, [this](quint64 window, const QString& structure) {
        m_structures[window] = structure;
        check();
    });
    connect(&display, &QtDisplay::windowChanged, this, [this](quint64 window) {
        ++m_changes[window];
        check();
    });
    connect(&display, &QtDisplay::windowClosed, this, &ScriptRunner::check);
    connect(&display, &QtDisplay::questionShown, this, &ScriptRunner::check);
    connect(&m_session, &HostSession::treeEvent, this, &ScriptRunner::check);
    connect(&m_session, &HostSession::loginDone, this, &ScriptRunner::check);
    connect(&m_session, &HostSession::loginRefused, this, [this] {
        ++m_refusals;
        check();
    });
    connect(&m_session, &HostSession::finished, this, &ScriptRunner::check);
    // Widgets also change without a runtime signal (a dialog closing): look
    // again now and then while a step waits.
    m_tick = new QTimer(this);
    // Ten looks a second; the timer runs only while a step waits.
    m_tick->setInterval(100);
    connect(m_tick, &QTimer::timeout, this, &ScriptRunner::check);
}

// The first step runs from the event loop, after the caller has returned.
void ScriptRunner::start()
{
    m_scheduled = true;
    QTimer::singleShot(0, this, &ScriptRunner::next);
}

// A step whose condition already holds leaves m_waitingFor empty, so the loop goes straight on to
// the next one. Running out of steps, or a session that is ending, finishes with the result held
// so far.
void ScriptRunner::next()
{
    m_scheduled = false;
    while (!m_done && !m_waitingFor) {
        if (m_session.ending() || m_next >= m_steps.size()) {
            finish(m_result);
            return;
        }
        // Points into m_steps, which therefore must not change while the script runs; fail() reads
        // the line number and text through it.
        m_current = &m_steps[m_next++];
        if (!step(*m_current)) {
            m_waitingFor = nullptr;
            finish(4);
            return;
        }
    }
}

// Called by every connected signal and by the timer, often with nothing to do: it returns at once
// when no step waits or the script is over.
void ScriptRunner::check()
{
    if (m_done || !m_waitingFor)
        return;
    // Tested before the deadline and the session's end, so a condition that comes true at the last
    // moment still counts.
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
        // Has to come before finish(), which clears m_current, or the message would lose its
        // script line.
        fail(m_session.ending() ? "the session ended while waiting for " + what : "gave up waiting for " + what);
        finish(4);
    }
}

// The first call decides the result; later ones return at once.
void ScriptRunner::finish(int result)
{
    if (m_done)
        return;
    // Set before the picture is taken and the session is ended, so that signals caused by either
    // no longer move the script on.
    m_done = true;
    m_result = result;
    m_tick->stop();
    // A picture of the windows as they stood helps to explain a failure; once the session is
    // ending there may be little left to show.
    if (result != 0 && !m_session.ending())
        snap("failure");
    m_current = nullptr;
    // Ends the session from the event loop, not from inside the step or signal that led here. With
    // the session as context, the call is dropped should it be destroyed first.
    QTimer::singleShot(0, &m_session, [session = &m_session] { session->end(); });
}

// Only prints the reason. It returns false so that a step can end with "return fail(...)", and
// next() then finishes the script.
bool ScriptRunner::fail(const QString& why)
{
    const QString where = m_current ? QString("script line %1 \"%2\"").arg(m_current->line).arg(m_current->source)
                                    : QString("script");
    std::fprintf(stderr, "qurvo-host: %s: %s\n", where.toUtf8().constData(), why.toUtf8().constData());
    return false;
}

// True means that the step is in order, not that the wait is over: a condition not yet met is
// stored and tested again by check(). It outlives the calling step, so it must capture that step's
// locals by value. It may be called many times, so any output belongs in the branch that returns
// true.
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

// Echoes the step before acting, so that the output shows which step was under way when something
// went wrong. The result is false only after fail() has told why.
bool ScriptRunner::step(const Step& s)
{
    out("STEP " + s.source);
    const QString& v = s.verb;
    if (v == "login")
        return login(s.rest);
    if (v == "wait")
        return wait(s.rest);
    if (v == "find")
        return find(s.rest);
    if (v == "expand")
        return pressButton(qurvo::Control::Button7, "Expandir Todo");
    if (v == "collapse")
        return pressButton(qurvo::Control::Button8, "Contraer Todo");
    // Success here is a hidden tree, not a redraw, so the step brings its own condition.
    if (v == "hide") {
        return pressButton(qurvo::Control::Button4, "the hide button",
            [this] { return m_session.trees().anyHidden(); });
    }
    if (v == "launch")
        return launch(s.rest);
    if (v == "rows")
        return printRows();
    if (v == "key")
        return key(s.rest);
    if (v == "answer")
        return answer(s.rest);
    if (v == "close")
        return closeWindow(s.rest);
    if (v == "open-tree" || v == "show-tree") {
        // The frame is used below without a null check, relying on a logged-in session having one.
        if (!m_session.loggedIn())
            return fail("nobody is logged in");
        QAction* action = v == "open-tree" ? m_session.frame()->openTreeAction() : m_session.frame()->showTreeAction();
        if (!action->isEnabled())
            return fail("\"" + action->text().remove('&') + "\" is disabled");
        // Does not wait for the tree: the script follows with a wait step of its own.
        action->trigger();
        return true;
    }
    if (v == "expect")
        return expect(s.rest);
    if (v == "status") {
        out("STATUS " + (m_session.frame() ? m_session.frame()->status() : QString()));
        return true;
    }
    if (v == "snap") {
        snap(s.rest);
        return true;
    }
    if (v == "quit") {
        m_session.end();
        return true;
    }
    return fail("unknown step");
}

// Types the user and password into the login window and waits for either outcome. A refusal
// completes the step as well as an acceptance does; a script that cares says so with "expect".
bool ScriptRunner::login(const QString& args)
{
    LoginDialog* dialog = m_session.login();
    if (!dialog || !dialog->isVisible())
        return fail("the login window is not open");
    // "ana wrong" gives the user "ana" and a made-up password; a second word other than "wrong"
    // has no effect.
    const QStringList words = args.split(' ', Qt::SkipEmptyParts);
    const QString user = words.value(0);
    const bool wrong = words.value(1) == "wrong";
    QString password;
    if (wrong) {
        // Made up here, so that no real password is ever in a script.
        password = "not-" + QString::number(QRandomGenerator::global()->generate64(), 36);
    } else {
        if (m_session.options().passwordFile.isEmpty())
            return fail("no --password-file to log in from");
        password = QString::fromStdString(passwordFromFile(m_session.options().passwordFile, user));
        if (password.isEmpty())
            return fail("no password for " + user + " in " + m_session.options().passwordFile);
    }
    dialog->activateWindow();
    QLineEdit* name = dialog->userField();
    name->setFocus();
    // Selecting the old text first makes the typing replace it, as a user name left from an
    // earlier try would otherwise be added to.
    name->selectAll();
    QTest::keyClicks(name, user);
    QLineEdit* secret = dialog->passwordField();
    secret->setFocus();
    secret->selectAll();
    QTest::keyClicks(secret, password);
    password.fill('\0');
    // Counted before the click, so that a refusal signalled during the click is noticed too: with
    // 1 before, the step ends when the count reaches 2.
    const int refusalsBefore = m_refusals;
    QTest::mouseClick(dialog->enterButton(), Qt::LeftButton);
    return waitFor(
        [this, user, refusalsBefore] {
            if (m_session.loggedIn()) {
                out("LOGIN accepted " + user);
                return true;
            }
            if (m_refusals > refusalsBefore) {
                out("LOGIN refused " + user + ": " + (m_session.login() ? m_session.login()->refusal() : QString()));
                return true;
            }
            return false;
        },
        "the log-in to be checked");
}

// Splits the first word from the rest and waits for the state it names.
bool ScriptRunner::wait(const QString& what)
{
    // "window Seguridad de la ventana" gives the kind "window" and the title "Seguridad de la
    // ventana", spaces kept.
    const QString kind = what.section(' ', 0, 0);
    const QString arg = what.section(' ', 1).trimmed();
    // The conditions below copy this pointer and use it after this method has returned, so the
    // session's TreeState has to stay where it is.
    const TreeState* trees = &m_session.trees();
    if (kind == "tree") {
        return waitFor(
            [this, trees] {
                QWidget* w = treeWidget();
                // A visible window is not enough: the tree now running must also have been
                // reported as opened.
                return w && w->isVisible() && trees->wasOpened(trees->runningTree());
            },
            "the tree window");
    }
    if (kind == "tree-refused")
        return waitFor([trees] { return trees->refusals() > 0; }, "the tree to be refused");
    if (kind == "hidden") {
        return waitFor(
            [this, trees] {
                QWidget* w = treeWidget();
                // The widget must still exist, so a tree that was closed does not pass for a
                // hidden one.
                return w && !w->isVisible() && trees->anyHidden();
            },
            "the tree to hide");
    }
    if (kind == "shown") {
        return waitFor(
            [this, trees] {
                QWidget* w = treeWidget();
                return w && w->isVisible() && !trees->anyHidden();
            },
            "the tree to be shown");
    }
    if (kind == "question")
        return waitFor([this] { return openQuestion() != nullptr; }, "a question");
    if (kind == "windows") {
        bool ok = false;
        const std::size_t n = arg.toUInt(&ok);
        if (!ok)
            return fail("\"wait windows\" needs a number");
        // The count must match exactly, and an open tree is one of the windows: the tour waits for
        // 2, the tree and the security definition.
        return waitFor([this, n] { return m_session.display().windows().size() == n; },
            QString::number(n) + " open runtime windows");
    }
    if (kind == "window") {
        return waitFor(
            [this, arg] {
                const uint64_t id = windowTitled(arg);
                QWidget* w = id ? m_session.display().windowWidget(id) : nullptr;
                return w && w->isVisible();
            },
            "the window \"" + arg + "\"");
    }
    // Holds at once when no window has that title, so it tells something only after the window has
    // been seen open.
    if (kind == "closed")
        return waitFor([this, arg] { return windowTitled(arg) == 0; }, "the window \"" + arg + "\" to close");
    return fail("unknown wait \"" + kind + "\"");
}

bool ScriptRunner::find(const QString& text)
{
    const uint64_t tree = treeWindow();
    // With no tree open the id is 0 and the lookup yields null, which ends in the message below.
    auto* edit = widgetOrChild<QLineEdit>(tree ? m_session.display().controlWidget(tree, qurvo::Control::locFind) : nullptr);
    if (!edit)
        return fail("the tree's search field is not there");
    edit->window()->activateWindow();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    // A hit makes the row current; a miss asks whether to search again.
    return waitFor(
        [this, text] {
            if (openQuestion())
                return true;
            QAbstractItemView* list = treeList();
            // Part of the row's text is enough, in any case: "propuestas" is met by a row
            // "Propuestas de venta".
            return list && list->currentIndex().data().toString().contains(text, Qt::CaseInsensitive);
        },
        "the search for \"" + text + "\" to find a row or ask");
}

// Clicks a button of the tree window, then waits for `done`, or, when none is given, for the
// tree's next redraw.
bool ScriptRunner::pressButton(int control, const QString& name, std::function<bool()> done)
{
    const uint64_t tree = treeWindow();
    auto* button = widgetOrChild<QAbstractButton>(tree ? m_session.display().controlWidget(tree, control) : nullptr);
    if (!button)
        return fail("the button " + name + " is not there");
    // A disabled or hidden button would not react, and the step would only fail at its deadline;
    // this tells the reason at once.
    if (!button->isEnabled() || !button->isVisible())
        return fail("the button " + name + " cannot be pressed");
    // Taken before the click, because the redraw may come while the click is still being handled.
    const int before = changesOf(tree);
    QTest::mouseClick(button, Qt::LeftButton);
    if (done)
        return waitFor(std::move(done), "the tree to act on " + name);
    return waitFor([this, tree, before] { return changesOf(tree) > before; }, "the tree to redraw after " + name);
}

bool ScriptRunner::launch(const QString& text)
{
    QAbstractItemView* list = treeList();
    if (!list)
        return fail("the tree list is not there");
    QModelIndex found;
    walk(list->model(), QModelIndex(), 1, [&](const QModelIndex& index, int) {
        // The whole row text has to match here, apart from case and outer spaces, unlike in
        // find(), where a part will do.
        if (index.data().toString().trimmed().compare(text, Qt::CaseInsensitive) == 0) {
            found = index;
            return false;
        }
        return true;
    });
    if (!found.isValid())
        return fail("no tree row \"" + text + "\"");
    // Brings the row into the viewport, since the clicks go to a point in it. A row under a
    // collapsed parent has an empty rectangle even then.
    list->scrollTo(found);
    const QRect rect = list->visualRect(found);
    if (rect.isEmpty())
        return fail("the tree row \"" + text + "\" is not visible (expand the tree first)");
    const uint64_t tree = treeWindow();
    const int before = changesOf(tree);
    list->window()->activateWindow();
    // The single click comes first, as a user's would, so that the row is picked before the double
    // click launches it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // The tree redraws once the launch has been handled.
    return waitFor([this, tree, before] { return changesOf(tree) > before; }, "the tree to handle the launch of \"" + text + "\"");
}

// Prints the model's rows, collapsed ones included, with top rows at depth 1. The closing count
// lets a reader tell an empty tree ("ROWS 0") from missing output.
bool ScriptRunner::printRows()
{
    QAbstractItemView* list = treeList();
    if (!list)
        return fail("the tree list is not there");
    int count = 0;
    walk(list->model(), QModelIndex(), 1, [&](const QModelIndex& index, int depth) {
        out(QString("ROW %1 %2").arg(depth).arg(index.data().toString().trimmed()));
        ++count;
        return true;
    });
    out(QString("ROWS %1").arg(count));
    return true;
}

bool ScriptRunner::key(const QString& keys)
{
    // The portable form reads "Alt+F12" the same in any language of the desktop.
    const QKeySequence sequence(keys, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return fail("cannot read the keys \"" + keys + "\"");
    QWidget* window = treeWidget();
    if (!window || !window->isVisible())
        return fail("the tree window is not open");
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Keys go to the widget that has the focus, as real ones do, or to the window when none has
    // it.
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    // Only the first combination of a sequence is pressed: "Ctrl+K, Ctrl+C" would press Ctrl+K.
    const QKeyCombination combination = sequence[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    return true;
}

// Finds the button for one of four fixed words, clicks it and waits for that box to go. A word
// outside the table finds no button and fails.
bool ScriptRunner::answer(const QString& which)
{
    QMessageBox* box = openQuestion();
    if (!box)
        return fail("no question is open");
    const QString wanted = which.trimmed().toLower();
    struct Choice {
        const char* word;
        QMessageBox::StandardButton standard;
        QMessageBox::ButtonRole role;
        const char* spanish;
    };
    static const Choice choices[] = {
        { "yes", QMessageBox::Yes, QMessageBox::YesRole, "sí" },
        { "no", QMessageBox::No, QMessageBox::NoRole, "no" },
        { "cancel", QMessageBox::Cancel, QMessageBox::RejectRole, "cancelar" },
        { "ok", QMessageBox::Ok, QMessageBox::AcceptRole, "aceptar" },
    };
    QAbstractButton* button = nullptr;
    for (const Choice& c : choices) {
        if (wanted != c.word)
            continue;
        // A standard button is taken first; only without one are the texts and roles searched. The
        // frame's refusal box, for instance, has a custom "&Aceptar" button, which "ok" finds by
        // its Spanish text.
        button = box->button(c.standard);
        for (QAbstractButton* b : box->buttons()) {
            if (button)
                break;
            const QString t = plain(b->text());
            if (t == c.word || t == QString::fromUtf8(c.spanish) || box->buttonRole(b) == c.role)
                button = b;
        }
    }
    if (!button)
        return fail("the question has no \"" + which + "\" button");
    QTest::mouseClick(button, Qt::LeftButton);
    // The box may be deleted once it closes, so its address is only compared, never followed. A
    // different question opening in its place also ends the wait.
    return waitFor([this, box] { return openQuestion() != box; }, "the question to close");
}

bool ScriptRunner::closeWindow(const QString& title)
{
    const uint64_t id = windowTitled(title);
    QWidget* w = id ? m_session.display().windowWidget(id) : nullptr;
    if (!w)
        return fail("no window \"" + title + "\" is open");
    // Sends the window a close event, as its title bar would, so the window may still refuse or
    // ask first.
    w->close();
    return waitFor(
        [this, id] {
            const auto open = m_session.display().windows();
            // Waits on the id, not the title, so another window with the same title does not hold
            // up the step.
            return std::find(open.begin(), open.end(), id) == open.end();
        },
        "the window \"" + title + "\" to close");
}

// Judges the state as it is now, without waiting, so a script has to wait first for whatever it
// expects.
bool ScriptRunner::expect(const QString& what)
{
    const QString kind = what.section(' ', 0, 0);
    const QString arg = what.section(' ', 1).trimmed();
    if (kind == "logged-in")
        return m_session.loggedIn() ? true : fail("nobody is logged in");
    if (kind == "login-refused") {
        LoginDialog* dialog = m_session.login();
        // All of it must hold: nobody logged in, the login window still open, and a refusal
        // message showing in it.
        if (m_session.loggedIn() || !dialog || !dialog->isVisible() || dialog->refusal().isEmpty())
            return fail("the log-in was not refused");
        return true;
    }
    if (kind == "status") {
        const QString status = m_session.frame() ? m_session.frame()->status() : QString();
        // Part of the frame's own status text is enough here, while "control-status" below
        // compares the whole temporary message.
        return status.contains(arg) ? true : fail("the status line says \"" + status + "\", not \"" + arg + "\"");
    }
    if (kind == "control-status") {
        const QString shown = m_session.frame() ? m_session.frame()->controlStatus() : QString();
        return shown == arg ? true : fail("the status line shows \"" + shown + "\", not \"" + arg + "\"");
    }
    return fail("unknown expectation \"" + kind + "\"");
}

// Does nothing without a picture folder, so the same script runs with or without pictures. A
// picture that cannot be saved is reported in the output but does not fail the script.
void ScriptRunner::snap(const QString& name)
{
    if (!m_pictures.enabled())
        return;
    QList<QWidget*> windows;
    if (m_session.login())
        windows.push_back(m_session.login());
    if (m_session.frame())
        windows.push_back(m_session.frame());
    for (uint64_t id : m_session.display().windows())
        windows.push_back(m_session.display().windowWidget(id));
    // Listed last, after the windows that it may stand over.
    if (QMessageBox* box = openQuestion())
        windows.push_back(box);
    const QString file = m_pictures.save(name, windows);
    out(file.isEmpty() ? "PICTURE not saved: " + name : "PICTURE " + file);
}

// Recognises the tree by the structure name noted in windowShown, so a window not yet reported
// there is not found. The search runs from the end of the list, and the last tree in it wins. 0
// means none.
uint64_t ScriptRunner::treeWindow() const
{
    const auto open = m_session.display().windows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        auto s = m_structures.find(*it);
        if (s != m_structures.end() && s->second == QLatin1String(qurvo::kTreeStructure.data(), qurvo::kTreeStructure.size()))
            return *it;
    }
    return 0;
}

QWidget* ScriptRunner::treeWidget() const
{
    const uint64_t id = treeWindow();
    return id ? m_session.display().windowWidget(id) : nullptr;
}

// The first window whose title matches, apart from case and outer spaces; 0 when none does, which
// callers take as "not open".
uint64_t ScriptRunner::windowTitled(const QString& title) const
{
    for (uint64_t id : m_session.display().windows()) {
        QWidget* w = m_session.display().windowWidget(id);
        if (w && w->windowTitle().trimmed().compare(title, Qt::CaseInsensitive) == 0)
            return id;
    }
    return 0;
}

// Null both when no tree is open and when its list control is not there.
QAbstractItemView* ScriptRunner::treeList() const
{
    const uint64_t id = treeWindow();
    return widgetOrChild<QAbstractItemView>(id ? m_session.display().controlWidget(id, qurvo::Control::List1) : nullptr);
}

// Looks through all top-level widgets, so any visible message box counts as a question, the
// frame's refusal box included.
QMessageBox* ScriptRunner::openQuestion() const
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

// A window that has not changed yet counts as 0, without an entry being added for it.
int ScriptRunner::changesOf(uint64_t window) const
{
    auto it = m_changes.find(window);
    return it == m_changes.end() ? 0 : it->second;
}

}
