/*
 * Opens the account windows on the frame's requests, building each on first use. Closing a window
 * deletes it, which nulls its QPointer, so the next request builds a fresh one and a repeated
 * request only raises the open one.
 */
#include "AccountWindows.h"

#include "AdminWindow.h"
#include "BackgroundCall.h"
#include "ChangePasswordDialog.h"
#include "MainFrame.h"

#include "dolki/Accounts.h"

#include <QAction>

namespace host {

AccountWindows::AccountWindows(MainFrame* frame, const QString& user, const QString& app)
    : QObject(frame)
    , m_frame(frame)
    , m_user(user)
    , m_app(app)
{
    connect(frame, &MainFrame::changePasswordRequested, this, &AccountWindows::changePassword);
    connect(frame, &MainFrame::administerRequested, this, &AccountWindows::administer);
    frame->setAdministerVisible(false);
    // The name goes along as its own std::string copy, so the background task reads no member of
    // this object.
    inBackground(
        this, [user = user.toStdString()] { return dolki::administers(user); },
        [this](rt::Result<bool> administers) {
            // An error grants nothing: the entry stays hidden.
            const bool may = administers && *administers;
            m_frame->setAdministerVisible(may);
            // Set before the signal, so a slot calling asked() already gets true; a failed query
            // counts as asked too.
            m_asked = true;
            emit administersKnown(may);
        });
}

AccountWindows::~AccountWindows()
{
    // The frame is their parent and can outlive this object, so they are deleted here; a window
    // already closed is null, and deleting null does nothing.
    delete m_password;
    delete m_admin;
}

void AccountWindows::changePassword()
{
    if (!m_password) {
        m_password = new ChangePasswordDialog(m_frame);
        m_password->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_password, &ChangePasswordDialog::changed, this, [this] {
            dolki::forgetFirstPassword(m_user.toStdString());
            m_frame->setStatus("Contraseña cambiada");
        });
    }
    m_password->show();
    m_password->raise();
    m_password->activateWindow();
}

void AccountWindows::administer()
{
    if (!m_admin) {
        m_admin = new AdminWindow(m_app, m_frame);
        m_admin->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_admin->show();
    m_admin->raise();
    m_admin->activateWindow();
}

}
