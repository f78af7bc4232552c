#include "ScriptRunner.h"

#include "host/AdminWindow.h"
#include "host/HostLanguage.h"
#include "host/HostSession.h"
#include "host/LoginDialog.h"
#include "host/MainFrame.h"
#include "host/PasswordFile.h"
#include "host/HelpMenu.h"
#include "host/UsersTab.h"
#include "host/VisibleTexts.h"

#include "protocol/FrameProtocol.h"
#include "qtdisplay/QtDisplay.h"
#include "runtime/Thread.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace host {

namespace {

template <typename T>
T* widgetOrChild(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* t = qobject_cast<T*>(w))
        return t;
    return w->findChild<T*>();
}

QString plain(QString text) { return text.remove('&').trimmed().toLower(); }

// Visits the rows depth first, in the order the list shows them, until
// `visit` says no; false then.
bool walk(const QAbstractItemModel* model, const QModelIndex& parent, int depth,
    const std::function<bool(const QModelIndex&, int)>& visit)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (!visit(index, depth) || !walk(model, index, depth + 1, visit))
            return false;
    }
    return true;
}

// The first row whose text, trimmed, `matches`; invalid when none does.
QModelIndex findRow(const QAbstractItemModel* model, const std::function<bool(const QString&)>& matches)
{
    QModelIndex found;
    walk(model, QModelIndex(), 1, [&](const QModelIndex& index, int) {
        if (matches(index.data().toString().trimmed()))
            found = index;
        return !found.isValid();
    });
    return found;
}

// As a desktop's dark theme gives it: light text on dark grounds.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53), base(35, 35, 35), text(240, 240, 240), accent(42, 130, 218);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Link, accent);
    dark.setColor(QPalette::Highlight, accent);
    dark.setColor(QPalette::HighlightedText, Qt::black);
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return dark;
}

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
    auto& display = m_session.display();
    connect(&display, &QtDisplay::windowShown, this, [this](quint64 window, const QString& structure) {
        QWidget* w = m_session.display().windowWidget(window);
        m_windows.shown(
            window, structure, w ? w->windowTitle().trimmed() : QString(), m_session.display().windowThread(window));
        check();
    });
    connect(&display, &QtDisplay::windowChanged, this, [this](quint64 window) {
        m_windows.changed(window);
        check();
    });
    connect(&display, &QtDisplay::windowClosed, this, [this](quint64 window) {
        m_windows.closed(window, [](long thread) { return rt::isRunning(thread); });
        check();
    });
    connect(&display, &QtDisplay::questionShown, this, &ScriptRunner::check);
    connect(&m_session, &HostSession::treeEvent, this, &ScriptRunner::check);
    connect(&m_session, &HostSession::loginDone, this, &ScriptRunner::check);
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
    m_tick->setInterval(100);
    connect(m_tick, &QTimer::timeout, this, &ScriptRunner::check);
}

void ScriptRunner::start()
{
    m_scheduled = true;
    QTimer::singleShot(0, this, &ScriptRunner::next);
}

void ScriptRunner::next()
{
    m_scheduled = false;
    while (!m_done && !m_waitingFor) {
        if (m_session.ending() || m_next >= m_steps.size()) {
            finish(m_result);
            return;
        }
        m_current = &m_steps[m_next++];
        if (!step(*m_current)) {
            m_waitingFor = nullptr;
            finish(Exit::ScriptFailed);
            return;
        }
    }
}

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

void ScriptRunner::finish(Exit result)
{
    if (m_done)
        return;
    m_done = true;
    m_result = result;
    m_tick->stop();
    if (result != Exit::Ok && !m_session.ending())
        savePicture("failure");
    m_current = nullptr;
    QTimer::singleShot(0, &m_session, [session = &m_session] { session->end(); });
}

bool ScriptRunner::fail(const QString& why)
{
    const QString where = m_current ? QString("script line %1 \"%2\"").arg(m_current->line).arg(m_current->source)
                                    : QString("script");
    std::fprintf(stderr, "qurvo-host: %s: %s\n", where.toUtf8().constData(), why.toUtf8().constData());
    return false;
}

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
    out("STEP " + s.source);
    return (this->*(s.verb->run))(s.rest);
}

