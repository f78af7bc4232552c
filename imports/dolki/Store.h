#pragma once

// DOLKI's side of the database: one connection for the module, opened on
// first use, and again when the database path changes or the file at it is
// replaced (then the new file is checked as any other). A database that
// vanished is not made again (classlib/Database.h). Every statement binds
// its values; keys go in as the tables hold them. Internal to the module.

#include "classlib/SqlStatement.h"
#include "runtime/Result.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace dolki::store {

// A key as the tables hold it: Windows-1252 without the trailing blanks (or
// NULs) of a fixed-length field, as UTF-8. A key that still holds a control
// character is refused: no such key can be stored, so it could only ever
// stand for a shorter one that is.
struct Text {
    std::string_view cp1252;
};
// A procedure or control name: the same, upper-cased.
struct Name {
    std::string_view cp1252;
};
// A value stored as it is.
struct Utf8 {
    std::string_view utf8;
};
using Value = std::variant<Text, Name, Utf8, int64_t>;

// The module's connection, held by the calling thread while this lives; the
// same thread may take it again meanwhile, so that a transaction spans calls.
class Connection {
public:
    sqlite3* handle() const { return m_db; }

private:
    friend rt::Result<Connection> connect();
    Connection(std::unique_lock<std::recursive_mutex> lock, sqlite3* db);

    std::unique_lock<std::recursive_mutex> m_lock;
    sqlite3* m_db;
};

rt::Result<Connection> connect();

// Runs a statement that changes the tables.
rt::Result<void> run(std::string_view sql, std::initializer_list<Value> values);
// Runs a query and hands its first row to `read`; false when it has none.
rt::Result<bool> firstRow(std::string_view sql, std::initializer_list<Value> values,
    const std::function<void(const SqlStatement&)>& read);
// Runs statements of the module's own (no values), as BEGIN or COMMIT.
rt::Result<void> execute(const char* sql);

// Whether a text holds a control character anywhere, padding included.
bool hasControl(std::string_view text);
// Whether a key is blank: empty once its padding is gone.
bool blank(std::string_view cp1252);
// A text with its control characters shown as '?', for the trace.
std::string printable(std::string_view cp1252);
// A key for messages: clipped and printable, UTF-8.
std::string shown(std::string_view cp1252);

}
