// The host frame's start and end: opening the launcher library by path,
// its Init and Kill around a run, and the clear failures when the library
// is missing or is not the launcher.

#include "HostProcess.h"

#include "support/HostileFile.h"
#include "support/TestPassword.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <array>
#include <csignal>
#include <filesystem>

#include <sys/stat.h>

using e2e::HostSandbox;

namespace {

// Starts the host program in throwaway sandboxes and judges it from outside, by exit code, printed
// text and trace. The trace shows how far a run got: a count of zero for QURVO:INIT proves that a
// refusal came before the launcher was started. Exit code 2 stands for a refused option or setting
// and 6 for a missing display. One test reads the built programs with readelf instead of running
// them. The array's order matters, because Init and Kill lines are both expected in it.
constexpr std::array<const char*, 9> kDependents { "RAXO", "LONAW", "GAVIX", "NOPSY", "WIFTA", "YOD", "KESUF", "BENI",
    "HEVUT" };

// Walks the trace with one cursor, `at`, which moves to each line found, so the next search starts
// one line later and a call out of order is not found.
TEST(HostStart, CheckRunCallsInitThenTheNineDependentsThenKillOnce)
{
    HostSandbox box;
    ASSERT_TRUE(box.valid());
    const auto run = box.run({ "--check" });
    ASSERT_EQ(run.exitCode, 0) << run.dump();
    ASSERT_FALSE(run.crashed) << run.dump();

    const long init = run.find({ "1 CALL QURVO:INIT errors=0x", "ini=0x" });
    ASSERT_GE(init, 0) << run.dump();
    EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 1u) << run.dump();
    long at = init;
    for (const char* module : kDependents) {
        // The trailing space ends the procedure name, so a longer name that begins with INIT does
        // not match.
        const std::string call = std::string("CALL ") + module + ":INIT ";
        // find() gives -1 when nothing matches and `at` is never negative here, so the one
        // comparison below catches a missing call as well as a misplaced one. With Init at index 0
        // the search starts at 1, and a result of -1 fails against 0.
        const long next = run.find({ call }, at + 1);
        ASSERT_GT(next, at) << module << " Init missing or out of order\n" << run.dump();
        at = next;
    }
    // Searching after the last dependent's Init proves the order only; the count below rules out a
    // second Kill earlier in the trace.
    const long kill = run.find({ "1 CALL QURVO:KILL" }, at + 1);
    ASSERT_GT(kill, at) << run.dump();
    EXPECT_EQ(run.count({ "CALL QURVO:KILL" }), 1u) << run.dump();
    at = kill;
    for (const char* module : kDependents) {
        const std::string call = std::string("CALL ") + module + ":KILL";
        const long next = run.find({ call }, at + 1);
        ASSERT_GT(next, at) << module << " Kill missing or out of order\n" << run.dump();
        at = next;
        EXPECT_EQ(run.count({ call }), 1u) << run.dump();
    }
}

// PostgreSQL's client library, and the two dozen it brings, are loaded only
// for a database on a server: a session on a file starts without them.
TEST(HostStart, ASessionOnADatabaseFileNeverLoadsPostgresqlsLibrary)
{
    HostSandbox box;
    ASSERT_TRUE(box.valid());
    box.setEnvironment("LD_DEBUG", "libs");
    const auto run = box.runScript("login admin\nwait tree\nexpand\n");
    ASSERT_EQ(run.exitCode, 0) << run.dump();
    ASSERT_TRUE(run.err.contains("calling init:")) << "the loader says what it loads";
    EXPECT_FALSE(run.err.contains("libpq.so")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("libkrb5.so")) << run.err.toStdString();
}

