// A shared server where the desks connect with a role of their own, not the
// owner's: what a person at a desk can do with psql and whatever the desk
// holds (its role and its password) is only what the program lets that
// person do. The owner made the tables and the demo users; every desk
// question and login then runs as the desks' role.

#include "DolkiFixture.h"

#include "support/PgServer.h"

#include "dolki/Accounts.h"
#include "dolki/Audit.h"
#include "dolki/Dolki.h"
#include "dolki/Favourites.h"
#include "dolki/Login.h"

#include <sodium.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kPsql = "/usr/lib/postgresql/15/bin/psql";

struct Psql {
    int exit = -1;
    std::string output;
};

// psql as a person at the desk would run it: the desks' role, its password
// from the desk's password file. The statements go in a file, past the shell.
Psql psql(const std::string& conninfo, const std::string& statements)
{
    char script[] = "/tmp/qurvo-psql-XXXXXX";
    const int fd = ::mkstemp(script);
    if (fd < 0)
        return {};
    const bool written = ::write(fd, statements.data(), statements.size()) == static_cast<ssize_t>(statements.size());
    ::close(fd);
    Psql result;
    FILE* pipe = written
        ? ::popen(
            (std::string(kPsql) + " -X -q -At -v ON_ERROR_STOP=1 '" + conninfo + "' -f " + script + " 2>&1").c_str(),
            "r")
        : nullptr;
    if (pipe) {
        std::array<char, 512> buffer;
        while (std::fgets(buffer.data(), buffer.size(), pipe))
            result.output += buffer.data();
        const int status = ::pclose(pipe);
        result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::unlink(script);
    return result;
}

// The hash a password gives with a salt, as the store's login checks it:
// written here from libsodium alone, so that the test checks the form too.
std::string proofOf(const std::string& salt, const std::string& password)
{
    // "$argon2id$v=19$m=65536,t=2,p=1$<salt>$"
    unsigned long long memory = 0, ops = 0;
    char encoded[64] = {};
    if (std::sscanf(salt.c_str(), "$argon2id$v=19$m=%llu,t=%llu,p=1$%63[^$]$", &memory, &ops, encoded) != 3)
        return {};
    unsigned char raw[crypto_pwhash_SALTBYTES];
    std::size_t size = 0;
    if (sodium_base642bin(raw, sizeof raw, encoded, std::strlen(encoded), nullptr, &size, nullptr,
            sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
        != 0)
        return {};
    unsigned char out[32];
    if (crypto_pwhash(
            out, sizeof out, password.data(), password.size(), raw, ops, memory * 1024, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    char text[64];
    sodium_bin2base64(text, sizeof text, out, sizeof out, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    return salt + text;
}

class ServerRoles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.error();
        ASSERT_EQ(sodium_init() >= 0, true);
        ::setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
        // Both roles' passwords are in libpq's password file of the desk.
        const std::string passfile = folder / "pgpass";
        std::ofstream(passfile) << "*:*:*:qurvo_owner:owner-secret\n*:*:*:qurvo_desk:desk-secret\n";
        ::chmod(passfile.c_str(), 0600);
        ::setenv("PGPASSFILE", passfile.c_str(), 1);
        dbname = server.newDatabase("qurvo_owner", "owner-secret");
        ASSERT_FALSE(dbname.empty()) << server.error();
        if (server.value("postgres", "SELECT 1 FROM pg_roles WHERE rolname = 'qurvo_desk'").empty()) {
            ASSERT_EQ(server.sql("postgres", "CREATE ROLE qurvo_desk LOGIN PASSWORD 'desk-secret'"), "");
        }
        owner = server.conninfo(dbname, "qurvo_owner");
        desk = server.conninfo(dbname, "qurvo_desk");
        // The owner makes the tables and the demo users, as qurvo-admin would.
        raxo::setDatabasePath(owner);
        auto made = dolki::ensureDemoData();
        ASSERT_TRUE(testsupport::succeeded(made));
        std::istringstream lines(readBytes(*made));
        std::string user, password;
        while (lines >> user >> password)
            passwords[user] = password;
        ASSERT_TRUE(dolki::changeSetting(dolki::Actor::program(), "rechazo_espera_ms", "0").ok());
        raxo::setDatabasePath(desk);
    }
    void TearDown() override
    {
        dolki::LOGOFF();
        raxo::setDatabasePath({});
        ::unsetenv("PGPASSFILE");
    }

    // A person's session on the server, opened with psql as the desk would.
    std::string sessionOf(const std::string& user)
    {
        const auto salt = psql(desk, "SELECT salt FROM qurvo_login_salt('" + user + "')").output;
        const std::string proof = proofOf(salt.substr(0, salt.find('\n')), passwords[user]);
        EXPECT_FALSE(proof.empty());
        const auto login = psql(
            desk, "SELECT outcome || ' ' || token FROM qurvo_login('" + user + "', '" + proof + "', 'psql')");
        EXPECT_EQ(login.output.substr(0, 9), "aceptado ") << login.output;
        std::string token = login.output.substr(9);
        return token.substr(0, token.find('\n'));
    }
    std::string asOwner(const std::string& query) const { return server.value(dbname, query); }

    testsupport::PgServer& server = testsupport::sharedServer();
    TempFolder folder;
    std::string dbname, owner, desk;
    std::map<std::string, std::string> passwords;
};

TEST_F(ServerRoles, TheDesksRoleAsksAndLogsInAsBefore)
{
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "WIFTA:BRWPRO"), 1);
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 0);
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "ZEP:SLCEMP"), 1);
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button4", "CON"), "1 ");
    EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN("consultas", passwords["consultas"])));
    EXPECT_EQ(WAM::Grupo.get(), "CON ");
    EXPECT_EQ(dolki::LOGIN("consultas", "no-es-la-clave").error().message, "Usuario o contraseña incorrectos.");
    EXPECT_EQ(asOwner("SELECT count(*) FROM dolki_logins WHERE name = 'consultas'"), "2");
}

