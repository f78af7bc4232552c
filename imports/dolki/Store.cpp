#include "Store.h"

#include "DolkiAdmin.h"

#include "classlib/Database.h"
#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"

#include <algorithm>

#include <sys/stat.h>

namespace dolki::store {

namespace {

std::recursive_mutex g_mutex;
SqliteDb g_db;
std::string g_path;
dev_t g_device = 0;
ino_t g_inode = 0;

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

rt::Result<SqlStatement> prepared(const Connection& connection, std::string_view sql, std::initializer_list<Value> values)
{
    auto statement = SqlStatement::prepare(connection.handle(), sql);
    if (!statement)
        return statement.error();
    for (const auto& value : values) {
        if (const auto* number = std::get_if<int64_t>(&value)) {
            statement->bind(*number);
        } else if (const auto* utf8 = std::get_if<Utf8>(&value)) {
            statement->bind(utf8->utf8);
        } else {
            const auto* text = std::get_if<Text>(&value);
            auto stored = text ? key(text->cp1252, false) : key(std::get<Name>(value).cp1252, true);
            if (!stored)
                return stored.error();
            statement->bind(*stored);
        }
    }
    return statement;
}

// Runs `work` on the statement, the connection held throughout.
template <class Work>
auto withStatement(std::string_view sql, std::initializer_list<Value> values, Work&& work)
    -> decltype(work(std::declval<SqlStatement&>()))
{
    auto connection = connect();
    if (!connection)
        return connection.error();
    auto statement = prepared(*connection, sql, values);
    if (!statement)
        return statement.error();
    return work(*statement);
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
