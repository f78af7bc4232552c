/*
 * Gives the derived dialogs their frame and the busy state that guards a call. The button leads to
 * submit(), which normally ends in run() or refuse(); run() sets the dialog busy, and on the
 * answer either refuses or closes it. m_busy is touched only on the GUI thread, so it needs no
 * lock.
 */
#include "CallDialog.h"

#include "HostLanguage.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace host {

CallDialog::CallDialog(const QString& title, const QString& okText, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(translated(title));
    m_form = new QFormLayout;
    m_message = new QLabel;
    m_message->setObjectName("message");
    m_message->setStyleSheet("color: #b00020;");
    m_message->setWordWrap(true);
    m_message->hide();
    auto* buttons = new QDialogButtonBox;
    m_ok = buttons->addButton(translated(okText), QDialogButtonBox::AcceptRole);
    m_cancel = buttons->addButton(translated("&Cancelar"), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            submit();
    });
    connect(m_cancel, &QPushButton::clicked, this, &CallDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

// isVisible() is also false while the dialog itself is hidden, so the text can be read only while
// the dialog is shown.
QString CallDialog::message() const { return m_message->isVisible() ? m_message->text() : QString(); }

void CallDialog::reject()
{
    // Esc and the window's close button come through here too, so this check holds them back as
    // well as the disabled button.
    if (!m_busy)
        QDialog::reject();
}

QLineEdit* secretField(const char* name)
{
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

void CallDialog::refuse(const QString& text)
{
    m_message->setText(translated(text));
    m_message->show();
    emit answered();
}

void CallDialog::setBusy(bool on)
{
    m_busy = on;
    m_ok->setEnabled(!on);
    m_cancel->setEnabled(!on);
    // Read-only rather than disabled, and found by search, so fields that a derived dialog adds to
    // the form are covered too.
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->setReadOnly(on);
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

}
