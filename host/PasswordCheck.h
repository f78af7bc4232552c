#pragma once

// A log-in whose password is checked on a thread of its own (DOLKI's
// LoginAttempt), so that the GUI thread goes on meanwhile. Made on the GUI
// thread, it starts the check at once; the user's account is read on the
// checking thread too, so that a database slow to answer never holds the
// GUI thread. done()
// is signalled on the GUI thread when the check is over, and finish() then
// gives LOGIN's answer, setting the user and writing LOGIN's trace line on
// the GUI thread. Dropped unfinished, it waits for its thread and logs
// nobody in.

#include "runtime/Result.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string_view>
#include <thread>

namespace dolki {
class LoginAttempt;
}

namespace host {

class PasswordCheck : public QObject {
    Q_OBJECT
public:
    PasswordCheck(const QString& user, std::string_view password);
    ~PasswordCheck() override;

    const QString& user() const { return m_user; }
    // After done().
    rt::Result<void> finish();

signals:
    void done();

private:
    QString m_user;
    std::unique_ptr<dolki::LoginAttempt> m_attempt;
    std::thread m_checker;
};

}
