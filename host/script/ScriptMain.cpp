// qurvo-host-script: the host program with the scripted-session driver, for
// the tour (--tour DIR), a scripted session (--script FILE) and
// --script-help. qurvo-host hands such runs over to it; it drives the
// widgets through Qt's test library, which the program a user starts does
// not carry.

#include "ScriptedRun.h"

#include "host/HostProgram.h"

int main(int argc, char** argv)
{
    host::ScriptedRun script;
    return host::code(host::runProgram(argc, argv, &script));
}
