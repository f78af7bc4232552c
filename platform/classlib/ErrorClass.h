#pragma once

// An error handler.
//
// Init() ties it to an error-status object, which it holds only weakly: the
// handler may outlive the thread that owned that status (the library's
// loading thread, say), and then records nothing there rather than touch a
// destroyed object. An error is reported clearly: written to the trace and
// shown through the runtime's MESSAGE, naming the procedure that
// SetProcedureName() set.

#include "ClassLib.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class ErrorStatusClass;

class CL_API ErrorClass {
public:
    ErrorClass();
    virtual ~ErrorClass();

    void Init(ErrorStatusClass& status);
    // Names the procedure in which errors are reported; with no argument the
    // naming ends.
    void SetProcedureName(std::string_view procedure = {});
    std::string ProcedureName() const;

    // Reports an error: trace, status and a message to the user. Texts are
    // Windows-1252. Returns the code.
    virtual int Throw(int code, std::string_view message);

    // Whether errors are shown to the user (true) or only traced.
    void setSilent(bool silent);
    int reportedCount() const;

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<ErrorStatusClass> m_status;
    std::string m_procedure;
    bool m_silent = false;
    int m_reported = 0;
};
