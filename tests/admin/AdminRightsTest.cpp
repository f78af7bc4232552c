// What qurvo-admin's rights do at a desk: a group's right applies to every
// user of the group, a user's own refusal wins over it, and clearing it
// gives the group's back (O_VERIFI, asked in this process as a desk asks
// it). And the trail holds one record per change the tool made, in the
// name of the Unix user who ran it, and none for a change refused or for
// one that changed nothing.

#include "AdminFixture.h"

#include "support/TestPassword.h"

#include "dolki/Dolki.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace {

class AdminRights : public AdminTest {
protected:
    // A change that must go through.
    void change(const std::vector<std::string>& arguments, const std::string& input = {})
    {
        const AdminRun run = admin(arguments, input);
        ASSERT_EQ(run.status, 0) << arguments.front() << " " << arguments[1] << ": " << run.dump();
    }
    // An active user of group CON who has chosen a password.
    void activeUser(const std::string& name)
    {
        const std::string oneTime = "Primera-" + testsupport::randomPassword();
        change({ "user", "add", name, "--group", "CON", "--password-stdin" }, oneTime + "\n");
        firstLogin(name, oneTime, "Elegida-" + testsupport::randomPassword());
    }
    QJsonArray json(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.end(), { "--format", "json" });
        const AdminRun run = admin(arguments);
        EXPECT_EQ(run.status, 0) << run.dump();
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).array();
    }
};

TEST_P(AdminRights, AGroupsRightAppliesToItsUsersAndAUsersOwnRefusalWins)
{
    initialised();
    change({ "group", "add", "CON" });
    activeUser("ana");
    activeUser("luis");
    auto answers = [] {
        return std::to_string(O_VERIFI("ana", "SISDOC", "WIFTA:BRWPRO"))
            + std::to_string(O_VERIFI("luis", "SISDOC", "WIFTA:BRWPRO"));
    };
    EXPECT_EQ(answers(), "00");
    change({ "right", "grant", "CON", "Wifta:BrwPro" });
    EXPECT_EQ(answers(), "11") << "the group's right, for each of its users";
    change({ "right", "revoke", "@luis", "WIFTA:BRWPRO" });
    EXPECT_EQ(answers(), "10") << "luis's own refusal wins over his group's right";

    const QJsonArray luis = json({ "right", "list", "--user", "luis" });
    ASSERT_EQ(luis.size(), 2);
    for (const auto& entry : luis) {
        const QJsonObject right = entry.toObject();
        const bool own = right["tipo"].toString() == "usuario";
        EXPECT_EQ(right["titular"].toString(), own ? "luis" : "CON");
        EXPECT_EQ(right["procedimiento"].toString(), "WIFTA:BRWPRO");
        EXPECT_EQ(right["permitido"].toBool(), !own);
        EXPECT_EQ(right["vigente"].toBool(), own) << "the entry that counts is luis's own";
    }

    change({ "right", "clear", "@luis", "WIFTA:BRWPRO" });
    EXPECT_EQ(answers(), "11") << "luis follows his group again";
    change({ "right", "grant", "@luis", "HEVUT:BRWVSV" });
    EXPECT_EQ(O_VERIFI("luis", "SISDOC", "HEVUT:BRWVSV"), 1);
    EXPECT_EQ(O_VERIFI("ana", "SISDOC", "HEVUT:BRWVSV"), 0);
    change({ "right", "revoke", "CON", "WIFTA:BRWPRO" });
    EXPECT_EQ(answers(), "00");
    change({ "user", "lock", "ana" });
    change({ "right", "grant", "CON", "WIFTA:BRWPRO" });
    EXPECT_EQ(answers(), "01") << "a locked user holds no right";

    // The history has each user's first login, which had to change the password.
    const QJsonArray logins = json({ "logins", "--user", "ana" });
    ASSERT_FALSE(logins.isEmpty());
    EXPECT_EQ(logins.first().toObject()["resultado"].toString(), "debe-cambiar");
}

