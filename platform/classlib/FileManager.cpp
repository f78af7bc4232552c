#include "FileManager.h"

#include "ErrorClass.h"

#include "raxo/Database.h"
#include "runtime/Cp1252.h"
#include "runtime/ErrorCode.h"
#include "runtime/Trace.h"

#include <sqlite3.h>

FileManager::FileManager(std::string_view label)
    : m_label(label)
{
}

FileManager::FileManager(std::string_view label, ErrorClass* errors)
    : m_label(label)
    , m_errors(errors)
{
}

FileManager::~FileManager()
{
    if (m_db)
        sqlite3_close(m_db);
}

void FileManager::SetErrors(ErrorClass* errors)
{
    rt::trace::write("CALL", "FileManager.SetErrors label=" + rt::trace::quote(m_label) + " errors=" + rt::trace::ref(errors));
    m_errors = errors;
}

int FileManager::fail(int code, std::string_view message)
{
    rt::setErrorCode(code);
    if (m_errors)
        m_errors->Throw(code, message);
    else
        rt::trace::write("ERROR", "code=" + std::to_string(code) + " file=" + rt::trace::quote(m_label)
                + " text=" + rt::trace::quote(message) + " handler=null");
    return code;
}

int FileManager::Open()
{
    if (m_db) {
        ++m_opens;
        rt::setErrorCode(0);
        return 0;
    }
    std::string what = "No se pudo abrir el archivo de datos " + m_label + ". ";
    raxo::DatabaseOpen opened = raxo::openDatabase();
    if (!opened.db) {
        int code = FileError::NotADatabase;
        switch (opened.failure) {
        case raxo::DatabaseFailure::NoPath:
        case raxo::DatabaseFailure::Folder:
        case raxo::DatabaseFailure::Create:
            code = FileError::NotFound;
            break;
        case raxo::DatabaseFailure::Open:
            code = FileError::AccessDenied;
            break;
        default:
            break;
        }
        return fail(code, what + rt::fromUtf8(opened.error));
    }
    std::string quoted = "\"";
    for (char c : m_label)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted + " (id INTEGER PRIMARY KEY, record BLOB)";
    char* message = nullptr;
    if (sqlite3_exec(opened.db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string reason = message ? message : "error desconocido";
        sqlite3_free(message);
        sqlite3_close(opened.db);
        return fail(FileError::NotADatabase,
            what + rt::fromUtf8("No se pudo crear su tabla en " + opened.path + ": " + reason + "."));
    }
    m_db = opened.db;
    m_opens = 1;
    rt::setErrorCode(0);
    return 0;
}

int FileManager::Close()
{
    if (!m_db) {
        rt::setErrorCode(FileError::NotOpen);
        return FileError::NotOpen;
    }
    if (--m_opens == 0) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    rt::setErrorCode(0);
    return 0;
}
