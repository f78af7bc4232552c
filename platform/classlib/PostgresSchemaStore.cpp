#include "PostgresSchemaStore.h"

#include "DatabaseError.h"
#include "ServerWaits.h"

#include <libpq-fe.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <optional>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace database {

namespace {

// Frees the result on every way out of a function, early error returns included.
struct PgClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgClear>;

// libpq ends its messages with a line break, which would spoil the sentences they are put into. A
// null text gives an empty string.
std::string trimmed(const char* text)
{
    std::string out = text ? text : "";
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back())))
        out.pop_back();
    return out;
}

// CREATE TABLE IF NOT EXISTS and others talk on stderr unless told not to.
void quiet(void*, const char*) { }

// "2 s", "2500 ms".
std::string shownDuration(std::chrono::milliseconds wait)
{
    if (wait.count() % 1000 == 0)
        return std::to_string(wait.count() / 1000) + " s";
    return std::to_string(wait.count()) + " ms";
}

// A null result, or an error without an SQLSTATE, answers false; the caller then has only the
// connection's status to go by.
bool aboutTheLink(const PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (!state)
        return false;
    const std::string code = state;
    // Class 08: connection exceptions; 57P01-57P03: the server shutting down
    // or starting.
    return code.starts_with("08") || code == "57P01" || code == "57P02" || code == "57P03";
}

}

// Defined here so that the header can do with a forward declaration of pg_conn and no libpq
// include.
void PgFinish::operator()(pg_conn* connection) const { PQfinish(connection); }

// Copies the text while remembering which quote is open. "a = ?1 AND b = '?2'" becomes "a = $1 AND
// b = '?2'". A doubled quote inside a text closes and reopens it at once, so the state stays
// right.
std::string withDollarPlaceholders(std::string_view sql)
{
    std::string out;
    out.reserve(sql.size());
    char quote = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?' && i + 1 < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i + 1]))) {
            // Only the mark is replaced; the digits are copied by the following rounds, so ?12
            // becomes $12. A question mark without a digit after it stays, as it may be an
            // operator.
            out += '$';
            continue;
        }
        out += c;
    }
    return out;
}

rt::Result<std::unique_ptr<PostgresSchemaStore>> PostgresSchemaStore::connect(const StoreLocation& location)
{
    // The setting's own values win over those before it (given before the
    // string, which libpq expands in its place); the texts come and go as
    // UTF-8 whatever the server or the desk's locale says. The keepalives
    // tell a dead link from an idle one within a minute and a half, and
    // tcp_user_timeout ends a link whose data goes unanswered as long as
    // the desk would wait for an answer.
    const std::string unanswered = std::to_string(answerWait(serverWaits().statement).count());
    const char* const keys[] = { "connect_timeout", "fallback_application_name", "keepalives", "keepalives_idle",
        "keepalives_interval", "keepalives_count", "tcp_user_timeout", "dbname", "client_encoding", nullptr };
    const char* const values[] = { "10", "qurvo", "1", "60", "10", "3", unanswered.c_str(), location.value.c_str(),
        "UTF8", nullptr };
    std::unique_ptr<pg_conn, PgFinish> connection(PQconnectdbParams(keys, values, 1));
    if (!connection)
        return rt::Error { DatabaseError::Connection,
            "No se pudo conectar con el " + location.shown + ": no hay memoria para la conexión." };
    if (PQstatus(connection.get()) != CONNECTION_OK)
        return rt::Error { DatabaseError::Connection,
            "No se pudo conectar con el " + location.shown + ": " + trimmed(PQerrorMessage(connection.get())) };
    PQsetNoticeProcessor(connection.get(), quiet, nullptr);
    // Never blocked in a send: every wait is the store's own, bounded.
    PQsetnonblocking(connection.get(), 1);
    std::unique_ptr<PostgresSchemaStore> store(new PostgresSchemaStore(std::move(connection), location.shown));
    RT_TRY(store->limitWaits());
    return store;
}

