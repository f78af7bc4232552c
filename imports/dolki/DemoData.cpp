// The demo application a new database starts with, so that the program does
// something real on its first run. No password is built in: each demo user's
// is generated here, shown once and kept only in an owner-only file.

#include "DemoRights.h"
#include "DolkiAdmin.h"
#include "Password.h"
#include "Store.h"

#include "raxo/Raxo.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dolki {

namespace {

constexpr std::string_view kApp = "SISDOC";
constexpr std::string_view kTree = "Qurvo:TreeApp";

using demo::kConsultas;
using demo::kMenuProcedures;

struct DemoUser {
    std::string_view name;
    std::string_view group;
    Rights rights;
};

constexpr std::array<DemoUser, 3> kUsers = { {
    { "admin", "ADM", { 1, 1, 1, 1 } },
    { "consultas", "CON", { 0, 0, 0, 1 } },
    { "invitado", "INV", { 0, 0, 0, 0 } },
} };

bool writeOwnerOnly(const std::string& path, const std::string& text)
{
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data()); // mkstemp makes it 0600
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0
        && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
        && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool usersExist(bool& exist)
{
    return store::withDatabase([&](sqlite3* db) {
        store::Statement q(db, "SELECT count(*) FROM dolki_users");
        if (q.step() != SQLITE_ROW)
            return false;
        exist = q.columnInt(0) > 0;
        return true;
    });
}

bool execute(const char* sql)
{
    return store::withDatabase([&](sqlite3* db) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        store::setError(std::string(sql) + ": " + sqlite3_errmsg(db));
        return false;
    });
}

bool seed(const std::array<std::string, 3>& passwords)
{
    bool ok = true;
    for (std::size_t i = 0; i < kUsers.size(); ++i)
        ok = ok && addUser(kUsers[i].name, kUsers[i].group, kUsers[i].rights, passwords[i]);
    ok = ok && setProcedureFlag(kApp, kTree, "1");

    ok = ok && grant("admin", kApp, kTree, true) && grant("admin", kApp, "WAM045", true)
        && grant("admin", kApp, "O_TRAERTF", true) && grant("admin", kApp, "HEVUT:BRWBAT", true);
    for (auto procedure : kMenuProcedures)
        ok = ok && grant("admin", kApp, procedure, true);

    ok = ok && grant("consultas", kApp, kTree, true);
    for (auto procedure : kConsultas)
        ok = ok && grant("consultas", kApp, procedure, true);

    ok = ok && grant("invitado", kApp, kTree, false);

    // The "Consultas" group sees the control security at work: the
    // expand-all button disabled and the hide button hidden.
    ok = ok && setControlAnswer(kApp, kTree, "?Button1", "CON", "1D");
    ok = ok && setControlAnswer(kApp, kTree, "?Button4", "CON", "1 ");
    return ok;
}

}

std::string demoPasswordsPath()
{
    auto folder = std::filesystem::path(raxo::databasePath()).parent_path();
    return (folder.empty() ? std::filesystem::path("demo-passwords.txt") : folder / "demo-passwords.txt").string();
}

std::string ensureDemoData()
{
    bool exist = false;
    if (!usersExist(exist))
        return {};
    const std::string path = demoPasswordsPath();
    if (exist)
        return path;

    std::array<std::string, 3> passwords;
    std::string file;
    for (std::size_t i = 0; i < kUsers.size(); ++i) {
        passwords[i] = password::generate(16);
        if (passwords[i].empty()) {
            store::setError("No se pudo generar una contraseña aleatoria.");
            return {};
        }
        file += std::string(kUsers[i].name) + " " + passwords[i] + "\n";
    }
    // The file first: users whose passwords nobody kept would lock everyone out.
    if (!writeOwnerOnly(path, file)) {
        store::setError("No se pudo guardar el archivo de contraseñas " + path + ": " + std::strerror(errno) + ".");
        return {};
    }
    // All of the demo data or none: a start that fails half-way leaves no
    // users behind, so the next start seeds again instead of finding a
    // partial set it would never complete.
    if (!execute("BEGIN IMMEDIATE"))
        return {};
    if (!seed(passwords) || !execute("COMMIT")) {
        const std::string why = store::error();
        execute("ROLLBACK");
        store::setError(why);
        return {};
    }
    std::cerr << "QURVO: base de datos nueva " << raxo::databasePath() << ".\n"
              << "Contraseñas de los usuarios de prueba (se muestran solo esta vez; guardadas en " << path << "):\n";
    for (std::size_t i = 0; i < kUsers.size(); ++i)
        std::cerr << "  " << kUsers[i].name << " " << passwords[i] << "\n";
    return path;
}

}
