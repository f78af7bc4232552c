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

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

class QAbstractItemView;
class QMessageBox;
class QWidget;

namespace host {

class HostLanguage;
class HostSession;

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    ScriptRunner(HostSession& session, std::vector<Step> steps, QString pictureFolder);

    // Starts the steps from the event loop; when they are done (or one
    // failed) the session is ended.
    void start();
    // 0 when every step passed, 4 when one failed (the failure is on stderr).
    int result() const { return m_result; }
    const Pictures& pictures() const { return m_pictures; }
    // The session's language, which the step "language" changes.
    void setLanguage(HostLanguage* language) { m_language = language; }

    static constexpr std::chrono::seconds kWait { 30 };

private:
    void next();
    void check();
    void finish(int result);
    bool step(const Step& s);
    bool fail(const QString& why);
    // Leaves `done` to be waited for once the step returns.
    bool waitFor(std::function<bool()> done, const QString& what);

    bool login(const QString& args);
    bool wait(const QString& what);
    bool find(const QString& text);
    // Waits for the tree to redraw, or for `done` when given.
    bool pressButton(int control, const QString& name, std::function<bool()> done = {});
    bool launch(const QString& text);
    bool printRows();
    bool key(const QString& keys);
    bool answer(const QString& which);
    bool closeWindow(const QString& title);
    bool changeLanguage(const QString& language);
    bool printTexts();
    bool expect(const QString& what);
    void snap(const QString& name);

    // The login, the frame, every runtime window and the open question.
    QList<QWidget*> sessionWindows() const;
    uint64_t treeWindow() const;
    QWidget* treeWidget() const;
    uint64_t windowTitled(const QString& title) const;
    QAbstractItemView* treeList() const;
    QMessageBox* openQuestion() const;
    int changesOf(uint64_t window) const;

    HostSession& m_session;
    HostLanguage* m_language = nullptr;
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
    int m_result = 0;
    int m_refusals = 0;
    std::map<uint64_t, QString> m_structures;
    std::map<uint64_t, int> m_changes;
};

}
