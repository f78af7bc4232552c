#include "Store.h"

#include "raxo/Database.h"
#include "runtime/Cp1252.h"
#include "runtime/FixedString.h"
#include "runtime/TextOps.h"

#include <mutex>

#include <sys/stat.h>

namespace dolki::store {

namespace {

std::mutex g_mutex;
sqlite3* g_db = nullptr;
std::string g_path;
dev_t g_device = 0;
ino_t g_inode = 0;
thread_local std::string t_error;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS dolki_users (
    name TEXT PRIMARY KEY,
    grp TEXT NOT NULL,
    a_adi INTEGER NOT NULL,
    a_mod INTEGER NOT NULL,
    a_bor INTEGER NOT NULL,
    a_veronly INTEGER NOT NULL,
    password_hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS dolki_procedure_rights (
    user_name TEXT NOT NULL,
    app TEXT NOT NULL,
    proc TEXT NOT NULL,
    allowed INTEGER NOT NULL,
    PRIMARY KEY (user_name, app, proc));
CREATE TABLE IF NOT EXISTS dolki_procedure_flags (
    app TEXT NOT NULL,
    proc TEXT NOT NULL,
    flag TEXT NOT NULL,
    PRIMARY KEY (app, proc));
CREATE TABLE IF NOT EXISTS dolki_control_answers (
    app TEXT NOT NULL,
    proc TEXT NOT NULL,
    control TEXT NOT NULL,
    grp TEXT NOT NULL,
    answer TEXT NOT NULL,
    PRIMARY KEY (app, proc, control, grp));
)sql";

bool connect()
{
    std::string path = raxo::databasePath();
    struct stat st {};
    const bool present = ::stat(path.c_str(), &st) == 0;
    // The same path may name a new file by now (one removed and made again):
    // then the old connection would answer from a file nobody sees.
    if (g_db && path == g_path && present && st.st_dev == g_device && st.st_ino == g_inode)
        return true;
    if (g_db) {
        sqlite3_close(g_db);
        g_db = nullptr;
    }
    raxo::DatabaseOpen opened = raxo::openDatabase();
    if (!opened.db) {
        setError(opened.error);
        return false;
    }
    char* message = nullptr;
    if (sqlite3_exec(opened.db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        setError("No se pudieron crear las tablas de seguridad en " + opened.path + ": "
            + (message ? message : "error desconocido") + ".");
        sqlite3_free(message);
        sqlite3_close(opened.db);
        return false;
    }
    g_db = opened.db;
    g_path = path;
    if (::stat(path.c_str(), &st) == 0) {
        g_device = st.st_dev;
        g_inode = st.st_ino;
    }
    return true;
}

}

bool withDatabase(const std::function<bool(sqlite3*)>& work)
{
    std::lock_guard lock(g_mutex);
    t_error.clear();
    if (!connect())
        return false;
    return work(g_db);
}

std::string text(std::string_view cp1252)
{
    return rt::toUtf8(rt::CLIP(cp1252.substr(0, cp1252.find('\0'))));
}

std::string name(std::string_view cp1252)
{
    return rt::toUtf8(rt::UPPER(rt::CLIP(cp1252.substr(0, cp1252.find('\0')))));
}

void setError(std::string utf8)
{
    t_error = std::move(utf8);
}

std::string error()
{
    return t_error;
}

Statement::Statement(sqlite3* db, const char* sql)
    : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        setError(std::string("Consulta de seguridad rechazada: ") + sqlite3_errmsg(db));
        m_stmt = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement& Statement::bind(std::string_view utf8)
{
    if (m_stmt)
        sqlite3_bind_text(m_stmt, m_next++, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bind(int64_t value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, m_next++, value);
    return *this;
}

int Statement::step()
{
    if (!m_stmt)
        return SQLITE_MISUSE;
    int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        setError(std::string("Error de la base de datos de seguridad: ") + sqlite3_errmsg(m_db));
    return rc;
}

std::string Statement::columnText(int column)
{
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

int64_t Statement::columnInt(int column)
{
    return sqlite3_column_int64(m_stmt, column);
}

}
