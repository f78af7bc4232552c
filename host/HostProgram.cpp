#include "HostProgram.h"

#include "Application.h"
#include "HostLanguage.h"
#include "EndSignals.h"
#include "ExitCode.h"
#include "FileProblem.h"
#include "HostOptions.h"
#include "HostSession.h"
#include "LauncherLibrary.h"
#include "PasswordFile.h"
#include "ScriptDriver.h"
#include "SessionScript.h"

#include "classlib/Database.h"
#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"
#include "classlib/INIClass.h"
#include "dolki/Accounts.h"
#include "dolki/DolkiAdmin.h"
#include "qtdisplay/QtDisplay.h"
#include "raxo/Raxo.h"
#include "runtime/Display.h"
#include "runtime/Trace.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace host {

namespace {

Exit fail(const QString& message, Exit exit)
{
    std::fprintf(stderr, "qurvo-host: %s\n", message.toLocal8Bit().constData());
    return exit;
}

// A refusal of the options, said in the language they asked for where it
// has a part in the system's own words.
QString shownRefusal(const ParseResult& refused)
{
    QString message = refused.message;
    const QString language = refused.language.isEmpty() ? QString() : resolveLanguage(refused.language);
    if (refused.systemTexts.isEmpty() || language.isEmpty() || !canSpeak(language))
        return message;
    chooseModulesLanguage(language);
    for (const QString& text : refused.systemTexts)
        message.replace(text, translatedByModules(text));
    return message;
}

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The command line alone, then (once the trace is open, so that the
// settings' own INI calls are traced too) over the saved settings.
std::optional<HostOptions> readSettings(const QStringList& arguments, const QString& trace, INIClass& ini, Exit& exit)
{
    // The settings file's folder must exist before the INI manager can save;
    // each folder made is the user's alone, whatever the umask.
    const std::string iniPath = settingsPath();
    database::makeFolders(std::filesystem::path(iniPath).parent_path());
    ini.Init(settingsName(), 0, 0);
    if (const auto fault = ini.readFault()) {
        // Nothing of it is used, and nothing is written over it.
        std::fprintf(stderr, "qurvo-host: cannot read the settings file %s: %s\n", ini.sourcePath().c_str(),
            fileProblem(*fault).toLocal8Bit().constData());
        exit = Exit::Usage;
        return std::nullopt;
    }
    const ParseResult parsed = parseOptions(arguments, &ini);
    if (!parsed.options) {
        // A bad value in the settings file: say so, as for the command line.
        std::fprintf(stderr, "%s (settings: %s)\n", shownRefusal(parsed).toLocal8Bit().constData(), iniPath.c_str());
        exit = parsed.exitCode;
        return std::nullopt;
    }
    HostOptions options = *parsed.options;
    // A language with no catalogue would silently be Spanish.
    if (const QString language = resolveLanguage(options.lang); !canSpeak(language)) {
        std::fprintf(stderr, "qurvo-host: there is no catalogue for \"%s\"; the languages there are: %s.\n",
            language.toLocal8Bit().constData(), availableLanguages().join(", ").toLocal8Bit().constData());
        exit = Exit::Usage;
        return std::nullopt;
    }
    // What is said before the windows (the first start's passwords) speaks it too.
    chooseModulesLanguage(resolveLanguage(options.lang));
    options.trace = trace;
    return options;
}

// A build with the run-time checkers ends the ordinary way, so that they see
// the whole teardown (leaks, races).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCheckedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kCheckedBuild = true;
#else
constexpr bool kCheckedBuild = false;
#endif
#else
constexpr bool kCheckedBuild = false;
#endif

// Once the session has ended in order, what the process's ordinary end still
// does is to free its memory, destroy Qt's objects and unload its libraries,
// which the operating system's end of the process does as well: nothing of
// ours waits in memory (the settings are written when they change, every
// change to the database is committed as it is made, no transaction is open
// on a free connection, the trace is closed). The exception is the
// clipboard: text copied from the program is handed to the desktop's
// clipboard manager as Qt's application ends.
bool mayLeaveAtOnce()
{
    if (kCheckedBuild)
        return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return !clipboard->ownsClipboard() && !clipboard->ownsSelection();
}

struct Session {
    const HostOptions& options;
    LauncherLibrary& launcher;
    INIClass& ini;
    QString passwordsFile;
    SessionScript* script;
};

// The login window, the frame and the tree until the session has ended in
// order (HostSession.h).
Exit runSession(const Session& s)
{
    auto* app = static_cast<QApplication*>(QCoreApplication::instance());
    // The session decides when the program ends, not the last window.
    app->setQuitOnLastWindowClosed(false);
    // One language on every window, Qt's own included, from the first on.
    HostLanguage language;
    language.apply(resolveLanguage(s.options.lang));
    qtdisplay::QtDisplay display;
    rt::setDisplay(&display);
    Exit exit = Exit::Ok;
    {
        // Scripted runs leave the user's own settings alone.
        HostSession session(
            s.options, s.launcher, display, s.ini, s.script ? SaveSettings::No : SaveSettings::Yes, s.passwordsFile);
        QObject::connect(&session, &HostSession::finished, app, &QCoreApplication::quit, Qt::QueuedConnection);
        EndSignals endSignals;
        QObject::connect(&endSignals, &EndSignals::requested, &session, &HostSession::end);
        if (s.script) {
            session.start();
            s.script->start(session);
        } else if (!s.options.passwordFile.isEmpty()) {
            // At once: the password is checked on a thread of its own while
            // the windows are made.
            const QString user = s.options.user.isEmpty() ? QString("admin") : s.options.user;
            bool found = false;
            session.start(user, &found);
            if (!found)
                std::fprintf(
                    stderr, "qurvo-host: no password for %s in the password file\n", user.toUtf8().constData());
        } else {
            session.start();
        }
        app->exec();
        if (!session.ended()) {
            // Qt's loop ended some other way: end the session all the same.
            QEventLoop ending;
            QObject::connect(&session, &HostSession::finished, &ending, &QEventLoop::quit);
            session.end();
            if (!session.ended())
                ending.exec();
        }
        if (s.script)
            exit = s.script->result();
        if (!session.leftRunning().empty())
            exit = Exit::ThreadsLeft;
        if (s.script) {
            rt::trace::closeFile();
            s.script->report(s.options);
        }
    }
    // The session is gone, and with it its windows (a password check still
    // running was waited for).
    rt::setDisplay(nullptr);
    rt::trace::closeFile();
    // A started thread may still be running module code: leave without
    // running the libraries' destructors under it. Otherwise, every window
    // is closed, every started thread has ended and QURVO:KILL has run.
    if (exit == Exit::ThreadsLeft || mayLeaveAtOnce()) {
        std::fflush(nullptr);
        std::_Exit(code(exit));
    }
    return exit;
}

}

Exit runProgram(int argc, char** argv, SessionScript* script)
{
    // Options: ours, before Qt could take any of them for its own.
    const QStringList arguments = argumentsOf(argc, argv);
    const ParseResult commandLine = parseOptions(arguments, nullptr);
    if (!commandLine.options) {
        FILE* to = commandLine.exitCode == Exit::Ok ? stdout : stderr;
        std::fprintf(to, "%s\n", shownRefusal(commandLine).toLocal8Bit().constData());
        return commandLine.exitCode;
    }
    HostOptions options = *commandLine.options;
    if (options.scripted() && !script)
        return handOverToScriptDriver(argv);

    // Application: with no display, a run that needs one ends here, saying so.
    const auto app = startApplication(argv[0], options.needsWindows() ? Windows::Yes : Windows::No);
    QCoreApplication::setApplicationName("qurvo-host");
    QCoreApplication::setApplicationVersion(version());

    // Scripted session: its steps are read before anything opens.
    if (script) {
        if (const auto end = script->prepare(options))
            return *end;
    }

    // Settings, and the trace that records them.
    QString trace = options.trace;
    std::string traceProblem;
    if (!trace.isEmpty() && !rt::trace::openFile(trace.toStdString(), &traceProblem))
        return fail("cannot write the trace file " + trace + ": " + QString::fromStdString(traceProblem), Exit::Usage);
    INIClass ini;
    Exit badSettings = Exit::Ok;
    const auto settled = readSettings(arguments, trace, ini, badSettings);
    if (!settled)
        return badSettings;
    options = *settled;
    if (!options.database.isEmpty())
        raxo::setDatabasePath(options.database.toStdString());
    database::setServerWaits(serverWaits(options));

    // Launcher.
    LauncherLibrary launcher;
    const std::string libraryPath = options.library.isEmpty() ? LauncherLibrary::defaultPath()
                                                              : options.library.toStdString();
    if (!launcher.open(libraryPath))
        return fail(QString::fromStdString(launcher.error()), Exit::Setup);
    auto status = std::make_shared<ErrorStatusClass>();
    ErrorClass errors;
    errors.Init(*status);
    launcher.init(&errors, &ini);
    if (options.check) {
        launcher.kill();
        rt::trace::closeFile();
        return Exit::Ok;
    }

    // Database: a new one holds the demo users, or the administrator alone.
    const auto passwords = options.demoData() ? dolki::ensureDemoData() : dolki::ensureFirstAdministrator();
    if (!passwords) {
        launcher.kill();
        return fail(QString::fromStdString(
                        "cannot open the database " + raxo::shownDatabasePath() + ": " + passwords.error().message),
            Exit::Setup);
    }
    const QString passwordsFile = QString::fromStdString(*passwords);
    if (script)
        script->beforeSession(options, passwordsFile);
    if (!options.passwordFile.isEmpty()) {
        if (const QString problem = passwordFileProblem(options.passwordFile); !problem.isEmpty()) {
            launcher.kill();
            return fail(problem, Exit::Usage);
        }
    }

    return runSession({ options, launcher, ini, QFile::exists(passwordsFile) ? passwordsFile : QString(), script });
}

}
