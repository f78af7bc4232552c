#include "RuntimeBridge.h"

#include "runtime/EventQueue.h"
#include "runtime/Thread.h"

#include <QCoreApplication>
#include <QEvent>

namespace host {

namespace {

const QEvent::Type kDrain = static_cast<QEvent::Type>(QEvent::registerEventType());

}

RuntimeBridge::RuntimeBridge(QObject* parent)
    : QObject(parent)
{
    rt::notifyThreadEnds();
    // Called by the posting thread under the queue's lock: it only posts.
    rt::setWake(
        [](void* self) { QCoreApplication::postEvent(static_cast<RuntimeBridge*>(self), new QEvent(kDrain)); }, this);
}

// Once the wake is unset no thread can post to this object any more; what
// it had posted goes with it.
RuntimeBridge::~RuntimeBridge() { rt::clearWake(this); }

bool RuntimeBridge::event(QEvent* e)
{
    if (e->type() != kDrain)
        return QObject::event(e);
    drain();
    return true;
}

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
