#pragma once

// Runs a scripted session (Script.h) against a live HostSession on the GUI
// thread. Each step acts through the widgets as a user would; each wait
// ends as soon as what it waits for is there, and fails the script only
// after a generous deadline, so that a broken step never hangs the run.
//
// The runner never blocks in a loop of its own: a step that waits leaves a
// condition behind and returns, and the condition is looked at again from
// whatever event loop is running, which may be the one of a question the
// runtime asked. That is how a script can answer a question.

#include "Pictures.h"
#include "Script.h"
#include "ScriptVerbs.h"
#include "ShownWindows.h"

#include "host/ExitCode.h"

#include <QDeadlineTimer>
#include <QPalette>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QAbstractItemView;
class QAction;
class QLineEdit;
class QMessageBox;
class QWidget;

namespace host {

class HostSession;
class LoginDialog;

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    ScriptRunner(HostSession& session, std::vector<Step> steps, QString pictureFolder);

    // Starts the steps from the event loop; when they are done (or one
    // failed) the session is ended.
    void start();
    // Ok when every step passed, ScriptFailed when one failed (the failure
    // is on stderr).
    Exit result() const { return m_result; }
    const Pictures& pictures() const { return m_pictures; }

    static constexpr std::chrono::seconds kWait { 30 };

private:
    void next();
    void check();
    void finish(Exit result);
    bool step(const Step& s);
    bool fail(const QString& why);
    // Leaves `done` to be waited for once the step returns.
    bool waitFor(std::function<bool()> done, const QString& what);

    // The verbs (ScriptVerbs.cpp): each takes the step's argument.
    friend std::span<const Verb> scriptVerbs();
    bool login(const QString& args);
    bool newPassword(const QString& args);
    bool administer(const QString&);
    bool waitTree(const QString&);
    bool waitTreeRefused(const QString&);
    bool waitTreeEnded(const QString&);
    bool waitHidden(const QString&);
    bool waitShown(const QString&);
    bool waitQuestion(const QString&);
    bool waitWindows(const QString& count);
    bool waitWindow(const QString& title);
    bool waitClosed(const QString& title);
    // Whether `thread` has a window open.
    bool hasWindow(long thread) const;
    bool find(const QString& text);
    bool expand(const QString&);
    bool collapse(const QString&);
    bool hide(const QString&);
    bool launch(const QString& text);
    bool rows(const QString&);
    bool key(const QString& keys);
    // Presses the first keys of `keys` in `window`, made the active one.
    bool pressKeys(QWidget* window, const QString& keys);
    bool answer(const QString& which);
    bool closeWindow(const QString& title);
    bool choose(const QString& text);
    bool fill(const QString& args);
    bool press(const QString& text);
    bool waitFile(const QString& path);
    bool language(const QString& code);
    bool texts(const QString&);
    // The quick launcher's (QuickVerbs.cpp).
    bool quick(const QString&);
    bool quickType(const QString& text);
    bool quickKey(const QString& keys);
    bool quickRows(const QString&);
    bool waitQuickRow(const QString& text);
    // The open quick launcher, 0 when none.
    uint64_t quickWindow() const;
    bool openTree(const QString&);
    bool showTree(const QString&);
    bool help(const QString& what);
    bool expectLoggedIn(const QString&);
    bool expectLoginRefused(const QString&);
    bool expectStatus(const QString& text);
    bool waitStatus(const QString& text);
    bool expectControlStatus(const QString& text);
    bool expectQuestion(const QString& text);
    bool status(const QString&);
    bool snap(const QString& name);
    bool theme(const QString& which);
    bool quit(const QString&);
    bool logOff(const QString&);
    bool waitLoggedOff(const QString&);
    bool frameKey(const QString& keys);

    // Waits for the tree to redraw, or for `done` when given.
    bool pressButton(int control, const QString& name, std::function<bool()> done = {});
    bool triggerFrameAction(QAction* action);
    // Types `text` key by key, as a keyboard would; false (having said why)
    // when a character cannot be typed.
    bool type(QWidget* field, const QString& text, const QString& what);
    void savePicture(const QString& name);

    // The login, the frame, every runtime window and the open question.
    QList<QWidget*> sessionWindows() const;
    uint64_t treeWindow() const;
    QWidget* treeWidget() const;
    uint64_t windowTitled(const QString& title) const;
    // The runtime window opened last that is not the tree, 0 when none.
    uint64_t newestWindow() const;
    bool isOpen(uint64_t window) const;
    // Waits until `window` has been drawn anew after `before` changes.
    bool waitForRedraw(uint64_t window, int before, const QString& what);
    QAbstractItemView* treeList() const;
    // Presses "Entrar" and waits for the login's answer: in, refused, or a new password asked for.
    bool submitLogin(LoginDialog* dialog, const QString& user);
    QMessageBox* openQuestion() const;
    int changesOf(uint64_t window) const;

    HostSession& m_session;
    std::vector<Step> m_steps;
    Pictures m_pictures;
    std::size_t m_next = 0;
    const Step* m_current = nullptr;
    std::function<bool()> m_waitingFor;
    QString m_waitingWhat;
    QDeadlineTimer m_deadline;
    QTimer* m_tick = nullptr;
    bool m_scheduled = false;
    bool m_done = false;
    Exit m_result = Exit::Ok;
    int m_refusals = 0;
    int m_newPasswordAsks = 0;
    ShownWindows m_windows;
    // The style and palette before the first "theme" step.
    std::optional<std::pair<QString, QPalette>> m_lightTheme;
};

}
