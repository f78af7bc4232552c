#include "HostSession.h"

#include "BackgroundCall.h"

#include "AccountWindows.h"
#include "Confirm.h"
#include "IdleWatch.h"
#include "LauncherLibrary.h"
#include "LauncherContext.h"
#include "LoginDialog.h"
#include "MainFrame.h"
#include "PasswordCheck.h"
#include "PasswordFile.h"
#include "RuntimeBridge.h"

#include "protocol/FrameProtocol.h"
#include "raxo/Raxo.h"
#include "classlib/ErrorClass.h"
#include "classlib/INIClass.h"
#include "classlib/ServerWaits.h"
#include "dolki/Login.h"
#include "qtdisplay/QtDisplay.h"
#include "runtime/Cp1252.h"
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

constexpr std::size_t kTreeStack = 25000;

// The errors the launcher's handler has reported, on any thread.
int reportedErrors()
{
    const ErrorClass* errors = raxo::registeredErrors();
    return errors ? errors->reportedCount() : 0;
}

}

HostSession::HostSession(const HostOptions& options, LauncherLibrary& launcher, qtdisplay::QtDisplay& display,
    INIClass& ini, SaveSettings save, const QString& passwordsFile)
    : m_options(options)
    , m_launcher(launcher)
    , m_display(display)
    , m_ini(ini)
    , m_save(save)
    , m_passwordsFile(passwordsFile)
    , m_trees(options.hideTree == "1" ? HideAfterLaunch::Yes : HideAfterLaunch::No)
{
    m_bridge = new RuntimeBridge(this);
    connect(m_bridge, &RuntimeBridge::notified, this, &HostSession::onNotified);
    connect(m_bridge, &RuntimeBridge::threadEnded, this, &HostSession::onThreadEnded);
    connect(&m_display, &qtdisplay::QtDisplay::windowClosed, this, [this] {
        if (m_loggingOff)
            continueEnd(AskAgain::No);
    });
    m_idle = new IdleWatch(this);
    connect(m_idle, &IdleWatch::idle, this, &HostSession::beginLogOff);
}

void HostSession::prepare()
{
    if (m_frame)
        return;
    m_frame = new MainFrame;
    connect(m_frame, &MainFrame::openTreeRequested, this, &HostSession::openTree);
    connect(m_frame, &MainFrame::showTreeRequested, this, &HostSession::showTree);
    connect(m_frame, &MainFrame::quickLaunchRequested, this, &HostSession::quickLaunch);
    connect(m_frame, &MainFrame::closeRequested, this, &HostSession::quit);
    connect(m_frame, &MainFrame::logOffRequested, this, &HostSession::logOff);
    // Procedures' small windows stay above the frame instead of getting lost behind it.
    m_display.setFrame(m_frame);
    // The tree opens beside the frame, or where the user last left it.
    m_display.setPlacement([this](QWidget& window, const QString& structure, bool dialog) {
        if (dialog || structure != QString::fromUtf8(qurvo::kTreeStructure.data(), qurvo::kTreeStructure.size())
            || !m_frame)
            return false;
        places().placeTree(window, *m_frame);
        window.installEventFilter(this);
        return true;
    });
    // The tree window has no status line of its own: the status texts of its
    // controls ("Buscar", "Exactamente") show in the frame's, while the
    // pointer or the focus is on them.
    connect(&m_display, &qtdisplay::QtDisplay::statusText, m_frame,
        [frame = m_frame](quint64, const QString& text) { frame->showControlStatus(text); });
    // Drawn once while hidden, so that its first showing finds its fonts,
    // icons and the style's pictures ready; the same for the tree's window.
    m_frame->grab();
    // Its window exists before the tree's, which the window manager then
    // keeps above it.
    m_frame->winId();
    m_display.prepare();
}

void HostSession::prepareBehindTheCheck()
{
    if (m_loginPainted && m_checkStarted && !m_ending)
        prepare();
}

HostSession::~HostSession()
{
    // A log-in still being checked is waited for with its window, and no
    // longer waits for the server.
    database::giveUpWaits();
    // A login window never painted still has this filter, which must not
    // see the events of its own destruction (it is no longer a LoginDialog
    // by then).
    if (m_login)
        m_login->removeEventFilter(this);
    delete m_login;
    delete m_frame;
}

