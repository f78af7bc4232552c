/*
 * Runs a private PostgreSQL server for tests, from making its cluster to shutting it down, and
 * sends it SQL through libpq. The constructor makes a temporary folder, starts a watchdog process,
 * copies in a cached cluster and launches the server; when the folder, the cluster or the launch
 * fails, the reason is left in m_error. Starting and stopping share m_pid, which goes back to -1
 * once the server has been reaped. Statement helpers return the error text, empty on success,
 * while value helpers return the first field of the first row.
 */
#include "PgServer.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// spawn() uses execv, which does not search PATH, so initdb and postgres are named in full from
// here.
constexpr const char* kBin = "/usr/lib/postgresql/15/bin";
// Bounds both the wait for a first answer and the wait for a shutdown; the error text in start()
// says "a minute", so the two change together.
constexpr auto kPatience = std::chrono::seconds(60);

// Who runs the server: this process's user, or "nobody" when that is root.
struct Account {
    // The ids count only when this is true. A default Account therefore means "stay who we are",
    // which is how the cp calls use it.
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// PostgreSQL refuses to run as root, so a root process looks up the ids of "nobody". Any other
// user, or a root without that account, gets drop == false.
Account serverAccount()
{
    Account account;
    if (::geteuid() != 0)
        return account;
    if (const passwd* nobody = ::getpwnam("nobody")) {
        account.drop = true;
        account.uid = nobody->pw_uid;
        account.gid = nobody->pw_gid;
    }
    return account;
}

// Starts `argv` as `account`, output to `log`, in `folder`; optionally in a
// session of its own, so that a signal to this process's group misses it.
pid_t spawn(const std::vector<std::string>& argv, const std::string& folder, const std::string& log, bool session,
    const Account& account)
{
    // Built before the fork, so the child has little left to do but system calls. The pointers
    // borrow from `argv`, which outlives the exec.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Appending lets successive commands share one log, as initdb and the cp after it do.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The child writes through the descriptor it inherits, which works whoever owns the file, so a
    // failed handover is ignored.
    if (account.drop && out >= 0)
        (void)::fchown(out, account.uid, account.gid);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (session)
            ::setsid();
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // 126 marks a failed preparation and 127 a failed exec. _exit keeps the child from running
        // this process's exit handlers or flushing its copied buffers.
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        // The order matters: once setuid has given up root, changing the groups or the gid would
        // be refused.
        if (account.drop && (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0))
            ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(in);
    return pid;
}

// Returns the raw wait status, to be read with succeeded(). A signal can interrupt waitpid, hence
// the retry on EINTR.
int waitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

// The last 2000 bytes, where the cause of a failure usually stands: a log of 5000 bytes is cut at
// 3000. A file that cannot be opened gives an empty text.
std::string tail(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// The address is bound with port 0, which asks the kernel to choose one, and getsockname reads the
// choice back. Returns 0 when either call fails.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// libpq wants PQfinish even for a connection that failed, so the pointer is owned before its
// status is looked at.
struct Finish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
struct Clear {
    void operator()(PGresult* r) const { PQclear(r); }
};

// libpq ends its messages with a newline; without it they read well inside a test's own output.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

}

PgServer::PgServer()
    : PgServer(Options {})
{
}

PgServer::PgServer(Options options)
    : m_options(options)
{
    // mkdtemp writes the chosen name over the X's, so it needs a string it can change. On failure
    // m_folder stays empty, which start() and the destructor check.
    std::string pattern = (std::filesystem::temp_directory_path() / "qurvo-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        m_error = std::string("cannot make a folder for the server: ") + std::strerror(errno);
        return;
    }
    m_folder = pattern;
    const Account account = serverAccount();
    // mkdtemp gives the folder mode 0700, so without the handover "nobody" could not even enter
    // it.
    if (account.drop && ::chown(m_folder.c_str(), account.uid, account.gid) != 0) {
        m_error = "cannot hand " + m_folder + " to the server's user: " + std::strerror(errno);
        return;
    }
    // Before the cluster is copied, so that the folder is also removed if this process dies
    // halfway through.
    startWatchdog();
    // Chosen once here rather than in start(), so a server stopped and started again keeps its
    // port.
    if (m_options.listen == Listen::Loopback)
        m_port = freePort();
    if (initialise())
        start();
}

PgServer::~PgServer()
{
    // The server goes before its files do. The watchdog is released last, and by then finds no pid
    // file and no folder to deal with.
    stop();
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    if (m_watchdog >= 0)
        ::close(m_watchdog);
}

void PgServer::startWatchdog()
{
    // Close-on-exec keeps the write end out of the server and the other programs started here; a
    // copy held there would keep the pipe open after this process died, and the watchdog would not
    // wake.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return;
    // It waits for the end of the pipe, then stops whatever server the
    // folder's pid file names and removes the folder.
    static const char* const kScript
        = "cat >/dev/null; f=\"$1\"; "
          "if [ -f \"$f/data/postmaster.pid\" ]; then "
          "p=$(head -n 1 \"$f/data/postmaster.pid\"); kill -QUIT \"$p\" 2>/dev/null; "
          "i=0; while kill -0 \"$p\" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; "
          "kill -KILL \"$p\" 2>/dev/null; fi; rm -rf \"$f\"";
    // The script allows a server 100 rounds of 0.1 s, about ten seconds, to obey SIGQUIT before it
    // sends SIGKILL.
    const std::string folder = m_folder;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        ::dup2(pipe[0], 0);
        // The dup2 copy on descriptor 0 does not inherit close-on-exec, so the read end lives on
        // as the input of the script's cat.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl("/bin/sh", "sh", "-c", kScript, "qurvo-pg-watchdog", folder.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[0]);
    // Nothing is written to it: its closing is the signal, whether by the destructor or by the
    // kernel when this process dies in any way.
    m_watchdog = pipe[1];
}

namespace {

// A death by signal counts as failure, as do the 126 and 127 of spawn().
bool succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// initdb takes most of a server's start: its result is made once per build
// and copied for each server after that. initdb runs in a temporary folder,
// which the server's user can reach wherever the build tree is, and its
// cluster is copied next to the cache and renamed into place whole.
std::string clusterTemplate(const Account& account, const std::string& log, std::string& error)
{
    const std::string cache = QURVO_TEST_PG_CACHE;
    // The cache only gets its name by the rename below, so a PG_VERSION in it means a complete
    // cluster.
    if (::access((cache + "/PG_VERSION").c_str(), F_OK) == 0)
        return cache;
    std::error_code ignored;
    // An error here needs no report of its own: without the parent folder the cp below fails and
    // says so.
    std::filesystem::create_directories(std::filesystem::path(cache).parent_path(), ignored);
    std::string scratch = (std::filesystem::temp_directory_path() / "qurvo-pg-initdb-XXXXXX").string();
    if (!::mkdtemp(scratch.data())) {
        error = "cannot make " + scratch + ": " + std::strerror(errno);
        return {};
    }
    // Removes the scratch folder on each way out from here on, the error returns included.
    struct Remove {
        std::string path;
        ~Remove()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } removeScratch { scratch };
    if (account.drop && ::chown(scratch.c_str(), account.uid, account.gid) != 0) {
        error = "cannot hand " + scratch + " to the server's user: " + std::strerror(errno);
        return {};
    }
    // initdb refuses root as the server does, so it runs as `account`. The "trust" it sets up is
    // replaced for each server by the pg_hba.conf that initialise() writes.
    const pid_t pid = spawn({ std::string(kBin) + "/initdb", "-D", scratch + "/data", "-U", "qurvo", "-A", "trust",
                                "-E", "UTF8", "--locale=C.UTF-8", "--no-sync", "--no-instructions" },
        scratch, log, false, account);
    if (!succeeded(waitFor(pid))) {
        error = "initdb failed:\n" + tail(log);
        return {};
    }
    // The process id keeps parallel test runs apart, and a name beside the cache keeps the rename
    // within one file system, where it is atomic.
    const std::string partial = cache + ".partial-" + std::to_string(::getpid());
    // Copied as this process's user, who can write to the build tree where "nobody" may not. As
    // root, -a also keeps the owner, and PostgreSQL insists on owning its data folder.
    if (!succeeded(waitFor(spawn({ "/bin/cp", "-a", scratch + "/data", partial }, "/", log, false, Account {})))) {
        error = "cannot copy the new cluster to " + partial + ":\n" + tail(log);
        std::filesystem::remove_all(partial, ignored);
        return {};
    }
    // Another process may have been quicker; its copy is as good.
    if (::rename(partial.c_str(), cache.c_str()) != 0)
        std::filesystem::remove_all(partial, ignored);
    // rename does not replace a folder that has files in it, so the loser of a race drops its copy
    // and returns the winner's.
    return cache;
}
}

bool PgServer::initialise()
{
    const Account account = serverAccount();
    const std::string log = m_folder + "/initdb.log";
    const std::string source = clusterTemplate(account, log, m_error);
    if (source.empty())
        return false;
    const std::string data = m_folder + "/data";
    if (!succeeded(waitFor(spawn({ "/bin/cp", "-a", source, data }, "/", log, false, Account {})))) {
        m_error = "cannot copy the cluster " + source + ":\n" + tail(log);
        return false;
    }
    // The superuser without a password, by the socket or the loopback;
    // every other role with its own.
    std::ofstream hba(data + "/pg_hba.conf", std::ios::trunc);
    // The first matching row decides, so the rows for qurvo must stand before those for all.
    hba << "local all qurvo trust\n"
           "local all all scram-sha-256\n"
           "host all qurvo 127.0.0.1/32 trust\n"
           "host all all 127.0.0.1/32 scram-sha-256\n";
    return static_cast<bool>(hba);
}

// Does nothing when the server already runs, and can follow stop(), since the folder and its data
// are still there.
bool PgServer::start()
{
    if (running() || m_folder.empty())
        return running();
    const std::string listen = m_options.listen == Listen::Loopback ? "127.0.0.1" : "";
    const std::string log = m_folder + "/server.log";
    // The socket goes into the server's own folder, where conninfo() looks for it. The port is
    // part of the socket's file name, so it is passed even when TCP is not used.
    std::vector<std::string> command { std::string(kBin) + "/postgres", "-D", m_folder + "/data", "-k", m_folder, "-p",
        std::to_string(m_port), "-c", "listen_addresses=" + listen, "-c",
        "max_connections=" + std::to_string(m_options.maxConnections), "-c", "unix_socket_permissions=0700", "-c",
        "shared_buffers=32MB", "-c", "log_min_messages=warning" };
    if (!m_options.fsync)
        command.push_back("-F");
    // Added last because PostgreSQL keeps the last value given for a setting, so these override
    // the ones above.
    for (const auto& setting : m_options.settings) {
        command.push_back("-c");
        command.push_back(setting);
    }
    m_pid = spawn(command, m_folder, log, true, serverAccount());
    const std::string probe = conninfo("postgres");
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (PQping(probe.c_str()) == PQPING_OK)
            return true;
        int status = 0;
        // Notices a server that exited early, over a bad setting for instance, without waiting out
        // the minute. waitpid has reaped it by then, so the pid must be forgotten before anything
        // signals it.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_error = "the server did not start:\n" + tail(log);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_error = "the server did not answer within a minute:\n" + tail(log);
    ::kill(m_pid, SIGQUIT);
    waitFor(m_pid);
    m_pid = -1;
    return false;
}

bool PgServer::stop()
{
    if (!running())
        return true;
    // A fast shutdown, as an administrator stops a server: the connections
    // of the desks are ended.
    ::kill(m_pid, SIGINT);
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int status = 0;
    // 0 means still running; the server's pid, once it has been reaped, ends the loop.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            waitFor(m_pid);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    return true;
}

// libpq takes a host that begins with a slash as the folder of a Unix socket. `tcp` has an effect
// only on a server that listens on the loopback. The values go in unquoted, so names must have no
// spaces.
std::string PgServer::conninfo(const std::string& dbname, const std::string& user, bool tcp) const
{
    const std::string host = tcp && m_options.listen == Listen::Loopback ? std::string("127.0.0.1") : m_folder;
    return "host=" + host + " port=" + std::to_string(m_port) + " dbname=" + dbname + " user=" + user;
}

// Opens a connection for this call alone. PQexec runs several statements as one transaction unless
// they say otherwise, and stops at the first error.
std::string PgServer::sql(const std::string& dbname, const std::string& statements) const
{
    std::unique_ptr<PGconn, Finish> connection(PQconnectdb(conninfo(dbname).c_str()));
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return trimmed(PQerrorMessage(connection.get()));
    // Without this libpq prints notices to stderr, among the test's output.
    PQsetNoticeProcessor(
        connection.get(), [](void*, const char*) {}, nullptr);
    std::unique_ptr<PGresult, Clear> result(PQexec(connection.get(), statements.c_str()));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return trimmed(PQresultErrorMessage(result.get()));
    return {};
}

// A failed connection, a failed query, no rows and a NULL all give the same empty string; use
// sql() to learn the reason of an error.
std::string PgServer::value(const std::string& dbname, const std::string& query) const
{
    std::unique_ptr<PGconn, Finish> connection(PQconnectdb(conninfo(dbname).c_str()));
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return {};
    std::unique_ptr<PGresult, Clear> result(PQexec(connection.get(), query.c_str()));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) == 0)
        return {};
    return PQgetvalue(result.get(), 0, 0);
}

