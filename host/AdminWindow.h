#pragma once

// "Sistema › Usuarios y permisos…": the administration window, with the tabs
// "Usuarios", "Permisos", "Auditoría" and "Accesos". What it shows and
// changes is the security module's (Accounts.h, Audit.h), asked as the
// logged-in person off the GUI thread: a person who may not administer
// sees the module's refusal in every tab, and nothing else. A tab is read
// again each time it is chosen.

#include <QDialog>

class QTabWidget;

namespace host {

class AuditTab;
class LoginsTab;
class RightsTab;
class UsersTab;

class AdminWindow : public QDialog {
    Q_OBJECT
public:
    // `app`: the session's application, whose rights the "Permisos" tab edits.
    explicit AdminWindow(const QString& app, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    UsersTab* users() const { return m_users; }
    RightsTab* rights() const { return m_rights; }
    AuditTab* audit() const { return m_audit; }
    LoginsTab* logins() const { return m_logins; }

private:
    QTabWidget* m_tabs = nullptr;
    UsersTab* m_users = nullptr;
    RightsTab* m_rights = nullptr;
    AuditTab* m_audit = nullptr;
    LoginsTab* m_logins = nullptr;
};

}
