// qurvo-host: the host frame on thread 1. It opens the launcher library,
// hands it the host's error handler and INI manager, and at exit calls the
// launcher's Kill once.

#include "HostOptions.h"
#include "LauncherLibrary.h"

#include "outside/raxo/Raxo.h"
#include "platform/classlib/ErrorClass.h"
#include "platform/classlib/ErrorStatusClass.h"
#include "platform/classlib/INIClass.h"
#include "platform/runtime/Trace.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace {

int fail(const std::string& message, int code)
{
    std::fprintf(stderr, "qurvo-host: %s\n", message.c_str());
    return code;
}

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("qurvo-host");

    // The settings file's folder must exist before the INI manager can save.
    const std::string iniPath = host::settingsPath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(iniPath).parent_path(), ec);
    INIClass ini;
    ini.Init(iniPath, 0, 0);

    const host::ParseResult parsed = host::parseOptions(QCoreApplication::arguments(), &ini);
    if (!parsed.options) {
        std::fputs(parsed.message.toLocal8Bit().constData(), parsed.exitCode == 0 ? stdout : stderr);
        std::fputc('\n', parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const host::HostOptions& options = *parsed.options;

    if (!options.trace.isEmpty() && !rt::trace::openFile(options.trace.toStdString()))
        return fail("cannot write the trace file " + options.trace.toStdString(), 2);
    if (!options.database.isEmpty())
        raxo::setDatabasePath(options.database.toStdString());

    host::LauncherLibrary launcher;
    const std::string libraryPath
        = options.library.isEmpty() ? host::LauncherLibrary::defaultPath() : options.library.toStdString();
    if (!launcher.open(libraryPath))
        return fail(launcher.error(), 3);

    auto status = std::make_shared<ErrorStatusClass>();
    ErrorClass errors;
    errors.Init(*status);
    launcher.init(&errors, &ini);

    launcher.kill();
    rt::trace::closeFile();
    return 0;
}
