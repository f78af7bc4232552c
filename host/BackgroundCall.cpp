#include "BackgroundCall.h"

namespace host {

BackgroundCall::BackgroundCall(std::function<void()> work, QObject* owner)
    : QObject(owner)
{
    // Qt is only asked to wake this object's thread, by the slot's name:
    // nothing the thread makes is read there but through the join, which
    // the thread checker sees (Qt's own hand-over, which it does not, then
    // lies in Qt alone).
    m_thread = std::thread([this, work = std::move(work)] {
        work();
        QMetaObject::invokeMethod(this, "workDone", Qt::QueuedConnection);
    });
}

void BackgroundCall::workDone()
{
    m_thread.join();
    emit finished();
}

BackgroundCall::~BackgroundCall()
{
    if (m_thread.joinable())
        m_thread.join();
}

}