TEST_P(AdminRights, TheTrailHoldsOneRecordPerChangeInTheToolsName)
{
    initialised();
    const std::string after = db.value("SELECT MAX(id) FROM dolki_audit");
    const std::vector<std::vector<std::string>> runs = {
        { "group", "add", "CON", "--description", "Consultas" },
        { "user", "add", "ana", "--group", "CON" },
        { "user", "add", "ana", "--group", "CON" }, // refused: she exists
        { "user", "lock", "ana" },
        { "user", "lock", "ana" }, // nothing to change
        { "user", "unlock", "ana" },
        { "user", "group", "ana", "ADM" },
        { "user", "reset", "ana" },
        { "right", "grant", "CON", "WIFTA:BRWPRO" },
        { "right", "grant", "CON", "WIFTA:BRWPRO" },    // already so
        { "right", "grant", "@nadie", "WIFTA:BRWPRO" }, // refused: no such user
        { "right", "revoke", "@ana", "WIFTA:BRWPRO" },
        { "right", "clear", "@ana", "WIFTA:BRWPRO" },
        { "setting", "set", "bloqueo_intentos", "4" },
        { "setting", "set", "bloqueo_intentos", "4" }, // already so
        { "user", "remove", "ana" },
    };
    for (const auto& run : runs)
        admin(run);

    struct Expected {
        const char* action;
        const char* group;
        const char* user;
        const char* before;
        const char* after;
    };
    const Expected expected[] = {
        { "grupo.crear", "CON", "", "", "Consultas" },
        { "usuario.crear", "CON", "ana", "", "grupo CON" },
        { "usuario.bloquear", "", "ana", "activo", "bloqueado" },
        { "usuario.desbloquear", "", "ana", "bloqueado", "activo" },
        { "usuario.grupo", "ADM", "ana", "CON", "ADM" },
        { "usuario.restablecer", "", "ana", "", "debe cambiar la contraseña" },
        { "permiso.dar", "CON", "", "", "1" },
        { "permiso.negar", "", "ana", "", "0" },
        { "permiso.quitar", "", "ana", "0", "" },
        { "ajuste.cambiar", "", "", "5", "4" },
        { "usuario.eliminar", "", "ana", "activo", "eliminado" },
    };
    QJsonArray records;
    for (const auto& entry : json({ "audit" })) {
        if (entry.toObject()["id"].toInteger() > std::stoll(after))
            records.append(entry);
    }
    ASSERT_EQ(records.size(), static_cast<qsizetype>(std::size(expected)));
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_audit WHERE id > " + after), std::to_string(std::size(expected)));
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const QJsonObject record = records[static_cast<qsizetype>(i)].toObject();
        SCOPED_TRACE(expected[i].action);
        EXPECT_EQ(record["accion"].toString(), expected[i].action);
        EXPECT_EQ(record["quien"].toString().toStdString(), admintest::toolActorName());
        EXPECT_EQ(record["puesto"].toString().toStdString(), host);
        EXPECT_EQ(record["grupo"].toString(), expected[i].group);
        EXPECT_EQ(record["usuario"].toString(), expected[i].user);
        EXPECT_EQ(record["antes"].toString(), expected[i].before);
        EXPECT_EQ(record["despues"].toString(), expected[i].after);
        EXPECT_TRUE(record["fecha"].toString().endsWith('Z')) << "UTC";
    }
    // The filters of the trail, as the module reads them.
    EXPECT_EQ(json({ "audit", "--action", "usuario.bloquear" }).size(), 1);
    EXPECT_EQ(json({ "audit", "--user", "ana", "--since", "2000-01-01" }).size(), 8);
    EXPECT_TRUE(json({ "audit", "--since", "2999-01-01" }).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Stores, AdminRights, testsupport::kBothStores, testsupport::storeName);

}
