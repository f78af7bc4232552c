#pragma once

// The host program from its command line to its exit code, in phases:
// the options (read before Qt sees the arguments), the application (with
// or without windows), the settings and the trace, the launcher library,
// the database, and the session. `script` is the scripted-session driver's
// addition (SessionScript.h); qurvo-host passes none, and hands scripted runs
// over to the driver. The exit code is main's to return (code()).

#include "ExitCode.h"

namespace host {

class SessionScript;

Exit runProgram(int argc, char** argv, SessionScript* script);

}
