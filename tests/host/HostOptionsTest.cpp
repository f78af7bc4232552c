// The host's options: the command line over the settings file, checked
// values, and the settings that persist.

#include "host/HostOptions.h"

#include "classlib/INIClass.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

namespace {

// Checks how the host turns its arguments and its settings file into options, and how it writes
// them back. A test hands parseOptions a full argument list, with the program's name put in front
// here, and either an INIClass opened on a file or null for no settings. The result holds options,
// or else an exit code and a message that say why the run ends. Tests of saving write with
// saveSettings and then read through a new INIClass, so that what they see has been through the
// file.
QStringList argv(QStringList args)
{
    // The list was taken by value, so the caller's own is not changed.
    args.prepend("qurvo-host");
    return args;
}

TEST(HostOptions, DefaultsWithNoSettings)
{
    const auto parsed = host::parseOptions(argv({}), nullptr);
    // Fatal, because the lines below look inside the options, which are empty when parsing was
    // refused; the message is printed to say why.
    ASSERT_TRUE(parsed.options) << parsed.message.toStdString();
    EXPECT_EQ(parsed.options->app, "SISDOC");
    EXPECT_EQ(parsed.options->hideTree, "0");
    EXPECT_EQ(parsed.options->title, "N");
    EXPECT_EQ(parsed.options->lang, "es") << "the system's own language, whatever the locale";
    EXPECT_TRUE(parsed.options->user.isEmpty());
}

TEST(HostOptions, SavedSettingsComeBackAndTheCommandLineWins)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("qurvo-host.ini").toStdString();
    {
        // This object lives only in the inner block. The values below are read by another one, so
        // they must come from the file and not from memory.
        INIClass ini;
        ini.Init(file, 0, 0);
        host::HostOptions saved;
        saved.user = "consultas";
        // The values saved here differ from the defaults, OTRA against SISDOC or "1" against "0",
        // so a setting that was lost would show as its default.
        saved.app = "OTRA";
        saved.hideTree = "1";
        saved.title = "S";
        saved.process = "Wifta:BrwPRO";
        // The blank in the folder's name has to survive the writing and the reading.
        saved.database = "/tmp/qurvo/otra ruta/qurvo.db";
        saved.lang = "locale";
        ASSERT_TRUE(host::saveSettings(saved, ini));
    }
    INIClass ini;
    ini.Init(file, 0, 0);
    const auto fromFile = host::parseOptions(argv({}), &ini);
    ASSERT_TRUE(fromFile.options);
    EXPECT_EQ(fromFile.options->user, "consultas");
    EXPECT_EQ(fromFile.options->app, "OTRA");
    EXPECT_EQ(fromFile.options->hideTree, "1");
    EXPECT_EQ(fromFile.options->title, "S");
    EXPECT_EQ(fromFile.options->process, "Wifta:BrwPRO");
    EXPECT_EQ(fromFile.options->database, "/tmp/qurvo/otra ruta/qurvo.db");
    EXPECT_EQ(fromFile.options->lang, "locale");

    // Nearly all settings are given again with other values, "0" for hide-tree among them: a value
    // equal to the default still wins over the saved "1". The process is left out on purpose.
    const auto overridden = host::parseOptions(argv({ "--user", "admin", "--hide-tree", "0", "--title", "n", "--app",
                                                   "SISDOC", "--db", "/x.db", "--lang", "en" }),
        &ini);
    ASSERT_TRUE(overridden.options);
    EXPECT_EQ(overridden.options->user, "admin");
    EXPECT_EQ(overridden.options->hideTree, "0");
    // Given as a small n and kept as the capital.
    EXPECT_EQ(overridden.options->title, "N");
    EXPECT_EQ(overridden.options->app, "SISDOC");
    EXPECT_EQ(overridden.options->database, "/x.db");
    // Not on the command line, so the saved one stands: the two sources are joined setting by
    // setting, not one taken in place of the other.
    EXPECT_EQ(overridden.options->process, "Wifta:BrwPRO");
    EXPECT_EQ(overridden.options->lang, "en");
}

