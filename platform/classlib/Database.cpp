#include "Database.h"

#include "PostgresSchemaStore.h"
#include "Schema.h"
#include "SqliteSchemaStore.h"
#include "StoreLocation.h"

#include "runtime/Cp1252.h"
#include "runtime/Trace.h"
#include "runtime/UserFolders.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace database {

namespace {

std::mutex g_mutex;
std::string g_path;             // UTF-8; empty until the program sets one
std::set<std::string> g_opened; // the paths this session has opened

// What the examination of a location found, kept for the process.
struct Examined {
    std::string stamp;
    unsigned long parts = 0;
};
std::map<std::string, Examined> g_examined; // by the location's value

rt::Error failure(int code, std::string message) { return { code, std::move(message) }; }

}

bool makeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        // A folder that is already there keeps its mode; 0700 goes to the ones made here.
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST also comes back for a plain file of that name, so the last part is checked to be a
    // folder, or a link to one.
    struct stat st { };
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool openedBefore(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    return g_opened.contains(path);
}

void warn(const std::string& text)
{
    rt::trace::write("WARNING", text);
    std::fprintf(stderr, "QURVO: %s\n", text.c_str());
}

rt::Error notAFile(const std::string& path)
{
    return failure(DatabaseError::NotAFile,
        path + " no es un archivo de base de datos (hay una carpeta u otro objeto en su lugar); no se ha tocado.");
}

// A database of ours is its owner's alone. Only a file found to be ours is
// changed, and only after it was.
void tighten(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    struct stat st { };
    // 077 covers the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0 and is
    // left alone. The mode is read and changed through the same descriptor, so both concern the
    // same file even if the path is renamed meanwhile.
    if (fd < 0 || ::fstat(fd, &st) != 0 || (st.st_mode & 077) == 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (::fchmod(fd, 0600) == 0)
        warn("la base de datos " + path + " era legible por otros usuarios (modo " + mode
            + "); ahora solo la lee su dueño (0600).");
    else
        warn("la base de datos " + path + " es legible por otros usuarios (modo " + mode
            + ") y no se pudo cambiar a 0600: " + std::strerror(errno) + ".");
    ::close(fd);
}

rt::Result<void> createNew(const std::string& path)
{
    // The file has its private mode from the moment it exists. O_EXCL means an existing file is
    // not opened here, and EEXIST counts as success because another process may have made it since
    // the caller looked; connect() then examines whatever is there. The new file is empty, which
    // SQLite reads as a database without tables.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST)
        return failure(
            DatabaseError::Create, "No se pudo crear la base de datos " + path + ": " + std::strerror(errno) + ".");
    if (fd >= 0)
        ::close(fd);
    return {};
}

// The first reading of a connection, which tells a database from any other
// file; `shown` names the file in messages. Gives back SQLite's code: OK,
// or, on a read-only connection, SQLITE_READONLY_ROLLBACK for a hot journal
// that only a writer could roll back.
rt::Result<int> readSchema(sqlite3* db, const std::string& shown)
{
    const int read = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (read == SQLITE_OK || read == SQLITE_READONLY_ROLLBACK)
        return read;
    const int primary = read & 0xFF;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        return failure(DatabaseError::NotADatabase,
            shown + " no es una base de datos válida (" + sqlite3_errstr(read) + "); no se ha modificado.");
    return failure(DatabaseError::Open, "No se pudo leer la base de datos " + shown + ": " + sqlite3_errmsg(db) + ".");
}

// A connection to the file at `path` (named `shown` in messages).
rt::Result<SqliteDb> openConnection(const std::string& path, const std::string& shown, int flags)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    SqliteDb db(raw);
    if (rc != SQLITE_OK)
        return failure(
            DatabaseError::Open, "No se pudo abrir la base de datos " + shown + ": " + sqlite3_errstr(rc) + ".");
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), 10000);
    return db;
}

rt::Result<SqliteDb> connect(const std::string& path)
{
    // Never SQLITE_OPEN_CREATE: the file exists by now, and if it vanished
    // in between it is better reported than silently made again.
    auto db = openConnection(path, path, SQLITE_OPEN_READWRITE);
    if (!db)
        return db.error();

    // Opening is lazy in SQLite; reading the schema is what tells a database
    // from any other file, before anything could be written to it.
    RT_TRY(readSchema(db->get(), path));
    return db;
}

}

// Takes effect at the next open(); connections already handed out stay as they are. An empty
// string brings back the environment variable and the default.
void setPath(std::string utf8)
{
    std::lock_guard lock(g_mutex);
    g_path = std::move(utf8);
}

