#include "ScriptDriver.h"

#include "ExitCode.h"
#include "LauncherLibrary.h"

#include <unistd.h>

#include <filesystem>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

// In the build tree the driver stands beside the program; installed, it lives
// in the private folder with the libraries, out of the users' PATH.
std::string scriptDriverPath()
{
    namespace fs = std::filesystem;
    const fs::path beside = fs::path(LauncherLibrary::executableDir()) / "qurvo-host-script";
    std::error_code ec;
    if (fs::exists(beside, ec))
        return beside.string();
    return (fs::path(LauncherLibrary::defaultPath()).parent_path() / "qurvo-host-script").string();
}

int handOverToScriptDriver(char** argv)
{
    const std::string driver = scriptDriverPath();
    std::fflush(nullptr);
    ::execv(driver.c_str(), argv);
    std::fprintf(stderr,
        "qurvo-host: --tour, --script and --script-help need the scripted-session driver %s (the package "
        "qurvo-script): %s\n",
        driver.c_str(), std::strerror(errno));
    return code(Exit::Setup);
}

}