// Compares the arguments that two Init lines of the same run recorded, since the addresses differ
// from run to run and cannot be written down here.
TEST(HostStart, TheHostHandsItsOwnHandlerAndIniManagerOn)
{
    HostSandbox box;
    const auto run = box.run({ "--check" });
    ASSERT_EQ(run.exitCode, 0) << run.dump();
    const auto qurvo = run.lines({ "CALL QURVO:INIT" });
    const auto raxo = run.lines({ "CALL RAXO:INIT" });
    ASSERT_EQ(qurvo.size(), 1u) << run.dump();
    ASSERT_EQ(raxo.size(), 1u) << run.dump();
    // QURVO passes the host's references on unchanged.
    const auto args = [](const std::string& line) { return line.substr(line.find("errors=")); };
    // Cutting from "errors=" drops the module name, the part in which the two lines must differ. A
    // line without that text makes substr throw, which fails the test.
    EXPECT_EQ(args(qurvo[0]), args(raxo[0]));
    // Equality alone would also hold if both modules had been given null references.
    EXPECT_EQ(qurvo[0].find("null"), std::string::npos) << qurvo[0];
}

struct BadLibrary {
    const char* name;
    QString library;
    const char* mustSay;
};

// Covers two stages of failure: a path where nothing can be loaded, and a real library that loads
// but lacks the launcher's entry point. The message must name the path as well as the reason.
TEST(HostStart, ABadLauncherLibraryIsAClearErrorAndNonZeroExit)
{
    HostSandbox box;
    const std::array<BadLibrary, 2> cases { {
        { "missing file", box.path("nowhere/libqurvo.so"), "cannot load the launcher library" },
        { "not the launcher", e2e::runtimePath(), "does not export QURVO:INIT" },
    } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto run = box.run({ "--check", "--library", c.library });
        EXPECT_NE(run.exitCode, 0) << run.dump();
        EXPECT_FALSE(run.crashed) << run.dump();
        EXPECT_TRUE(run.err.contains(c.library)) << run.dump();
        EXPECT_TRUE(run.err.contains(c.mustSay)) << run.dump();
        EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 0u) << run.dump();
    }
}

TEST(HostStart, TheLauncherIsFoundInAnInstalledMultiarchLayout)
{
    // <prefix>/bin/qurvo-host with the private folder at
    // <prefix>/lib/<multiarch>/qurvo: no --library needed.
    HostSandbox box;
    const QString prefix = box.path("prefix");
    ASSERT_TRUE(QDir().mkpath(prefix + "/bin"));
    // Stops one level above "qurvo", because QFile::link does not replace an existing entry and
    // the link below has to create that name itself.
    ASSERT_TRUE(QDir().mkpath(prefix + "/lib/" QURVO_LIBRARY_ARCHITECTURE));
    // The program is copied, not linked: a link could resolve back to the build folder, and the
    // launcher would then be found there instead of under the prefix.
    ASSERT_TRUE(QFile::copy(e2e::hostPath(), prefix + "/bin/qurvo-host"));
    ASSERT_TRUE(QFile::link(
        QFileInfo(e2e::launcherPath()).absolutePath(), prefix + "/lib/" QURVO_LIBRARY_ARCHITECTURE "/qurvo"));
    const auto run = box.run({ "--check" }, prefix + "/bin/qurvo-host");
    ASSERT_EQ(run.exitCode, 0) << run.dump();
    EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 1u) << run.dump();
    EXPECT_EQ(run.count({ "CALL QURVO:KILL" }), 1u) << run.dump();
}

TEST(HostStart, HelpListsTheOptions)
{
    HostSandbox box;
    const auto run = box.run({ "--help" });
    ASSERT_EQ(run.exitCode, 0) << run.dump();
    for (const char* option : { "--user", "--app", "--hide-tree", "--title", "--process", "--db", "--trace",
             "--password-file", "--tour", "--script" })
        EXPECT_TRUE(run.out.contains(option)) << option << "\n" << run.dump();
}

// Bad values stop the program before the launcher is started. An option
// that names a file or folder, given empty, is refused too: it is not the
// default.
TEST(HostStart, BadOptionValuesAreRefusedClearly)
{
    HostSandbox box;
    // Each case pairs arguments with a fragment that stderr must hold. The sandbox puts its own
    // valid --db first, so the two --db cases show that a later empty value is refused and does
    // not fall back to the earlier one.
    const std::array<std::pair<QStringList, const char*>, 7> cases { {
        { { "--check", "--hide-tree", "2" }, "--hide-tree takes 0 or 1" },
        { { "--check", "--title", "X" }, "--title takes S or N" },
        { { "--check", "--no-such-option" }, "no-such-option" },
        { { "--check", "--db", "" }, "--db needs a path" },
        { { "--check", "--db=" }, "--db needs a path" },
        { { "--check", "--tour", "" }, "--tour needs a path" },
        { { "--check", "--password-file", "" }, "--password-file needs a path" },
    } };
    for (const auto& [args, text] : cases) {
        SCOPED_TRACE(text);
        const auto run = box.run(args);
        EXPECT_EQ(run.exitCode, 2) << run.dump();
        EXPECT_TRUE(run.err.contains(text)) << run.dump();
        EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 0u) << run.dump();
    }
}

