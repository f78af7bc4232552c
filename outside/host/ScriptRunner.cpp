/*
 * Drives the host program from a list of script steps, as a user would with mouse and keyboard,
 * and reports on standard output. ScriptRunner::run passes each step to step(), which picks the
 * method for its verb; most of these act on a widget and then block in waitUntil until the effect
 * shows. Display signals keep two maps up to date: the structure name of each window, by which the
 * tree is found, and a count of its changes, by which a redraw is noticed. The first failing step
 * ends the run.
 */
#include "ScriptRunner.h"

#include "HostSession.h"
#include "LoginDialog.h"
#include "MainFrame.h"

#include "platform/qtdisplay/QtDisplay.h"
#include "treewindow/TreeWindowLayout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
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

// The widget the display returns for a control may be the wanted type itself or a container around
// it, so the children are searched as well. Null goes in and comes out as null, which lets callers
// pass a lookup that found nothing.
template <typename T>
T* widgetOrChild(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* t = qobject_cast<T*>(w))
        return t;
    return w->findChild<T*>();
}

// Makes button labels comparable: "&Yes " becomes "yes", without the mnemonic mark, the outer
// blanks and the capitals.
QString plain(QString text)
{
    return text.remove('&').trimmed().toLower();
}

// Visits a row before its children and raises the depth by one for each level. Callers start at
// depth 1 with an invalid parent index, which stands for the model's root.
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

void out(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Flushed line by line, so that a program reading the output through a pipe sees each step as
    // it happens.
    std::fflush(stdout);
}

}

ScriptRunner::ScriptRunner(HostSession& session, std::vector<Step> steps, QString pictureFolder)
    : m_session(session)
    , m_steps(std::move(steps))
    , m_pictures(std::move(pictureFolder))
{
    auto& display = m_session.display();
    // The tree is recognised by the structure name recorded here and nowhere else, so the runner
    // has to exist before the tree window is shown.
    connect(&display, &QtDisplay::windowShown, this,
        [this](quint64 window, const QString& structure) { m_structures[window] = structure; });
    connect(&display, &QtDisplay::windowChanged, this, [this](quint64 window) { ++m_changes[window]; });
}

// Returns 0 when the steps are done or the session is already ending, and 4 when a step fails.
int ScriptRunner::run()
{
    int result = 0;
    for (const Step& s : m_steps) {
        m_current = &s;
        if (m_session.ending())
            break;
        if (!step(s)) {
            result = 4;
            // The picture is taken before the session is ended below, while the windows that
            // explain the failure are still open.
            snap("failure");
            break;
        }
    }
    // Cleared so that a later fail() does not name a step that is over.
    m_current = nullptr;
    m_session.end();
    return result;
}

// Returns false in every case, so a step can report its reason and give up in one statement.
bool ScriptRunner::fail(const QString& why)
{
    const QString where = m_current ? QString("script line %1 \"%2\"").arg(m_current->line).arg(m_current->source)
                                    : QString("script");
    std::fprintf(stderr, "qurvo-host: %s: %s\n", where.toUtf8().constData(), why.toUtf8().constData());
    return false;
}

// Blocks the script but not the program: a nested event loop keeps signals, timers and painting
// going while the condition is tested again at each sign of change. It returns true as soon as the
// condition holds, and otherwise fails after kWait or when the session finishes.
bool ScriptRunner::waitUntil(const std::function<bool()>& done, const QString& what)
{
    if (done())
        return true;
    QEventLoop loop;
    bool timedOut = false;
    auto check = [&] {
        if (done())
            loop.quit();
    };
    auto& display = m_session.display();
    // The loop is the context object of these connections, so they end with it. The lambda refers
    // to locals of this call and must not be run after it returns.
    connect(&display, &QtDisplay::windowShown, &loop, check);
    connect(&display, &QtDisplay::windowChanged, &loop, check);
    connect(&display, &QtDisplay::windowClosed, &loop, check);
    connect(&display, &QtDisplay::questionShown, &loop, check);
    connect(&m_session, &HostSession::treeEvent, &loop, check);
    connect(&m_session, &HostSession::loginDone, &loop, check);
    connect(&m_session, &HostSession::loginRefused, &loop, check);
    connect(&m_session, &HostSession::finished, &loop, &QEventLoop::quit);
    // Widgets also change without a runtime signal (a dialog closing):
    // look again now and then.
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, check);
    tick.start(100);
    QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(kWait), &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    loop.exec();
    // Tested once more after the loop, since the condition may have come true just as the time ran
    // out or the session finished. The reason for giving up counts only if it still does not hold.
    if (done())
        return true;
    return fail(timedOut ? "gave up waiting for " + what : "the session ended while waiting for " + what);
}

