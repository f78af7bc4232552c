// The database itself: a new one with its first administrator, and an
// existing one brought up to date.

#include "Output.h"
#include "Secret.h"
#include "Verbs.h"

#include "classlib/Database.h"

namespace admin {

int runInit(const Invocation&)
{
    auto made = dolki::ensureAdministrator(toolActor());
    if (!made)
        return refused(made.error());
    if (!*made)
        return refused("La base de datos " + shownDatabase() + " ya tiene usuarios: init no ha cambiado nada.");
    Wiped password(std::move(**made));
    done("Base de datos " + shownDatabase()
        + " lista, con solo el administrador admin (grupo ADM). Su contraseña de un solo uso, que debe cambiar al "
          "entrar, es:");
    writePassword(password.get());
    return kDone;
}

int runUpgrade(const Invocation&)
{
    // Opening the database brings every part of it up to date, each
    // migration in a transaction of its own.
    auto opened = database::open();
    if (!opened)
        return refused(opened.error());
    auto versions = opened->connection->query(
        "SELECT component, MAX(version) FROM qurvo_migrations GROUP BY component ORDER BY component");
    if (!versions)
        return refused(versions.error());
    std::string parts;
    for (const auto& row : *versions)
        parts += (parts.empty() ? "" : ", ") + row[0] + " " + row[1];
    return done("La base de datos " + opened->where + " está al día (" + parts + ").");
}

}