bool ScriptRunner::type(QWidget* field, const QString& text, const QString& what)
{
    for (QChar c : text) {
        if (!isTypable(c))
            return fail(QString("%1 holds U+%2, which no key types").arg(what).arg(c.unicode(), 4, 16, QChar('0')));
        // The key a keyboard reports for a character is its upper-case form
        // (Qt::Key_Oacute for "ó"); the text is the character itself.
        const QChar upper = c.toUpper();
        const int key = upper.unicode() <= 0xff ? upper.unicode() : c.unicode();
        QTest::sendKeyEvent(QTest::Click, field, static_cast<Qt::Key>(key), QString(c), Qt::NoModifier);
    }
    return true;
}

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
    dialog->activateWindow();
    QLineEdit* name = dialog->userField();
    name->setFocus();
    name->selectAll();
    if (!type(name, user, "the user name"))
        return false;
    QLineEdit* secret = dialog->passwordField();
    secret->setFocus();
    secret->selectAll();
    const bool typed = type(secret, password, "the password");
    password.fill('\0');
    if (!typed)
        return false;
    return submitLogin(dialog, user);
}

bool ScriptRunner::submitLogin(LoginDialog* dialog, const QString& user)
{
    const int refusalsBefore = m_refusals;
    const int asksBefore = m_newPasswordAsks;
    QTest::mouseClick(dialog->enterButton(), Qt::LeftButton);
    return waitFor(
        [this, user, refusalsBefore, asksBefore] {
            const QString said = m_session.login() ? m_session.login()->refusal() : QString();
            if (m_session.loggedIn()) {
                out("LOGIN accepted " + user);
                return true;
            }
            if (m_refusals > refusalsBefore) {
                out("LOGIN refused " + user + ": " + said);
                return true;
            }
            if (m_newPasswordAsks > asksBefore) {
                out("LOGIN new-password " + user + ": " + said);
                return true;
            }
            return false;
        },
        "the log-in to be checked");
}

bool ScriptRunner::newPassword(const QString& args)
{
    LoginDialog* dialog = m_session.login();
    if (!dialog || !dialog->isVisible() || !dialog->choosingPassword())
        return fail("the login window does not ask for a new password");
    dialog->activateWindow();
    for (QLineEdit* field : { dialog->newPasswordField(), dialog->repeatField() }) {
        field->setFocus();
        field->selectAll();
        if (!type(field, args, "the new password"))
            return false;
    }
    return submitLogin(dialog, dialog->user());
}

bool ScriptRunner::waitTree(const QString&)
{
    const TreeState* trees = &m_session.trees();
    return waitFor(
        [this, trees] {
            QWidget* w = treeWidget();
            return w && w->isVisible() && trees->wasOpened(trees->runningTree());
        },
        "the tree window");
}

bool ScriptRunner::waitTreeEnded(const QString&)
{
    const TreeState* trees = &m_session.trees();
    return waitFor([trees] { return trees->runningTree() == 0; }, "the tree's thread to end");
}

bool ScriptRunner::waitTreeRefused(const QString&)
{
    const TreeState* trees = &m_session.trees();
    return waitFor([trees] { return trees->refusals() > 0; }, "the tree to be refused");
}

bool ScriptRunner::waitHidden(const QString&)
{
    const TreeState* trees = &m_session.trees();
    return waitFor(
        [this, trees] {
            QWidget* w = treeWidget();
            return w && !w->isVisible() && trees->anyHidden();
        },
        "the tree to hide");
}

bool ScriptRunner::waitShown(const QString&)
{
    const TreeState* trees = &m_session.trees();
    return waitFor(
        [this, trees] {
            QWidget* w = treeWidget();
            return w && w->isVisible() && !trees->anyHidden();
        },
        "the tree to be shown");
}

bool ScriptRunner::waitQuestion(const QString&)
{
    return waitFor([this] { return openQuestion() != nullptr; }, "a question");
}

bool ScriptRunner::waitWindows(const QString& count)
{
    bool ok = false;
    const std::size_t n = count.toUInt(&ok);
    if (!ok)
        return fail("\"wait windows\" needs a number");
    return waitFor(
        [this, n] { return m_session.display().windows().size() == n; }, QString::number(n) + " open runtime windows");
}

bool ScriptRunner::waitWindow(const QString& title)
{
    return waitFor(
        [this, title] {
            const uint64_t id = windowTitled(title);
            QWidget* w = id ? m_session.display().windowWidget(id) : nullptr;
            return w && w->isVisible();
        },
        "the window \"" + title + "\"");
}

