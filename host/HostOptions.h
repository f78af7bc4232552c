#pragma once

// What the host frame was asked to do: the command line over the settings
// that persist between runs. The settings live in
// $XDG_CONFIG_HOME/qurvo/qurvo-host.ini (~/.config/qurvo/qurvo-host.ini),
// section [host], read and written through the host's INIClass; a value
// given on the command line wins and is remembered for the next run.

#include "ExitCode.h"

#include "classlib/ServerWaits.h"

#include <QString>
#include <QStringList>

#include <chrono>

#include <optional>
#include <string>

class INIClass;

namespace host {

struct HostOptions {
    // Login and context.
    QString user;           // login name to preselect
    QString app = "SISDOC"; // WAM:Aplicacion
    QString hideTree = "0"; // WAM:OcultaArbol, "0" or "1"
    QString title = "N";    // element 81 of GLO:Boton, "S" or "N"
    QString process;        // WAM:Proceso, the caller's procedure
    QString database;       // empty: the data module's default; a file from the command line made absolute
    QString lang = "es";    // the session's language: es (the system's own), en, ..., or "locale"

    // How long a desk waits on a database server, in seconds: for any
    // statement, and for a lock another session holds (ServerWaits.h).
    // Settings of the file only (no command-line option); empty: the class
    // library's defaults.
    QString dbWait;
    QString dbLockWait;
    // After how many seconds with no key or mouse input in any of the
    // program's windows the session is closed as "Cerrar sesión" closes it;
    // a setting of the file only (idle-logoff). Empty or 0: never.
    QString idleLogoff;

    // Running.
    QString trace;           // trace journal file, empty: QURVO_TRACE or none
    QString library;         // libqurvo.so to open, empty: beside the executable
    QString passwordFile;    // "user password" lines for unattended log-ins
    QString tour;            // folder for the pictures of the tour (or of a --script)
    QString script;          // a scripted session (see script/Script.h)
    bool check = false;      // load, Init, Kill and exit: no window at all
    bool demo = false;       // a new database gets the demo users, not the administrator alone
    bool scriptHelp = false; // list the steps of a scripted session and exit

    // A scripted session or the tour: run by the scripted-session driver.
    bool scripted() const { return !tour.isEmpty() || !script.isEmpty() || scriptHelp; }
    // The tour: pictures without a script of the user's.
    bool touring() const { return !tour.isEmpty() && script.isEmpty(); }
    // Whether a new database gets the demo users: asked for, or the tour's,
    // which shows them.
    bool demoData() const { return demo || !tour.isEmpty(); }
    // Whether this run opens windows (and so needs a display).
    bool needsWindows() const { return !check && !scriptHelp; }
};

struct ParseResult {
    std::optional<HostOptions> options; // nullopt: exit with `exitCode`
    Exit exitCode = Exit::Ok;
    QString message; // for stdout (help) or stderr (error)
    // With a refusal: the language asked (when it is one), and the parts of
    // `message` in the system's own language, which the program shows in it.
    QString language;
    QStringList systemTexts;
};

// "locale", or a language code of two or three small letters.
bool isLanguageOption(const QString& option);

// The program's version, "0.1", and the line --version prints.
QString version();
QString versionLine();

// The settings file the host writes, and the name its INI manager opens it
// by: relative, so that while the user has no settings of their own a
// system-wide qurvo-host.ini ($XDG_CONFIG_DIRS, /etc/xdg/qurvo/) is read;
// the path itself when there is no configuration folder to be relative to.
std::string settingsPath();
std::string settingsName();

// Parses `arguments` (argv, program name first) over the settings in `ini`
// (which may be uninitialised: then only the command line counts). Needs no
// QCoreApplication: the options are read before Qt sees the arguments.
// --help and --version end the run with exit code 0 and their text.
ParseResult parseOptions(const QStringList& arguments, const INIClass* ini);

// The waits on a database server that the options give, over the class
// library's defaults.
database::ServerWaits serverWaits(const HostOptions& options);

// The idle time after which the session is closed; 0: never.
std::chrono::milliseconds idleLimit(const HostOptions& options);

// Remembers the options that persist: last user, app, hide-tree, title,
// caller's procedure, database path and language, and the waits on a
// server when they were given. False when the file cannot be written.
bool saveSettings(const HostOptions& options, INIClass& ini);

}
