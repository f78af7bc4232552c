#include "RuntimeBridge.h"

#include "runtime/EventQueue.h"
#include "runtime/Thread.h"

#include <QSocketNotifier>

namespace host {

RuntimeBridge::RuntimeBridge(QObject* parent)
    : QObject(parent)
{
    rt::notifyThreadEnds();
    m_notifier = new QSocketNotifier(rt::wakeFd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &RuntimeBridge::drain);
}

RuntimeBridge::~RuntimeBridge() = default;

void RuntimeBridge::drain()
{
    while (auto event = rt::takeEvent()) {
        switch (event->event) {
        case rt::EVENT::Notify: emit notified(event->notifyCode, event->notifyThread, event->param); break;
        case rt::EVENT::ThreadEnded: emit threadEnded(event->param); break;
        default:
            // Thread 1 has no runtime window of its own; anything else posted
            // here has no one to act on it.
            break;
        }
    }
}

}