// Each forbidden change, tried with psql as the desks' role, without a
// session and with the session of a person who does not administer.
TEST_F(ServerRoles, APersonAtADeskCannotRaiseRightsReadHashesOrDropTables)
{
    const std::string before = asOwner("SELECT string_agg(grp || proc || allowed, ',' ORDER BY grp, proc)"
                                       " FROM dolki_group_rights");
    const std::string answers = asOwner("SELECT string_agg(grp || control || answer, ',' ORDER BY grp, control)"
                                        " FROM dolki_control_answers");
    ASSERT_TRUE(dolki::LOGIN("admin", passwords["admin"]));
    ASSERT_TRUE(dolki::noteStarted("SISDOC", "WIFTA:BRWPRO"));
    dolki::LOGOFF();
    ASSERT_EQ(asOwner("SELECT count(*) FROM dolki_personal_procedures"), "1");
    const std::string consultas = "SET qurvo.session = '" + sessionOf("consultas") + "'; ";
    struct Case {
        const char* what;
        std::string statements;
    };
    const Case cases[] = {
        { "read the hashes", "SELECT password_salt, password_check FROM dolki_users" },
        { "read the decoy key", "SELECT secret FROM dolki_secret" },
        { "read the sessions", "SELECT token_hash FROM dolki_sessions" },
        { "give a right", "INSERT INTO dolki_procedure_rights VALUES ('consultas', 'SISDOC', 'WIFTA:BRWPRO', 1)" },
        { "give the group a right", "INSERT INTO dolki_group_rights VALUES ('CON', 'SISDOC', 'WIFTA:BRWPRO', 1)" },
        { "same, in session",
            consultas + "INSERT INTO dolki_group_rights VALUES ('CON', 'SISDOC', 'WIFTA:BRWPRO', 1)" },
        { "same, own right",
            consultas + "INSERT INTO dolki_procedure_rights VALUES ('consultas', 'SISDOC', 'DOLKI:ADMIN', 1)" },
        { "blank an answer",
            consultas
                + "INSERT INTO dolki_control_answers VALUES ('SISDOC', 'QURVO:TREEAPP', '?BUTTON7', 'ADM', '1 ')" },
        { "move oneself", consultas + "UPDATE dolki_users SET grp = 'ADM' WHERE name = 'consultas' RETURNING name" },
        { "unlock by hand", "DELETE FROM dolki_login_failures" },
        { "call the counter", "SELECT qurvo_count_failure('admin', true, 'x')" },
        { "drop a table", "DROP TABLE dolki_users" },
        { "make a table", "CREATE TABLE dolki_mine (x int)" },
        { "change the trail", "UPDATE dolki_audit SET actor = 'nadie'" },
        { "empty the trail", "DELETE FROM dolki_audit" },
        { "write in another's name",
            consultas
                + "INSERT INTO dolki_audit (at, actor, desk, action) VALUES ('', 'admin', 'psql', 'permiso.dar')" },
        { "read the trail", consultas + "SELECT 1 / (SELECT count(*) FROM dolki_audit)" },
        { "read another's recent procedures",
            consultas + "SELECT 1 / (SELECT count(*) FROM dolki_personal_procedures)" },
        { "pin for another",
            consultas + "INSERT INTO dolki_personal_procedures VALUES ('admin', 'SISDOC', 'X', 1, '', 0)" },
    };
    for (const auto& c : cases) {
        const auto ran = psql(desk, c.statements);
        // Refused outright, or a write that touched no row (row-level
        // security hides what the session may not change).
        // (psql's 3: a statement failed, after it connected.)
        const bool refused = ran.exit == 3 ? ran.output.find("ERROR") != std::string::npos
                                           : ran.exit == 0 && ran.output.find_first_not_of('\n') == std::string::npos;
        EXPECT_TRUE(refused) << c.what << ": exit " << ran.exit << ", " << ran.output;
    }
    EXPECT_EQ(
        asOwner("SELECT string_agg(grp || proc || allowed, ',' ORDER BY grp, proc) FROM dolki_group_rights"), before);
    EXPECT_EQ(asOwner("SELECT string_agg(grp || control || answer, ',' ORDER BY grp, control)"
                      " FROM dolki_control_answers"),
        answers);
    EXPECT_EQ(asOwner("SELECT count(*) FROM dolki_procedure_rights WHERE user_name = 'consultas'"), "0");
    EXPECT_EQ(asOwner("SELECT grp FROM dolki_users WHERE name = 'consultas'"), "CON");
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 0);
}