bool ScriptRunner::waitClosed(const QString& title)
{
    // Gone, and so is the procedure that showed it, unless its thread goes
    // on (a tree's own small window, another window of that thread): what
    // the frame is told next finds the procedure ended, as a person would.
    return waitFor(
        [this, title] {
            if (windowTitled(title) != 0)
                return false;
            for (long thread : m_windows.threadsTitled(title)) {
                if (rt::isRunning(thread) && !m_session.trees().isTree(thread) && !hasWindow(thread))
                    return false;
            }
            return true;
        },
        "the window \"" + title + "\" to close");
}

bool ScriptRunner::hasWindow(long thread) const
{
    for (uint64_t id : m_session.display().windows()) {
        if (m_session.display().windowThread(id) == thread)
            return true;
    }
    return false;
}

bool ScriptRunner::find(const QString& text)
{
    const uint64_t tree = treeWindow();
    auto* edit = widgetOrChild<QLineEdit>(
        tree ? m_session.display().controlWidget(tree, qurvo::Control::locFind) : nullptr);
    if (!edit)
        return fail("the tree's search field is not there");
    edit->window()->activateWindow();
    edit->setFocus();
    edit->selectAll();
    if (!type(edit, text, "the search text"))
        return false;
    QTest::keyClick(edit, Qt::Key_Return);
    // A hit makes the row current; a miss asks whether to search again.
    return waitFor(
        [this, text] {
            if (openQuestion())
                return true;
            QAbstractItemView* list = treeList();
            return list && list->currentIndex().data().toString().contains(text, Qt::CaseInsensitive);
        },
        "the search for \"" + text + "\" to find a row or ask");
}

bool ScriptRunner::expand(const QString&) { return pressButton(qurvo::Control::Button7, "Expandir Todo"); }

bool ScriptRunner::collapse(const QString&) { return pressButton(qurvo::Control::Button8, "Contraer Todo"); }

bool ScriptRunner::hide(const QString&)
{
    return pressButton(qurvo::Control::Button4, "the hide button", [this] { return m_session.trees().anyHidden(); });
}

bool ScriptRunner::pressButton(int control, const QString& name, std::function<bool()> done)
{
    const uint64_t tree = treeWindow();
    auto* button = widgetOrChild<QAbstractButton>(tree ? m_session.display().controlWidget(tree, control) : nullptr);
    if (!button)
        return fail("the button " + name + " is not there");
    if (!button->isEnabled() || !button->isVisible())
        return fail("the button " + name + " cannot be pressed");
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
    const QModelIndex found = findRow(
        list->model(), [&](const QString& row) { return row.compare(text, Qt::CaseInsensitive) == 0; });
    if (!found.isValid())
        return fail("no tree row \"" + text + "\"");
    list->scrollTo(found);
    const QRect rect = list->visualRect(found);
    if (rect.isEmpty())
        return fail("the tree row \"" + text + "\" is not visible (expand the tree first)");
    const uint64_t tree = treeWindow();
    const int before = changesOf(tree);
    list->window()->activateWindow();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    // The tree redraws once the launch has been handled.
    return waitFor(
        [this, tree, before] { return changesOf(tree) > before; }, "the tree to handle the launch of \"" + text + "\"");
}

bool ScriptRunner::rows(const QString&)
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
    QWidget* window = treeWidget();
    if (!window || !window->isVisible())
        return fail("the tree window is not open");
    return pressKeys(window, keys);
}

bool ScriptRunner::frameKey(const QString& keys)
{
    QWidget* frame = m_session.frame();
    if (!frame || !frame->isVisible())
        return fail("the frame is not shown");
    return pressKeys(frame, keys);
}

bool ScriptRunner::pressKeys(QWidget* window, const QString& keys)
{
    const QKeySequence sequence(keys, QKeySequence::PortableText);
    if (sequence.isEmpty())
        return fail("cannot read the keys \"" + keys + "\"");
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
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
    return waitFor([this, box] { return openQuestion() != box; }, "the question to close");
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
            if (w->isWindow() && w->isVisible() && !windows.contains(w))
                windows.push_back(w);
        }
    }
    return windows;
}

