/*
 * Reports errors for the code that holds a handler: Throw() keeps the last code and text, writes a
 * trace line, records the error in the tied status and shows a message unless silenced. Init(),
 * SetProcedureName() and setSilent() set what a later Throw() uses. One mutex guards this state,
 * so a handler may be shared between threads.
 */
#include "ErrorClass.h"

#include "ErrorStatusClass.h"

#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

ErrorClass::ErrorClass() = default;
ErrorClass::~ErrorClass() = default;

// weak_from_this() gives an empty pointer, without throwing, when no shared_ptr owns the status;
// hasStatus() is then false.
void ErrorClass::Init(ErrorStatusClass& status)
{
    rt::trace::write("CALL", "ErrorClass.Init status=" + rt::trace::ref(&status));
    std::lock_guard lock(m_mutex);
    m_status = status.weak_from_this();
}

void ErrorClass::SetProcedureName(std::string_view procedure)
{
    rt::trace::write("CALL", "ErrorClass.SetProcedureName proc=" + rt::trace::quote(procedure));
    std::lock_guard lock(m_mutex);
    m_procedure.assign(procedure);
}

std::string ErrorClass::ProcedureName() const
{
    std::lock_guard lock(m_mutex);
    return m_procedure;
}

bool ErrorClass::hasStatus() const
{
    std::lock_guard lock(m_mutex);
    return !m_status.expired();
}

// Copies what it needs under the lock, then reports without it, so a MESSAGE waiting for the user
// holds up no other thread. Silent errors are counted too.
int ErrorClass::Throw(int code, std::string_view message)
{
    std::string procedure;
    bool silent;
    std::shared_ptr<ErrorStatusClass> status;
    {
        std::lock_guard lock(m_mutex);
        procedure = m_procedure;
        silent = m_silent;
        // The shared_ptr keeps the status alive until Throw() returns, even if its owner lets go
        // meanwhile.
        status = m_status.lock();
        ++m_reported;
        m_lastCode = code;
        m_lastMessage.assign(message);
    }
    rt::trace::write("ERROR",
        "code=" + std::to_string(code) + " proc=" + rt::trace::quote(procedure) + " text=" + rt::trace::quote(message));
    // The status is its thread's own; from any other thread it stays untouched.
    if (status && status->thread() == rt::THREAD())
        status->set(code, std::string(message));
    if (!silent) {
        std::string text(message);
        if (!procedure.empty())
            text += "||Procedimiento: " + procedure;
        rt::MESSAGE(text, "Error", rt::ICON::Hand, rt::BUTTON::Ok);
    }
    return code;
}

void ErrorClass::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

int ErrorClass::reportedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_reported;
}

int ErrorClass::lastCode() const
{
    std::lock_guard lock(m_mutex);
    return m_lastCode;
}

std::string ErrorClass::lastMessage() const
{
    std::lock_guard lock(m_mutex);
    return m_lastMessage;
}
