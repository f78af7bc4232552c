#pragma once

// A private PostgreSQL 15 server for tests and benchmarks: initdb in a new
// temporary folder, the server listening only on a Unix socket in that
// folder (or also on 127.0.0.1 at a free port), stopped and its folder
// removed when the object goes. Nothing is set up by hand and nothing of
// the machine's own PostgreSQL is used.
//
// PostgreSQL refuses to run as root: run as root, the server runs as the
// unprivileged user "nobody", the folder handed to it. A watchdog process
// of its own session waits on a pipe that only this process holds; when
// this process ends in any way (a crash, a kill, a test's time-out) the
// pipe closes and the watchdog stops the server and removes the folder.
//
// The superuser "qurvo" logs in without a password; every other role must
// give its password (SCRAM), so that a test can log in right or wrong.

#include <string>
#include <vector>

struct pg_conn;

namespace testsupport {

class PgServer {
public:
    enum class Listen {
        Socket,   // the Unix socket in the folder only
        Loopback, // that and 127.0.0.1 at a free port
    };
    struct Options {
        Listen listen = Listen::Socket;
        int maxConnections = 40;
        // Off, the server writes nothing through to the disk: a test's
        // server need not survive the machine. A benchmark's that stands
        // for an office's server keeps it on.
        bool fsync = false;
        // More of the server's settings, each "name=value".
        std::vector<std::string> settings {};
    };

    PgServer();
    explicit PgServer(Options options);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Whether it runs; when it could not start, error() says why.
    bool running() const { return m_pid > 0; }
    const std::string& error() const { return m_error; }

    // A fast shutdown, waited for; start() brings it back on the same
    // folder and port.
    bool stop();
    bool start();

    // A connection string for `dbname` as `user`, by the socket (or by
    // 127.0.0.1 with Listen::Loopback and `tcp`).
    std::string conninfo(const std::string& dbname, const std::string& user = "qurvo", bool tcp = false) const;
    const std::string& folder() const { return m_folder; }
    int port() const { return m_port; }

    // SQL run as the superuser on `dbname`, several statements allowed; ""
    // on success, else the server's message.
    std::string sql(const std::string& dbname, const std::string& statements) const;
    // The first column of the first row, "" when none.
    std::string value(const std::string& dbname, const std::string& query) const;
    // A new, empty database owned by `owner` (a role it makes when
    // missing, with `password`); its name.
    std::string newDatabase(const std::string& owner = "qurvo", const std::string& password = {});

private:
    bool initialise();
    void startWatchdog();

    Options m_options;
    std::string m_folder;
    std::string m_error;
    int m_port = 5432;
    int m_pid = -1;
    int m_watchdog = -1; // our end of the watchdog's pipe
    int m_databases = 0;
};

// A session of the superuser's on one database that stays open, as another
// desk or an administrator's psql would: a transaction it begins holds its
// locks until it ends.
class PgSession {
public:
    PgSession(const PgServer& server, const std::string& dbname);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // "" on success, else the server's message (or why it is not connected).
    std::string sql(const std::string& statements);
    // The first column of the first row, "" when none.
    std::string value(const std::string& query);

private:
    pg_conn* m_connection = nullptr;
};

// The backends of the program's connections to `dbname` (application_name
// "qurvo"), stopped with SIGSTOP as a server or a network that stops
// answering, until thaw() or the object's end lets them go on.
class FrozenBackends {
public:
    FrozenBackends(const PgServer& server, const std::string& dbname);
    ~FrozenBackends() { thaw(); }
    FrozenBackends(const FrozenBackends&) = delete;
    FrozenBackends& operator=(const FrozenBackends&) = delete;

    std::size_t count() const { return m_pids.size(); }
    void thaw();

private:
    std::vector<int> m_pids;
};

// The server this test process shares among its tests, started on first
// use and stopped when the process ends; every test takes a database of
// its own on it (newDatabase()).
PgServer& sharedServer();

}
