/*
 * Runs the module's SQL on one database connection per thread at a time. connect() takes it from
 * the pool or opens it, sets qurvo.session to the session's token and leaves it in t_held, where
 * nested calls find it; the outermost Connection gives it back. run, firstRow and eachRow turn
 * their values into text through keyOf, then go through withConnection, which repeats a statement
 * once after a broken link. inTransaction and withSessionToken hold a Connection around their
 * work, so the statements inside share its transaction or token.
 */
#include "Store.h"

#include "DolkiAdmin.h"
#include "Session.h"

#include "classlib/ConnectionPool.h"
#include "classlib/Database.h"
#include "classlib/DatabaseError.h"
#include "classlib/StoreLocation.h"
#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"

#include <algorithm>

namespace dolki::store {

namespace {

std::string_view unpadded(std::string_view cp1252)
{
    while (!cp1252.empty() && (cp1252.back() == ' ' || cp1252.back() == '\0'))
        cp1252.remove_suffix(1);
    return cp1252;
}

bool isControl(char c)
{
    // Where char is signed, bytes from 0x80 up are negative: without the cast 'ñ' (0xF1) would be
    // -15 and pass for a control character.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

rt::Result<std::string> key(std::string_view cp1252, bool upper)
{
    // Clipped before the check, so NULs at the end are accepted as padding while one in the middle
    // is refused. As a Name, "abc" with two trailing blanks becomes "ABC".
    const std::string_view clipped = unpadded(cp1252);
    for (char c : clipped) {
        if (isControl(c))
            return rt::Error { DolkiError::Invalid,
                "El nombre \"" + shown(cp1252) + "\" contiene caracteres de control; no se acepta." };
    }
    return rt::toUtf8(upper ? rt::UPPER(clipped) : std::string(clipped));
}

rt::Result<std::vector<std::string>> bound(std::initializer_list<Value> values)
{
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const auto& value : values) {
        // The first refused key ends the call, before a connection is taken for the statement.
        auto text = keyOf(value);
        if (!text)
            return text.error();
        texts.push_back(std::move(*text));
    }
    return texts;
}

// After a broken link, the other free connections to the same server are
// broken too, though they do not know it yet.
void dropIdle() { database::pool().clear(); }

// Runs `work` with the thread's connection; when the link broke, once more
// on a new connection, unless a transaction of the thread was on the broken
// one (what that transaction did is gone with it).
template <class Work>
auto withConnection(Work&& work) -> decltype(work(std::declval<database::StoreConnection&>()))
{
    auto connection = connect();
    if (!connection)
        return connection.error();
    auto result = work(connection->store());
    if (result || result.error().code != DatabaseError::Connection)
        return result;
    dropIdle();
    if (!connection->renewable())
        return result;
    RT_TRY(connection->renew());
    return work(connection->store());
}

}

// What the thread's nested Connections share. depth counts them, location is the setting as it
// stood when the connection was taken, and discarded marks a connection whose renewal failed: the
// destructor keeps it out of the pool and connect() replaces it.
struct Connection::Held {
    std::unique_ptr<database::StoreConnection> connection;
    std::string location;
    int depth = 1;
    bool discarded = false;
    bool inTransaction = false;
};

namespace {
// Points to the Held that the thread's outermost Connection owns; null while the thread has none.
thread_local Connection::Held* t_held = nullptr;
}

Connection::Connection(Held* held, std::unique_ptr<Held> owned)
    : m_held(held)
    , m_owned(std::move(owned))
{
}

// The source is left with a null m_held, so its destructor does nothing and depth goes down once
// for each connect().
Connection::Connection(Connection&& other) noexcept
    : m_held(std::exchange(other.m_held, nullptr))
    , m_owned(std::move(other.m_owned))
{
}

Connection::~Connection()
{
    if (!m_held)
        return;
    // With two alive, the first to go leaves depth at 1 and the connection in use. The outermost
    // must go last, on its own thread, because it alone has the m_owned used below.
    if (--m_held->depth > 0)
        return;
    t_held = nullptr;
    auto connection = std::move(m_owned->connection);
    // Whether it is still current is asked when the pool gives it out again.
    if (m_owned->discarded || m_owned->location != database::path())
        return;
    database::pool().give(std::move(connection), std::move(m_owned->location));
}

database::StoreConnection& Connection::store() const { return *m_held->connection; }

bool Connection::renewable() const { return !m_held->inTransaction; }

rt::Result<void> Connection::renew() const
{
    auto opened = database::open();
    if (!opened) {
        // The old connection stays in place, marked, so that the thread's next connect() tries to
        // open another.
        m_held->discarded = true;
        return opened.error();
    }
    m_held->connection = std::move(opened->connection);
    m_held->discarded = false;
    return m_held->connection->keep("qurvo.session", session::token());
}

rt::Result<void> Connection::begin() const
{
    auto begun = store().begin();
    // Stays false when begin fails, so the connection may still be renewed.
    m_held->inTransaction = begun.ok();
    return begun;
}

rt::Result<void> Connection::commit() const
{
    m_held->inTransaction = false;
    return store().commit();
}

void Connection::rollback() const
{
    m_held->inTransaction = false;
    store().rollback();
}

rt::Result<Connection> connect()
{
    if (t_held) {
        // A held connection whose link broke since is replaced, when no
        // transaction was on it.
        if (!t_held->inTransaction && (t_held->discarded || !t_held->connection->current())) {
            auto opened = database::open();
            if (!opened)
                return opened.error();
            t_held->connection = std::move(opened->connection);
            t_held->discarded = false;
            RT_TRY(t_held->connection->keep("qurvo.session", session::token()));
        }
        // A sound connection is not given the session's token again here; that keeps the token set
        // by withSessionToken in force for the statements of its work.
        ++t_held->depth;
        return Connection(t_held);
    }
    const std::string location = database::path();
    auto connection = database::pool().take(location);
    if (!connection) {
        auto opened = database::open();
        if (!opened)
            return opened.error();
        connection = std::move(opened->connection);
    }
    // The server learns whose session this connection serves (none, after
    // a log-off) before the first statement of this use.
    RT_TRY(connection->keep("qurvo.session", session::token()));
    auto held = std::make_unique<Connection::Held>();
    held->connection = std::move(connection);
    held->location = location;
    t_held = held.get();
    // Read before the move: the order in which arguments are initialised is not fixed, and
    // held.get() could be null by then.
    Connection::Held* raw = held.get();
    return Connection(raw, std::move(held));
}

bool onServer()
{
    // A setting that cannot be read as a location counts as no server.
    auto location = database::readLocation(database::path());
    return location && location->kind == database::StoreLocation::Kind::Server;
}

// A nested call joins the outer transaction and undoes nothing itself when it fails, so the outer
// work must return that error for the whole to be rolled back.
rt::Result<void> inTransaction(const std::function<rt::Result<void>()>& work)
{
    auto connection = connect();
    if (!connection)
        return connection.error();
    // Within the thread's own transaction, the work is part of it.
    if (!connection->renewable())
        return work();
    RT_TRY(connection->begin());
    rt::Result<void> done = work();
    if (done)
        done = connection->commit();
    if (!done)
        connection->rollback();
    return done;
}

int64_t integer(const Row& row, std::size_t column)
{
    // A column past the end of the row reads as 0, and so does text that does not start with a
    // number.
    return column < row.size() ? std::atoll(row[column].c_str()) : 0;
}

rt::Result<std::string> keyOf(const Value& value)
{
    if (const auto* number = std::get_if<int64_t>(&value))
        return std::to_string(*number);
    // Bound as given, neither clipped nor checked for control characters, unlike Text and Name.
    if (const auto* utf8 = std::get_if<Utf8>(&value))
        return std::string(utf8->utf8);
    if (const auto* text = std::get_if<Text>(&value))
        return key(text->cp1252, false);
    return key(std::get<Name>(value).cp1252, true);
}

rt::Result<void> run(std::string_view sql, std::initializer_list<Value> values)
{
    auto texts = bound(values);
    if (!texts)
        return texts.error();
    return withConnection([&](database::StoreConnection& store) { return store.execute(sql, *texts); });
}

namespace {

rt::Result<database::Rows> rowsOf(std::string_view sql, std::initializer_list<Value> values)
{
    auto texts = bound(values);
    if (!texts)
        return texts.error();
    return withConnection([&](database::StoreConnection& store) { return store.query(sql, *texts); });
}

}

rt::Result<void> eachRow(
    std::string_view sql, std::initializer_list<Value> values, const std::function<void(const Row&)>& read)
{
    auto rows = rowsOf(sql, values);
    if (!rows)
        return rows.error();
    // The whole answer is in memory and the query's own hold on the connection has ended, so
    // `read` may run statements itself.
    for (const auto& row : *rows)
        read(row);
    return {};
}

rt::Result<bool> firstRow(
    std::string_view sql, std::initializer_list<Value> values, const std::function<void(const Row&)>& read)
{
    auto rows = rowsOf(sql, values);
    if (!rows)
        return rows.error();
    if (rows->empty())
        return false;
    read(rows->front());
    return true;
}

bool hasControl(std::string_view text) { return std::any_of(text.begin(), text.end(), isControl); }

bool blank(std::string_view cp1252) { return unpadded(cp1252).empty(); }

std::string printable(std::string_view cp1252)
{
    std::string out(cp1252);
    for (char& c : out) {
        if (isControl(c))
            c = '?';
    }
    return out;
}

std::string shown(std::string_view cp1252) { return rt::toUtf8(printable(unpadded(cp1252))); }

}

namespace dolki::store {

rt::Result<void> withSessionToken(const std::string& token, const std::function<rt::Result<void>()>& work)
{
    auto connection = connect();
    if (!connection)
        return connection.error();
    RT_TRY(connection->store().keep("qurvo.session", token));
    rt::Result<void> done = work();
    // The process's token is put back even when the work failed; the work's own error then goes
    // first, and a failure to put it back is reported only after good work.
    if (auto back = connection->store().keep("qurvo.session", session::token()); !back && done)
        return back;
    return done;
}

}
