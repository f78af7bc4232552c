#pragma once

// How long the person at the desk has left the program alone: no key and no
// mouse (a press, a move, the wheel, a touch) in any of its windows, the
// frame's, the tree's, a procedure's or a question's. While it runs, an
// event filter on the application sees every event of every window; input
// the person made (a spontaneous event, not one the program sent itself)
// starts the count again, and idle() is said once when the limit has passed
// without any. Nothing is counted while it is stopped.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

class QEvent;

namespace host {

class IdleWatch : public QObject {
    Q_OBJECT
public:
    explicit IdleWatch(QObject* parent = nullptr);
    ~IdleWatch() override;

    // Counts from now; a limit of 0 watches nothing.
    void start(std::chrono::milliseconds limit);
    void stop();
    bool running() const { return m_timer.isActive(); }
    // The events taken as the person's input since the watch was made.
    long inputs() const { return m_inputs; }

    // Whether an event of this kind is the person's key or mouse input.
    static bool isInput(const QEvent& event);

signals:
    void idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void timedOut();

    QTimer m_timer;
    QElapsedTimer m_sinceInput;
    std::chrono::milliseconds m_limit { 0 };
    long m_inputs = 0;
    bool m_filtering = false;
};

}