// Names are like t4242_1, then t4242_2: the process id and a count. An empty result means failure,
// with the reason in m_error.
std::string PgServer::newDatabase(const std::string& owner, const std::string& password)
{
    const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++m_databases);
    // qurvo is the superuser initdb made. Another owner is created on first use, and a later call
    // with a different password leaves the role as it was.
    if (owner != "qurvo" && value("postgres", "SELECT 1 FROM pg_roles WHERE rolname = '" + owner + "'").empty()) {
        if (const auto made = sql("postgres", "CREATE ROLE " + owner + " LOGIN PASSWORD '" + password + "'");
            !made.empty()) {
            m_error = made;
            return {};
        }
    }
    // Sent apart from CREATE ROLE, because CREATE DATABASE cannot run inside a transaction.
    if (const auto made = sql("postgres", "CREATE DATABASE " + name + " OWNER " + owner); !made.empty()) {
        m_error = made;
        return {};
    }
    return name;
}

// One connection for the object's whole life, so temporary tables, settings and an open
// transaction last from call to call. A failed connection is not reported here but by the first
// sql().
PgSession::PgSession(const PgServer& server, const std::string& dbname)
    : m_connection(PQconnectdb(server.conninfo(dbname).c_str()))
{
    PQsetNoticeProcessor(
        m_connection, [](void*, const char*) {}, nullptr);
}