// Maps a verb to its action. A step returns false only through fail(), so run() can stop on false
// without printing anything itself.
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
    if (v == "hide") {
        // Two effects are awaited in turn: the redraw after the click, then the host's own record
        // that a tree is hidden. The second arrives through a separate notification.
        return pressButton(qurvo::Control::Button4, "the hide button")
            && waitUntil([this] { return m_session.trees().anyHidden(); }, "the tree to say it is hidden");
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
        if (!m_session.loggedIn())
            return fail("nobody is logged in");
        QAction* action = v == "open-tree" ? m_session.frame()->openTreeAction() : m_session.frame()->showTreeAction();
        // A disabled QAction ignores trigger(). Testing it here reports the cause at this step,
        // not as a timeout in a later one.
        if (!action->isEnabled())
            return fail("\"" + action->text().remove('&') + "\" is disabled");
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

// Types the name and password into the dialog and waits for a verdict. A refusal also returns
// true, because the step is done once an answer has come; "expect logged-in" or "expect
// login-refused" judges the outcome. The arguments are a user name and, optionally, the word
// "wrong".
bool ScriptRunner::login(const QString& args)
{
    LoginDialog* dialog = m_session.login();
    if (!dialog || !dialog->isVisible())
        return fail("the login window is not open");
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
    const QString refusedBefore = dialog->refusal();
    dialog->activateWindow();
    QLineEdit* name = dialog->userField();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, user);
    QLineEdit* secret = dialog->passwordField();
    secret->setFocus();
    secret->selectAll();
    QTest::keyClicks(secret, password);
    password.fill('\0');
    // Refusals are counted from just before the click, so a refusal left over from an earlier
    // attempt is not taken for the answer to this one.
    int refusals = 0;
    QMetaObject::Connection counting
        = connect(&m_session, &HostSession::loginRefused, this, [&refusals] { ++refusals; });
    QTest::mouseClick(dialog->enterButton(), Qt::LeftButton);
    const bool answered = waitUntil([&] { return m_session.loggedIn() || refusals > 0; }, "the log-in to be checked");
    // The lambda writes to a local variable while the connection belongs to the runner, which
    // lives on. It has to be cut before this method returns.
    disconnect(counting);
    if (answered)
        out(m_session.loggedIn() ? "LOGIN accepted " + user : "LOGIN refused " + user + ": " + dialog->refusal());
    return answered;
}

bool ScriptRunner::wait(const QString& what)
{
    // The first word is the kind and the rest is its argument, blanks included: "window User List"
    // waits for the title "User List".
    const QString kind = what.section(' ', 0, 0);
    const QString arg = what.section(' ', 1).trimmed();
    const TreeState& trees = m_session.trees();
    if (kind == "tree") {
        // A visible widget is not enough: the host must also have recorded the tree as opened, so
        // that later steps find its set-up complete on both sides.
        return waitUntil(
            [&] {
                QWidget* w = treeWidget();
                return w && w->isVisible() && trees.wasOpened(trees.runningTree());
            },
            "the tree window");
    }
    if (kind == "tree-refused")
        return waitUntil([&] { return trees.refusals() > 0; }, "the tree to be refused");
    if (kind == "hidden") {
        return waitUntil(
            [&] {
                QWidget* w = treeWidget();
                // Requires the widget to be invisible and the host to know of it. The widget can
                // change before the notification has been handled, or the other way round.
                return w && !w->isVisible() && trees.anyHidden();
            },
            "the tree to hide");
    }
    if (kind == "shown") {
        return waitUntil(
            [&] {
                QWidget* w = treeWidget();
                return w && w->isVisible() && !trees.anyHidden();
            },
            "the tree to be shown");
    }
    if (kind == "question")
        return waitUntil([this] { return openQuestion() != nullptr; }, "a question");
    if (kind == "windows") {
        bool ok = false;
        const std::size_t n = arg.toUInt(&ok);
        if (!ok)
            return fail("\"wait windows\" needs a number");
        // Tests for an exact number, not a minimum. With 0 it waits until no runtime window is
        // left.
        return waitUntil([&] { return m_session.display().windows().size() == n; },
            QString::number(n) + " open runtime windows");
    }
    if (kind == "window") {
        return waitUntil(
            [&] {
                const uint64_t id = windowTitled(arg);
                QWidget* w = id ? m_session.display().windowWidget(id) : nullptr;
                return w && w->isVisible();
            },
            "the window \"" + arg + "\"");
    }
    // A window that was never open counts as closed, so this succeeds at once for an unknown
    // title.
    if (kind == "closed")
        return waitUntil([&] { return windowTitled(arg) == 0; }, "the window \"" + arg + "\" to close");
    return fail("unknown wait \"" + kind + "\"");
}

