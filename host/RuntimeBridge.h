#pragma once

// Thread 1's runtime event queue, inside Qt's event loop.
//
// The runtime makes wakeFd() readable while thread 1's queue holds events; a
// socket notifier wakes Qt's loop, which drains the queue with no wait and
// hands each event on as a signal. Thread 1 thus never polls and never
// blocks Qt. Construct on thread 1 (the GUI thread).

#include <QObject>

class QSocketNotifier;

namespace host {

class RuntimeBridge : public QObject {
    Q_OBJECT
public:
    explicit RuntimeBridge(QObject* parent = nullptr);
    ~RuntimeBridge() override;

    // Takes every queued event now.
    void drain();

signals:
    void notified(int code, long from, long param);
    void threadEnded(long thread);

private:
    QSocketNotifier* m_notifier = nullptr;
};

}
