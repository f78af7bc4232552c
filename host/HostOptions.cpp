#include "HostOptions.h"

#include "classlib/INIClass.h"
#include "classlib/StoreLocation.h"
#include "classlib/TranslatorClass.h"
#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"
#include "runtime/UserFolders.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace host {

namespace {

constexpr const char* kSection = "host";

// The options the settings file keeps, each under its option's long name.
struct Setting {
    const char* name;
    QString HostOptions::*field;
};
// Each name serves as both the key in the settings file and the long option looked up in the
// parser, so it must match an option declared in parseOptions. An entry added here is read,
// overridden and saved without further code.
constexpr Setting kSettings[] = { { "user", &HostOptions::user }, { "app", &HostOptions::app },
    { "hide-tree", &HostOptions::hideTree }, { "title", &HostOptions::title }, { "process", &HostOptions::process },
    { "db", &HostOptions::database }, { "lang", &HostOptions::lang } };

// An empty entry counts as absent: a user name saved as empty reads back as the fallback on the
// next run, not as an empty name.
QString fetchSetting(const INIClass* ini, const char* entry, const QString& fallback)
{
    if (!ini || !ini->isInitialised())
        return fallback;
    const std::string value = ini->TryFetch(kSection, entry);
    if (value.empty())
        return fallback;
    return QString::fromStdString(rt::toUtf8(value));
}

bool isOneOf(const QString& value, const QString& a, const QString& b) { return value == a || value == b; }

// The settings of the waits on a server, which the command line does not take.
struct WaitSetting {
    const char* name;
    QString HostOptions::*field;
    std::chrono::milliseconds database::ServerWaits::*wait;
};
constexpr WaitSetting kWaitSettings[] = { { "db-wait", &HostOptions::dbWait, &database::ServerWaits::statement },
    { "db-lock-wait", &HostOptions::dbLockWait, &database::ServerWaits::lock } };
constexpr double kLongestWait = 86400;

// A wait in seconds ("15", "0.5"), or nothing when the text is none.
std::optional<std::chrono::milliseconds> secondsOf(const QString& text)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > kLongestWait)
        return std::nullopt;
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

// The idle time before a log-off: seconds as the waits take them, or 0 for never.
constexpr const char* kIdleSetting = "idle-logoff";
std::optional<std::chrono::milliseconds> idleSecondsOf(const QString& text)
{
    bool ok = false;
    if (text.trimmed().toDouble(&ok) == 0 && ok)
        return std::chrono::milliseconds::zero();
    return secondsOf(text);
}

// A database file named from where the program was started, as the
// settings remember it: from the root, so that a start from another folder
// finds the same file rather than making a new one. Only "." is taken out:
// ".." after a link leads elsewhere than its text says. A server's string
// stays as given.
QString absoluteDatabase(const QString& given)
{
    const std::string value = given.toStdString();
    if (value.empty() || database::namesAServer(value))
        return given;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(value, ec);
    if (ec)
        return given;
    std::filesystem::path cleaned;
    for (const auto& part : absolute) {
        if (part != ".")
            cleaned /= part;
    }
    return QString::fromStdString(cleaned.string());
}

// The options that name a file or a folder: given empty, each would quietly
// mean something else (the default database, no trace, no tour), so an empty
// value is refused.
bool needsAPath(const QString& name)
{
    static const QStringList names { "db", "trace", "library", "password-file", "tour", "script" };
    return names.contains(name);
}

