/*
 * Filters the events of the watched controls to track which one is hovered and which is focused,
 * and signals the status tip to show. The filter only observes: each event goes on to its control.
 */
#include "StatusText.h"

#include <QEvent>

namespace qtdisplay {

void StatusText::watch(QWidget* control) { control->installEventFilter(this); }

void StatusText::clear()
{
    m_hovered = nullptr;
    m_focused = nullptr;
    show(QString());
}

QString StatusText::tipOf(const QPointer<QWidget>& control) { return control ? control->statusTip() : QString(); }

bool StatusText::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
        m_hovered = control;
        show(tipOf(m_hovered).isEmpty() ? tipOf(m_focused) : tipOf(m_hovered));
        break;
    case QEvent::FocusIn:
        m_focused = control;
        show(tipOf(m_focused).isEmpty() ? tipOf(m_hovered) : tipOf(m_focused));
        break;
    case QEvent::Leave:
        // Only the remembered control may clear the pointer, so a Leave from another one does not
        // forget it.
        if (m_hovered == control)
            m_hovered = nullptr;
        show(tipOf(m_focused));
        break;
    case QEvent::FocusOut:
        if (m_focused == control)
            m_focused = nullptr;
        show(tipOf(m_hovered));
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void StatusText::show(const QString& text)
{
    if (text == m_shown)
        return;
    // Stored before the signal, so a slot that calls current() already gets the new text.
    m_shown = text;
    emit changed(text);
}

}
