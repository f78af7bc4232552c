#pragma once

// One session of the host frame, on thread 1: the login window, then the
// frame with the documentation tree, then the orderly end.
//
// The end is always the same, whoever asks for it (the frame closed, the
// login window left, a script done): every runtime window still open is
// asked to close (the close-window event to each running started thread,
// again while some still run, open questions are answered with their
// escape button, and a wait for the database server's answer in progress
// is given up), the session waits for every started thread to end, and
// only then calls QURVO:KILL, once. Should a thread still run after kEndWait
// the launcher is not killed under it, and the program says so and fails.
//
// A log-off ("Cerrar sesión", or no input for the idle time the settings
// give) closes the session the same way without ending the program: the
// person's own windows of the frame close first (the administration
// window, the change of password, message boxes), then the tree and every
// procedure window as at the end, each ending as it would at exit, but
// QURVO:KILL, which is for the program's end, is not called. Once every
// started thread has ended, the security module forgets the person
// (DOLKI:LOGOFF: WAM:Usuario, WAM:Grupo and the action rights cleared, the
// session on a server ended), the frame hides with nothing of the person
// left on it, and the login window comes back for whoever is next. A
// thread that does not end in time ends the program as above: the desk is
// never handed on with the last person's windows still open. The frame's
// "Cerrar sesión" and "Salir" ask first while a procedure window is open.

#include "HostOptions.h"
#include "LoginDialog.h"
#include "MainFrame.h"
#include "TreeState.h"
#include "WindowPlaces.h"

#include "qtdisplay/QtDisplay.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <string>

class QMessageBox;
class QTimer;

namespace host {

class AccountWindows;
class IdleWatch;
class LauncherLibrary;
class RuntimeBridge;

enum class SaveSettings { No, Yes };

class HostSession : public QObject {
    Q_OBJECT
public:
    HostSession(const HostOptions& options, LauncherLibrary& launcher, qtdisplay::QtDisplay& display, INIClass& ini,
        SaveSettings save, const QString& passwordsFile);
    ~HostSession() override;

    // Shows the login window. With `autoLoginUser`, the password of that
    // user in the --password-file goes to be checked first, and the window
    // shows that check as if the user had typed it; `found` says whether
    // the file had one.
    void start(const QString& autoLoginUser = {}, bool* found = nullptr);
    // Makes the frame, hidden until the user is in. Nothing that can wait
    // delays the login window's first paint: the frame is made behind the
    // password check (once the window has been painted and a password has
    // gone to be checked), and at the latest when the user is in.
    void prepare();

    void openTree();
    void showTree();
    // The frame's Ctrl+K: the open tree's quick launcher.
    void quickLaunch();
    // Starts the end of the session (see above) and returns at once;
    // finished() follows when it is over.
    void end();
    // The frame's "Cerrar sesión" and "Salir" (its close): asked first while
    // a procedure window is open, then the log-off or end().
    void logOff();
    void quit();

    LoginDialog* login() const { return m_login; }
    MainFrame* frame() const { return m_frame; }
    qtdisplay::QtDisplay& display() const { return m_display; }
    const TreeState& trees() const { return m_trees; }
    const HostOptions& options() const { return m_options; }
    bool loggedIn() const { return m_loggedIn; }
    // The program's end under way (a log-off is not).
    bool ending() const { return m_ending && !m_loggingOff; }
    bool loggingOff() const { return m_loggingOff; }
    // Whether a started thread other than a tree runs: a procedure's window is open.
    bool procedureOpen() const;
    // The open question before a log-off or the end, nullptr when none.
    QMessageBox* leaveQuestion() const;
    // The windows of the logged-in person's account, nullptr when nobody is in.
    AccountWindows* accounts() const;
    IdleWatch& idleWatch() { return *m_idle; }
    bool ended() const { return m_ended; }
    // Threads still running when the wait at the end gave up; empty normally.
    const std::vector<long>& leftRunning() const { return m_leftRunning; }

    // How long the end waits for started threads before it gives up.
    static constexpr std::chrono::seconds kEndWait { 60 };

signals:
    void loginDone(const QString& user);
    void loginRefused(const QString& message);
    void treeEvent();
    // The session was closed without ending the program: the login window is back.
    void loggedOff();
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareBehindTheCheck();
    void onLoggedIn(const QString& user);
    void onNotified(int code, long from, long param);
    void onThreadEnded(long thread);
    void apply(const TreeState::Outcome& outcome);
    void askEveryWindowToClose();
    enum class AskAgain { No, Yes };
    void continueEnd(AskAgain ask);
    void closeEveryWindow();
    void keepPlaces();
    enum class Leave { LogOff, Quit };
    void askBeforeLeaving(Leave leave);
    void beginLogOff();
    void logOffDone();
    void closePersonsWindows();
    void forgetPerson(std::function<void()> then);

    HostOptions m_options;
    LauncherLibrary& m_launcher;
    qtdisplay::QtDisplay& m_display;
    INIClass& m_ini;
    SaveSettings m_save;
    QString m_passwordsFile;
    RuntimeBridge* m_bridge = nullptr;
    QPointer<LoginDialog> m_login;
    QPointer<MainFrame> m_frame;
    QPointer<AccountWindows> m_accounts;
    QPointer<QMessageBox> m_leaveQuestion;
    IdleWatch* m_idle = nullptr;
    TreeState m_trees;
    bool m_loggedIn = false;
    bool m_loginPainted = false;
    bool m_checkStarted = false;
    bool m_ending = false; // the windows are closing, for the end or a log-off
    bool m_loggingOff = false;
    // At the end, the session of the person logged in: ended on its way, then done.
    enum class Forgetting { No, Asked, Done };
    Forgetting m_forgetting = Forgetting::No;
    bool m_ended = false;
    std::vector<long> m_leftRunning;
    int m_errorsAtTreeStart = 0; // errors reported before the last tree started
    // Whose places the frame and the tree take and keep (none for a script).
    WindowPlaces places() const;
    std::optional<Place> m_treePlace; // the tree window's last place while shown
    QDeadlineTimer m_endDeadline;
    QTimer* m_endTimer = nullptr;
};

}