std::string path()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_path.empty())
            return g_path;
    }
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("QURVO_DB"); env && *env)
        return env;
    const std::string folder = rt::userDataFolder();
    // Without a user data folder the result is empty, which open() reports as NoPath.
    return folder.empty() ? std::string() : folder + "/qurvo.db";
}

std::string shownPath()
{
    const std::string value = path();
    auto location = readLocation(value);
    if (location)
        return location->shown;
    // A connection string that could not be read is not echoed, since it may hold a password in a
    // part that was not recognised.
    return namesAServer(value) ? "servidor PostgreSQL (cadena de conexión no válida)" : value;
}

namespace {

bool examinedAs(const std::string& location, const std::string& stamp, unsigned long parts)
{
    std::lock_guard lock(g_mutex);
    auto found = g_examined.find(location);
    return found != g_examined.end() && found->second.stamp == stamp && found->second.parts == parts;
}

void noteExamined(const std::string& location, std::string stamp)
{
    const unsigned long parts = partsGeneration();
    std::lock_guard lock(g_mutex);
    g_examined[location] = { std::move(stamp), parts };
}

// Brings the store up to date the first time the process opens its
// location, and again whenever its stamp or the registered parts changed
// since; otherwise the stamp, read in one statement, is all that is asked.
rt::Result<void> examineOnce(StoreConnection& store, const std::string& location, UnmarkedStore unmarked)
{
    const unsigned long parts = partsGeneration();
    if (auto stamp = store.stamp(); stamp && !stamp->empty() && examinedAs(location, *stamp, parts))
        return {};
    {
        std::lock_guard lock(g_mutex);
        g_examined.erase(location);
    }
    RT_TRY(bringUpToDate(store, unmarked));
    // Read after the migrations: what they wrote is part of what was seen.
    if (auto stamp = store.stamp(); stamp && !stamp->empty()) {
        std::lock_guard lock(g_mutex);
        g_examined[location] = { std::move(*stamp), parts };
    }
    return {};
}

}

bool stillExamined(StoreConnection& store, const std::string& location)
{
    if (!store.stampIsLocal())
        return true;
    auto stamp = store.stamp();
    return stamp && !stamp->empty() && examinedAs(location, *stamp, partsGeneration());
}

namespace {

// Notes that the session has used this database: from now on, finding it
// gone or empty is an error, not a new start.
void remember(const std::string& where)
{
    std::lock_guard lock(g_mutex);
    g_opened.insert(where);
}

bool isThere(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

// Whether the file's header says it is kept with a write-ahead log, which
// a connection reads through a shared-memory index it would make beside it.
bool inWalMode(const std::string& path)
{
    unsigned char header[20] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    return read && std::memcmp(header, "SQLite format 3", 16) == 0 && (header[18] == 2 || header[19] == 2);
}

rt::Error unexamined(const std::string& file, const std::string& why)
{
    return failure(DatabaseError::Open,
        "No se pudo examinar la base de datos " + file + " sin modificarla: " + why + "; no se ha modificado.");
}

// Copies the regular file `from` to a new file `to` of the owner's.
bool copyRegular(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st { };
    const int out = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode)
        ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
        : -1;
    bool ok = out >= 0;
    char buffer[1 << 16];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            ok = w > 0 || (w < 0 && errno == EINTR);
            done += w > 0 ? w : 0;
        }
    }
    const int why = errno;
    ::close(in);
    if (out >= 0)
        ::close(out);
    errno = why;
    return ok;
}

enum class Look {
    Done,        // nothing refuses the file
    NeedsWriter, // a hot journal, which a read-only connection cannot read past
};

// Reads the file at `open` (named `file` in messages) through a connection
// opened with `flags`, and says whatever would refuse it.
rt::Result<Look> examineAt(const std::string& open, const std::string& file, int flags, UnmarkedStore unmarked)
{
    auto db = openConnection(open, file, flags);
    if (!db)
        return db.error();
    auto read = readSchema(db->get(), file);
    if (!read)
        return read.error();
    if (*read == SQLITE_READONLY_ROLLBACK)
        return Look::NeedsWriter;
    SqliteSchemaStore store(std::move(*db), file);
    // Read before and after: the same stamp says that nothing changed the
    // store while it was examined.
    const auto before = store.stamp();
    auto examined = examineStore(store, unmarked);
    if (!examined)
        return examined.error();
    // A look at the file itself that found it needing nothing is the
    // process's examination of it: the first connection that may write then
    // reads only its stamp, as any later one does.
    if (*examined && open == file && before && !before->empty()) {
        if (auto after = store.stamp(); after && *after == *before)
            noteExamined(file, *before);
    }
    return Look::Done;
}

