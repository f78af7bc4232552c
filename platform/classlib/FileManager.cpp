#include "FileManager.h"

#include "ConnectionPool.h"
#include "Database.h"
#include "ErrorClass.h"
#include "StoreConnection.h"

#include "runtime/Cp1252.h"
#include "runtime/ErrorCode.h"
#include "runtime/Trace.h"

namespace {

int fileErrorOf(int databaseError)
{
    switch (databaseError) {
    case DatabaseError::NoPath:
    case DatabaseError::Folder:
    case DatabaseError::Create:
    case DatabaseError::Vanished: return FileError::NotFound;
    case DatabaseError::Location: return FileError::NotFound;
    case DatabaseError::Open:
    case DatabaseError::Connection:
    case DatabaseError::Timeout: return FileError::AccessDenied;
    default: return FileError::NotADatabase;
    }
}

// Doubling inner quotes keeps the label one SQL identifier: a"b becomes "a""b".
std::string quotedName(std::string_view label)
{
    std::string quoted = "\"";
    for (char c : label)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

}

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
        database::pool().give(std::move(m_db), std::move(m_location));
}

void FileManager::SetErrors(ErrorClass* errors)
{
    rt::trace::write(
        "CALL", "FileManager.SetErrors label=" + rt::trace::quote(m_label) + " errors=" + rt::trace::ref(errors));
    m_errors = errors;
}

int FileManager::fail(int code, std::string_view message)
{
    rt::setErrorCode(code);
    if (m_errors)
        m_errors->Throw(code, message);
    else
        rt::trace::write("ERROR",
            "code=" + std::to_string(code) + " file=" + rt::trace::quote(m_label) + " text=" + rt::trace::quote(message)
                + " handler=null");
    return code;
}

int FileManager::Open()
{
    if (m_db) {
        ++m_opens;
        rt::setErrorCode(0);
        return 0;
    }
    const std::string what = "No se pudo abrir el archivo de datos " + m_label + ". ";
    // A free connection of the process for the location, else a new one.
    std::string location = database::path();
    std::unique_ptr<database::StoreConnection> connection = database::pool().take(location);
    // A file's mark, format and tables are looked at on every open (its
    // header, in the cache): one changed under the program is examined anew.
    if (connection && !database::stillExamined(*connection, location))
        connection.reset();
    std::string where = connection ? connection->where() : std::string();
    if (!connection) {
        auto opened = database::open();
        if (!opened)
            return fail(fileErrorOf(opened.error().code), what + rt::fromUtf8(opened.error().message));
        connection = std::move(opened->connection);
        where = std::move(opened->where);
    }
    // The file is its table, with the columns its records live in; looked
    // at once on each connection.
    if (!connection->checked(m_label)) {
        auto table = connection->query("SELECT id, record FROM " + quotedName(m_label) + " LIMIT 0");
        if (!table)
            return fail(table.error().code == DatabaseError::Connection || table.error().code == DatabaseError::Timeout
                    ? FileError::AccessDenied
                    : FileError::NotADatabase,
                what + rt::fromUtf8("Su tabla falta en " + where + " o no es la esperada: " + table.error().message));
        connection->noteChecked(m_label);
    }
    m_db = std::move(connection);
    m_location = std::move(location);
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
    // Kept for the next open of a data file on any thread of the process.
    if (--m_opens == 0)
        database::pool().give(std::move(m_db), std::move(m_location));
    rt::setErrorCode(0);
    return 0;
}
