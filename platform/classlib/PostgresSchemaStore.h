#pragma once

// The PostgreSQL side of the store: the application's tables in the current
// schema (normally "public") of a database on a server that every desk
// shares, reached through libpq. The database is marked as ours by the
// table qurvo_store (application "QURVO", format = the layout of
// qurvo_migrations). A statement with values is prepared once per
// connection under a name of its own and run with its values bound as
// texts (the ?1, ?2, ... of the statements become $1, $2, ...); one without
// values, run once (a migration's step, a look at the catalog), goes as an
// unnamed statement in a single round trip. Every transaction takes one advisory
// lock of the database first, so that two desks migrating or seeding at
// once do it one after the other.
//
// A connection whose link broke (the server stopped or restarted, the
// network went) says so with DatabaseError::Connection and is no longer
// current(); the next request opens a new one.
//
// No wait for the server is without end (ServerWaits.h): the server cancels
// a statement past statement_timeout or lock_timeout, and the desk stops
// waiting for an answer that does not come, closing that connection; each
// fails with DatabaseError::Timeout.

#include "ClassLib.h"
#include "StoreConnection.h"
#include "StoreLocation.h"

#include <chrono>
#include <map>
#include <memory>

struct pg_conn;

namespace database {

// The key of the advisory lock ("QRVO").
inline constexpr long long kAdvisoryLock = 0x5152564F;

struct PgFinish {
    void operator()(pg_conn* connection) const;
};

class CL_API PostgresSchemaStore : public StoreConnection {
public:
    // Connects; the location must be a server's (StoreLocation.h).
    static rt::Result<std::unique_ptr<PostgresSchemaStore>> connect(const StoreLocation& location);

    const std::string& where() const override { return m_shown; }
    rt::Result<StoreMarking> marking() override;
    rt::Result<void> mark(long format) override;
    rt::Result<std::map<std::string, StoredTable>> tables() override;
    rt::Result<void> begin() override;
    rt::Result<void> commit() override;
    void rollback() override;
    rt::Result<void> beginReading() override;
    rt::Result<void> execute(std::string_view sql, std::span<const std::string> values = {}) override;
    rt::Result<Rows> query(std::string_view sql, std::span<const std::string> values = {}) override;
    Kind kind() const override { return Kind::Postgres; }
    bool current() const override;
    rt::Result<std::string> stamp() override;
    bool stampIsLocal() const override { return false; }

    ~PostgresSchemaStore() override;
    PostgresSchemaStore(const PostgresSchemaStore&) = delete;
    PostgresSchemaStore& operator=(const PostgresSchemaStore&) = delete;

protected:
    rt::Result<void> send(const std::string& name, const std::string& value) override;

private:
    struct Answer;

    PostgresSchemaStore(std::unique_ptr<pg_conn, PgFinish> connection, std::string shown);
    // Sets the server's limits of the session, and the desk's own, from the
    // settings' waits where the connection string did not set them.
    rt::Result<void> limitWaits();
    // Waits until `deadline` for the answer to what was just sent.
    Answer answer(std::chrono::steady_clock::time_point deadline);
    rt::Error failure(const Answer& answer);

    std::unique_ptr<pg_conn, PgFinish> m_connection; // null once closed for not answering
    std::string m_shown;
    std::map<std::string, std::string, std::less<>> m_prepared; // statement -> its name on the server
    std::chrono::milliseconds m_answerWait;
    int m_giveUp = -1; // an eventfd that giveUpWaits() makes readable
};

// The statement with ?N written as $N, outside quoted texts and names.
CL_API std::string withDollarPlaceholders(std::string_view sql);

}
