#pragma once

// An error handler.
//
// Init() ties it to an error-status object, which it holds only weakly: the
// handler may outlive the thread that owned that status (the library's
// loading thread, say), and then records nothing there rather than touch a
// destroyed object. A status is only ever written on its own thread, so an
// error thrown on another thread is reported but not recorded in it; the
// status must be owned by a std::shared_ptr (rt::PerThread does that) for
// the handler to see it at all.
//
// An error is reported clearly: a trace line
//     3 ERROR code=2 proc="Qurvo:TreeApp" text="No se pudo abrir ..."
// and, unless the handler is silent, a MESSAGE to the user naming the
// procedure that SetProcedureName() set.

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
    // Whether the status given to Init() still exists.
    bool hasStatus() const;

    // Reports an error: trace, status and a message to the user. Texts are
    // Windows-1252. Returns the code.
    virtual int Throw(int code, std::string_view message);

    // Whether errors are shown to the user (false) or only traced (true).
    void setSilent(bool silent);
    int reportedCount() const;
    // The last error reported through this handler, on any thread.
    int lastCode() const;
    std::string lastMessage() const;

private:
    mutable std::mutex m_mutex;
    std::weak_ptr<ErrorStatusClass> m_status;
    std::string m_procedure;
    bool m_silent = false;
    int m_reported = 0;
    int m_lastCode = 0;
    std::string m_lastMessage;
};
