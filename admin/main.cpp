// qurvo-admin: the administrator's tool for the accounts of the Sistema de
// Documentación (Command.h reads its command line, Verbs.h does its verbs).

#include "Command.h"
#include "Output.h"

#include "classlib/StoreLocation.h"
#include "raxo/Raxo.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    const auto parsed = admin::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.invocation) {
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        return parsed.status;
    }
    const admin::Invocation& invocation = *parsed.invocation;
    if (invocation.database)
        raxo::setDatabasePath(*invocation.database);
    // Opening a file that is not there would make a new, empty database:
    // only init does that, so that a mistyped path is told, not filled.
    if (!invocation.verb->makesStore) {
        const std::string where = raxo::databasePath();
        std::error_code error;
        if (!where.empty() && !database::namesAServer(where) && !std::filesystem::exists(where, error) && !error)
            return admin::refused("No existe la base de datos " + where + "; una nueva se hace con qurvo-admin init.");
    }
    return invocation.verb->run(invocation);
}
