#pragma once

// DOLKI's side of the database: connections of the module, on whichever
// store the database setting names (classlib/Database.h). A thread takes
// one for as long as a Connection lives, and the same thread taking one
// again meanwhile gets the same, so that a transaction spans calls. Free
// connections are kept in the process's pool (classlib/ConnectionPool.h,
// which the data files share) for the next request while they are current and the
// setting still names their database; one that is no longer current (a
// server that went away, a file removed or replaced) is dropped, and a new
// one is opened and checked as any other. A database that vanished is not
// made again.
//
// A statement that finds the link to the server broken, outside a
// transaction, is run once more on a new connection (the thread's held one
// replaced too): a server that was restarted answers the next request
// without the program restarting.
//
// Every statement binds its values; keys go in as the tables hold them.
// Internal to the module.

#include "classlib/StoreConnection.h"
#include "runtime/Result.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// One row of a query's answer, each column as UTF-8 text.
using Row = std::vector<std::string>;
int64_t integer(const Row& row, std::size_t column);

class Connection {
public:
    struct Held;

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    ~Connection();

    database::StoreConnection& store() const;
    // Whether no transaction of the thread is on it, so that after a broken
    // link it may be replaced; renew() replaces it with a new one.
    bool renewable() const;
    rt::Result<void> renew() const;
    // A transaction on this connection (one writer at a time, across desks).
    rt::Result<void> begin() const;
    rt::Result<void> commit() const;
    void rollback() const;

private:
    friend rt::Result<Connection> connect();

    // Whether the database setting names a server rather than a file.
    bool onServer();
    // Runs `work` in one transaction of the thread's connection (one writer at
    // a time, across desks): what it does is kept whole when it succeeds, and
    // undone when it or the commit fails.
    rt::Result<void> inTransaction(const std::function<rt::Result<void>()>& work);
    // Runs `work` on the thread's connection with the server told that its
    // session is the one `token` names (a login's, before the process's session
    // begins), then the process's own again.
    rt::Result<void> withSessionToken(const std::string& token, const std::function<rt::Result<void>()>& work);
    explicit Connection(Held* held, std::unique_ptr<Held> owned = {});

    Held* m_held;
    std::unique_ptr<Held> m_owned; // set on the outermost Connection of the thread
};

rt::Result<Connection> connect();

// Whether the database setting names a server rather than a file.
bool onServer();
// Runs `work` in one transaction of the thread's connection (one writer at
// a time, across desks): what it does is kept whole when it succeeds, and
// undone when it or the commit fails.
rt::Result<void> inTransaction(const std::function<rt::Result<void>()>& work);
// Runs `work` on the thread's connection with the server told that its
// session is the one `token` names (a login's, before the process's session
// begins), then the process's own again.
rt::Result<void> withSessionToken(const std::string& token, const std::function<rt::Result<void>()>& work);

// The key a value is stored under (Text or Name), or the error that refuses it.
rt::Result<std::string> keyOf(const Value& value);

// Runs a statement that changes the tables.
rt::Result<void> run(std::string_view sql, std::initializer_list<Value> values);
// Runs a query and hands its first row to `read`; false when it has none.
rt::Result<bool> firstRow(
    std::string_view sql, std::initializer_list<Value> values, const std::function<void(const Row&)>& read);
// Runs a query and hands every row to `read`.
rt::Result<void> eachRow(
    std::string_view sql, std::initializer_list<Value> values, const std::function<void(const Row&)>& read);

// Whether a text holds a control character anywhere, padding included.
bool hasControl(std::string_view text);
// Whether a key is blank: empty once its padding is gone.
bool blank(std::string_view cp1252);
// A text with its control characters shown as '?', for the trace.
std::string printable(std::string_view cp1252);
// A key for messages: clipped and printable, UTF-8.
std::string shown(std::string_view cp1252);

}
