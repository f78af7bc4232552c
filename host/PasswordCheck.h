#pragma once

// A log-in whose password is checked on a thread of its own (DOLKI's
// LoginAttempt), so that the GUI thread goes on meanwhile. Made on the GUI
// thread, it starts the check at once; the user's account is read on the
// checking thread too, so that a database slow to answer never holds the
// GUI thread. done()
// is signalled on the GUI thread when the check is over, and finish() then
// gives LOGIN's answer, setting the user and writing LOGIN's trace line on
// the GUI thread. When that answer is that the password must be changed
// first, changePassword() takes the new one, checked and stored on a thread
// again; done() follows, and finish() gives the login's answer once more.
// Dropped unfinished, it waits for its thread and logs nobody in.

#include "runtime/Result.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string_view>

namespace dolki {
class LoginAttempt;
}

namespace host {

class BackgroundCall;

class PasswordCheck : public QObject {
    Q_OBJECT
public:
    PasswordCheck(const QString& user, std::string_view password);
    ~PasswordCheck() override;

    const QString& user() const { return m_user; }
    // After done().
    rt::Result<void> finish();
    // Whether the last finish() asked for a new password first.
    bool mustChange() const;
    // After finish() asked for it: the new password (UTF-8).
    void changePassword(std::string_view fresh);
    // Whether the login went through a new password of the user's choosing.
    bool changedPassword() const { return m_changed; }

signals:
    void done();

private:
    void inBackground(std::function<void()> work);

    QString m_user;
    std::unique_ptr<dolki::LoginAttempt> m_attempt;
    QPointer<BackgroundCall> m_call;
    bool m_changing = false;
    bool m_changed = false;
};

}
