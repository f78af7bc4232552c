// qurvo-host: the host frame on thread 1, the program a user starts. It
// opens the launcher library, hands it the host's own error handler and INI
// manager, logs the user in, opens the documentation tree and, at the end,
// closes every window, waits for the threads and calls the launcher's Kill
// once.

#include "EndSignals.h"
#include "HostOptions.h"
#include "HostSession.h"
#include "LauncherLibrary.h"
#include "Script.h"
#include "ScriptRunner.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"
#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"
#include "classlib/INIClass.h"
#include "qtdisplay/QtDisplay.h"
#include "runtime/Display.h"
#include "runtime/Trace.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr int kExitBadSetup = 3;
constexpr int kExitThreadsLeft = 5;

int fail(const std::string& message, int code)
{
    std::fprintf(stderr, "qurvo-host: %s\n", message.c_str());
    return code;
}

// --help and --check need no window system.
bool needsWindows(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--check") || !std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")
            || !std::strcmp(argv[i], "--help-all"))
            return false;
    }
    return true;
}

void printFile(const QString& path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        std::fwrite(f.readAll().constData(), 1, static_cast<std::size_t>(f.size()), stdout);
}

}

int main(int argc, char** argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (needsWindows(argc, argv))
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName("qurvo-host");

    // The command line alone first: it says where the trace goes (that is
    // never a setting), so that the settings' own INI calls are traced too.
    const QStringList arguments = QCoreApplication::arguments();
    const host::ParseResult commandLine = host::parseOptions(arguments, nullptr);
    if (!commandLine.options) {
        FILE* to = commandLine.exitCode == 0 ? stdout : stderr;
        std::fprintf(to, "%s\n", commandLine.message.toLocal8Bit().constData());
        return commandLine.exitCode;
    }
    QString trace = commandLine.options->trace;
    const QString tourFolder = commandLine.options->tour;
    const bool tour = !tourFolder.isEmpty() && commandLine.options->script.isEmpty();
    const bool scripted = !tourFolder.isEmpty() || !commandLine.options->script.isEmpty();
    if (!tourFolder.isEmpty() && !QDir().mkpath(tourFolder))
        return fail("cannot create the picture folder " + tourFolder.toStdString(), 2);
    if (tour && trace.isEmpty() && !std::getenv("QURVO_TRACE"))
        trace = QDir(tourFolder).filePath("trace.txt");
    if (!trace.isEmpty() && !rt::trace::openFile(trace.toStdString()))
        return fail("cannot write the trace file " + trace.toStdString(), 2);

    // The settings file's folder must exist before the INI manager can save.
    const std::string iniPath = host::settingsPath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(iniPath).parent_path(), ec);
    INIClass ini;
    ini.Init(iniPath, 0, 0);
    const host::ParseResult parsed = host::parseOptions(arguments, &ini);
    if (!parsed.options) {
        // A bad value in the settings file: say so, as for the command line.
        std::fprintf(stderr, "%s (settings: %s)\n", parsed.message.toLocal8Bit().constData(), iniPath.c_str());
        return parsed.exitCode;
    }
    host::HostOptions options = *parsed.options;
    options.trace = trace;

    if (!options.database.isEmpty())
        raxo::setDatabasePath(options.database.toStdString());

    host::ParsedScript script;
    if (!options.script.isEmpty()) {
        QFile f(options.script);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return fail("cannot read the script " + options.script.toStdString(), 2);
        script = host::parseScript(QString::fromUtf8(f.readAll()));
    } else if (tour) {
        script = host::parseScript(host::tourScript());
    }
    if (!script.error.isEmpty())
        return fail("script " + script.error.toStdString(), 2);

    host::LauncherLibrary launcher;
    const std::string libraryPath
        = options.library.isEmpty() ? host::LauncherLibrary::defaultPath() : options.library.toStdString();
    if (!launcher.open(libraryPath))
        return fail(launcher.error(), kExitBadSetup);

    auto status = std::make_shared<ErrorStatusClass>();
    ErrorClass errors;
    errors.Init(*status);
    launcher.init(&errors, &ini);

    if (options.check) {
        launcher.kill();
        rt::trace::closeFile();
        return 0;
    }

    const auto passwords = dolki::ensureDemoData();
    if (!passwords) {
        launcher.kill();
        return fail("cannot open the database " + raxo::databasePath() + ": " + passwords.error().message, kExitBadSetup);
    }
    const QString passwordsFile = QString::fromStdString(*passwords);
    if (tour) {
        // The tour shows the hidden tree coming back, as the admin.
        options.hideTree = "1";
        if (options.passwordFile.isEmpty())
            options.passwordFile = passwordsFile;
    }

    // The session decides when the program ends, not the last window.
    static_cast<QApplication*>(app.get())->setQuitOnLastWindowClosed(false);
    QtDisplay display;
    rt::setDisplay(&display);
    int exitCode = 0;
    {
        // Scripted runs leave the user's own settings alone.
        host::HostSession session(options, launcher, display, ini,
            scripted ? host::SaveSettings::No : host::SaveSettings::Yes,
            QFile::exists(passwordsFile) ? passwordsFile : QString());
        QObject::connect(&session, &host::HostSession::finished, app.get(), &QCoreApplication::quit,
            Qt::QueuedConnection);
        host::EndSignals endSignals;
        QObject::connect(&endSignals, &host::EndSignals::requested, &session, &host::HostSession::end);
        session.start();

        std::unique_ptr<host::ScriptRunner> runner;
        if (scripted) {
            runner = std::make_unique<host::ScriptRunner>(session, script.steps, options.tour);
            runner->start();
        } else if (!options.passwordFile.isEmpty()) {
            const QString user = options.user.isEmpty() ? QString("admin") : options.user;
            QTimer::singleShot(0, &session, [&session, user] {
                if (!session.autoLogin(user))
                    std::fprintf(stderr, "qurvo-host: no password for %s in the password file\n", user.toUtf8().constData());
            });
        }
        app->exec();
        if (!session.ended()) {
            // Qt's loop ended some other way: end the session all the same.
            QEventLoop ending;
            QObject::connect(&session, &host::HostSession::finished, &ending, &QEventLoop::quit);
            session.end();
            if (!session.ended())
                ending.exec();
        }
        if (runner)
            exitCode = runner->result();
        if (!session.leftRunning().empty())
            exitCode = kExitThreadsLeft;
        if (tour && runner) {
            rt::trace::closeFile();
            std::printf("\n--- trace journal (%s)\n", options.trace.toUtf8().constData());
            printFile(options.trace);
            std::printf("--- %lld pictures of the tour are in %s\n",
                static_cast<long long>(runner->pictures().saved().size()),
                QDir(options.tour).absolutePath().toUtf8().constData());
        }
    }
    rt::setDisplay(nullptr);
    rt::trace::closeFile();
    if (exitCode == kExitThreadsLeft) {
        // A started thread may still be running module code: leave without
        // running the libraries' destructors under it.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}