// Each entry saved rewrites the file safely (apart, synced, renamed over
// it): settings saved again as they are leave the file alone, and one
// changed value is saved.
TEST(HostOptions, SettingsSavedAgainAsTheyAreLeaveTheFileAlone)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("qurvo-host.ini").toStdString();
    // A file renamed over another brings its own inode, so the number tells whether the file was
    // replaced even when its contents are the same. A file that cannot be read gives 0.
    auto inode = [&] {
        struct stat st { };
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : ino_t {};
    };
    INIClass ini;
    ini.Init(file, 0, 0);
    host::HostOptions options;
    options.user = "consultas";
    ASSERT_TRUE(host::saveSettings(options, ini));
    const ino_t first = inode();
    // Without this, two failed reads would compare as equal and pass for a file left alone.
    ASSERT_NE(first, ino_t {});
    ASSERT_TRUE(host::saveSettings(options, ini));
    EXPECT_EQ(inode(), first) << "nothing to save, nothing rewritten";

    // Just one value changes, so there is one replacement; the old and the new file exist together
    // until the rename, and their inodes must differ.
    options.user = "admin";
    ASSERT_TRUE(host::saveSettings(options, ini));
    EXPECT_NE(inode(), first);
    INIClass again;
    again.Init(file, 0, 0);
    const auto read = host::parseOptions(argv({}), &again);
    ASSERT_TRUE(read.options);
    EXPECT_EQ(read.options->user, "admin");
    EXPECT_EQ(read.options->process, "");
}

