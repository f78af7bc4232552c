/*
 * Turns the configured path into an open SQLite handle in stages: folder, file, connection, then a
 * first read of the schema. A stage runs once the one before it has succeeded, and failures leave
 * through failed(), so the caller gets either an open handle or a null one with the reason and a
 * message.
 */
#include "Database.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace raxo {

namespace {

// Callers build the message before this runs, so sqlite3_errmsg still reads from an open handle. A
// failed sqlite3_open_v2 usually leaves a handle too, which is closed here.
DatabaseOpen failed(DatabaseOpen result, DatabaseFailure failure, std::string error)
{
    if (result.db)
        sqlite3_close(result.db);
    result.db = nullptr;
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

// Makes the path level by level: /a/b tries /, /a and /a/b. EEXIST also comes back for a plain
// file, hence the closing stat. Folders already there keep their mode.
bool makeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}

DatabaseOpen openDatabase()
{
    DatabaseOpen result;
    result.path = databasePath();
    const std::string& path = result.path;
    if (path.empty())
        return failed(result, DatabaseFailure::NoPath,
            "No hay ruta para la base de datos: indique una o defina QURVO_DB.");

    auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !makeFolders(folder))
        return failed(result, DatabaseFailure::Folder,
            "No se pudo crear la carpeta de la base de datos " + folder.string() + ": " + std::strerror(errno) + ".");

    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return failed(result, DatabaseFailure::NotAFile,
                path + " no es un archivo de base de datos (hay una carpeta u otro objeto en su lugar); no se ha tocado.");
    } else if (errno == ENOENT) {
        // O_EXCL means create or fail, so a file that another process made since the stat is kept
        // as it is, and EEXIST simply goes on. SQLite takes an empty file as a valid empty
        // database.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failed(result, DatabaseFailure::Create,
                "No se pudo crear la base de datos " + path + ": " + std::strerror(errno) + ".");
        if (fd >= 0)
            ::close(fd);
    } else {
        return failed(result, DatabaseFailure::Open,
            "No se pudo abrir la base de datos " + path + ": " + std::strerror(errno) + ".");
    }

    // Never SQLITE_OPEN_CREATE: the file exists by now, and if it vanished
    // in between it is better reported than silently made again elsewhere.
    int rc = sqlite3_open_v2(path.c_str(), &result.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return failed(result, DatabaseFailure::Open,
            "No se pudo abrir la base de datos " + path + ": " + sqlite3_errstr(rc) + ".");
    sqlite3_extended_result_codes(result.db, 1);
    // Set before the schema read, so that this read too waits up to 10 seconds for a lock held by
    // another connection.
    sqlite3_busy_timeout(result.db, 10000);

    // Opening is lazy in SQLite; reading the schema is what tells a database
    // from any other file, before anything could be written to it.
    rc = sqlite3_exec(result.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Extended codes carry the primary one in the low byte: SQLITE_CORRUPT_INDEX, 779, gives
        // 11, which is SQLITE_CORRUPT.
        int primary = rc & 0xFF;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            return failed(result, DatabaseFailure::NotADatabase,
                path + " no es una base de datos válida (" + sqlite3_errstr(rc) + "); no se ha modificado.");
        return failed(result, DatabaseFailure::Open,
            "No se pudo leer la base de datos " + path + ": " + sqlite3_errmsg(result.db) + ".");
    }
    return result;
}

}
