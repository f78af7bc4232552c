#include "IdleWatch.h"

#include <QCoreApplication>
#include <QEvent>

namespace host {

IdleWatch::IdleWatch(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &IdleWatch::timedOut);
}

IdleWatch::~IdleWatch() { stop(); }

void IdleWatch::start(std::chrono::milliseconds limit)
{
    stop();
    if (limit <= std::chrono::milliseconds::zero())
        return;
    m_limit = limit;
    m_sinceInput.start();
    if (auto* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        m_filtering = true;
    }
    m_timer.start(limit);
}

void IdleWatch::stop()
{
    m_timer.stop();
    if (m_filtering) {
        if (auto* app = QCoreApplication::instance())
            app->removeEventFilter(this);
        m_filtering = false;
    }
}

bool IdleWatch::isInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // A key that a shortcut takes never arrives as a key press.
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease: return true;
    default: return false;
    }
}

bool IdleWatch::eventFilter(QObject* watched, QEvent* event)
{
    // The program's own events (a window shown under a still pointer, a
    // key it sends itself) are not the person's.
    if (event->spontaneous() && isInput(*event)) {
        m_sinceInput.restart();
        ++m_inputs;
    }
    return QObject::eventFilter(watched, event);
}

// The timer is not restarted at every input, which may come a hundred times
// a second: when it runs out, it looks at when the last input was.
void IdleWatch::timedOut()
{
    const auto left = m_limit - std::chrono::milliseconds(m_sinceInput.elapsed());
    if (left > std::chrono::milliseconds::zero()) {
        m_timer.start(left);
        return;
    }
    stop();
    emit idle();
}

}
