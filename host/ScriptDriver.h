#pragma once

// qurvo-host hands a scripted session, the tour and --script-help over to
// the scripted-session driver, qurvo-host-script beside it, which runs the
// same program with the script added: the process goes on as the driver,
// with the same arguments.

#include "ExitCode.h"

#include <string>

namespace host {

std::string scriptDriverPath();

// Replaces the process with the driver; returns only when that failed, with
// the exit code after saying why.
Exit handOverToScriptDriver(char** argv);

}
