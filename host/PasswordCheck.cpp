/*
 * Runs each password step of a log-in through a BackgroundCall and reports its end with done().
 * m_call is set while a step is pending and null once it is over, and the other methods go by
 * that.
 */
#include "PasswordCheck.h"

#include "BackgroundCall.h"

#include "dolki/Login.h"

#include <cstring>
#include <string>

namespace host {

using Outcome = dolki::LoginAttempt::Outcome;

PasswordCheck::PasswordCheck(const QString& user, std::string_view password)
    : m_user(user)
    , m_attempt(std::make_unique<dolki::LoginAttempt>(user.toStdString(), password))
{
    // The work holds a plain pointer to the attempt, so m_attempt has to outlive the call.
    inBackground([attempt = m_attempt.get()] { attempt->check(); });
}

PasswordCheck::~PasswordCheck()
{
    // Its thread uses the attempt: joined before the attempt goes.
    delete m_call;
}

void PasswordCheck::inBackground(std::function<void()> work)
{
    m_call = new BackgroundCall(std::move(work), this);
    connect(m_call, &BackgroundCall::finished, this, [this] {
        BackgroundCall* call = m_call;
        // Emptied before done() is emitted, so that a slot calling finish() or mustChange() finds
        // no step pending.
        m_call = nullptr;
        call->deleteLater();
        emit done();
    });
}

rt::Result<void> PasswordCheck::finish()
{
    // Joined, should it still run: its answer is taken here.
    delete m_call;
    auto result = m_attempt->finish();
    // True only for a log-in that succeeded after changePassword() had started a change.
    if (m_changing && result)
        m_changed = true;
    return result;
}

bool PasswordCheck::mustChange() const { return !m_call && m_attempt->outcome() == Outcome::MustChange; }

void PasswordCheck::changePassword(std::string_view fresh)
{
    if (!mustChange())
        return;
    m_changing = true;
    // The work needs bytes of its own: the caller may wipe what `fresh` points to as soon as this
    // returns.
    std::string copy(fresh);
    inBackground([attempt = m_attempt.get(), copy = std::move(copy)]() mutable {
        attempt->changePassword(copy);
        ::explicit_bzero(copy.data(), copy.size());
    });
}

}