void HostSession::start(const QString& autoLoginUser, bool* found)
{
    // The password from the file goes to be checked before any window is
    // made.
    std::unique_ptr<PasswordCheck> check;
    if (!autoLoginUser.isEmpty() && !m_options.passwordFile.isEmpty()) {
        std::string password = passwordFromFile(m_options.passwordFile, autoLoginUser);
        if (!password.empty())
            check = std::make_unique<PasswordCheck>(autoLoginUser, password);
        std::fill(password.begin(), password.end(), '\0');
    }
    if (found)
        *found = check != nullptr;
    const QString user = m_options.user.isEmpty() ? QString("admin") : m_options.user;
    m_login = new LoginDialog(user, m_passwordsFile);
    connect(m_login, &LoginDialog::loggedIn, this, &HostSession::onLoggedIn);
    // What does not wait for the password to be checked is made meanwhile.
    connect(
        m_login, &LoginDialog::checkStarted, this,
        [this] {
            m_checkStarted = true;
            prepareBehindTheCheck();
        },
        Qt::QueuedConnection);
    m_login->installEventFilter(this);
    connect(m_login, &LoginDialog::refused, this, &HostSession::loginRefused);
    connect(m_login, &QDialog::rejected, this, &HostSession::end);
    if (check)
        m_login->await(std::move(check));
    m_login->show();
}

void HostSession::onLoggedIn(const QString& user)
{
    if (m_ending)
        return;
    prepare();
    m_loggedIn = true;
    m_options.user = user;
    // LOGIN has set the person's context; the rest comes from the command
    // line and the settings.
    handToLauncher(treeContextOf(m_options));

    places().placeFrame(*m_frame);
    m_frame->setSessionText(user, m_options.app);
    m_accounts = new AccountWindows(m_frame, user, m_options.app);
    m_frame->setStatus("Sesión de " + user + " iniciada");
    // The tree starts on its thread while the frame comes up.
    openTree();
    m_frame->show();
    if (m_login)
        m_login->hide();
    if (m_save == SaveSettings::Yes && !saveSettings(m_options, m_ini))
        std::fprintf(stderr, "qurvo-host: cannot save the settings to %s\n", m_ini.fileName().c_str());
    m_idle->start(idleLimit(m_options));
    emit loginDone(user);
}

void HostSession::openTree()
{
    if (m_ending || !m_loggedIn)
        return;
    if (m_trees.runningTree()) {
        // One tree at a time: asking again brings the open one back.
        showTree();
        return;
    }
    const long thread = rt::START(qurvo::Export::TreeApp, m_launcher.treeApp(), kTreeStack);
    if (thread <= 0) {
        m_frame->setStatus("No se pudo abrir el árbol");
        return;
    }
    m_trees.treeStarted(thread);
    m_errorsAtTreeStart = reportedErrors();
    m_frame->setStatus("Abriendo el árbol…");
}

void HostSession::showTree()
{
    if (m_ending)
        return;
    const TreeState::Outcome outcome = m_trees.showRequested();
    apply(outcome);
    // An open tree, minimised or under other windows, comes forward with
    // the focus; a hidden one does once the event shows it.
    const long tree = m_trees.runningTree();
    if (outcome.showTrees.empty() && tree && m_display.bringForward(tree))
        m_frame->setStatus("El árbol ya está abierto");
}

void HostSession::quickLaunch()
{
    if (m_ending)
        return;
    const long tree = m_trees.runningTree();
    if (!tree || !m_trees.wasOpened(tree)) {
        m_frame->setStatus("El lanzador rápido busca en el árbol: ábralo antes (Ctrl+D)");
        return;
    }
    // The launcher opens over the tree: a minimised tree comes back first,
    // or the window manager would keep the launcher minimised with it.
    m_display.bringForward(tree);
    rt::POST(qurvo::kQuickLaunchEvent, 0, tree);
}

void HostSession::onNotified(int code, long from, long param)
{
    const bool running = param != 0 && rt::isRunning(param);
    apply(m_trees.notified(code, from, param, running));
}

void HostSession::onThreadEnded(long thread)
{
    apply(m_trees.threadEnded(thread));
    if (m_ending)
        continueEnd(AskAgain::No);
}

void HostSession::apply(const TreeState::Outcome& outcome)
{
    if (!m_ending) {
        for (long tree : outcome.showTrees)
            rt::POST(qurvo::kShowTreeEvent, 0, tree);
    }
    if (!outcome.status.empty() && m_frame)
        m_frame->setStatus(QString::fromStdString(outcome.status));
    if (outcome.refused && m_frame && !m_ending) {
        // A tree that could not open because of an error (the database
        // gone, the server down) has said so through the error handler: a
        // second box saying the user has no access would be false.
        if (reportedErrors() > m_errorsAtTreeStart)
            m_frame->setStatus("El árbol no se abrió por un error");
        else
            m_frame->tellRefusal(m_options.user);
    }
    // "Mostrar árbol" shows a hidden tree, or brings an open one forward.
    if (m_frame)
        m_frame->setShowTreeEnabled(m_trees.anyHidden() || m_trees.wasOpened(m_trees.runningTree()));
    emit treeEvent();
}

