#pragma once

// A data file of the data module, reached through its per-thread access
// object (Access:VCO). Files are tables of the data module's SQLite
// database; Open() creates the table on first use. A failure is reported
// through the error handler given to SetErrors().

#include "ClassLib.h"

#include <string>
#include <string_view>

class ErrorClass;
struct sqlite3;

class CL_API FileManager {
public:
    explicit FileManager(std::string_view label);
    virtual ~FileManager();

    void SetErrors(ErrorClass* errors);
    ErrorClass* Errors() const { return m_errors; }

    // 0 on success; otherwise the error code, reported through Errors().
    int Open();
    int Close();
    bool isOpen() const { return m_db != nullptr; }
    int openCount() const { return m_opens; }

    const std::string& label() const { return m_label; }

private:
    std::string m_label;
    ErrorClass* m_errors = nullptr;
    sqlite3* m_db = nullptr;
    int m_opens = 0;
};