PostgresSchemaStore::PostgresSchemaStore(std::unique_ptr<pg_conn, PgFinish> connection, std::string shown)
    : m_connection(std::move(connection))
    , m_shown(std::move(shown))
    , m_answerWait(answerWait(serverWaits().statement))
    , m_giveUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

PostgresSchemaStore::~PostgresSchemaStore()
{
    if (m_giveUp >= 0)
        ::close(m_giveUp);
}

bool PostgresSchemaStore::current() const { return m_connection && PQstatus(m_connection.get()) == CONNECTION_OK; }

rt::Result<void> PostgresSchemaStore::limitWaits()
{
    // A limit that the desk's own connection string set (its options, a
    // service file's, PGOPTIONS) reaches the server as the client's, and
    // wins; the settings' set the rest, over the server's configuration.
    const ServerWaits waits = serverWaits();
    auto rows = query("SELECT name, setting, source = 'client',"
                      " CASE WHEN source <> 'client' THEN set_config(name, CASE name WHEN 'statement_timeout' THEN '"
        + std::to_string(waits.statement.count()) + "' ELSE '" + std::to_string(waits.lock.count())
        + "' END, false) END FROM pg_catalog.pg_settings WHERE name IN ('statement_timeout', 'lock_timeout')");
    if (!rows)
        return rows.error();
    for (const auto& row : *rows) {
        if (row.size() == 4 && row[0] == "statement_timeout" && row[2] == "t")
            m_answerWait = answerWait(std::chrono::milliseconds(std::atoll(row[1].c_str())));
    }
    return {};
}

// What a statement sent came back with: the server's result, or none
// because the desk stopped waiting.
struct PostgresSchemaStore::Answer {
    enum class Kind {
        Result,
        Unanswered, // the answer wait ran out
        GivenUp,    // giveUpWaits()
    };
    Kind kind = Kind::Result;
    PgResult result;
};

PostgresSchemaStore::Answer PostgresSchemaStore::answer(std::chrono::steady_clock::time_point deadline)
{
    PGconn* connection = m_connection.get();
    const WaitInProgress registered(m_giveUp);
    // Until the socket is ready for `events`, or the desk stops waiting.
    auto ready = [&](short events) -> std::optional<Answer::Kind> {
        pollfd fds[] = { { PQsocket(connection), events, 0 }, { m_giveUp, POLLIN, 0 } };
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return Answer::Kind::Unanswered;
            const int polled = ::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled > 0 && fds[1].revents)
                return Answer::Kind::GivenUp;
            // Ready, or a socket that libpq itself will find broken.
            if (polled != 0)
                return std::nullopt;
        }
    };
    // What was sent may not have gone whole yet.
    for (int unsent = PQflush(connection); unsent > 0; unsent = PQflush(connection)) {
        if (auto stopped = ready(POLLIN | POLLOUT))
            return { *stopped, nullptr };
        if (!PQconsumeInput(connection))
            break;
    }
    Answer out;
    for (;;) {
        while (PQisBusy(connection)) {
            if (auto stopped = ready(POLLIN))
                return { *stopped, nullptr };
            if (!PQconsumeInput(connection))
                break;
        }
        PgResult next(PQgetResult(connection));
        if (!next)
            return out;
        // The first failure is the one that says why.
        const auto status = PQresultStatus(out.result.get());
        if (!out.result || status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            out.result = std::move(next);
    }
}