bool ScriptRunner::language(const QString& code)
{
    HostLanguage* session = HostLanguage::active();
    if (!session)
        return fail("this session cannot change its language");
    if (!isLanguageOption(code))
        return fail("\"" + code + "\" is no language");
    session->apply(resolveLanguage(code));
    out("LANGUAGE " + session->language());
    return true;
}

bool ScriptRunner::texts(const QString&)
{
    for (QWidget* w : sessionWindows()) {
        for (const QString& text : visibleTexts(w))
            out("TEXT " + text.simplified());
    }
    return true;
}

bool ScriptRunner::closeWindow(const QString& title)
{
    // The tree window has a title only when its setting gives it one.
    const uint64_t id = title == "tree" ? treeWindow() : windowTitled(title);
    QWidget* w = id ? m_session.display().windowWidget(id) : nullptr;
    if (!w)
        return fail("no window \"" + title + "\" is open");
    w->close();
    return waitFor([this, id] { return !isOpen(id); }, "the window \"" + title + "\" to close");
}

bool ScriptRunner::choose(const QString& text)
{
    const uint64_t id = newestWindow();
    QWidget* window = id ? m_session.display().windowWidget(id) : nullptr;
    auto* list = window ? window->findChild<QAbstractItemView*>() : nullptr;
    if (!list)
        return fail("no window besides the tree has a list");
    const QModelIndex found = findRow(
        list->model(), [&](const QString& row) { return row.startsWith(text, Qt::CaseInsensitive); });
    if (!found.isValid())
        return fail("no row starting with \"" + text + "\"");
    list->scrollTo(found);
    const int before = changesOf(id);
    window->activateWindow();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(found).center());
    return waitForRedraw(id, before, "the choice of \"" + text + "\"");
}

