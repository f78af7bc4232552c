#pragma once

// Runs qurvo-host as a separate process with its own temporary database
// (a file, or a database on the test process's private PostgreSQL server),
// settings folder and trace file, and hands back what it printed, its exit
// code and its trace. Two sandboxes on one server database are two desks of
// one office.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <QProcess>

#include "support/TestStore.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

struct HostRun {
    int exitCode = -1;
    bool crashed = false;
    bool finished = false; // false: it had to be killed after the safety timeout
    QString out;
    QString err;
    std::vector<std::string> trace;

    // Lines of the trace that contain every one of `parts`.
    std::vector<std::string> lines(std::initializer_list<std::string_view> parts) const;
    std::size_t count(std::initializer_list<std::string_view> parts) const { return lines(parts).size(); }
    // Index of the first line at or after `from` containing all `parts`; -1 when none.
    long find(std::initializer_list<std::string_view> parts, long from = 0) const;
    // The first capture of the first trace line matching `pattern`
    // (support/Pattern.h: the ECMAScript patterns of a trace, here
    // case-insensitive), empty when none matches.
    std::string capture(const std::string& pattern) const;
    long indexOf(const std::string& pattern, long from = 0) const;
    std::size_t countMatching(const std::string& pattern) const;
    // The threads that START lines before line `until` (every one: -1)
    // made, each with the index of its END line, -1 when it never ended.
    std::vector<std::pair<std::string, long>> threadEnds(long until = -1) const;
    std::string dump() const;
};

class HostSandbox {
public:
    HostSandbox();
    // On a new database of the store's; on the server, error() says when
    // none could be had.
    explicit HostSandbox(testsupport::Store store);

    bool valid() const { return m_dir.isValid() && !database().isEmpty(); }
    const std::string& error() const { return m_error; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // What --db is given: the file's path, or the server's connection string.
    QString database() const { return m_database; }
    // Another desk of the same office: this sandbox on `other`'s database,
    // logging in with the passwords that the desk which seeded it keeps.
    void shareDatabaseOf(const HostSandbox& other);
    // This sandbox on the database at `location`, as its first desk; with
    // none, the runs are given no --db at all.
    void useDatabase(const QString& location);
    QString traceFile() const { return path("trace.log"); }
    QString configHome() const { return path("config"); }
    QString settingsFile() const { return path("config/qurvo/qurvo-host.ini"); }
    // Writes the settings file, its [host] section holding `lines` ("db-wait = 1\n").
    bool writeSettings(const QByteArray& lines) const;
    // Where the security module keeps the demo users' generated passwords:
    // beside the file, or in the desk's data folder for a server.
    QString passwordsFile() const;
    // The password of `user` in passwordsFile(), empty when none.
    std::string password(const std::string& user) const;

    // The runs that follow log in from `file` rather than the demo users' passwords.
    void usePasswordsFile(const QString& file) { m_passwordsFile = file; }
    // The first column of the first row of `query` on the sandbox's own
    // database (made on the server, or a file), "" when none.
    std::string value(const std::string& query) const;

    // Whether the runs that follow are given --demo (as they are unless told
    // otherwise): a new database gets the demo users, not the administrator alone.
    void setDemo(bool demo) { m_demo = demo; }
    // Where the security module keeps the first administrator's one-time
    // password of a new database made without --demo.
    QString firstPasswordFile() const;

    // Environment for the runs that follow, over the test's own (which has
    // QT_QPA_PLATFORM=offscreen and the sandbox's XDG folders): an empty
    // value removes the variable.
    void setEnvironment(const QString& name, const QString& value) { m_environment[name] = value; }

    // Runs qurvo-host (or `program`) with `arguments` after --db (when the
    // sandbox has a database), --trace and --demo.
    HostRun run(const QStringList& arguments, const QString& program = {});
    // Starts qurvo-host without waiting for it; finish() collects it.
    std::unique_ptr<QProcess> start(const QStringList& arguments, const QString& program = {});
    // Waits (with a generous guard) until the trace holds a line matching
    // `pattern` (support/Pattern.h, case counting); false if the process
    // ended or the guard ran out first.
    bool waitForTrace(QProcess& process, const std::string& pattern);
    HostRun finish(QProcess& process);
    // Runs a scripted session (steps one per line) that logs in from passwordsFile().
    HostRun runScript(const QString& steps, const QStringList& arguments = {});
    // The same, without waiting for it; finish() collects it.
    std::unique_ptr<QProcess> startScript(const QString& steps, const QStringList& arguments = {});
    // Waits (with the same guard) until the process has printed `text`,
    // leaving the output for finish(); false if it ended first.
    bool waitForOutput(QProcess& process, const QString& text);

private:
    QString generatedPasswordsFile(const QString& stem) const;

    QTemporaryDir m_dir;
    QString m_database;
    std::string m_serverDatabase; // its name, when made on the test server
    QString m_passwordsFile;      // the seeding desk's, when another desk seeded
    std::string m_error;
    std::map<QString, QString> m_environment;
    bool m_demo = true;
};

QString hostPath();
QString launcherPath();
QString runtimePath();

}
