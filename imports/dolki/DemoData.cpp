// The demo application a new database starts with, so that the program does
// something real on its first run. No password is built in: each demo user's
// is generated here, shown once and kept only in an owner-only file.

#include "Accounts.h"
#include "DemoRights.h"
#include "DolkiAdmin.h"
#include "Password.h"
#include "Store.h"

#include "classlib/Database.h"
#include "classlib/StoreLocation.h"
#include "classlib/TranslatorClass.h"
#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/UserFolders.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include <sodium.h>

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
    bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())
        && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

// On a shared server the passwords stay on the desk that seeded it, in the
// user's own data folder, one file per server and database.
std::string serverPasswordsPath(const database::StoreLocation& location, std::string_view stem)
{
    std::string name;
    for (const auto* part : { &location.service, &location.host, &location.port, &location.dbname }) {
        if (part->empty())
            continue;
        if (!name.empty())
            name += '-';
        for (char c : *part)
            name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ? c : '_';
    }
    // Without a home the file is kept under the working folder.
    std::filesystem::path folder = rt::userDataFolder();
    if (folder.empty())
        folder = "qurvo";
    return (folder / (std::string(stem) + "-" + name + ".txt")).string();
}

// A file of generated passwords: beside the database's file, or the desk's own for a server.
std::string passwordsPath(std::string_view stem)
{
    const std::string setting = raxo::databasePath();
    auto location = database::readLocation(setting);
    if (location && location->kind == database::StoreLocation::Kind::Server)
        return serverPasswordsPath(*location, stem);
    const std::string file = std::string(stem) + ".txt";
    auto folder = std::filesystem::path(setting).parent_path();
    return (folder.empty() ? std::filesystem::path(file) : folder / file).string();
}

// The file of generated passwords, written before the transaction that
// makes them commits: users whose passwords nobody kept would lock everyone out.
rt::Result<void> keepPasswords(const std::string& path, const std::string& text)
{
    // A server's folder is the desk's own, made for its owner alone when
    // this desk is the one that seeds.
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        database::makeFolders(folder);
    if (!writeOwnerOnly(path, text)) {
        const int why = errno;
        return rt::Error { DolkiError::PasswordsFile,
            "No se pudo guardar el archivo de contraseñas " + path + ": " + std::strerror(why) + "." };
    }
    return {};
}

rt::Result<bool> usersExist()
{
    int64_t count = 0;
    auto read = store::firstRow(
        "SELECT count(*) FROM dolki_users", {}, [&](const store::Row& row) { count = store::integer(row, 0); });
    if (!read)
        return read.error();
    return count > 0;
}

rt::Result<void> seed(const std::array<std::string, 3>& passwords)
{
    const Actor program = Actor::program();
    for (const auto& [code, description] :
        { std::pair { "ADM", "Administración" }, std::pair { "CON", "Consultas" }, std::pair { "INV", "Invitados" } }) {
        RT_TRY(addGroup(program, code, description));
    }
    for (std::size_t i = 0; i < kUsers.size(); ++i) {
        RT_TRY(addUser(kUsers[i].name, kUsers[i].group, kUsers[i].rights, passwords[i]));
    }
    auto give = [&](std::string_view group, std::string_view procedure) {
        return changeRight(program, { Grantee::Kind::Group, std::string(group) }, kApp, procedure, RightChange::Grant);
    };
    std::vector<rt::Result<void>> steps;
    steps.push_back(setProcedureFlag(kApp, kTree, "1"));
    for (auto procedure : { kTree, std::string_view("WAM045"), std::string_view("O_TRAERTF"),
             std::string_view("HEVUT:BRWBAT"), kAdministerProcedure })
        steps.push_back(give("ADM", procedure));
    for (auto procedure : kMenuProcedures)
        steps.push_back(give("ADM", procedure));
    steps.push_back(give("CON", kTree));
    for (auto procedure : kConsultas)
        steps.push_back(give("CON", procedure));
    // A user's own refusal, which wins over whatever the group holds.
    steps.push_back(grant("invitado", kApp, kTree, false));
    // The "Consultas" group sees the control security at work: the
    // expand-all button disabled and the hide button hidden.
    steps.push_back(setControlAnswer(kApp, kTree, "?Button1", "CON", "1D"));
    steps.push_back(setControlAnswer(kApp, kTree, "?Button4", "CON", "1 "));
    for (auto& step : steps) {
        if (!step)
            return step;
    }
    return {};
}
}

