#pragma once

// "Sistema › Cambiar contraseña…": the logged-in person's own password,
// changed by the security module (dolki::changeOwnPassword) once the
// current one is given and the new one typed twice. A refusal says why: the
// current password is wrong, or the rule the new one breaks.

#include "CallDialog.h"

namespace host {

class ChangePasswordDialog : public CallDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget* parent = nullptr);

    QLineEdit* currentField() const { return m_current; }
    QLineEdit* newField() const { return m_fresh; }
    QLineEdit* repeatField() const { return m_again; }

signals:
    void changed();

protected:
    void submit() override;

private:
    QLineEdit* m_current = nullptr;
    QLineEdit* m_fresh = nullptr;
    QLineEdit* m_again = nullptr;
};

}