TEST(HostStart, ABadValueInTheSettingsIsNamedWithTheSettingsFile)
{
    HostSandbox box;
    // No run has made the settings folder yet, and QFile::open does not create folders.
    ASSERT_TRUE(QDir().mkpath(box.configHome() + "/qurvo"));
    QFile settings(box.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Text));
    settings.write("[host]\nhide-tree = 7\n");
    // Closing flushes the text before the host reads it, and lets the same object be opened again
    // for reading below.
    settings.close();

    const auto refused = box.run({ "--check" });
    EXPECT_EQ(refused.exitCode, 2) << refused.dump();
    EXPECT_TRUE(refused.err.contains("--hide-tree takes 0 or 1, not \"7\"")) << refused.dump();
    EXPECT_TRUE(refused.err.contains(box.settingsFile())) << refused.dump();
    // The command line wins over the bad setting, and the file is left as it was.
    const auto overridden = box.run({ "--check", "--hide-tree", "1" });
    EXPECT_EQ(overridden.exitCode, 0) << overridden.dump();
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly | QIODevice::Text));
    // The spaces around the equals sign count: a file rewritten as "hide-tree=7" would fail here
    // too.
    EXPECT_TRUE(settings.readAll().contains("hide-tree = 7"));
}

// A pipe, a device or a huge file in the settings' place stops the start,
// naming the file and why, before anything could wait on it, read it
// without end or write over it.
TEST(HostStart, ASettingsFileThatIsNoFileOrTooLongStopsTheStartNamingIt)
{
    for (const HostileCase& c : kHostileCases) {
        SCOPED_TRACE(nameOf(c.kind));
        HostSandbox box;
        ASSERT_TRUE(QDir().mkpath(box.configHome() + "/qurvo"));
        HostileFile planted(c.kind, box.settingsFile().toStdString(), std::size_t(1) << 20);
        ASSERT_TRUE(planted.planted());
        const auto run = box.run({ "--check" });
        EXPECT_FALSE(planted.rescued()) << "the program waited on the pipe\n" << run.dump();
        EXPECT_EQ(run.exitCode, 2) << run.dump();
        EXPECT_TRUE(run.err.contains("qurvo-host: cannot read the settings file " + box.settingsFile() + ": "
            + QString::fromStdString(c.in(c.english, "1 MiB"))))
            << run.dump();
        EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 0u) << run.dump();
        EXPECT_TRUE(planted.untouched());
    }
}

// Whatever the umask, what the program makes for the user is the user's
// alone: the settings' folders and file, the trace, the database's folder
// and file and the demo users' passwords.
TEST(HostStart, UnderUmask000EverythingTheProgramMakesIsTheOwnersAlone)
{
    HostSandbox box;
    const mode_t before = ::umask(0);
    auto process = box.start({ "--password-file", box.passwordsFile(), "--user", "consultas" });
    ::umask(before);
    const bool opened = box.waitForTrace(*process, R"(^\d+ NOTIFY 1 to=1 param=0$)");
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    const auto run = box.finish(*process);
    ASSERT_TRUE(opened) << run.dump();
    ASSERT_EQ(run.exitCode, 0) << run.dump();

    const std::string root = box.path("").toStdString();
    std::vector<std::string> made;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        // The test's own: the runtime folder it gave Qt.
        if (name == "run" || name.starts_with("run/"))
            continue;
        made.push_back(name);
        struct stat st { };
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 077, 0u) << name << " has mode " << std::oct << (st.st_mode & 07777);
    }
    for (const char* expected : { "config", "config/qurvo", "config/qurvo/qurvo-host.ini", "trace.log", "data",
             "data/qurvo.db", "data/demo-passwords.txt" })
        EXPECT_NE(std::find(made.begin(), made.end(), expected), made.end()) << expected << " was not made";
}

