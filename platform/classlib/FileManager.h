#pragma once

// A data file of the data module, reached through its per-thread access
// object (Access:VCO). Files are tables of the application's database
// (Database.h), made by the data module's migrations; Open() opens the
// database and checks that the file's table is there. A failure is
// reported through the error handler given to SetErrors() and returned as a
// non-zero code (also left in the thread's ERRORCODE); with no handler it
// goes to the trace only. An access object belongs to one thread, and
// owns its connection while the file is open: it cannot be copied. The
// connection comes from the process's pool (ConnectionPool.h) and goes
// back to it at the last Close(), so that opening a file again costs no
// new connection.

#include "ClassLib.h"

#include <memory>
#include <string>
#include <string_view>

class ErrorClass;

namespace database {
class StoreConnection;
}

namespace FileError {
inline constexpr int NotFound = 2;      // no database path, its folder or file cannot be made, or it vanished
inline constexpr int AccessDenied = 5;  // the file exists but cannot be opened
inline constexpr int NotOpen = 37;      // Close() of a file that is not open
inline constexpr int NotADatabase = 90; // not our database, a damaged one, or one lacking the file's table
}

class CL_API FileManager {
public:
    explicit FileManager(std::string_view label);
    // With a handler already in place, without the traced SetErrors() call.
    FileManager(std::string_view label, ErrorClass* errors);
    virtual ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    void SetErrors(ErrorClass* errors);
    ErrorClass* Errors() const { return m_errors; }

    // 0 on success; otherwise the error code, reported through Errors().
    // Opens nest: the file closes at the last Close().
    int Open();
    int Close();
    bool isOpen() const { return m_db != nullptr; }
    int openCount() const { return m_opens; }

    const std::string& label() const { return m_label; }

private:
    int fail(int code, std::string_view cp1252Message);

    std::string m_label;
    ErrorClass* m_errors = nullptr;
    std::unique_ptr<database::StoreConnection> m_db;
    std::string m_location; // the database setting m_db was opened for
    int m_opens = 0;
};
