// qurvo-admin's verbs, as a person runs them one after another on a new
// database: what each changes in the tables, what the rules refuse and the
// module's reason for it, what the command line cannot be read as, and
// which exit status each gives.

#include "AdminFixture.h"

#include <filesystem>

namespace {

class AdminVerbs : public AdminTest { };

struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string said;       // part of standard error
    std::string query = {}; // afterwards, this gives `value`
    std::string value = {};
};

TEST_P(AdminVerbs, EachVerbDoesItsWorkOrSaysWhyNot)
{
    initialised();
    const std::string stateOfAna = "SELECT state FROM dolki_users WHERE name = 'ana'";
    const std::string groupRight = "SELECT COALESCE(MAX(allowed), -1) FROM dolki_group_rights WHERE grp = 'CON'"
                                   " AND app = 'SISDOC' AND proc = 'WIFTA:BRWPRO'";
    const std::string anasRight = "SELECT COALESCE(MAX(allowed), -1) FROM dolki_procedure_rights"
                                  " WHERE user_name = 'ana' AND app = 'SISDOC' AND proc = 'WIFTA:BRWPRO'";
    const Case cases[] = {
        { { "group", "add", "CON", "--description", "Consultas" }, 0, "Grupo CON creado.",
            "SELECT description FROM dolki_groups WHERE code = 'CON'", "Consultas" },
        { { "group", "add", "CON" }, 1, "Ya existe el grupo CON.",
            "SELECT description FROM dolki_groups WHERE code = 'CON'", "Consultas" },
        { { "group", "add", "LARGO" }, 1, "es demasiado largo", "SELECT count(*) FROM dolki_groups", "2" },
        { { "user", "add", "ana", "--group", "CON", "--full-name", "Ana Pérez" }, 0,
            "Usuario ana creado en el grupo CON.",
            "SELECT full_name || '/' || grp || '/' || state || '/' || must_change FROM dolki_users WHERE name = 'ana'",
            "Ana Pérez/CON/activo/1" },
        { { "user", "add", "ana", "--group", "CON" }, 1, "Ya existe el usuario ana.",
            "SELECT count(*) FROM dolki_users", "2" },
        { { "user", "add", "bea", "--group", "NADA" }, 1, "No existe el grupo NADA", "SELECT count(*) FROM dolki_users",
            "2" },
        { { "user", "add", "con espacio", "--group", "CON" }, 1, "solo puede tener letras",
            "SELECT count(*) FROM dolki_users", "2" },
        { { "user", "lock", "ana" }, 0, "Usuario ana bloqueado.", stateOfAna, "bloqueado" },
        { { "user", "unlock", "ana" }, 0, "Usuario ana desbloqueado.", stateOfAna, "activo" },
        { { "user", "lock", "nadie" }, 1, "No existe el usuario nadie." },
        { { "user", "group", "ana", "ADM" }, 0, "Usuario ana en el grupo ADM.",
            "SELECT grp FROM dolki_users WHERE name = 'ana'", "ADM" },
        { { "user", "group", "ana", "NADA" }, 1, "No existe el grupo NADA",
            "SELECT grp FROM dolki_users WHERE name = 'ana'", "ADM" },
        { { "user", "group", "ana", "CON" }, 0, "Usuario ana en el grupo CON.",
            "SELECT grp FROM dolki_users WHERE name = 'ana'", "CON" },
        { { "user", "reset", "ana" }, 0, "Contraseña de ana restablecida.",
            "SELECT must_change FROM dolki_users WHERE name = 'ana'", "1" },
        { { "user", "reset", "nadie" }, 1, "No existe el usuario nadie." },
        { { "user", "show", "nadie" }, 1, "No existe el usuario nadie." },
        { { "right", "grant", "CON", "WIFTA:BRWPRO" }, 0,
            "El permiso de WIFTA:BRWPRO en SISDOC queda dado al grupo CON.", groupRight, "1" },
        { { "right", "grant", "CON", "Hevut:BrwVsv", "--app", "OTRA" }, 0, "en OTRA queda dado al grupo CON",
            "SELECT proc FROM dolki_group_rights WHERE app = 'OTRA'", "HEVUT:BRWVSV" },
        { { "right", "revoke", "@ana", "WIFTA:BRWPRO" }, 0, "queda negado al usuario ana, diga lo que diga su grupo",
            anasRight, "0" },
        { { "right", "clear", "@ana", "WIFTA:BRWPRO" }, 0, "el usuario ana vuelve a seguir a su grupo", anasRight,
            "-1" },
        { { "right", "grant", "@nadie", "WIFTA:BRWPRO" }, 1, "No existe el usuario nadie." },
        { { "right", "grant", "NADA", "WIFTA:BRWPRO" }, 1, "No existe el grupo NADA." },
        { { "right", "revoke", "CON", "WIFTA:BRWPRO" }, 0, "queda quitado al grupo CON", groupRight, "-1" },
        { { "right", "list", "--user", "nadie" }, 1, "No existe el usuario nadie." },
        { { "right", "list", "--group", "NADA" }, 1, "No existe el grupo NADA." },
        { { "setting", "set", "bloqueo_intentos", "3" }, 0, "Ajuste bloqueo_intentos: 3.",
            "SELECT value FROM dolki_settings WHERE name = 'bloqueo_intentos'", "3" },
        { { "setting", "set", "bloqueo_intentos", "tres" }, 1, "es un número entero desde 0",
            "SELECT value FROM dolki_settings WHERE name = 'bloqueo_intentos'", "3" },
        { { "setting", "set", "nada", "1" }, 1, "No hay ningún ajuste llamado nada." },
        { { "audit", "--since", "ayer" }, 1, "no es una fecha" },
        { { "audit", "--action", "borrar.todo" }, 1, "La acción \"borrar.todo\" no existe" },
        { { "logins", "--outcome", "quizá" }, 1, "El resultado \"quizá\" no existe" },
        { { "user", "remove", "ana" }, 0, "Usuario ana eliminado.", stateOfAna, "eliminado" },
        { { "user", "lock", "ana" }, 1, "El usuario ana está eliminado.", stateOfAna, "eliminado" },
        { { "user", "add", "ana", "--group", "CON" }, 1, "no se puede volver a usar", stateOfAna, "eliminado" },
        { { "init" }, 1, "ya tiene usuarios: init no ha cambiado nada", "SELECT count(*) FROM dolki_users", "2" },

        // What the command line cannot be read as.
        { {}, 2, "falta la orden." },
        { { "hacer" }, 2, "orden desconocida: hacer" },
        { { "user" }, 2, "user necesita una de: add, list, show, lock, unlock, reset, remove, group." },
        { { "user", "crear", "bea" }, 2, "user crear: orden desconocida" },
        { { "user", "add" }, 2, "falta NOMBRE." },
        { { "user", "add", "bea" }, 2, "falta --group GRUPO." },
        { { "user", "add", "bea", "--group" }, 2, "--group necesita un valor." },
        { { "user", "list", "sobra" }, 2, "sobra \"sobra\"." },
        { { "user", "list", "--group", "CON" }, 2, "user list no admite --group." },
        { { "user", "list", "--format", "xml" }, 2, "--format admite table, csv o json, no \"xml\"." },
        { { "--bogus", "user", "list" }, 2, "opción desconocida: --bogus" },
        { { "user", "reset", "bea", "--password-stdin=x" }, 2, "--password-stdin no lleva valor." },
        { { "right", "list", "--user", "ana", "--group", "CON" }, 2, "no van juntas." },
        { { "right", "clear", "CON", "WIFTA:BRWPRO" }, 2, "right clear borra lo propio de un usuario" },
        { { "right", "grant", "@", "WIFTA:BRWPRO" }, 2, "falta el nombre del usuario tras @." },
        { { "--db", "", "user", "list" }, 2, "--db necesita una ruta o una cadena de conexión" },
        { { "--db", "postgresql://yo:secreto@localhost/qurvo", "user", "list" }, 2,
            "La cadena de conexión de la base de datos lleva una contraseña" },
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments)
            shown += " " + a;
        SCOPED_TRACE("qurvo-admin" + shown);
        const AdminRun run = admin(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.dump();
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.dump();
        // Data only on standard output: a change or a refusal prints none,
        // but the one-time password a new user or a reset is given.
        const bool oneTime = c.status == 0 && c.arguments.size() > 1 && c.arguments[0] == "user"
            && (c.arguments[1] == "add" || c.arguments[1] == "reset");
        EXPECT_EQ(run.out.size(), oneTime ? 17u : 0u) << run.dump();
        if (c.status == 1) {
            EXPECT_EQ(run.err.rfind("qurvo-admin: ", 0), 0u) << run.dump();
        }
        if (c.status == 2) {
            EXPECT_NE(run.err.find("\nUso: qurvo-admin "), std::string::npos) << run.dump();
        }
        EXPECT_EQ(run.err.find("secreto"), std::string::npos) << "a password given in --db is not repeated";
        if (!c.query.empty()) {
            EXPECT_EQ(db.value(c.query), c.value) << c.query;
        }
    }
}