rt::Error PostgresSchemaStore::failure(const Answer& answer)
{
    if (answer.kind != Answer::Kind::Result) {
        // Half a conversation cannot go on: the connection is closed, and
        // the next request opens another.
        m_connection.reset();
        m_prepared.clear();
        if (answer.kind == Answer::Kind::GivenUp)
            return { DatabaseError::Timeout,
                "Se dejó de esperar la respuesta del " + m_shown + ": el programa termina." };
        return { DatabaseError::Timeout,
            "El " + m_shown + " no respondió en " + shownDuration(m_answerWait) + "; se cerró la conexión." };
    }
    const PGresult* result = answer.result.get();
    PGconn* connection = m_connection.get();
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const std::string why = primary ? trimmed(primary) : trimmed(PQerrorMessage(connection));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state && std::string_view(state) == "55P03")
        return { DatabaseError::Timeout,
            "Otra sesión del " + m_shown + " retiene lo que se pedía más de lo que se espera (lock_timeout): " + why
                + "." };
    if (state && std::string_view(state) == "57014")
        return { DatabaseError::Timeout,
            "La consulta al " + m_shown + " duró más de lo que se espera (statement_timeout): " + why + "." };
    if (PQstatus(connection) != CONNECTION_OK || aboutTheLink(result))
        return { DatabaseError::Connection, "Se perdió la conexión con el " + m_shown + ": " + why };
    // 42501, a privilege or a row-level security policy: the server's own
    // rules said no to this role or to this connection's session.
    if (state && std::string_view(state) == "42501")
        return { DatabaseError::Query,
            "El " + m_shown + " no permite esto a este rol o a esta sesión (quizá la sesión caducó: vuelva a entrar): "
                + why + "." };
    return { DatabaseError::Query, "Error de la base de datos: " + why + "." };
}

rt::Result<Rows> PostgresSchemaStore::query(std::string_view sql, std::span<const std::string> values)
{
    if (!m_connection)
        return rt::Error { DatabaseError::Connection,
            "Se perdió la conexión con el " + m_shown + ": se cerró al no responder a tiempo." };
    PGconn* connection = m_connection.get();
    if (!current())
        return failure({});
    const auto deadline = std::chrono::steady_clock::now() + m_answerWait;

    std::vector<const char*> texts;
    texts.reserve(values.size());
    for (const auto& value : values)
        texts.push_back(value.c_str());
    Answer answered;
    if (values.empty()) {
        // Run once and done (a migration's step, a look at the catalog): an
        // unnamed statement, parsed, bound and run in one round trip.
        if (!PQsendQueryParams(connection, std::string(sql).c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
            return failure({});
        answered = answer(deadline);
    } else {
        auto named = m_prepared.find(sql);
        if (named == m_prepared.end()) {
            const std::string name = "qurvo_" + std::to_string(m_prepared.size() + 1);
            if (!PQsendPrepare(connection, name.c_str(), withDollarPlaceholders(sql).c_str(), 0, nullptr))
                return failure({});
            Answer prepared = answer(deadline);
            if (prepared.kind != Answer::Kind::Result || PQresultStatus(prepared.result.get()) != PGRES_COMMAND_OK)
                return failure(prepared);
            named = m_prepared.emplace(std::string(sql), name).first;
        }
        if (!PQsendQueryPrepared(
                connection, named->second.c_str(), static_cast<int>(texts.size()), texts.data(), nullptr, nullptr, 0))
            return failure({});
        answered = answer(deadline);
    }
    const PGresult* result = answered.result.get();
    const auto status = PQresultStatus(result);
    if (answered.kind != Answer::Kind::Result || (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK))
        return failure(answered);
    Rows rows;
    const int count = PQntuples(result);
    const int columns = PQnfields(result);
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        auto& row = rows.emplace_back();
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.emplace_back(PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c)));
    }
    return rows;
}

rt::Result<void> PostgresSchemaStore::execute(std::string_view sql, std::span<const std::string> values)
{
    auto rows = query(sql, values);
    if (!rows)
        return rows.error();
    return {};
}