std::string demoPasswordsPath() { return passwordsPath("demo-passwords"); }

std::string firstPasswordPath() { return passwordsPath("admin-password"); }

rt::Result<std::string> ensureDemoData()
{
    // Held throughout, so that the transaction below is this thread's alone.
    auto connection = store::connect();
    if (!connection)
        return connection.error();
    const std::string path = demoPasswordsPath();
    auto exist = usersExist();
    if (!exist)
        return exist.error();
    if (*exist)
        return path;

    // Asked again inside the transaction, which one desk at a time holds:
    // of two desks starting on a new shared database, one seeds it and keeps
    // the passwords, and the other finds the users there.
    RT_TRY(connection->begin());
    exist = usersExist();
    if (!exist || *exist) {
        connection->rollback();
        return exist ? rt::Result<std::string>(path) : rt::Result<std::string>(exist.error());
    }
    std::array<std::string, 3> passwords;
    std::string file;
    for (std::size_t i = 0; i < kUsers.size(); ++i) {
        auto generated = password::generate(16);
        if (!generated) {
            connection->rollback();
            return generated.error();
        }
        passwords[i] = *generated;
        file += std::string(kUsers[i].name) + " " + passwords[i] + "\n";
    }
    // The file first. All of the demo data or none: a start that fails
    // half-way leaves no users behind, so the next start seeds again instead
    // of finding a partial set it would never complete.
    if (auto kept = keepPasswords(path, file); !kept) {
        connection->rollback();
        return kept.error();
    }
    auto seeded = seed(passwords);
    if (seeded)
        seeded = connection->commit();
    if (!seeded) {
        connection->rollback();
        return seeded.error();
    }
    // In the session's language, which the program has chosen by now.
    TranslatorClass translator;
    translator.Init();
    const bool own = TranslatorClass::isSystemLanguage(TranslatorClass::chosenLanguage().language);
    auto said = [&](const std::string& text) {
        return own ? text : rt::toUtf8(translator.Translate(rt::fromUtf8(text)));
    };
    std::cerr << said("QURVO: base de datos nueva " + database::shownPath() + ".") << "\n"
              << said("Contraseñas de los usuarios de prueba (se muestran solo esta vez; guardadas en " + path + "):")
              << "\n";
    for (std::size_t i = 0; i < kUsers.size(); ++i)
        std::cerr << "  " << kUsers[i].name << " " << passwords[i] << "\n";
    return path;
}

rt::Result<std::string> ensureFirstAdministrator()
{
    // Held throughout, as for the demo data: of two desks starting on a new
    // shared database, one makes the administrator and keeps the password.
    auto connection = store::connect();
    if (!connection)
        return connection.error();
    const std::string path = firstPasswordPath();
    RT_TRY(connection->begin());
    auto made = ensureAdministrator(Actor::program());
    if (!made || !*made) {
        connection->rollback();
        return made ? rt::Result<std::string>(path) : rt::Result<std::string>(made.error());
    }
    std::string& password = **made;
    std::string line = "admin " + password + "\n";
    auto kept = keepPasswords(path, line);
    sodium_memzero(line.data(), line.size());
    if (kept)
        kept = connection->commit();
    if (!kept) {
        connection->rollback();
        sodium_memzero(password.data(), password.size());
        return kept.error();
    }
    std::cerr << "QURVO: base de datos nueva " << database::shownPath() << ", con el administrador admin solo.\n"
              << "Su contraseña de un solo uso (se muestra solo esta vez; guardada en " << path
              << " hasta que elija otra al entrar):\n  admin " << password << "\n";
    sodium_memzero(password.data(), password.size());
    return path;
}

void forgetFirstPassword(std::string_view user)
{
    const std::string path = firstPasswordPath();
    std::ifstream in(path);
    std::string name;
    if (!(in >> name) || name != user)
        return;
    in.close();
    ::unlink(path.c_str());
}

}