bool ScriptRunner::find(const QString& text)
{
    const uint64_t tree = treeWindow();
    auto* edit = widgetOrChild<QLineEdit>(tree ? m_session.display().controlWidget(tree, qurvo::Control::locFind) : nullptr);
    if (!edit)
        return fail("the tree's search field is not there");
    edit->window()->activateWindow();
    edit->setFocus();
    // Selecting the old text first makes the typed text replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    // A hit makes the row current; a miss asks whether to search again.
    return waitUntil(
        [&] {
            if (openQuestion())
                return true;
            QAbstractItemView* list = treeList();
            return list && list->currentIndex().data().toString().contains(text, Qt::CaseInsensitive);
        },
        "the search for \"" + text + "\" to find a row or ask");
}

bool ScriptRunner::pressButton(int control, const QString& name)
{
    const uint64_t tree = treeWindow();
    auto* button = widgetOrChild<QAbstractButton>(tree ? m_session.display().controlWidget(tree, control) : nullptr);
    if (!button)
        return fail("the button " + name + " is not there");
    if (!button->isEnabled() || !button->isVisible())
        return fail("the button " + name + " cannot be pressed");
    // The count is read before the click, because the change may already arrive while the click is
    // being delivered. Read afterwards, it could include that change and the wait would run out.
    const int before = changesOf(tree);
    QTest::mouseClick(button, Qt::LeftButton);
    return waitUntil([&] { return changesOf(tree) > before; }, "the tree to redraw after " + name);
}

// Looks the row up by its whole text, ignoring case and outer blanks, where find() accepts a part
// of it. The row must also have a place on screen, because it is launched with real mouse events.
bool ScriptRunner::launch(const QString& text)
{
    QAbstractItemView* list = treeList();
    if (!list)
        return fail("the tree list is not there");
    QModelIndex found;
    walk(list->model(), QModelIndex(), 1, [&](const QModelIndex& index, int) {
        if (index.data().toString().trimmed().compare(text, Qt::CaseInsensitive) == 0) {
            found = index;
            return false;
        }
        return true;
    });
    if (!found.isValid())
        return fail("no tree row \"" + text + "\"");
    list->scrollTo(found);
    // visualRect is empty for a row under a collapsed parent, so a row that exists in the model
    // can still be out of reach for the mouse.
    const QRect rect = list->visualRect(found);
    if (rect.isEmpty())
        return fail("the tree row \"" + text + "\" is not visible (expand the tree first)");
    const uint64_t tree = treeWindow();
    const int before = changesOf(tree);
    list->window()->activateWindow();
    // The single click makes the row current before the double click launches it, the order in
    // which a user's mouse would deliver them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // The tree redraws once the launch has been handled.
    return waitUntil([&] { return changesOf(tree) > before; }, "the tree to handle the launch of \"" + text + "\"");
}

// Lists the model, not the view, so rows are printed whether or not they are scrolled into sight.
// A row directly under a top row comes out as "ROW 2" and its text, and "ROWS" closes the list
// with the total.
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

