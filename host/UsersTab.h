#pragma once

// The "Usuarios" tab of the administration window: every user with full
// name, group, state and last login, and the buttons that create, lock,
// unlock, reset, remove and move them. Each change is the security
// module's, made as the logged-in person; the list is read again after it.
// A new user's or a reset's one-time password is shown once, in a window of
// its own (UserDialogs.h).

#include "AdminTab.h"
#include "UserDialogs.h"

#include "dolki/Accounts.h"

#include <QPointer>

#include <vector>

class QPushButton;
class QTreeWidget;

namespace host {

class UsersTab : public AdminTab {
    Q_OBJECT
public:
    explicit UsersTab(QWidget* parent = nullptr);

    void refresh() override;

    QTreeWidget* list() const { return m_list; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* lockButton() const { return m_lock; }
    QPushButton* unlockButton() const { return m_unlock; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* groupButton() const { return m_group; }
    const std::vector<dolki::Account>& users() const { return m_users; }
    // The window of the last one-time password, while it is open.
    OneTimePasswordDialog* oneTimePassword() const { return m_oneTime; }

private:
    const dolki::Account* selected() const;
    void showUsers(const std::vector<dolki::Account>& users);
    void updateButtons();
    void createUser();
    void moveUser();
    using StateChange = rt::Result<void> (*)(const dolki::Actor&, std::string_view);
    void changeSelected(StateChange change, const QString& done);
    void changeState(StateChange change, const std::string& name, const QString& done);
    void confirmRemove();
    void confirmReset();
    void showOneTimePassword(const QString& user, const QString& password);

    QTreeWidget* m_list = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_lock = nullptr;
    QPushButton* m_unlock = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_group = nullptr;
    std::vector<dolki::Account> m_users;
    std::vector<dolki::GroupInfo> m_groups;
    QPointer<OneTimePasswordDialog> m_oneTime;
};

}
