#pragma once

// DOLKI's side of the database: one connection for the module, opened on
// first use (and again when the database path changes), with the security
// tables created if they are missing. Every statement binds its values.
// Internal to the module.

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dolki::store {

// Runs `work` on the connection, one caller at a time. False, with
// lastError() saying why, when the database cannot be opened or `work`
// returns false.
bool withDatabase(const std::function<bool(sqlite3*)>& work);

// Texts as stored: Windows-1252 clipped of trailing blanks, as UTF-8.
std::string text(std::string_view cp1252);
// Names of procedures and controls as stored: clipped and upper-cased too.
std::string name(std::string_view cp1252);

void setError(std::string utf8);
std::string error();

// A prepared statement with its values bound in order.
class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(std::string_view utf8);
    Statement& bind(int64_t value);
    // SQLITE_ROW, SQLITE_DONE or an error code (then lastError() is set).
    int step();
    bool run() { return step() == SQLITE_DONE; }
    std::string columnText(int column);
    int64_t columnInt(int column);
    bool ok() const { return m_stmt != nullptr; }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_next = 1;
};

}