PgSession::~PgSession() { PQfinish(m_connection); }

std::string PgSession::sql(const std::string& statements)
{
    if (PQstatus(m_connection) != CONNECTION_OK)
        return trimmed(PQerrorMessage(m_connection));
    std::unique_ptr<PGresult, Clear> result(PQexec(m_connection, statements.c_str()));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return trimmed(PQresultErrorMessage(result.get()));
    return {};
}

// Needs no check of the connection: on a broken one PQexec yields no rows, and the result is
// empty.
std::string PgSession::value(const std::string& query)
{
    std::unique_ptr<PGresult, Clear> result(PQexec(m_connection, query.c_str()));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) == 0)
        return {};
    return PQgetvalue(result.get(), 0, 0);
}

// Stops the server processes behind the "qurvo" connections to this database, so they stay
// connected but do not answer. The query gives text such as "101 102"; with no such connection it
// is empty and the loop does not run. Signalling them takes the server's user or root.
FrozenBackends::FrozenBackends(const PgServer& server, const std::string& dbname)
{
    std::istringstream pids(server.value(dbname,
        "SELECT string_agg(pid::text, ' ') FROM pg_stat_activity"
        " WHERE datname = current_database() AND application_name = 'qurvo'"));
    for (int pid = 0; pids >> pid;) {
        if (::kill(pid, SIGSTOP) == 0)
            m_pids.push_back(pid);
    }
}

// Forgetting the pids makes a second call harmless, and keeps a signal from a process that later
// gets the same number.
void FrozenBackends::thaw()
{
    for (int pid : m_pids)
        ::kill(pid, SIGCONT);
    m_pids.clear();
}

// Started by the first call and shared by later ones; it is destroyed, and so stopped, when the
// process exits normally.
PgServer& sharedServer()
{
    static PgServer server;
    return server;
}

}