// The first value that cannot be used, said for the user; empty when none.
// A part of it in the system's own language goes into `systemTexts`.
QString problemWith(const QCommandLineParser& parser, const HostOptions& o, QStringList& systemTexts)
{
    for (const QString& name : parser.optionNames()) {
        if (needsAPath(name) && parser.value(name).isEmpty())
            return "--" + name + " needs a path; an empty one does not mean the default.";
    }
    if (!isOneOf(o.hideTree, "0", "1"))
        return "--hide-tree takes 0 or 1, not \"" + o.hideTree + "\".";
    if (!isOneOf(o.title, "S", "N"))
        return "--title takes S or N, not \"" + o.title + "\".";
    if (o.app.trimmed().isEmpty())
        return "--app needs an application code.";
    if (!isLanguageOption(o.lang))
        return "--lang takes a language code (es, en, ...) or locale, not \"" + o.lang + "\".";
    for (const auto& setting : kWaitSettings) {
        const QString& given = o.*setting.field;
        if (!given.isEmpty() && !secondsOf(given))
            return QString("The setting %1 takes seconds, above 0 and at most %2 (0.5, 15), not \"%3\".")
                .arg(setting.name)
                .arg(kLongestWait)
                .arg(given);
    }
    if (!o.idleLogoff.isEmpty() && !idleSecondsOf(o.idleLogoff))
        return QString("The setting %1 takes seconds, 0 (never) or above 0 and at most %2 (900), not \"%3\".")
            .arg(kIdleSetting)
            .arg(kLongestWait)
            .arg(o.idleLogoff);
    // A connection string that cannot be used (one carrying a password, above
    // all) is refused here, before the settings could keep it.
    if (const std::string db = o.database.toStdString(); database::namesAServer(db)) {
        if (auto location = database::readLocation(db); !location) {
            systemTexts << QString::fromStdString(location.error().message);
            return "--db: " + systemTexts.back();
        }
    }
    return {};
}

}

bool isLanguageOption(const QString& option)
{
    return option == "locale" || TranslatorClass::isLanguageCode(option.toStdString());
}

QString version() { return QStringLiteral(QURVO_VERSION); }

QString versionLine() { return "qurvo-host " + version(); }

namespace {

constexpr const char* kSettingsFile = "qurvo-host.ini";

}

std::string settingsPath()
{
    const std::string folder = rt::userConfigFolder();
    // With no configuration folder the file falls under the current directory, as
    // ./qurvo/qurvo-host.ini.
    return (folder.empty() ? std::string("./qurvo") : folder) + "/" + kSettingsFile;
}

// Gives the bare file name when a configuration folder exists, and otherwise the same relative
// path as settingsPath().
std::string settingsName() { return rt::userConfigFolder().empty() ? settingsPath() : std::string(kSettingsFile); }