TEST_P(AdminVerbs, InitMakesOnlyTheAdministratorAndTellsItsPasswordOnce)
{
    const AdminRun made = admin({ "init" });
    ASSERT_EQ(made.status, 0) << made.dump();
    const std::string password = lineOf(made.out);
    EXPECT_EQ(made.out, password + "\n") << "one line, the password alone";
    EXPECT_EQ(password.size(), 16u);
    EXPECT_NE(made.err.find("con solo el administrador admin (grupo ADM)"), std::string::npos) << made.err;
    EXPECT_EQ(made.err.find(password), std::string::npos);
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_users"), "1");
    EXPECT_EQ(db.value("SELECT name || '/' || grp || '/' || state || '/' || must_change FROM dolki_users"),
        "admin/ADM/activo/1");
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_group_rights WHERE grp = 'ADM' AND proc = 'DOLKI:ADMIN'"), "1");
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_audit WHERE actor <> '" + admintest::toolActorName() + "'"), "0")
        << "every record of init is in the name of the Unix user who ran it";
    // The password told is admin's, who must choose another first.
    EXPECT_EQ(loginOutcome("admin", password), dolki::LoginAttempt::Outcome::MustChange);

    const std::string trail = db.value("SELECT count(*) FROM dolki_audit");
    const AdminRun again = admin({ "init" });
    EXPECT_EQ(again.status, 1) << again.dump();
    EXPECT_EQ(again.out, "");
    EXPECT_NE(again.err.find("ya tiene usuarios: init no ha cambiado nada."), std::string::npos) << again.err;
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_audit"), trail);
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_users"), "1");
    EXPECT_EQ(loginOutcome("admin", password), dolki::LoginAttempt::Outcome::MustChange);
}

