#include "ScriptDriver.h"

#include "ExitCode.h"
#include "LauncherLibrary.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

std::string scriptDriverPath() { return LauncherLibrary::executableDir() + "/qurvo-host-script"; }

int handOverToScriptDriver(char** argv)
{
    const std::string driver = scriptDriverPath();
    std::fflush(nullptr);
    ::execv(driver.c_str(), argv);
    std::fprintf(stderr, "qurvo-host: --tour, --script and --script-help need the scripted-session driver %s: %s\n",
        driver.c_str(), std::strerror(errno));
    return code(Exit::Setup);
}

}
