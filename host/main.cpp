// qurvo-host: the host frame on thread 1, the program a user starts. It
// opens the launcher library, hands it the host's own error handler and INI
// manager, logs the user in, opens the documentation tree and, at the end,
// closes every window, waits for the threads and calls the launcher's Kill
// once (HostProgram.h). Scripted sessions and the tour are run by
// qurvo-host-script, to which this program hands them over.

#include "HostProgram.h"

int main(int argc, char** argv) { return host::code(host::runProgram(argc, argv, nullptr)); }
