#include "HostProcess.h"

#include "support/Pattern.h"
#include "support/RawSqlite.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <algorithm>

namespace e2e {

QString hostPath() { return QStringLiteral(QURVO_HOST_PATH); }
QString launcherPath() { return QStringLiteral(QURVO_LAUNCHER_PATH); }
QString runtimePath() { return QStringLiteral(QURVO_RUNTIME_PATH); }

// A line counts when it holds every part, in whatever order; case matters. With no parts, every
// line matches.
std::vector<std::string> HostRun::lines(std::initializer_list<std::string_view> parts) const
{
    std::vector<std::string> found;
    for (const auto& line : trace) {
        if (std::all_of(
                parts.begin(), parts.end(), [&](std::string_view p) { return line.find(p) != std::string::npos; }))
            found.push_back(line);
    }
    return found;
}

// Gives an index into trace, or -1. To look for the next match pass the last index plus one; a
// negative start is taken as 0, so the -1 of a failed search starts again from the top.
long HostRun::find(std::initializer_list<std::string_view> parts, long from) const
{
    for (long i = std::max(0L, from); i < static_cast<long>(trace.size()); ++i) {
        const auto& line = trace[i];
        if (std::all_of(
                parts.begin(), parts.end(), [&](std::string_view p) { return line.find(p) != std::string::npos; }))
            return i;
    }
    return -1;
}

using testsupport::Pattern;

std::string HostRun::capture(const std::string& pattern) const
{
    const Pattern p(pattern, Pattern::Case::Ignored);
    for (const auto& line : trace) {
        if (auto m = p.find(line))
            return m->size() > 1 ? (*m)[1] : (*m)[0];
    }
    return {};
}

long HostRun::indexOf(const std::string& pattern, long from) const
{
    const Pattern p(pattern, Pattern::Case::Ignored);
    for (long i = std::max(0L, from); i < static_cast<long>(trace.size()); ++i) {
        if (p.search(trace[i]))
            return i;
    }
    return -1;
}

std::vector<std::pair<std::string, long>> HostRun::threadEnds(long until) const
{
    const Pattern start(R"(^\d+ START (\d+) )");
    const long last = until < 0 ? static_cast<long>(trace.size()) : std::min<long>(until, trace.size());
    std::vector<std::pair<std::string, long>> ends;
    for (long i = 0; i < last; ++i) {
        if (const std::string thread = start.capture(trace[i]); !thread.empty())
            ends.emplace_back(thread, indexOf("^" + thread + " END$", i));
    }
    return ends;
}

std::size_t HostRun::countMatching(const std::string& pattern) const
{
    const Pattern p(pattern, Pattern::Case::Ignored);
    return static_cast<std::size_t>(
        std::count_if(trace.begin(), trace.end(), [&](const std::string& line) { return p.search(line); }));
}

std::string HostRun::dump() const
{
    std::string s = "exit=" + std::to_string(exitCode) + (crashed ? " (crashed)" : "")
        + (finished ? "" : " (killed after the safety timeout)") + "\n--- stdout\n" + out.toStdString()
        + "\n--- stderr\n" + err.toStdString() + "\n--- trace\n";
    for (const auto& line : trace)
        s += line + "\n";
    return s;
}

HostSandbox::HostSandbox()
    : m_database(path("data/qurvo.db"))
{
}

HostSandbox::HostSandbox(testsupport::Store store)
{
    if (store == testsupport::Store::Sqlite) {
        m_database = path("data/qurvo.db");
        return;
    }
    testsupport::PgServer& server = testsupport::sharedServer();
    const std::string name = server.running() ? server.newDatabase() : std::string();
    if (name.empty()) {
        m_error = "no database on the test server: " + server.error();
        return;
    }
    m_database = QString::fromStdString(server.conninfo(name));
    m_serverDatabase = name;
}

std::string HostSandbox::value(const std::string& query) const
{
    if (!m_serverDatabase.empty())
        return testsupport::sharedServer().value(m_serverDatabase, query);
    return testsupport::rawValue(m_database.toStdString(), query);
}

void HostSandbox::shareDatabaseOf(const HostSandbox& other)
{
    m_database = other.database();
    m_serverDatabase = other.m_serverDatabase;
    m_passwordsFile = other.passwordsFile();
}

void HostSandbox::useDatabase(const QString& location)
{
    m_database = location;
    m_serverDatabase.clear();
    m_passwordsFile.clear();
}

bool HostSandbox::writeSettings(const QByteArray& lines) const
{
    if (!QDir().mkpath(QFileInfo(settingsFile()).path()))
        return false;
    QFile file(settingsFile());
    return file.open(QIODevice::WriteOnly) && file.write("[host]\n" + lines) >= 0;
}

QString HostSandbox::passwordsFile() const
{
    if (!m_passwordsFile.isEmpty())
        return m_passwordsFile;
    return generatedPasswordsFile("demo-passwords");
}

QString HostSandbox::firstPasswordFile() const { return generatedPasswordsFile("admin-password"); }

QString HostSandbox::generatedPasswordsFile(const QString& stem) const
{
    if (!m_database.contains('='))
        return path("data/" + stem + ".txt");
    // Named as the security module names it: the server's host, port and
    // database, each character but letters, digits, "." and "_" made "_".
    QString name;
    for (const QString& key : { QString("host"), QString("port"), QString("dbname") }) {
        for (const QString& part : m_database.split(' ', Qt::SkipEmptyParts)) {
            if (!part.startsWith(key + '='))
                continue;
            if (!name.isEmpty())
                name += '-';
            for (QChar c : part.mid(key.size() + 1))
                name += c.isLetterOrNumber() || c == '.' || c == '_' ? c : QChar('_');
        }
    }
    return path("share/qurvo/" + stem + "-" + name + ".txt");
}

std::string HostSandbox::password(const std::string& user) const
{
    QFile file(passwordsFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        // Splits at the first space, so a password may hold spaces itself; a line without one
        // gives -1 and is passed over.
        const qsizetype space = line.indexOf(' ');
        if (space > 0 && line.left(space).toStdString() == user)
            return line.mid(space + 1).toStdString();
    }
    return {};
}

HostRun HostSandbox::runScript(const QString& steps, const QStringList& arguments)
{
    auto process = startScript(steps, arguments);
    return finish(*process);
}

std::unique_ptr<QProcess> HostSandbox::startScript(const QString& steps, const QStringList& arguments)
{
    const QString file = path("session.script");
    QFile script(file);
    if (script.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        script.write(steps.toUtf8());
    // Closing writes out the buffered steps before the program opens the file.
    script.close();
    QStringList args { "--script", file, "--password-file", passwordsFile() };
    args += arguments;
    return start(args);
}

bool HostSandbox::waitForOutput(QProcess& process, const QString& text)
{
    QDeadlineTimer guard(150000);
    while (!guard.hasExpired()) {
        // Peeking leaves the output in the buffer, so finish still collects all of it, and text
        // that arrived in two pieces is found on a later pass.
        if (QString::fromUtf8(process.peek(process.bytesAvailable())).contains(text))
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(100);
    }
    return false;
}

std::unique_ptr<QProcess> HostSandbox::start(const QStringList& arguments, const QString& program)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", configHome());
    env.insert("XDG_DATA_HOME", path("share"));
    // No system-wide settings of the machine's: only the sandbox's own.
    env.insert("XDG_CONFIG_DIRS", path("etc-xdg"));
    // Qt's runtime folder too, which it would otherwise leave in $TMPDIR.
    QDir().mkpath(path("run"));
    QFile::setPermissions(path("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", path("run"));
    env.remove("QURVO_TRACE");
    env.remove("QURVO_DB");
    for (const auto& [name, value] : m_environment) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(m_dir.path());

    QFile::remove(traceFile());
    QStringList args { "--trace", traceFile() };
    if (m_demo)
        args.push_back("--demo");
    if (!database().isEmpty())
        args = QStringList { "--db", database() } + args;
    args += arguments;
    process->start(program.isEmpty() ? hostPath() : program, args);
    process->waitForStarted(60000);
    process->closeWriteChannel();
    return process;
}

bool HostSandbox::waitForTrace(QProcess& process, const std::string& pattern)
{
    const Pattern p(pattern);
    QDeadlineTimer guard(150000);
    while (!guard.hasExpired()) {
        QFile file(traceFile());
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            while (!file.atEnd()) {
                const std::string line = file.readLine().trimmed().toStdString();
                if (p.search(line))
                    return true;
            }
        }
        if (process.state() == QProcess::NotRunning)
            return false;
        process.waitForFinished(100);
    }
    return false;
}

HostRun HostSandbox::finish(QProcess& process)
{
    HostRun run;
    // A program that never started has no output or trace to read; the reason goes into err.
    if (process.state() == QProcess::NotRunning && process.error() == QProcess::FailedToStart) {
        run.err = "could not start " + process.program() + ": " + process.errorString();
        return run;
    }
    // Only a guard against a hang: a run takes a few seconds.
    run.finished = process.waitForFinished(150000);
    if (!run.finished) {
        process.kill();
        // Waits for the kill to take effect, so that the exit status and remaining output can be
        // read. A killed run may show as crashed too; finished tells the two apart.
        process.waitForFinished(10000);
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());

    QFile file(traceFile());
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd())
            run.trace.push_back(in.readLine().toStdString());
    }
    return run;
}

HostRun HostSandbox::run(const QStringList& arguments, const QString& program)
{
    auto process = start(arguments, program);
    return finish(*process);
}

}
