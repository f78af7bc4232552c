#pragma once

// The small windows of the "Usuarios" tab: a new user, a user moved to
// another group, and the one-time password that a new user or a reset
// gives, shown once.

#include "CallDialog.h"

#include "dolki/Accounts.h"

#include <QDialog>

#include <vector>

class QComboBox;

namespace host {

// The groups to choose from, "CODE — description", with `current` chosen.
void offerGroups(QComboBox* box, const std::vector<dolki::GroupInfo>& groups, const QString& current = {});

// A new user: name, full name and group, made by the security module,
// which gives the one-time password.
class NewUserDialog : public CallDialog {
    Q_OBJECT
public:
    NewUserDialog(const std::vector<dolki::GroupInfo>& groups, QWidget* parent);

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* fullNameField() const { return m_fullName; }
    QComboBox* groupBox() const { return m_group; }

signals:
    void created(const QString& user, const QString& oneTimePassword);

protected:
    void submit() override;

private:
    QLineEdit* m_name = nullptr;
    QLineEdit* m_fullName = nullptr;
    QComboBox* m_group = nullptr;
};

// `user` moved to another group.
class GroupDialog : public CallDialog {
    Q_OBJECT
public:
    GroupDialog(
        const QString& user, const QString& group, const std::vector<dolki::GroupInfo>& groups, QWidget* parent);

    QComboBox* groupBox() const { return m_group; }

signals:
    void moved(const QString& user, const QString& group);

protected:
    void submit() override;

private:
    QString m_user;
    QComboBox* m_group = nullptr;
};

// A one-time password, shown once: selectable and copied with "Copiar",
// and forgotten when the window closes. Nothing else shows it: not the
// status line, not the trace.
class OneTimePasswordDialog : public QDialog {
    Q_OBJECT
public:
    OneTimePasswordDialog(const QString& user, const QString& password, QWidget* parent);
    ~OneTimePasswordDialog() override;

    QLineEdit* passwordField() const { return m_password; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLineEdit* m_password = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_close = nullptr;
};

}
