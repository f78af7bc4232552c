/*
 * Holds a code and message beside the constructing thread's number, which ErrorClass::Throw()
 * compares before writing; nothing here locks.
 */
#include "ErrorStatusClass.h"

#include "runtime/Thread.h"

ErrorStatusClass::ErrorStatusClass()
    : m_thread(rt::THREAD())
{
}

ErrorStatusClass::~ErrorStatusClass() = default;

void ErrorStatusClass::set(int code, std::string message)
{
    m_code = code;
    m_message = std::move(message);
}

void ErrorStatusClass::clear()
{
    m_code = 0;
    m_message.clear();
}
