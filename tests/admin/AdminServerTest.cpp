// qurvo-admin on a shared server is the owner's tool: run with the desks'
// role it is refused, told which role it needs, and changes nothing; run
// with the owner's it works. (A file has no roles: this is the server's
// alone.)

#include "AdminProcess.h"

#include "support/PgServer.h"
#include "support/TempFolder.h"
#include "support/TestPassword.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace {

using admintest::AdminRun;

TEST(AdminServer, TheDesksRoleIsRefusedAndToldToUseTheOwnersRole)
{
    testsupport::PgServer& server = testsupport::sharedServer();
    ASSERT_TRUE(server.running()) << server.error();
    TempFolder folder;
    const std::string ownerPassword = testsupport::randomPassword();
    const std::string deskPassword = testsupport::randomPassword();
    const std::string dbname = server.newDatabase("qurvo_oficina", ownerPassword);
    ASSERT_FALSE(dbname.empty()) << server.error();
    if (server.value("postgres", "SELECT 1 FROM pg_roles WHERE rolname = 'qurvo_puestos'").empty()) {
        ASSERT_EQ(server.sql("postgres", "CREATE ROLE qurvo_puestos LOGIN"), "");
    }
    ASSERT_EQ(server.sql("postgres", "ALTER ROLE qurvo_puestos PASSWORD '" + deskPassword + "'"), "");
    const std::string passfile = folder / "pgpass";
    std::ofstream(passfile) << "*:*:*:qurvo_oficina:" << ownerPassword << "\n*:*:*:qurvo_puestos:" << deskPassword
                            << "\n";
    ::chmod(passfile.c_str(), 0600);
    auto run = [&](const std::string& role, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), { "--db", server.conninfo(dbname, role) });
        return admintest::runAdmin(arguments, {}, folder.path().string(), { { "PGPASSFILE", passfile } });
    };

    const AdminRun made = run("qurvo_oficina", { "init" });
    ASSERT_EQ(made.status, 0) << made.dump();
    const std::string trail = server.value(dbname, "SELECT count(*) FROM dolki_audit");

    const std::vector<std::vector<std::string>> verbs = { { "group", "add", "VEN" }, { "user", "lock", "admin" },
        { "right", "grant", "ADM", "HEVUT:BRWVSV" }, { "setting", "set", "bloqueo_intentos", "3" }, { "audit" },
        { "logins" }, { "user", "list" } };
    for (const auto& verb : verbs) {
        const AdminRun refused = run("qurvo_puestos", verb);
        SCOPED_TRACE(verb.front() + (verb.size() > 1 ? " " + verb[1] : std::string()));
        EXPECT_EQ(refused.status, 1) << refused.dump();
        EXPECT_EQ(refused.out, "") << "no list, not even an empty one";
        EXPECT_NE(refused.err.find("qurvo-admin: El rol qurvo_puestos del servidor no es el dueño"), std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("el rol dueño, el que aplica las migraciones (qurvo_oficina)"), std::string::npos)
            << refused.err;
    }
    EXPECT_EQ(server.value(dbname, "SELECT count(*) FROM dolki_groups WHERE code = 'VEN'"), "0");
    EXPECT_EQ(server.value(dbname, "SELECT state FROM dolki_users WHERE name = 'admin'"), "activo");
    EXPECT_EQ(server.value(dbname, "SELECT value FROM dolki_settings WHERE name = 'bloqueo_intentos'"), "5");
    EXPECT_EQ(server.value(dbname, "SELECT count(*) FROM dolki_audit"), trail);

    const AdminRun owner = run("qurvo_oficina", { "group", "add", "VEN" });
    EXPECT_EQ(owner.status, 0) << owner.dump();
    EXPECT_EQ(server.value(dbname, "SELECT count(*) FROM dolki_groups WHERE code = 'VEN'"), "1");
}

}
