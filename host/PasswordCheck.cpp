#include "PasswordCheck.h"

#include "dolki/Login.h"

namespace host {

PasswordCheck::PasswordCheck(const QString& user, std::string_view password)
    : m_user(user)
    , m_attempt(std::make_unique<dolki::LoginAttempt>(user.toStdString(), password))
{
    // The attempt passes to the checking thread and back through its start
    // and its join; Qt is only asked to wake this thread.
    m_checker = std::thread([this, attempt = m_attempt.get()] {
        attempt->check();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_checker.join();
                emit done();
            },
            Qt::QueuedConnection);
    });
}

PasswordCheck::~PasswordCheck()
{
    if (m_checker.joinable())
        m_checker.join();
}

rt::Result<void> PasswordCheck::finish()
{
    if (m_checker.joinable())
        m_checker.join();
    return m_attempt->finish();
}

}
