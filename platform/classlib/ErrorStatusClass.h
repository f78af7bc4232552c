#pragma once

// The error status of one thread: the last error reported on it.
//
// A status belongs to the thread that constructed it and is read and written
// only there; an ErrorClass working on another thread leaves it alone.

#include "ClassLib.h"

#include <memory>
#include <string>

class CL_API ErrorStatusClass : public std::enable_shared_from_this<ErrorStatusClass> {
public:
    ErrorStatusClass();
    ~ErrorStatusClass();

    void set(int code, std::string message);
    void clear();
    int code() const { return m_code; }
    const std::string& message() const { return m_message; }
    long thread() const { return m_thread; }

private:
    int m_code = 0;
    std::string m_message; // Windows-1252
    long m_thread = 0;     // the thread it belongs to
};