// The file, its -wal and its -journal copied into a folder of the owner's
// and examined there, where recovering the copy changes nothing of theirs.
rt::Result<void> examineCopy(const std::string& file, UnmarkedStore unmarked)
{
    std::error_code ec;
    std::string folder = (std::filesystem::temp_directory_path(ec) / "qurvo-look-XXXXXX").string();
    if (ec || !::mkdtemp(folder.data()))
        return unexamined(file, std::strerror(errno));
    const std::string copy = folder + "/look.db";
    rt::Result<void> looked;
    for (const char* beside : { "", "-wal", "-journal" }) {
        const std::string from = file + beside;
        if ((*beside && !isThere(from)) || copyRegular(from, copy + beside))
            continue;
        looked = unexamined(file, "no se pudo copiar " + from + " (" + std::strerror(errno) + ")");
        break;
    }
    if (looked) {
        if (auto examined = examineAt(copy, file, SQLITE_OPEN_READWRITE, unmarked); !examined)
            looked = examined.error();
    }
    std::filesystem::remove_all(folder, ec);
    return looked;
}

// The first look at a file that is there, before any connection that could
// write to it: a read-write connection rolls a hot -journal back at its
// first reading, and checkpoints a -wal into the file as it closes, both
// before the schema could say whether the file is ours to change. So the
// look is read-only; where reading needs what only a writer could do (a
// -wal and the index beside it that a reader makes, a hot journal to roll
// back), it is made on a private copy. Whatever would refuse the file is
// found here, with the file, its -wal and its -journal left byte for byte.
// A file this session has opened, with nothing beside it, needs no look.
rt::Result<void> lookBeforeWriting(const std::string& file, bool known)
{
    const bool wal = isThere(file + "-wal") || inWalMode(file);
    if (known && !wal && !isThere(file + "-journal"))
        return {};
    const UnmarkedStore unmarked = known ? UnmarkedStore::Refuse : UnmarkedStore::Take;
    if (!wal) {
        auto looked = examineAt(file, file, SQLITE_OPEN_READONLY, unmarked);
        if (!looked)
            return looked.error();
        if (*looked == Look::Done)
            return {};
    }
    return examineCopy(file, unmarked);
}

rt::Result<Opened> openFile(const std::string& file)
{
    const bool known = openedBefore(file);

    struct stat st { };
    if (::stat(file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return notAFile(file);
        RT_TRY(lookBeforeWriting(file, known));
    } else if (errno != ENOENT) {
        return failure(
            DatabaseError::Open, "No se pudo abrir la base de datos " + file + ": " + std::strerror(errno) + ".");
    } else if (known) {
        return failure(DatabaseError::Vanished,
            "La base de datos " + file
                + " ha desaparecido mientras el programa la usaba; no se crea otra en su lugar.");
    } else {
        auto folder = std::filesystem::path(file).parent_path();
        if (!folder.empty() && !makeFolders(folder))
            return failure(DatabaseError::Folder,
                "No se pudo crear la carpeta de la base de datos " + folder.string() + ": " + std::strerror(errno)
                    + ".");
        RT_TRY(createNew(file));
    }

    auto db = connect(file);
    if (!db)
        return db.error();
    auto store = std::make_unique<SqliteSchemaStore>(std::move(*db), file);
    RT_TRY(examineOnce(*store, file, known ? UnmarkedStore::Refuse : UnmarkedStore::Take));
    tighten(file);
    remember(file);
    return Opened { std::move(store), file };
}

rt::Result<Opened> openServer(const StoreLocation& location)
{
    auto store = PostgresSchemaStore::connect(location);
    // The server as messages name it: its host, port, database and user,
    // never the rest of the string.
    rt::trace::write("DATABASE",
        "connect " + rt::trace::quote(rt::fromUtf8(location.shown)) + " -> "
            + std::to_string(store ? 0 : store.error().code));
    if (!store)
        return store.error();
    const bool known = openedBefore(location.value);
    if (auto current = examineOnce(**store, location.value, known ? UnmarkedStore::Refuse : UnmarkedStore::Take);
        !current)
        return current.error();
    remember(location.value);
    return Opened { std::move(*store), location.shown };
}

}

rt::Result<Opened> open()
{
    const std::string value = path();
    if (value.empty())
        return failure(DatabaseError::NoPath, "No hay ruta para la base de datos: indique una o defina QURVO_DB.");
    auto location = readLocation(value);
    if (!location)
        return location.error();
    if (location->kind == StoreLocation::Kind::Server)
        return openServer(*location);
    return openFile(value);
}

}
