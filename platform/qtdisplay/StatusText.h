#pragma once

// The status-line text of a window's controls. The window has no status
// line of its own, so the text goes out as a signal for whoever shows one
// (the host frame, in its status bar): the text of the control that the
// pointer enters or the focus moves to, when it has one; when the pointer
// or the focus leaves a control, the text of the control that still holds
// the other one, else an empty text. A control's text is its statusTip.
// Only changes are signalled.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace qtdisplay {

class StatusText : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void watch(QWidget* control);
    // The window went out of sight: nothing of it is pointed at or focused.
    void clear();
    QString current() const { return m_shown; }

signals:
    void changed(QString text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const QString& text);
    static QString tipOf(const QPointer<QWidget>& control);

    QPointer<QWidget> m_hovered;
    QPointer<QWidget> m_focused;
    QString m_shown;
};

}