TEST(HostOptions, BadValuesAreRefusedWithAReason)
{
    // The arguments after the program's name, and a piece of the message that must be in the
    // refusal.
    struct Case {
        QStringList args;
        const char* says;
    };
    // The path options are tried empty both as a separate argument and, for some, as "--db=". An
    // empty path is a mistake to report, not a way to ask for the default.
    const Case cases[] = {
        { { "--hide-tree", "yes" }, "--hide-tree takes 0 or 1" },
        { { "--title", "Q" }, "--title takes S or N" },
        { { "--app", " " }, "--app needs an application code" },
        { { "--lang", "../../etc" }, "--lang takes a language code (es, en, ...) or locale" },
        { { "--lang", "EN" }, "--lang takes a language code" },
        { { "--lang", "english" }, "--lang takes a language code" },
        { { "--bogus" }, "bogus" },
        { { "stray" }, "Unexpected argument: stray" },
        { { "--db", "" }, "--db needs a path; an empty one does not mean the default" },
        { { "--db=" }, "--db needs a path" },
        { { "--trace", "" }, "--trace needs a path" },
        { { "--password-file", "" }, "--password-file needs a path" },
        { { "--library=" }, "--library needs a path" },
        { { "--tour", "" }, "--tour needs a path" },
        { { "--script", "" }, "--script needs a path" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const auto parsed = host::parseOptions(argv(c.args), nullptr);
        EXPECT_FALSE(parsed.options);
        // A refusal comes with the usage exit code; help and version, which also bring no options,
        // are told from it by their Ok.
        EXPECT_EQ(parsed.exitCode, host::Exit::Usage);
        EXPECT_TRUE(parsed.message.contains(c.says)) << parsed.message.toStdString();
    }
}

// The waits on a server and the idle time before a log-off are the
// settings file's alone: read in seconds, refused with a reason when they
// cannot be one, kept when given. An idle time of 0 (as none) means never.
TEST(HostOptions, TheWaitsAndTheIdleTimeComeFromTheSettingsFile)
{
    using std::chrono::milliseconds;
    // Taken from the type itself and not written as numbers, so the cases still hold if the
    // defaults change.
    const database::ServerWaits defaults;
    const milliseconds never(0);
    // In a refused case the three times are left at zero and not looked at, since the loop goes on
    // to the next case after checking the message.
    struct Case {
        const char* lines;
        milliseconds statement, lock, idle;
        const char* says; // the refusal, or null
    };
    // Seconds may have a fraction: 0.5 becomes 500 ms and 0.25 becomes 250. The upper limit is
    // 86400, so 86401 is refused. Zero is refused as a wait but accepted as an idle time, where it
    // means never. A unit after the number, as in 5s or 15m, is refused, and so are nan and inf.
    const Case cases[] = {
        { "", defaults.statement, defaults.lock, never, nullptr },
        { "db-wait = 0.5\ndb-lock-wait = 0.25\n", milliseconds(500), milliseconds(250), never, nullptr },
        { "db-lock-wait = 60\n", defaults.statement, milliseconds(60000), never, nullptr },
        { "db-wait = 0\n", {}, {}, {}, "The setting db-wait takes seconds, above 0 and at most 86400" },
        { "db-wait = -3\n", {}, {}, {}, "db-wait takes seconds" },
        { "db-lock-wait = 5s\n", {}, {}, {}, "db-lock-wait takes seconds" },
        { "db-lock-wait = nan\n", {}, {}, {}, "db-lock-wait takes seconds" },
        { "db-wait = 86401\n", {}, {}, {}, "not \"86401\"" },
        { "idle-logoff = 0\n", defaults.statement, defaults.lock, never, nullptr },
        { "idle-logoff = 900\n", defaults.statement, defaults.lock, milliseconds(900000), nullptr },
        { "idle-logoff = 0.25\ndb-wait = 2\n", milliseconds(2000), defaults.lock, milliseconds(250), nullptr },
        { "idle-logoff = -1\n", {}, {}, {},
            "The setting idle-logoff takes seconds, 0 (never) or above 0 and at most 86400" },
        { "idle-logoff = 15m\n", {}, {}, {}, "not \"15m\"" },
        { "idle-logoff = inf\n", {}, {}, {}, "idle-logoff takes seconds" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        QTemporaryDir dir;
        const QString file = dir.filePath("qurvo-host.ini");
        {
            // The block closes the file, which writes out what is buffered, before INIClass opens
            // it.
            QFile settings(file);
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            // The case's lines follow the section header, so they belong to [host] as the user
            // does.
            settings.write(QByteArray("[host]\nuser = consultas\n") + c.lines);
        }
        INIClass ini;
        ini.Init(file.toStdString(), 0, 0);
        const auto parsed = host::parseOptions(argv({}), &ini);
        if (c.says) {
            EXPECT_FALSE(parsed.options);
            EXPECT_EQ(parsed.exitCode, host::Exit::Usage);
            EXPECT_TRUE(parsed.message.contains(c.says)) << parsed.message.toStdString();
            // There are no options to look at after a refusal.
            continue;
        }
        ASSERT_TRUE(parsed.options) << parsed.message.toStdString();
        const auto waits = host::serverWaits(*parsed.options);
        EXPECT_EQ(waits.statement, c.statement);
        EXPECT_EQ(waits.lock, c.lock);
        // Zero stands both for an idle time of 0 and for none given, so the two cases end in the
        // same limit.
        EXPECT_EQ(host::idleLimit(*parsed.options), c.idle);

        // Saved again as read: a setting given stays, one not given is not made up.
        ASSERT_TRUE(host::saveSettings(*parsed.options, ini));
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        // Each name must be in the saved text exactly when the case had it; a default written out
        // would fail here. The search is by plain text, which works because "db-wait" is not a
        // part of "db-lock-wait".
        for (const char* name : { "db-wait", "db-lock-wait", "idle-logoff" })
            EXPECT_EQ(text.contains(name), QByteArray(c.lines).contains(name)) << name << "\n" << text.toStdString();
    }
    for (const char* option : { "--db-wait", "--idle-logoff" })
        EXPECT_FALSE(host::parseOptions(argv({ option, "3" }), nullptr).options)
            << option << ": no option of the command line";
}

TEST(HostOptions, HelpAndVersionEndTheRunWithTheirText)
{
    // Empty options are not always an error: here they mean there is nothing to run, and the exit
    // code is Ok.
    const auto help = host::parseOptions(argv({ "--help" }), nullptr);
    EXPECT_FALSE(help.options);
    EXPECT_EQ(help.exitCode, host::Exit::Ok);
    EXPECT_TRUE(help.message.startsWith("Usage: qurvo-host [options]")) << help.message.toStdString();
    // It speaks to the person: no name of the program's insides, and what is
    // remembered, the language among it.
    for (const char* inside : { "WAM:", "GLO:", "element 81", "OcultaArbol", "Aplicacion", "Proceso" })
        EXPECT_FALSE(help.message.contains(inside)) << inside << " in\n" << help.message.toStdString();
    EXPECT_TRUE(help.message.contains("The last user, application, options, database and language are remembered"))
        << help.message.toStdString();
    const auto version = host::parseOptions(argv({ "--version" }), nullptr);
    EXPECT_FALSE(version.options);
    EXPECT_EQ(version.exitCode, host::Exit::Ok);
    EXPECT_EQ(version.message, "qurvo-host " + host::version());
    // The comparison above would also hold with an empty version, so that is ruled out here.
    EXPECT_FALSE(host::version().isEmpty());
}

TEST(HostOptions, WhatARunNeeds)
{
    struct Case {
        QStringList args;
        bool scripted;
        bool touring;
        bool windows;
    };
    // A tour alone counts as scripted and as touring. With a script beside it, it is scripted but
    // no longer touring. The help on scripts is scripted too and yet needs no windows, so
    // needsWindows cannot be worked out from scripted() alone.
    const Case cases[] = {
        { {}, false, false, true },
        { { "--check" }, false, false, false },
        { { "--tour", "out" }, true, true, true },
        { { "--tour", "out", "--script", "s" }, true, false, true },
        { { "--script", "s" }, true, false, true },
        { { "--script-help" }, true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto parsed = host::parseOptions(argv(c.args), nullptr);
        ASSERT_TRUE(parsed.options) << parsed.message.toStdString();
        EXPECT_EQ(parsed.options->scripted(), c.scripted);
        EXPECT_EQ(parsed.options->touring(), c.touring);
        EXPECT_EQ(parsed.options->needsWindows(), c.windows);
    }
}

TEST(HostOptions, SettingsLiveInTheUsersConfigFolder)
{
    // When this variable is set it decides the folder, and HOME is not used.
    qputenv("XDG_CONFIG_HOME", "/tmp/somewhere-config");
    EXPECT_EQ(host::settingsPath(), "/tmp/somewhere-config/qurvo/qurvo-host.ini");
    // Unset before the second check, so that the path has to be made from HOME and its .config
    // folder.
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", "/home/someone");
    EXPECT_EQ(host::settingsPath(), "/home/someone/.config/qurvo/qurvo-host.ini");
}

TEST(HostOptions, ASystemWideSettingsFileServesUntilTheUserSavesTheirOwn)
{
    QTemporaryDir dir;
    const QString system = dir.filePath("etc/qurvo");
    // Init and the settings path add the qurvo folder themselves, so the variable below names only
    // etc, and the file has to lie one level deeper.
    ASSERT_TRUE(QDir().mkpath(system));
    {
        QFile shared(system + "/qurvo-host.ini");
        ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
        shared.write("[host]\napp = CENTRAL\nhide-tree = 1\n");
    }
    // The user's folder does not exist yet, so the first reading can find only the shared file.
    qputenv("XDG_CONFIG_HOME", dir.filePath("user").toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir.filePath("etc").toUtf8());
    INIClass ini;
    // Opened by name and not by path, unlike in the tests above; that is what brings in the search
    // through the configuration folders.
    ini.Init(host::settingsName(), 0, 0);
    EXPECT_EQ(ini.path(), host::settingsPath()) << "the user's own file is where the host writes";
    const auto parsed = host::parseOptions(argv({ "--user", "consultas" }), &ini);
    ASSERT_TRUE(parsed.options) << parsed.message.toStdString();
    EXPECT_EQ(parsed.options->app, "CENTRAL");
    EXPECT_EQ(parsed.options->hideTree, "1");
    // What is saved are the options as joined: the user from the command line, the application and
    // the hidden tree from the shared file.
    ASSERT_TRUE(host::saveSettings(*parsed.options, ini));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(host::settingsPath())));
    // A new object, so that the name is looked up again now that the user's own file is there.
    INIClass again;
    again.Init(host::settingsName(), 0, 0);
    const auto next = host::parseOptions(argv({}), &again);
    ASSERT_TRUE(next.options);
    EXPECT_EQ(next.options->user, "consultas") << "read from the user's own file now";
    EXPECT_EQ(next.options->app, "CENTRAL");
    // The environment belongs to the whole process, and tests run later in it would otherwise look
    // in these folders.
    qunsetenv("XDG_CONFIG_DIRS");
    qunsetenv("XDG_CONFIG_HOME");
}

// A database file named from the folder the program was started in is
// remembered from the root: the next start, from another folder, finds the
// same file instead of making a new one with new demo users. A server's
// connection string is remembered as it was given.
TEST(HostOptions, ADatabaseGivenRelativeIsRememberedFromTheRoot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("here/data")) && QDir().mkpath(dir.filePath("elsewhere")));
    // The folder the test started in comes back however it ends.
    struct BackHome {
        std::filesystem::path folder = std::filesystem::current_path();
        ~BackHome() { std::filesystem::current_path(folder); }
    } backHome;
    // The temporary folder may be reached through a symbolic link, while the current folder is
    // reported with links resolved. Both sides have to be in the same form to be compared.
    const std::string here = std::filesystem::canonical(dir.filePath("here").toStdString()).string();
    struct Case {
        QString given;
        QString remembered;
    };
    // A "." is dropped from the path, so "data/./otra.db" ends in "/data/otra.db", but ".." is
    // kept as given: behind a symbolic link, taking it out of the text could name another file. A
    // path from the root and both forms of connection string come back unchanged.
    const Case cases[] = {
        { "qurvo.db", QString::fromStdString(here + "/qurvo.db") },
        { "./data/qurvo.db", QString::fromStdString(here + "/data/qurvo.db") },
        { "data/./otra.db", QString::fromStdString(here + "/data/otra.db") },
        { "../elsewhere/x.db", QString::fromStdString(here + "/../elsewhere/x.db") },
        { "/var/lib/qurvo.db", "/var/lib/qurvo.db" },
        { "host=servidor dbname=qurvo user=qurvo_oficina", "host=servidor dbname=qurvo user=qurvo_oficina" },
        { "postgresql://qurvo_oficina@servidor/qurvo", "postgresql://qurvo_oficina@servidor/qurvo" },
    };
    const std::string file = dir.filePath("qurvo-host.ini").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        // The round before ended in the other folder, and the relative names count from this one.
        std::filesystem::current_path(here);
        {
            INIClass ini;
            ini.Init(file, 0, 0);
            const auto parsed = host::parseOptions(argv({ "--db", c.given }), &ini);
            ASSERT_TRUE(parsed.options) << parsed.message.toStdString();
            // Already made whole when it is parsed, not only when saved, so this run and the next
            // use the same name.
            EXPECT_EQ(parsed.options->database.toStdString(), c.remembered.toStdString());
            ASSERT_TRUE(host::saveSettings(*parsed.options, ini));
        }
        // The same relative name would mean another file from here, so only a path kept from the
        // root can pass.
        std::filesystem::current_path(dir.filePath("elsewhere").toStdString());
        INIClass ini;
        ini.Init(file, 0, 0);
        // Without --db the database comes from the file. All cases share that file, so each also
        // shows that the new value replaced the one of the case before.
        const auto next = host::parseOptions(argv({}), &ini);
        ASSERT_TRUE(next.options);
        EXPECT_EQ(next.options->database.toStdString(), c.remembered.toStdString())
            << "the next start, from another folder";
    }
}

}