void HostSession::askEveryWindowToClose()
{
    // A thread waiting for the server's answer gets the least at once
    // instead, and can close its windows.
    database::giveUpWaits();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible())
            continue;
        QAbstractButton* button = box->escapeButton();
        if (!button)
            button = box->button(QMessageBox::Cancel);
        if (!button)
            button = box->button(QMessageBox::No);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().front();
        if (button)
            button->click();
    }
    for (long thread : rt::runningThreads())
        rt::POST(rt::EVENT::CloseWindow, 0, thread);
}

WindowPlaces HostSession::places() const
{
    return WindowPlaces(m_ini, m_save == SaveSettings::Yes && m_loggedIn ? m_options.user : QString());
}

bool HostSession::eventFilter(QObject* watched, QEvent* event)
{
    // The login window's first paint: what waited for it may be made now.
    if (watched == m_login) {
        if (event->type() == QEvent::Paint && !m_loginPainted) {
            m_login->removeEventFilter(this);
            // Once this paint is done and on the screen.
            QTimer::singleShot(0, this, [this] {
                m_loginPainted = true;
                prepareBehindTheCheck();
            });
        }
        return QObject::eventFilter(watched, event);
    }
    // The tree window's place, kept while it is shown: it may be closed
    // before the session ends.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->isWidgetType()) {
        auto* tree = static_cast<QWidget*>(watched);
        if (tree->isVisible() && !tree->isMinimized())
            m_treePlace = WindowPlaces::placeOf(*tree);
    }
    return QObject::eventFilter(watched, event);
}

void HostSession::end()
{
    if (m_ending) {
        // A log-off under way becomes the end: its windows are closing already.
        m_loggingOff = false;
        return;
    }
    m_ending = true;
    keepPlaces();
    if (m_login)
        m_login->hide();
    closeEveryWindow();
}

// The person's places of the frame and the tree, for their next session.
void HostSession::keepPlaces()
{
    if (m_frame && m_frame->isVisible() && !m_frame->isMinimized() && m_save == SaveSettings::Yes && m_loggedIn
        && !places().save(m_frame, m_treePlace))
        std::fprintf(stderr, "qurvo-host: cannot save the windows' places to %s\n", m_ini.fileName().c_str());
}

void HostSession::closeEveryWindow()
{
    // No loop of our own here: a question may be running its own below us,
    // and it can only return once this returns.
    m_endDeadline = QDeadlineTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kEndWait));
    if (!m_endTimer) {
        m_endTimer = new QTimer(this);
        m_endTimer->setInterval(1000);
        connect(m_endTimer, &QTimer::timeout, this, [this] { continueEnd(AskAgain::Yes); });
    }
    m_endTimer->start();
    askEveryWindowToClose();
    QTimer::singleShot(0, this, [this] { continueEnd(AskAgain::No); });
}

void HostSession::continueEnd(AskAgain ask)
{
    // A log-off already done leaves nothing to continue.
    if (m_ended || !m_ending)
        return;
    if (!rt::runningThreads().empty()) {
        if (!m_endDeadline.hasExpired()) {
            // A thread may have opened another window (a question, a
            // window of its own) after the first request.
            if (ask == AskAgain::Yes)
                askEveryWindowToClose();
            return;
        }
        m_leftRunning = rt::runningThreads();
    }
    // Every thread has said it ended; the runtime's own wait makes sure
    // none is still unwinding before the launcher is killed.
    if (m_leftRunning.empty() && !rt::waitForAllThreads(std::chrono::seconds(10)))
        m_leftRunning = rt::runningThreads();
    m_endTimer->stop();
    // The last events (a thread's end among them) may have ended the
    // session or the log-off from within: then it is over.
    m_bridge->drain();
    if (m_ended || !m_ending)
        return;
    if (m_loggingOff) {
        if (m_leftRunning.empty()) {
            // The display takes the last windows off the screen after their
            // threads have ended: the login comes back once it has.
            if (!m_display.windows().empty() && !m_endDeadline.hasExpired()) {
                m_endTimer->start();
                return;
            }
            logOffDone();
            return;
        }
        m_loggingOff = false;
    }
    if (m_leftRunning.empty()) {
        // The person's session ends with the program, on a server too, so
        // that its token serves nobody after; off the GUI thread, once.
        if (m_loggedIn && m_forgetting != Forgetting::Done) {
            // Whatever else calls meanwhile waits for it.
            if (m_forgetting == Forgetting::No) {
                m_forgetting = Forgetting::Asked;
                forgetPerson([this] {
                    m_forgetting = Forgetting::Done;
                    continueEnd(AskAgain::No);
                });
            }
            return;
        }
        m_launcher.kill();
    } else {
        // Killing the launcher would tear its modules down under code that
        // still runs; the process leaves without it (see main).
        std::fprintf(stderr, "qurvo-host: %zu started thread(s) did not end in time; QURVO:KILL not called\n",
            m_leftRunning.size());
    }
    m_ended = true;
    if (m_frame) {
        m_frame->allowClose();
        m_frame->close();
    }
    emit finished();
}

