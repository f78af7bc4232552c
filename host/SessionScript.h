#pragma once

// What a scripted session (--script FILE) or the tour (--tour DIR) adds to a
// run of the host. The scripted-session driver, host/script/, implements it
// in a program of its own, qurvo-host-script, so that the program a user
// starts carries no test library; qurvo-host hands such runs over to it
// (ScriptDriver.h).

#include "ExitCode.h"

#include <QString>

#include <optional>

namespace host {

class HostSession;
struct HostOptions;

class SessionScript {
public:
    virtual ~SessionScript() = default;

    // With the command line read and before anything opens: reads the steps
    // and may set the tour's defaults (its trace file). A value: end the run
    // now with it (the reason has been said).
    virtual std::optional<Exit> prepare(HostOptions& options) = 0;
    // Once the database is ready, before the session starts. `passwordsFile`
    // holds the demo users' generated passwords.
    virtual void beforeSession(HostOptions& options, const QString& passwordsFile) = 0;
    // The session has shown its login window: the steps begin.
    virtual void start(HostSession& session) = 0;
    // After the session ended: Exit::Ok when every step passed.
    virtual Exit result() const = 0;
    // The last word of the run (the tour prints its trace and pictures).
    virtual void report(const HostOptions& options) = 0;
};

}
