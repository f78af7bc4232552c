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
#include <string>

class QMessageBox;
class QTimer;

namespace host {

class LauncherLibrary;
class RuntimeBridge;

enum class SaveSettings { No, Yes };

class HostSession : public QObject {
    Q_OBJECT
public:
    HostSession(const HostOptions& options, LauncherLibrary& launcher, QtDisplay& display, INIClass& ini,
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
    // Starts the end of the session (see above) and returns at once;
    // finished() follows when it is over.
    void end();

    LoginDialog* login() const { return m_login; }
    MainFrame* frame() const { return m_frame; }
    QtDisplay& display() const { return m_display; }
    const TreeState& trees() const { return m_trees; }
    const HostOptions& options() const { return m_options; }
    bool loggedIn() const { return m_loggedIn; }
    bool ending() const { return m_ending; }
    bool ended() const { return m_ended; }
    // Threads still running when the wait at the end gave up; empty normally.
    const std::vector<long>& leftRunning() const { return m_leftRunning; }

    // How long the end waits for started threads before it gives up.
    static constexpr std::chrono::seconds kEndWait { 60 };

signals:
    void loginDone(const QString& user);
    void loginRefused(const QString& message);
    void treeEvent();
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

    HostOptions m_options;
    LauncherLibrary& m_launcher;
    QtDisplay& m_display;
    INIClass& m_ini;
    SaveSettings m_save;
    QString m_passwordsFile;
    RuntimeBridge* m_bridge = nullptr;
    QPointer<LoginDialog> m_login;
    QPointer<MainFrame> m_frame;
    TreeState m_trees;
    bool m_loggedIn = false;
    bool m_loginPainted = false;
    bool m_checkStarted = false;
    bool m_ending = false;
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