bool ScriptRunner::fill(const QString& args)
{
    const qsizetype space = args.indexOf(' ');
    bool number = false;
    const int n = args.left(space).toInt(&number);
    const QString text = space < 0 ? QString() : args.mid(space + 1);
    if (!number || n < 1)
        return fail("fill takes the field's number (from 1) and the text");
    const uint64_t id = newestWindow();
    QWidget* window = id ? m_session.display().windowWidget(id) : nullptr;
    const auto fields = window ? window->findChildren<QLineEdit*>() : QList<QLineEdit*>();
    if (n > fields.size())
        return fail(QString("the window has %1 entry fields, not %2").arg(fields.size()).arg(n));
    QLineEdit* field = fields[n - 1];
    window->activateWindow();
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    if (!type(field, text, "the text"))
        return false;
    // Taken by the window's thread in the order of the user's input: the
    // steps that follow act after it.
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

bool ScriptRunner::press(const QString& text)
{
    const uint64_t id = newestWindow();
    QWidget* window = id ? m_session.display().windowWidget(id) : nullptr;
    QAbstractButton* button = nullptr;
    for (auto* b : window ? window->findChildren<QAbstractButton*>() : QList<QAbstractButton*>()) {
        if (plain(b->text()) == plain(text) && b->isVisible())
            button = b;
    }
    if (!button)
        return fail("no button \"" + text + "\" in the newest window");
    const int before = changesOf(id);
    window->activateWindow();
    QTest::mouseClick(button, Qt::LeftButton);
    return waitForRedraw(id, before, "the window to act on \"" + text + "\"");
}

bool ScriptRunner::waitFile(const QString& path)
{
    return waitFor([path] { return QFileInfo::exists(path); }, "the file " + path);
}

bool ScriptRunner::waitForRedraw(uint64_t window, int before, const QString& what)
{
    return waitFor([this, window, before] { return changesOf(window) > before || !isOpen(window); }, what);
}

bool ScriptRunner::triggerFrameAction(QAction* action)
{
    if (!m_session.loggedIn())
        return fail("nobody is logged in");
    if (!action->isEnabled())
        return fail("\"" + action->text().remove('&') + "\" is disabled");
    action->trigger();
    return true;
}

bool ScriptRunner::openTree(const QString&) { return triggerFrameAction(m_session.frame()->openTreeAction()); }

bool ScriptRunner::showTree(const QString&) { return triggerFrameAction(m_session.frame()->showTreeAction()); }

bool ScriptRunner::help(const QString& what)
{
    HelpMenu* menu = m_session.frame() ? m_session.frame()->helpMenu() : nullptr;
    if (!menu)
        return fail("there is no frame");
    const QString wanted = what.trimmed().toLower();
    if (wanted == "keys")
        return triggerFrameAction(menu->keysAction());
    if (wanted == "about")
        return triggerFrameAction(menu->aboutAction());
    if (wanted != "close")
        return fail("\"help\" takes keys, about or close");
    if (QWidget* keys = menu->keysWindow())
        keys->close();
    if (QWidget* about = menu->aboutBox())
        about->close();
    return waitFor([menu] { return !menu->keysWindow() && !menu->aboutBox(); }, "the help's windows to close");
}

bool ScriptRunner::administer(const QString&)
{
    if (!m_session.loggedIn())
        return fail("nobody is logged in");
    MainFrame* frame = m_session.frame();
    QAction* entry = frame->administerAction();
    // Shown once the security module has said that the person administers.
    return waitFor(
        [frame, entry] {
            auto* window = frame->findChild<AdminWindow*>();
            if (!window && entry->isVisible())
                entry->trigger();
            return window && window->isVisible() && !window->users()->busy();
        },
        "the administration window");
}

bool ScriptRunner::expectLoggedIn(const QString&) { return m_session.loggedIn() ? true : fail("nobody is logged in"); }

bool ScriptRunner::expectLoginRefused(const QString&)
{
    LoginDialog* dialog = m_session.login();
    if (m_session.loggedIn() || !dialog || !dialog->isVisible() || dialog->refusal().isEmpty())
        return fail("the log-in was not refused");
    return true;
}

bool ScriptRunner::expectStatus(const QString& text)
{
    const QString status = m_session.frame() ? m_session.frame()->status() : QString();
    return status.contains(text) ? true : fail("the status line says \"" + status + "\", not \"" + text + "\"");
}

bool ScriptRunner::waitStatus(const QString& text)
{
    return waitFor([this, text] { return m_session.frame() && m_session.frame()->status().contains(text); },
        "the status line to say \"" + text + "\"");
}

bool ScriptRunner::expectControlStatus(const QString& text)
{
    const QString shown = m_session.frame() ? m_session.frame()->controlStatus() : QString();
    return shown == text ? true : fail("the status line shows \"" + shown + "\", not \"" + text + "\"");
}

bool ScriptRunner::expectQuestion(const QString& text)
{
    QMessageBox* box = openQuestion();
    if (!box)
        return fail("no question is open");
    const QString said = box->text();
    return said.contains(text) ? true : fail("the question says \"" + said + "\", not \"" + text + "\"");
}

bool ScriptRunner::status(const QString&)
{
    out("STATUS " + (m_session.frame() ? m_session.frame()->status() : QString()));
    return true;
}

bool ScriptRunner::snap(const QString& name)
{
    savePicture(name);
    return true;
}

bool ScriptRunner::theme(const QString& which)
{
    const QString wanted = which.trimmed().toLower();
    if (wanted != "dark" && wanted != "light")
        return fail("\"theme\" takes dark or light");
    if (!m_lightTheme)
        m_lightTheme.emplace(QApplication::style()->name(), QApplication::palette());
    const bool light = wanted == "light";
    QApplication::setStyle(light ? m_lightTheme->first : QString("Fusion"));
    const QPalette palette = light ? m_lightTheme->second : darkPalette();
    QApplication::setPalette(palette);
    // The widgets take the new palette from their event queue.
    const QColor window = palette.color(QPalette::Window);
    return waitFor(
        [this, window] { return m_session.frame() && m_session.frame()->palette().color(QPalette::Window) == window; },
        light ? "the windows to take their palette back" : "the windows to take the dark palette");
}

bool ScriptRunner::quit(const QString&)
{
    m_session.end();
    return true;
}

bool ScriptRunner::logOff(const QString&) { return triggerFrameAction(m_session.frame()->logOffAction()); }

bool ScriptRunner::waitLoggedOff(const QString&)
{
    return waitFor(
        [this] {
            LoginDialog* login = m_session.login();
            if (m_session.loggedIn() || m_session.loggingOff() || !login || !login->isVisible())
                return false;
            out("LOGGED-OFF");
            return true;
        },
        "the session to close");
}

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

QMessageBox* ScriptRunner::openQuestion() const
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

int ScriptRunner::changesOf(uint64_t window) const { return m_windows.changesOf(window); }

}
