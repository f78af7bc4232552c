#pragma once

// A small dialog whose button makes one call to the store: a form, a line
// that says why the call was refused (the security module's own text), and
// the call made off the GUI thread (BackgroundCall.h). While it runs the
// dialog takes nothing more and cannot be left, so that nobody is left
// unaware of a change that was made; a good answer closes it, a refusal
// keeps what was typed but the passwords, for another try.

#include "BackgroundCall.h"

#include "runtime/Result.h"

#include <QDialog>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace host {

// A field for a password: never shown as typed.
QLineEdit* secretField(const char* name);

class CallDialog : public QDialog {
    Q_OBJECT
public:
    // `title` and `okText` in the system's language.
    CallDialog(const QString& title, const QString& okText, QWidget* parent);

    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Why the last call was refused, as shown; empty when none.
    QString message() const;
    bool busy() const { return m_busy; }

    void reject() override;

signals:
    // The button was answered: a refusal shown, or the call's good answer.
    void answered();

protected:
    // What the button does.
    virtual void submit() = 0;
    QFormLayout* form() const { return m_form; }
    // `work` off the GUI thread; a refusal is shown, a good answer goes to
    // `good` and closes the dialog.
    template <class Work, class Good>
    void run(Work work, Good good)
    {
        setBusy(true);
        inBackground(this, std::move(work), [this, good = std::move(good)](auto result) mutable {
            setBusy(false);
            if (!result) {
                refuse(QString::fromStdString(result.error().message));
                return;
            }
            good(std::move(result));
            accept();
            emit answered();
        });
    }
    // `text` in the system's language; the dialog stays open.
    void refuse(const QString& text);

private:
    void setBusy(bool on);

    QFormLayout* m_form = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_busy = false;
};

}
