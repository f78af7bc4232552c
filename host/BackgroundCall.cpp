#include "BackgroundCall.h"

namespace host {

BackgroundCall::BackgroundCall(std::function<void()> work, QObject* owner)
    : QObject(owner)
{
    // Qt is only asked to wake this object's thread; the work's own data
    // passes through the thread's start and its join.
    m_thread = std::thread([this, work = std::move(work)] {
        work();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_thread.join();
                emit finished();
            },
            Qt::QueuedConnection);
    });
}

BackgroundCall::~BackgroundCall()
{
    if (m_thread.joinable())
        m_thread.join();
}

}