ParseResult parseOptions(const QStringList& arguments, const INIClass* ini)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "QURVO host frame: logs the user in, opens the \"Sistema de Documentación\" tree and "
        "hosts the procedures started from it.\n"
        "The last user, application, options, database and language are remembered in "
        "$XDG_CONFIG_HOME/qurvo/qurvo-host.ini; the command line wins over them.\n"
        "Qt takes none of its own options from this command line; set it through its environment "
        "(QT_QPA_PLATFORM, QT_SCALE_FACTOR, QT_STYLE_OVERRIDE).");
    // Not addHelpOption(): its --help-all would list Qt's own options, which
    // this program does not take.
    const QCommandLineOption help({ "h", "help" }, "Show this help and exit.");
    const QCommandLineOption user({ "u", "user" }, "Login name to preselect.", "NAME");
    const QCommandLineOption app("app", "The application whose tree opens; default SISDOC.", "CODE");
    const QCommandLineOption hideTree("hide-tree",
        "1: the tree hides while a procedure started from it runs, and comes back when it ends; 0 (the default): "
        "it stays.",
        "0|1");
    const QCommandLineOption title(
        "title", "S: the tree window is titled \"Sistema de Documentación\"; N (the default): it is untitled.", "S|N");
    const QCommandLineOption process(
        "process", "The procedure the tree is opened for: the tree opens at its row.", "NAME");
    const QCommandLineOption database("db",
        "The database (users, rights and data files): a file, or a PostgreSQL connection URI or string that every "
        "desk shares (postgresql://servidor/qurvo, host=servidor dbname=qurvo); its password comes from ~/.pgpass "
        "or PGPASSFILE, never from here.",
        "PATH|CONNECTION");
    const QCommandLineOption lang("lang",
        "The language of the session: es (the system's own, the default), en, or locale (the user's locale, "
        "when a catalogue of its language is there); remembered for the next run.",
        "CODE");
    const QCommandLineOption trace("trace", "Write the trace journal to FILE (else $QURVO_TRACE).", "FILE");
    const QCommandLineOption library("library", "The launcher library to open (default: beside the program).", "PATH");
    const QCommandLineOption passwordFile("password-file",
        "Log in without typing, with the password of the user from FILE (lines \"user password\").", "FILE");
    const QCommandLineOption tour(
        "tour", "Run the scripted tour (or the --script), saving its pictures into DIR.", "DIR");
    const QCommandLineOption script("script", "Run a scripted session from FILE (one step per line).", "FILE");
    const QCommandLineOption scriptHelp("script-help", "List the steps a --script may use, and exit.");
    const QCommandLineOption demo("demo",
        "A new database gets the demo users admin, consultas and invitado, with generated passwords kept beside it "
        "(the tour's too); without it, a new database holds only the administrator admin, whose one-time password "
        "is printed once and must be changed at the first login.");
    const QCommandLineOption check("check", "Load the launcher, call its Init and Kill, and exit.");
    const QCommandLineOption versionOption("version", "Print the program's version and exit.");
    for (const auto* o : { &help, &user, &app, &hideTree, &title, &process, &database, &lang, &trace, &library,
             &passwordFile, &tour, &script, &scriptHelp, &demo, &check, &versionOption })
        parser.addOption(*o);

    ParseResult result;
    if (!parser.parse(arguments)) {
        result.exitCode = Exit::Usage;
        result.message = parser.errorText() + "\nTry --help.";
        return result;
    }
    if (parser.isSet(help)) {
        result.exitCode = Exit::Ok;
        // Read before any QCoreApplication exists, the parser does not know
        // the program's name.
        result.message = parser.helpText().replace("<executable_name>", "qurvo-host");
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.exitCode = Exit::Ok;
        result.message = versionLine();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.exitCode = Exit::Usage;
        result.message = "Unexpected argument: " + parser.positionalArguments().front() + "\nTry --help.";
        return result;
    }

    HostOptions o;
    for (const auto& setting : kSettings) {
        QString& field = o.*setting.field;
        field = fetchSetting(ini, setting.name, field);
        if (parser.isSet(setting.name))
            field = parser.value(setting.name);
    }

    for (const auto& setting : kWaitSettings)
        o.*setting.field = fetchSetting(ini, setting.name, {});
    o.idleLogoff = fetchSetting(ini, kIdleSetting, {});

    auto take = [&](const QCommandLineOption& option, QString& field) {
        if (parser.isSet(option))
            field = parser.value(option);
    };
    if (parser.isSet(database))
        o.database = absoluteDatabase(o.database);
    take(trace, o.trace);
    take(library, o.library);
    take(passwordFile, o.passwordFile);
    take(tour, o.tour);
    take(script, o.script);
    o.check = parser.isSet(check);
    o.demo = parser.isSet(demo);
    o.scriptHelp = parser.isSet(scriptHelp);
    o.title = o.title.toUpper();

    const QString bad = problemWith(parser, o, result.systemTexts);
    if (!bad.isEmpty()) {
        result.exitCode = Exit::Usage;
        result.message = bad + "\nTry --help.";
        if (isLanguageOption(o.lang))
            result.language = o.lang;
        return result;
    }
    result.options = o;
    return result;
}

database::ServerWaits serverWaits(const HostOptions& options)
{
    database::ServerWaits waits;
    for (const auto& setting : kWaitSettings) {
        if (const auto given = secondsOf(options.*setting.field))
            waits.*setting.wait = *given;
    }
    return waits;
}

std::chrono::milliseconds idleLimit(const HostOptions& options)
{
    return idleSecondsOf(options.idleLogoff).value_or(std::chrono::milliseconds::zero());
}

bool saveSettings(const HostOptions& options, INIClass& ini)
{
    if (!ini.isInitialised())
        return false;
    // Each entry saved costs the file a safe rewrite (written apart, synced,
    // renamed): one that already holds the value is left as it is. The
    // fallback is no value an entry can hold.
    auto put = [&](const char* entry, const QString& value) {
        const std::string cp1252 = rt::fromUtf8(value.toStdString());
        if (ini.Fetch(kSection, entry, "\x01") == rt::CLIP(cp1252))
            return true;
        return ini.Update(kSection, entry, cp1252);
    };
    bool ok = true;
    for (const auto& setting : kSettings)
        ok = put(setting.name, options.*setting.field) && ok;
    // Kept when given (from a system-wide file, say), never made up: an
    // entry left out follows the program's defaults.
    for (const auto& setting : kWaitSettings) {
        if (!(options.*setting.field).isEmpty())
            ok = put(setting.name, options.*setting.field) && ok;
    }
    if (!options.idleLogoff.isEmpty())
        ok = put(kIdleSetting, options.idleLogoff) && ok;
    return ok;
}

}