// A password in the database setting would stay in the command line, the
// settings file and the process list: refused before anything keeps it, and
// never repeated.
TEST(HostStart, AConnectionStringCarryingAPasswordIsRefusedAndKeptNowhere)
{
    // A random value cannot turn up in the messages by chance, as a fixed word like "password"
    // would.
    const QString secret = QString::fromStdString(testsupport::randomPassword());
    // The two forms libpq accepts, a URI and a list of keywords, hold the password in different
    // places, so both are tried.
    for (const QString& db : { "postgresql://ana:" + secret + "@127.0.0.1:1/qurvo",
             "host=127.0.0.1 port=1 dbname=qurvo password=" + secret }) {
        HostSandbox box;
        // Run without --check, as a user's own session, the kind that saves its settings.
        const auto run = box.run({ "--db", db, "--user", "ana" });
        EXPECT_EQ(run.exitCode, 2) << run.dump();
        EXPECT_TRUE(run.err.contains("--db: La cadena de conexión de la base de datos lleva una contraseña"))
            << run.dump();
        EXPECT_TRUE(run.err.contains("~/.pgpass")) << run.dump();
        EXPECT_FALSE(run.err.contains(secret)) << run.dump();
        EXPECT_FALSE(run.out.contains(secret)) << run.dump();
        for (const auto& line : run.trace)
            EXPECT_EQ(line.find(secret.toStdString()), std::string::npos) << line;
        QFile settings(box.settingsFile());
        // The file may not exist, as the refusal comes before anything is saved; that passes too.
        if (settings.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(settings.readAll().contains(secret.toUtf8()));
        }
        EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 0u) << run.dump();
    }

    // Nor is it taken from the settings file, whose name the refusal gives.
    HostSandbox box;
    // Takes away --db, and the next line the environment variable, so that the settings file is
    // the only one of the three left to name a database.
    box.useDatabase({});
    box.setEnvironment("QURVO_DB", {});
    ASSERT_TRUE(QDir().mkpath(box.configHome() + "/qurvo"));
    QFile settings(box.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Text));
    settings.write(("[host]\ndb = host=127.0.0.1 port=1 dbname=qurvo password=" + secret + "\n").toUtf8());
    settings.close();
    const auto refused = box.run({ "--check" });
    EXPECT_EQ(refused.exitCode, 2) << refused.dump();
    EXPECT_TRUE(refused.err.contains("lleva una contraseña")) << refused.dump();
    EXPECT_TRUE(refused.err.contains(box.settingsFile())) << refused.dump();
    EXPECT_FALSE(refused.err.contains(secret)) << refused.dump();
    EXPECT_EQ(refused.count({ "CALL QURVO:INIT" }), 0u) << refused.dump();
}

// --trace wins over QURVO_TRACE for every line of the journal, the first
// ones written while the program is still being loaded included.
TEST(HostStart, TheTraceOptionWinsOverTheEnvironmentForEveryLine)
{
    for (const QStringList& args : { QStringList { "--check" }, QStringList { "--script-help" } }) {
        SCOPED_TRACE(args.join(' ').toStdString());
        HostSandbox box;
        const QString environment = box.path("environment-trace.log");
        box.setEnvironment("QURVO_TRACE", environment);
        const auto run = box.run(args);
        EXPECT_EQ(run.exitCode, 0) << run.dump();
        QFile file(environment);
        const QByteArray written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        EXPECT_TRUE(written.isEmpty()) << "QURVO_TRACE got:\n" << written.toStdString();
    }
    HostSandbox box;
    box.setEnvironment("QURVO_TRACE", box.path("environment-trace.log"));
    const auto run = box.run({ "--check" });
    EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 1u) << "the option's file has the journal: " << run.dump();
}