// An administrator's session may change the tables, but only with the
// change's record: without it the server refuses the commit.
TEST_F(ServerRoles, AnAdministratorsChangeWithoutItsRecordIsRefused)
{
    const std::string admin = "SET qurvo.session = '" + sessionOf("admin") + "'; ";
    const auto bare = psql(desk, admin + "INSERT INTO dolki_group_rights VALUES ('CON', 'SISDOC', 'WIFTA:BRWPRO', 1)");
    EXPECT_NE(bare.exit, 0);
    EXPECT_NE(bare.output.find("sin registro de auditoría"), std::string::npos) << bare.output;
    EXPECT_EQ(asOwner("SELECT count(*) FROM dolki_group_rights WHERE grp = 'CON' AND proc = 'WIFTA:BRWPRO'"), "0");

    const auto recorded = psql(desk,
        admin
            + "BEGIN; INSERT INTO dolki_group_rights VALUES ('CON', 'SISDOC',"
              " 'WIFTA:BRWPRO', 1); INSERT INTO dolki_audit (at, actor, desk, action,"
              " grp, proc) VALUES ('', 'admin', 'psql', 'permiso.dar', 'CON',"
              " 'WIFTA:BRWPRO'); COMMIT;");
    EXPECT_EQ(recorded.exit, 0) << recorded.output;
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 1);
    // The record's time is the server's, whatever the desk wrote.
    EXPECT_NE(asOwner("SELECT at FROM dolki_audit WHERE actor = 'admin' AND desk = 'psql'"), "");
}

// The program on the desks' role: what admin may do goes through, what
// consultas may not is refused by the program and, were the program
// bypassed, by the server.
TEST_F(ServerRoles, TheProgramChangesWhatItsPersonMay)
{
    ASSERT_TRUE(testsupport::succeeded(dolki::LOGIN("admin", passwords["admin"])));
    const auto person = dolki::Actor::person();
    EXPECT_TRUE(testsupport::succeeded(dolki::changeRight(
        person, { dolki::Grantee::Kind::Group, "CON" }, "SISDOC", "WIFTA:BRWPRO", dolki::RightChange::Grant)));
    auto made = dolki::createUser(person, "ana", "CON", "Ana");
    ASSERT_TRUE(testsupport::succeeded(made));
    EXPECT_TRUE(
        testsupport::succeeded(dolki::setControlAnswer(person, "SISDOC", "Qurvo:TreeApp", "?Button7", "CON", "1 ")));
    EXPECT_EQ(asOwner("SELECT count(*) FROM dolki_audit WHERE actor = 'admin'"), "3");
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 1);
    dolki::LOGOFF();

    ASSERT_TRUE(testsupport::succeeded(dolki::LOGIN("consultas", passwords["consultas"])));
    auto refused = dolki::changeRight(
        person, { dolki::Grantee::Kind::Group, "CON" }, "SISDOC", "HEVUT:BRWVSV", dolki::RightChange::Grant);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, DolkiError::NotAllowed);
    EXPECT_FALSE(dolki::setControlAnswer(person, "SISDOC", "Qurvo:TreeApp", "?Button7", "ADM", "1 "));
    // The program's own writes without a person are the owner's: the desks'
    // role has no way to make them.
    EXPECT_FALSE(dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM", "1 "));
    EXPECT_FALSE(dolki::addUser("intruso", "ADM", { 1, 1, 1, 1 }, "una-clave-cualquiera"));
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM"), "  ");
    EXPECT_EQ(asOwner("SELECT count(*) FROM dolki_users WHERE name = 'intruso'"), "0");

    // A log-off ends the session on the server too: its token serves nobody.
    const std::string token = sessionOf("consultas");
    EXPECT_EQ(psql(desk, "SET qurvo.session = '" + token + "'; SELECT qurvo_actor()").output, "consultas\n");
    psql(desk, "SET qurvo.session = '" + token + "'; SELECT qurvo_logout()");
    EXPECT_EQ(psql(desk, "SET qurvo.session = '" + token + "'; SELECT qurvo_actor()").output, "\n");
}