QMessageBox* HostSession::leaveQuestion() const { return m_leaveQuestion; }

AccountWindows* HostSession::accounts() const { return m_accounts; }

bool HostSession::procedureOpen() const
{
    const auto running = rt::runningThreads();
    return std::any_of(running.begin(), running.end(), [this](long thread) { return !m_trees.isTree(thread); });
}

void HostSession::logOff()
{
    if (m_ending || !m_loggedIn)
        return;
    if (procedureOpen())
        askBeforeLeaving(Leave::LogOff);
    else
        beginLogOff();
}

void HostSession::quit()
{
    if (!m_ending && m_loggedIn && procedureOpen())
        askBeforeLeaving(Leave::Quit);
    else
        end();
}

void HostSession::askBeforeLeaving(Leave leave)
{
    // One at a time; one answered is hidden until it is deleted.
    if (m_leaveQuestion && m_leaveQuestion->isVisible()) {
        m_leaveQuestion->raise();
        return;
    }
    const bool logOff = leave == Leave::LogOff;
    m_leaveQuestion = confirm(m_frame, logOff ? QStringLiteral("Cerrar sesión") : QStringLiteral("Salir"),
        logOff ? QStringLiteral("Hay procedimientos abiertos: sus ventanas se cerrarán. ¿Cerrar la sesión?")
               : QStringLiteral("Hay procedimientos abiertos: sus ventanas se cerrarán. ¿Salir del programa?"),
        [this, leave] {
            // Said yes to after the end or another log-off began: that goes on.
            if (m_ending)
                return;
            if (leave == Leave::LogOff)
                beginLogOff();
            else
                end();
        });
}

void HostSession::beginLogOff()
{
    if (m_ending || !m_loggedIn)
        return;
    m_ending = true;
    m_loggingOff = true;
    m_idle->stop();
    keepPlaces();
    m_frame->setAdministerVisible(false);
    m_frame->setStatus("Cerrando la sesión…");
    // The person's own windows of the frame first: what they ask of the
    // store is given up and waited for, before anything else closes.
    database::giveUpWaits();
    delete m_accounts;
    closePersonsWindows();
    closeEveryWindow();
}

// Every thread of the person's has ended: nothing reads the person's
// context any more, and nothing of it is left for the next.
void HostSession::logOffDone()
{
    m_loggingOff = false;
    m_ending = false;
    m_loggedIn = false;
    m_treePlace.reset();
    // The person's session on a server ends off the GUI thread; then the
    // security module forgets the person here and the login comes back.
    forgetPerson([this] {
        // Whatever opened while the windows were closing.
        askEveryWindowToClose();
        closePersonsWindows();
        m_frame->hide();
        m_frame->clearSession();
        if (m_login)
            m_login->reopen();
        emit loggedOff();
    });
}

// Ends the person's session on a server off the GUI thread, then makes the
// security module forget the person here, then `then`.
void HostSession::forgetPerson(std::function<void()> then)
{
    inBackground(
        this,
        [] {
            dolki::endServerSession();
            return true;
        },
        [then = std::move(then)](bool) {
            dolki::LOGOFF();
            then();
        });
}

// The top-level windows besides the frame and the login window that are
// not the runtime's (nor inside one): the keys window, an open menu, a
// dialog of the frame's. Questions are answered by askEveryWindowToClose,
// with their escape buttons.
void HostSession::closePersonsWindows()
{
    std::vector<QWidget*> runtime;
    for (uint64_t id : m_display.windows()) {
        if (QWidget* w = m_display.windowWidget(id))
            runtime.push_back(w);
    }
    auto isRuntimes = [&](QWidget* w) {
        for (; w; w = w->parentWidget()) {
            if (std::find(runtime.begin(), runtime.end(), w) != runtime.end())
                return true;
        }
        return false;
    };
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == m_frame || w == m_login || !w->isVisible() || qobject_cast<QMessageBox*>(w) || isRuntimes(w))
            continue;
        w->close();
    }
}

}
