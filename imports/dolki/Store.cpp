#include "Store.h"

#include "DolkiAdmin.h"

#include "classlib/Database.h"
#include "classlib/DatabaseError.h"
#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace dolki::store {

namespace {

// A statement of the connection, prepared once and kept for the next call
// of the same text; busy while a call runs it (a call made meanwhile by the
// same thread prepares one of its own).
struct KeptStatement {
    SqlStatement statement;
    bool busy = false;
};

std::recursive_mutex g_mutex;
SqliteDb g_db;
std::string g_path;
dev_t g_device = 0;
ino_t g_inode = 0;
// Of g_db, and gone before it.
std::map<std::string, KeptStatement, std::less<>> g_statements;

std::string_view unpadded(std::string_view cp1252)
{
    while (!cp1252.empty() && (cp1252.back() == ' ' || cp1252.back() == '\0'))
        cp1252.remove_suffix(1);
    return cp1252;
}

bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

rt::Result<std::string> key(std::string_view cp1252, bool upper)
{
    const std::string_view clipped = unpadded(cp1252);
    for (char c : clipped) {
        if (isControl(c))
            return rt::Error { DolkiError::Invalid,
                "El nombre \"" + shown(cp1252) + "\" contiene caracteres de control; no se acepta." };
    }
    return rt::toUtf8(upper ? rt::UPPER(clipped) : std::string(clipped));
}

rt::Result<void> bindAll(SqlStatement& statement, std::initializer_list<Value> values)
{
    for (const auto& value : values) {
        if (const auto* number = std::get_if<int64_t>(&value)) {
            statement.bind(*number);
        } else if (const auto* utf8 = std::get_if<Utf8>(&value)) {
            statement.bind(utf8->utf8);
        } else {
            const auto* text = std::get_if<Text>(&value);
            auto stored = text ? key(text->cp1252, false) : key(std::get<Name>(value).cp1252, true);
            if (!stored)
                return stored.error();
            statement.bind(*stored);
        }
    }
    return {};
}

// The statement of `sql` on the held connection, for one call: the kept one
// when it is free, reset and unbound once the call is done, so that no read
// stays open on the database between calls.
class CallStatement {
public:
    static rt::Result<CallStatement> take(std::string_view sql)
    {
        auto kept = g_statements.find(sql);
        if (kept == g_statements.end()) {
            auto made = SqlStatement::prepare(g_db.get(), sql);
            if (!made)
                return made.error();
            kept = g_statements.emplace(std::string(sql), KeptStatement { std::move(*made) }).first;
        } else if (kept->second.busy) {
            auto own = SqlStatement::prepare(g_db.get(), sql);
            if (!own)
                return own.error();
            return CallStatement(std::move(*own));
        }
        return CallStatement(kept->second);
    }
    CallStatement(CallStatement&& other) noexcept
        : m_kept(std::exchange(other.m_kept, nullptr))
        , m_own(std::move(other.m_own))
    {
    }
    CallStatement& operator=(CallStatement&&) = delete;
    ~CallStatement()
    {
        if (m_kept) {
            m_kept->statement.reset();
            m_kept->busy = false;
        }
    }

    SqlStatement& get() { return m_kept ? m_kept->statement : *m_own; }

private:
    explicit CallStatement(KeptStatement& kept)
        : m_kept(&kept)
    {
        kept.busy = true;
    }
    explicit CallStatement(SqlStatement own)
        : m_own(std::move(own))
    {
    }

    KeptStatement* m_kept = nullptr;
    std::optional<SqlStatement> m_own;
};

// Runs `work` on the statement, the connection held throughout.
template <class Work>
auto withStatement(std::string_view sql, std::initializer_list<Value> values, Work&& work)
    -> decltype(work(std::declval<SqlStatement&>()))
{
    auto connection = connect();
    if (!connection)
        return connection.error();
    auto statement = CallStatement::take(sql);
    if (!statement)
        return statement.error();
    if (auto bound = bindAll(statement->get(), values); !bound)
        return bound.error();
    return work(statement->get());
}

bool sameFile(const std::string& path)
{
    struct stat st {};
    return g_db && path == g_path && ::stat(path.c_str(), &st) == 0 && st.st_dev == g_device && st.st_ino == g_inode;
}

}

Connection::Connection(std::unique_lock<std::recursive_mutex> lock, sqlite3* db)
    : m_lock(std::move(lock))
    , m_db(db)
{
}

rt::Result<Connection> connect()
{
    std::unique_lock lock(g_mutex);
    const std::string path = database::path();
    // The same path may name another file by now (one removed, or replaced):
    // the old connection would answer from a file nobody sees.
    if (!sameFile(path)) {
        // A call of this thread still reads the old file: it is not changed
        // under it.
        if (std::any_of(g_statements.begin(), g_statements.end(), [](const auto& kept) { return kept.second.busy; }))
            return rt::Error { DatabaseError::Vanished,
                "La base de datos " + g_path + " cambió mientras se leía; no se sigue con otra." };
        g_statements.clear();
        g_db.reset();
        auto opened = database::open();
        if (!opened)
            return opened.error();
        g_db = std::move(opened->db);
        g_path = opened->path;
        struct stat st {};
        if (::stat(g_path.c_str(), &st) == 0) {
            g_device = st.st_dev;
            g_inode = st.st_ino;
        }
    }
    return Connection(std::move(lock), g_db.get());
}

rt::Result<void> run(std::string_view sql, std::initializer_list<Value> values)
{
    return withStatement(sql, values, [](SqlStatement& statement) { return statement.run(); });
}

rt::Result<bool> firstRow(std::string_view sql, std::initializer_list<Value> values,
    const std::function<void(const SqlStatement&)>& read)
{
    return withStatement(sql, values, [&](SqlStatement& statement) {
        auto row = statement.step();
        if (row && *row)
            read(statement);
        return row;
    });
}

rt::Result<void> execute(const char* sql)
{
    return run(sql, {});
}

bool hasControl(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), isControl);
}

bool blank(std::string_view cp1252)
{
    return unpadded(cp1252).empty();
}

std::string printable(std::string_view cp1252)
{
    std::string out(cp1252);
    for (char& c : out) {
        if (isControl(c))
            c = '?';
    }
    return out;
}

std::string shown(std::string_view cp1252)
{
    return rt::toUtf8(printable(unpadded(cp1252)));
}

}
