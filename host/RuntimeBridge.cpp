#include "RuntimeBridge.h"

#include "runtime/EventQueue.h"
#include "runtime/Thread.h"

#include <QMetaObject>

namespace host {

RuntimeBridge::RuntimeBridge(QObject* parent)
    : QObject(parent)
{
    rt::notifyThreadEnds();
    // Called by the posting thread under the queue's lock: it only posts a
    // queued call, which Qt's own code reads on this thread (named, so that
    // no event object of ours crosses threads out of ThreadSanitizer's
    // sight, through uninstrumented Qt).
    rt::setWake(
        [](void* self) { QMetaObject::invokeMethod(static_cast<RuntimeBridge*>(self), "drain", Qt::QueuedConnection); },
        this);
}

// Once the wake is unset no thread can post to this object any more; what
// it had posted goes with it.
RuntimeBridge::~RuntimeBridge() { rt::clearWake(this); }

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