TEST(HostStart, VersionPrintsTheProjectsVersion)
{
    HostSandbox box;
    const auto run = box.run({ "--version" });
    EXPECT_EQ(run.exitCode, 0) << run.dump();
    EXPECT_EQ(run.out.trimmed(), "qurvo-host " QURVO_VERSION) << run.dump();
    EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 0u) << run.dump();
}

// What readelf says the program needs.
QStringList neededLibraries(const QString& program)
{
    QProcess readelf;
    readelf.start("readelf", { "-d", program });
    // A failure gives an empty list, the same as a program that needs nothing, so callers must
    // first look for a library they know is there.
    if (!readelf.waitForFinished(60000) || readelf.exitCode() != 0)
        return {};
    QStringList needed;
    for (const QString& line : QString::fromUtf8(readelf.readAllStandardOutput()).split('\n')) {
        // The name stands in brackets: from "Shared library: [libQt6Test.so.6]" the first section
        // keeps what follows "[", and the second cuts at "]".
        if (line.contains("(NEEDED)"))
            needed.push_back(line.section('[', 1).section(']', 0, 0));
    }
    return needed;
}

TEST(HostStart, TheProgramAUserStartsLinksNoTestLibrary)
{
    const QStringList host = neededLibraries(e2e::hostPath());
    // Without this an empty list would skip the loop below and pass.
    ASSERT_TRUE(host.contains("libQt6Widgets.so.6")) << host.join(' ').toStdString();
    for (const QString& library : host)
        EXPECT_FALSE(library.contains("Test") || library.contains("gtest")) << library.toStdString();
    // The scripted sessions' driver is the one that carries it.
    const QString driver = QFileInfo(e2e::hostPath()).absolutePath() + "/qurvo-host-script";
    // Also shows that a linked test library does appear in this list under a name the loop above
    // would catch.
    EXPECT_TRUE(neededLibraries(driver).contains("libQt6Test.so.6")) << driver.toStdString();
}

// With no display, a run that opens windows says so and how to run without
// one, instead of Qt's abort; the runs that open none work as ever.
TEST(HostStart, WithNoDisplayARunThatNeedsOneSaysHowToRunHeadless)
{
    // The empty string removes DISPLAY altogether; the other value names a display that no server
    // is expected to answer.
    for (const char* display : { "", ":65000" }) {
        SCOPED_TRACE(std::string("DISPLAY=") + display);
        HostSandbox box;
        // The test's own environment selects the offscreen platform, which needs no display and
        // would hide the failure.
        box.setEnvironment("QT_QPA_PLATFORM", "");
        box.setEnvironment("WAYLAND_DISPLAY", "");
        box.setEnvironment("DISPLAY", display);
        // none.script is never created, yet 6 is expected for it as well: the missing display is
        // what gets reported, not the missing file.
        for (const QStringList& args : { QStringList {}, QStringList { "--user", "admin" },
                 QStringList { "--tour", box.path("tour") }, QStringList { "--script", box.path("none.script") } }) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const auto run = box.run(args);
            EXPECT_TRUE(run.finished) << run.dump();
            EXPECT_FALSE(run.crashed) << run.dump();
            EXPECT_EQ(run.exitCode, 6) << run.dump();
            EXPECT_TRUE(run.err.contains("qurvo-host: no display found")) << run.dump();
            EXPECT_TRUE(run.err.contains("QT_QPA_PLATFORM=offscreen")) << run.dump();
            EXPECT_TRUE(run.err.contains("make run")) << run.dump();
            // The word comes from Qt's own message about a platform plugin that cannot start, so
            // its absence shows that the host stopped first.
            EXPECT_FALSE(run.err.contains("Reinstalling")) << run.dump();
            EXPECT_EQ(run.count({ "CALL QURVO:INIT" }), 0u) << run.dump();
        }
        for (const QStringList& args : { QStringList { "--help" }, QStringList { "--version" },
                 QStringList { "--check" }, QStringList { "--script-help" } }) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const auto run = box.run(args);
            EXPECT_EQ(run.exitCode, 0) << run.dump();
            // Either kind of evidence will do, printed text or a trace; only a run that left
            // neither fails.
            EXPECT_FALSE(run.out.isEmpty() && run.trace.empty()) << run.dump();
        }
    }
}

}
