#pragma once

// The frame's windows of the logged-in person's account: "Cambiar
// contraseña…" for everyone, and "Usuarios y permisos…" for a person who
// administers (holds DOLKI:ADMIN), which the security module is asked off
// the GUI thread once the person is in; until it answers yes, the entry is
// not shown. One window of each at a time, over the frame; they go with the
// person's session: deleting this closes them, waiting for what they asked
// of the store.

#include "AdminWindow.h"
#include "ChangePasswordDialog.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace host {

class MainFrame;

class AccountWindows : public QObject {
    Q_OBJECT
public:
    // For `user` of application `app`, logged in; made a child of `frame`.
    AccountWindows(MainFrame* frame, const QString& user, const QString& app);
    ~AccountWindows() override;

    void changePassword();
    void administer();

    ChangePasswordDialog* passwordWindow() const { return m_password; }
    AdminWindow* adminWindow() const { return m_admin; }
    // Whether the security module has answered whether the person administers.
    bool asked() const { return m_asked; }

signals:
    void administersKnown(bool administers);

private:
    MainFrame* m_frame;
    QString m_user;
    QString m_app;
    bool m_asked = false;
    QPointer<ChangePasswordDialog> m_password;
    QPointer<AdminWindow> m_admin;
};

}