// Sends a key combination such as "Alt+F12" to the widget with the focus, or to the window when
// none has it. It does not wait for an effect, so a script that needs one follows it with a wait
// step.
bool ScriptRunner::key(const QString& keys)
{
    const QKeySequence sequence(keys, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return fail("cannot read the keys \"" + keys + "\"");
    QWidget* window = treeWidget();
    if (!window || !window->isVisible())
        return fail("the tree window is not open");
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    // A sequence can hold several combinations; the first is the one sent.
    const QKeyCombination combination = sequence[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    return true;
}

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
        // The standard button is tried first. If the box has none, its buttons are searched for
        // the English word, the Spanish one or the matching role, so "yes" also finds a custom
        // button labelled "&Sí".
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
    // The pointer is compared but not followed, since the box may be gone by then. A second
    // question opening in its place also ends the wait.
    return waitUntil([&] { return openQuestion() != box; }, "the question to close");
}

bool ScriptRunner::closeWindow(const QString& title)
{
    // The window is followed by its id from here on, so a changed title or another window with the
    // same title does not affect the wait.
    const uint64_t id = windowTitled(title);
    QWidget* w = id ? m_session.display().windowWidget(id) : nullptr;
    if (!w)
        return fail("no window \"" + title + "\" is open");
    // close() is a request that the window may turn down. The step succeeds when the display no
    // longer lists the window, and fails by timeout otherwise.
    w->close();
    return waitUntil(
        [&] {
            const auto open = m_session.display().windows();
            return std::find(open.begin(), open.end(), id) == open.end();
        },
        "the window \"" + title + "\" to close");
}

// Checks the state as it is now, without waiting, so it belongs after a step that has waited for
// the change.
bool ScriptRunner::expect(const QString& what)
{
    const QString kind = what.section(' ', 0, 0);
    const QString arg = what.section(' ', 1).trimmed();
    if (kind == "logged-in")
        return m_session.loggedIn() ? true : fail("nobody is logged in");
    if (kind == "login-refused") {
        LoginDialog* dialog = m_session.login();
        // All four signs must agree: nobody logged in, and a dialog that exists, is visible and
        // shows a refusal text.
        if (m_session.loggedIn() || !dialog || !dialog->isVisible() || dialog->refusal().isEmpty())
            return fail("the log-in was not refused");
        return true;
    }
    if (kind == "status") {
        const QString status = m_session.frame() ? m_session.frame()->status() : QString();
        return status.contains(arg) ? true : fail("the status line says \"" + status + "\", not \"" + arg + "\"");
    }
    return fail("unknown expectation \"" + kind + "\"");
}

// Passes the log-in window, the frame, the runtime windows and an open question to the picture
// writer, in that order. A picture that could not be saved is reported but does not fail the step.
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
    if (QMessageBox* box = openQuestion())
        windows.push_back(box);
    const QString file = m_pictures.save(name, windows);
    out(file.isEmpty() ? "PICTURE not saved: " + name : "PICTURE " + file);
}

uint64_t ScriptRunner::treeWindow() const
{
    const auto open = m_session.display().windows();
    // Searched from the end, so the last listed window wins when several trees are open. The
    // result is 0 when there is none, which the callers treat as "not there".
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

uint64_t ScriptRunner::windowTitled(const QString& title) const
{
    // The first listed window with this title is taken, comparing without case or outer blanks.
    for (uint64_t id : m_session.display().windows()) {
        QWidget* w = m_session.display().windowWidget(id);
        if (w && w->windowTitle().trimmed().compare(title, Qt::CaseInsensitive) == 0)
            return id;
    }
    return 0;
}

QAbstractItemView* ScriptRunner::treeList() const
{
    const uint64_t id = treeWindow();
    return widgetOrChild<QAbstractItemView>(id ? m_session.display().controlWidget(id, qurvo::Control::List1) : nullptr);
}

QMessageBox* ScriptRunner::openQuestion() const
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // Qt may still list a message box that has been closed but not yet deleted, so only a
        // visible one counts as an open question.
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

int ScriptRunner::changesOf(uint64_t window) const
{
    // A window without a recorded change counts as 0, and looking it up adds no entry to the map.
    auto it = m_changes.find(window);
    return it == m_changes.end() ? 0 : it->second;
}

}