// Only init makes a database: another verb on one that is not there says
// so and makes nothing.
TEST_P(AdminVerbs, ADatabaseThatIsNotThereIsMadeOnlyByInit)
{
    std::string missing;
    if (GetParam() == Store::Sqlite)
        missing = folder / "otra/qurvo.db";
    else
        missing = testsupport::sharedServer().conninfo("no_existe");
    const std::vector<std::vector<std::string>> verbs = { { "user", "list" }, { "upgrade" }, { "audit" } };
    for (const auto& verb : verbs) {
        std::vector<std::string> arguments { "--db", missing };
        arguments.insert(arguments.end(), verb.begin(), verb.end());
        const AdminRun run = admintest::runAdmin(arguments, {}, folder.path().string());
        EXPECT_EQ(run.status, 1) << verb.front() << ": " << run.dump();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(GetParam() == Store::Sqlite ? "No existe la base de datos " + missing
                                                           : std::string("No se pudo conectar")),
            std::string::npos)
            << run.err;
    }
    if (GetParam() == Store::Sqlite) {
        EXPECT_FALSE(std::filesystem::exists(folder / "otra"));
        const AdminRun made = admintest::runAdmin({ "--db", missing, "init" }, {}, folder.path().string());
        EXPECT_EQ(made.status, 0) << made.dump();
        EXPECT_TRUE(std::filesystem::exists(missing));
    }
}

// Without --db the tool takes QURVO_DB, and without that the default
// database of the user's data folder, as the host does.
TEST_P(AdminVerbs, WithoutDbTheDatabaseIsQurvoDbOrTheDefault)
{
    const AdminRun byEnvironment = admintest::runAdmin(
        { "init" }, {}, folder.path().string(), { { "QURVO_DB", db.location() } });
    ASSERT_EQ(byEnvironment.status, 0) << byEnvironment.dump();
    EXPECT_EQ(db.value("SELECT name FROM dolki_users"), "admin");

    const std::string home = folder / "casa";
    std::filesystem::create_directories(home);
    const AdminRun byDefault = admintest::runAdmin({ "init" }, {}, home);
    ASSERT_EQ(byDefault.status, 0) << byDefault.dump();
    EXPECT_NE(byDefault.err.find(home + "/share/qurvo/qurvo.db"), std::string::npos) << byDefault.err;
    EXPECT_TRUE(std::filesystem::exists(home + "/share/qurvo/qurvo.db"));
}

TEST_P(AdminVerbs, HelpAndVersionAreData)
{
    const AdminRun help = admin({ "--help" });
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Uso: qurvo-admin [--db BASE] [--format table|csv|json] ORDEN ...\n", 0), 0u) << help.out;
    for (const char* verb :
        { "\n  init\n", "\n  user add NOMBRE --group GRUPO [--full-name TEXTO] [--password-stdin]\n",
            "\n  right list [--user USUARIO | --group GRUPO]\n",
            "\n  audit [--since FECHA] [--until FECHA] [--user USUARIO] [--action ACCIÓN]\n" })
        EXPECT_NE(help.out.find(verb), std::string::npos) << verb;
    const AdminRun version = admin({ "user", "list", "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "qurvo-admin " QURVO_VERSION "\n");
}

INSTANTIATE_TEST_SUITE_P(Stores, AdminVerbs, testsupport::kBothStores, testsupport::storeName);

}
