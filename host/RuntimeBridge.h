#pragma once

// Thread 1's runtime event queue, inside Qt's event loop.
//
// When an event arrives on thread 1's empty queue, the runtime's wake posts
// one queued call to the bridge (Qt's own cross-thread wake, cheaper than a
// descriptor watched beside it); Qt's loop then drains the queue with no
// wait and hands each event on as a signal. Thread 1 thus never polls and
// never blocks Qt. Construct on thread 1 (the GUI thread).

#include <QObject>

namespace host {

class RuntimeBridge : public QObject {
    Q_OBJECT
public:
    explicit RuntimeBridge(QObject* parent = nullptr);
    ~RuntimeBridge() override;

    // Takes every queued event now.
    Q_INVOKABLE void drain();

signals:
    void notified(int code, long from, long param);
    void threadEnded(long thread);
};

}