// The trail is append-only on the server even for the owner.
TEST_F(ServerRoles, TheTrailRefusesChangesEvenToItsOwner)
{
    ASSERT_NE(asOwner("SELECT count(*) FROM dolki_audit"), "0");
    EXPECT_NE(server.sql(dbname, "UPDATE dolki_audit SET actor = 'nadie'").find("no se cambia ni se borra"),
        std::string::npos);
    EXPECT_NE(server.sql(dbname, "DELETE FROM dolki_audit").find("no se cambia ni se borra"), std::string::npos);
    EXPECT_EQ(asOwner("SELECT count(*) FROM dolki_audit WHERE actor = 'nadie'"), "0");
}

}

// The administrator's tool is the owner's: on the desks' role it is refused
// at once, saying which role it needs, before it reads the trail and the
// history (which row-level security would show it empty) or changes
// anything; on the owner's role it works.
TEST_F(ServerRoles, TheToolOnTheDesksRoleIsToldToUseTheOwnersRole)
{
    const auto tool = dolki::Actor::tool("unix:prueba");
    const std::string records = asOwner("SELECT count(*) FROM dolki_audit");
    auto trail = dolki::auditTrail(tool, {});
    ASSERT_FALSE(trail);
    EXPECT_EQ(trail.error().code, DolkiError::NotAllowed);
    EXPECT_NE(trail.error().message.find("El rol qurvo_desk del servidor no es el dueño"), std::string::npos)
        << trail.error().message;
    EXPECT_NE(trail.error().message.find("qurvo_owner"), std::string::npos) << trail.error().message;
    auto codeOf = [](const auto& result) { return result ? 0 : result.error().code; };
    const int codes[] = {
        codeOf(dolki::loginHistory(tool, {})),
        codeOf(dolki::listUsers(tool)),
        codeOf(dolki::createUser(tool, "ana", "CON", "Ana")),
        codeOf(dolki::lockUser(tool, "consultas")),
        codeOf(dolki::changeSetting(tool, "bloqueo_intentos", "3")),
        codeOf(dolki::changeRight(
            tool, { dolki::Grantee::Kind::Group, "CON" }, "SISDOC", "WIFTA:BRWPRO", dolki::RightChange::Grant)),
    };
    for (std::size_t i = 0; i < std::size(codes); ++i)
        EXPECT_EQ(codes[i], DolkiError::NotAllowed) << "call " << i;
    EXPECT_EQ(asOwner("SELECT count(*) FROM dolki_users WHERE name = 'ana'"), "0");
    EXPECT_EQ(asOwner("SELECT state FROM dolki_users WHERE name = 'consultas'"), "activo");
    EXPECT_EQ(asOwner("SELECT value FROM dolki_settings WHERE name = 'bloqueo_intentos'"), "5");
    EXPECT_EQ(asOwner("SELECT count(*) FROM dolki_audit"), records);

    raxo::setDatabasePath(owner);
    EXPECT_TRUE(testsupport::succeeded(dolki::lockUser(tool, "consultas")));
    auto mine = dolki::auditTrail(tool, { .user = "unix:prueba" });
    ASSERT_TRUE(testsupport::succeeded(mine));
    ASSERT_EQ(mine->size(), 1u);
    EXPECT_EQ(mine->front().action, "usuario.bloquear");
}
