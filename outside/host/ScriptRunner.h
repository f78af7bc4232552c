#pragma once

// Runs a scripted session (Script.h) against a live HostSession on the GUI
// thread. Each step acts through the widgets as a user would; each wait
// returns as soon as what it waits for is there, and fails the script only
// after a generous deadline, so that a broken step never hangs the run.

#include "Pictures.h"
#include "Script.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>

class QAbstractItemView;
class QMessageBox;
class QWidget;

namespace host {

class HostSession;

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    ScriptRunner(HostSession& session, std::vector<Step> steps, QString pictureFolder);

    // Runs every step, then ends the session. Returns 0 when every step
    // passed, 4 when one failed (the failure is on stderr).
    int run();
    const Pictures& pictures() const { return m_pictures; }

    static constexpr std::chrono::seconds kWait { 30 };

private:
    bool step(const Step& s);
    bool fail(const QString& why);
    bool waitUntil(const std::function<bool()>& done, const QString& what);

    bool login(const QString& args);
    bool wait(const QString& what);
    bool find(const QString& text);
    bool pressButton(int control, const QString& name);
    bool launch(const QString& text);
    bool printRows();
    bool key(const QString& keys);
    bool answer(const QString& which);
    bool closeWindow(const QString& title);
    bool expect(const QString& what);
    void snap(const QString& name);

    uint64_t treeWindow() const;
    QWidget* treeWidget() const;
    uint64_t windowTitled(const QString& title) const;
    QAbstractItemView* treeList() const;
    QMessageBox* openQuestion() const;
    int changesOf(uint64_t window) const;

    HostSession& m_session;
    std::vector<Step> m_steps;
    Pictures m_pictures;
    const Step* m_current = nullptr;
    std::map<uint64_t, QString> m_structures;
    std::map<uint64_t, int> m_changes;
};

}
