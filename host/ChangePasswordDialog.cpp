/*
 * Takes the three passwords out of their fields, compares the two new ones on the GUI thread, and
 * hands the rest to CallDialog::run() for the security module to judge. The strings move into the
 * background call, which overwrites them once it has its answer.
 */
#include "ChangePasswordDialog.h"

#include "HostLanguage.h"

#include "dolki/Accounts.h"

#include <QFormLayout>
#include <QLineEdit>

#include <cstring>
#include <string>

namespace host {

namespace {

// Empties the field as it reads it, so a refusal finds all three blank, whatever its reason.
std::string taken(QLineEdit* field)
{
    std::string text = field->text().toStdString();
    field->clear();
    return text;
}

// explicit_bzero() is used because a plain memset() of a string about to die may be optimised
// away.
void wipe(std::string& secret) { ::explicit_bzero(secret.data(), secret.size()); }

}

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent)
    : CallDialog("Cambiar contraseña", "&Cambiar", parent)
{
    setObjectName("change-password");
    m_current = secretField("current-password");
    m_fresh = secretField("new-password");
    m_again = secretField("repeat-password");
    form()->addRow(translated("Contraseña &actual:"), m_current);
    form()->addRow(translated("Contraseña nueva"), m_fresh);
    form()->addRow(translated("Repítala"), m_again);
    m_current->setFocus();
}

void ChangePasswordDialog::submit()
{
    std::string current = taken(m_current), fresh = taken(m_fresh), again = taken(m_again);
    const bool same = fresh == again;
    wipe(again);
    if (!same) {
        wipe(current);
        wipe(fresh);
        refuse("Las dos contraseñas nuevas no coinciden.");
        m_current->setFocus();
        return;
    }
    run(
        [current = std::move(current), fresh = std::move(fresh)]() mutable {
            auto changed = dolki::changeOwnPassword(current, fresh);
            wipe(current);
            wipe(fresh);
            return changed;
        },
        [this](rt::Result<void>) { emit changed(); });
    // Reached while the call is still running: run() returns at once. The cursor then already
    // stands in the first field if the answer is a refusal.
    m_current->setFocus();
}

}