rt::Result<StoreMarking> PostgresSchemaStore::marking()
{
    // The catalog is asked first because selecting from a missing table is an error, and inside a
    // transaction it would make every later statement fail.
    auto there = query("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                       " WHERE n.nspname = current_schema() AND c.relname = 'qurvo_store' AND c.relkind = 'r'");
    if (!there)
        return there.error();
    StoreMarking marking;
    if (there->empty())
        return marking;
    auto rows = query("SELECT application, format FROM qurvo_store");
    if (!rows)
        return rows.error();
    // An existing but empty table still counts as ours, with the default format. One row naming
    // another application makes the whole database foreign.
    marking.kind = StoreMarking::Kind::Ours;
    for (const auto& row : *rows) {
        if (row.size() != 2 || row[0] != "QURVO")
            return StoreMarking { StoreMarking::Kind::Foreign, 0 };
        marking.format = std::atol(row[1].c_str());
    }
    return marking;
}

rt::Result<std::string> PostgresSchemaStore::stamp()
{
    // One round trip: the mark and format, the migrations applied, and a
    // digest of the schema's relations and columns as the catalog has them
    // (a table made, dropped or altered has rows of a new transaction there).
    auto rows = query(
        "SELECT (SELECT string_agg(application || ' ' || format, ',' ORDER BY application)"
        " FROM qurvo_store) || '/' || (SELECT string_agg(component || '.' || version, ','"
        " ORDER BY component, version) FROM qurvo_migrations) || '/' || (SELECT md5(string_agg("
        "c.oid::text || ' ' || c.xmin::text || ' ' || coalesce(a.xmin::text, ''), ',' ORDER BY c.oid, a.attnum))"
        " FROM pg_catalog.pg_class c LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid"
        " AND a.attnum > 0 WHERE c.relnamespace = current_schema()::regnamespace)");
    if (!rows)
        return rows.error();
    if (rows->empty() || rows->front().empty())
        return std::string();
    return rows->front().front();
}

rt::Result<void> PostgresSchemaStore::mark(long format)
{
    if (auto made = execute(
            "CREATE TABLE IF NOT EXISTS qurvo_store (application TEXT PRIMARY KEY, format INTEGER NOT NULL)");
        !made)
        return made;
    // `application` is the primary key, so a second marking updates the row: mark(3) and then
    // mark(4) leave one row with format 4.
    const std::string values[] = { std::to_string(format) };
    return execute("INSERT INTO qurvo_store (application, format) VALUES ('QURVO', ?1)"
                   " ON CONFLICT (application) DO UPDATE SET format = excluded.format",
        values);
}

rt::Result<std::map<std::string, StoredTable>> PostgresSchemaStore::tables()
{
    // The catalog itself: information_schema answers the same a hundred
    // times slower, and every new connection asks.
    std::map<std::string, StoredTable> found;
    // One row per column. The outer join keeps relations without columns to show: a table with a
    // and b gives two rows, a view gives one with a NULL name. A positive attnum leaves out the
    // system columns.
    auto rows = query("SELECT c.relname, c.relkind, a.attname FROM pg_catalog.pg_class c"
                      " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                      " LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0"
                      " AND NOT a.attisdropped AND c.relkind IN ('r', 'p')"
                      " WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"
                      " AND c.relname <> 'qurvo_store'");
    if (!rows)
        return rows.error();
    for (const auto& row : *rows) {
        auto& table = found[row[0]];
        // Partitioned tables ('p') count as tables. Views, materialized views and foreign tables
        // are flagged as views and get no columns.
        table.view = row[1] != "r" && row[1] != "p";
        if (!row[2].empty())
            table.columns.insert(row[2]);
    }
    return found;
}

rt::Result<void> PostgresSchemaStore::begin()
{
    RT_TRY(execute("BEGIN"));
    const std::string key[] = { std::to_string(kAdvisoryLock) };
    if (auto locked = execute("SELECT pg_advisory_xact_lock(CAST(?1 AS BIGINT))", key); !locked) {
        rollback();
        return locked;
    }
    return {};
}

// Takes no advisory lock, so a reader does not queue behind a desk that is in begin's transaction.
rt::Result<void> PostgresSchemaStore::beginReading()
{
    // Repeatable read: every statement of the transaction, the catalog's
    // included, sees the snapshot its first one took.
    return execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

rt::Result<void> PostgresSchemaStore::send(const std::string& name, const std::string& value)
{
    const std::string values[] = { name, value };
    return execute("SELECT set_config(?1, ?2, false)", values);
}

rt::Result<void> PostgresSchemaStore::commit() { return execute("COMMIT"); }

void PostgresSchemaStore::rollback()
{
    if (current())
        (void)execute("ROLLBACK");
}

}
