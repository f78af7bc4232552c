// The administration of accounts on both stores, through the module's own
// calls: users and their first login, the lockout, rights by group with a
// user's own exceptions, who may change what, and the audit trail that
// every change writes in its own transaction.

#include "DolkiFixture.h"

#include "dolki/Accounts.h"
#include "dolki/Audit.h"
#include "dolki/Dolki.h"
#include "dolki/Favourites.h"
#include "dolki/Login.h"
#include "dolki/RightsBatch.h"

#include "runtime/Cp1252.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using dolki::Actor;
using dolki::Grantee;
using dolki::RightChange;

// Acts without anyone being logged in, which lets tests prepare accounts directly. Its name is the
// first field of the audit records it causes.
const Actor kTool = Actor::tool("unix:prueba");

// Procedures asked both one by one and through a batch. Beside ordinary names with a colon the
// list has one without, one that starts with a question mark and one that no test grants, so that
// the two ways are compared on unusual names too.
constexpr const char* kMenu[] = { "BENI:BRWDCM", "YOD:BRWTHY", "KESUF:SLCPPT", "LONAW:SLCAPL", "LONAW:SLCMDF",
    "LONAW:SLCMTZ", "ZEP:SLCEMP", "LONAW:BRWAPL", "WIFTA:BRWPRO", "NOPSY:BRWFUN", "KESUF:BRWPPT", "HEVUT:BRWARH",
    "HEVUT:BRWVSV", "QURVO:TREEAPP", "WAM045", "DOLKI:ADMIN", "?PROCESOS", "NADA:NADA" };

class AccountsTest : public DolkiFixture {
protected:
    void SetUp() override
    {
        // The base prepares the store, so it must run before the setting below can be written.
        // That change also leaves an audit record, which is why tests compare counts with an
        // earlier count instead of with zero.
        DolkiFixture::SetUp();
        // Refusals answer at once here; what they wait is a setting of its own.
        ASSERT_TRUE(testsupport::succeeded(dolki::changeSetting(kTool, "rechazo_espera_ms", "0")));
    }
    void TearDown() override
    {
        // The logged-in person is state outside the fixture and would carry over into the next
        // test. It is cleared while the store is still there.
        dolki::LOGOFF();
        DolkiFixture::TearDown();
    }
    long records() const { return std::atol(db.value("SELECT count(*) FROM dolki_audit").c_str()); }
    long records(const std::string& action) const
    {
        return std::atol(db.value("SELECT count(*) FROM dolki_audit WHERE action = '" + action + "'").c_str());
    }
    std::string lastRecord() const
    {
        // Joins the newest record into actor|action|group|user|old|new, with empty fields kept, so
        // a group grant reads "unix:prueba|permiso.dar|CON|||1". In SQL a NULL in one column would
        // make the whole text NULL, so an exact match also shows that these columns hold none.
        return db.value(either("SELECT actor || '|' || action || '|' || grp || '|' || user_name || '|' || old_value"
                               " || '|' || new_value FROM dolki_audit ORDER BY id DESC LIMIT 1",
            "SELECT actor || '|' || action || '|' || grp || '|' || user_name || '|' || old_value || '|' || new_value"
            " FROM dolki_audit ORDER BY id DESC LIMIT 1"));
    }
    // The first password of a new user, changed to `fresh` at the first login.
    void firstLogin(const std::string& user, const std::string& oneTime, const std::string& fresh)
    {
        // One attempt object serves both halves. Its first finish must answer MustChange, after
        // which changePassword and a second finish complete the login, so the user is left logged
        // in when this returns.
        dolki::LoginAttempt attempt(user, oneTime);
        attempt.check();
        auto first = attempt.finish();
        ASSERT_FALSE(first);
        ASSERT_EQ(first.error().code, DolkiError::MustChange);
        attempt.changePassword(fresh);
        ASSERT_TRUE(testsupport::succeeded(attempt.finish()));
    }
};

// Follows a new user from creation to an ordinary login: rights stay refused until the one-time
// password is replaced, poor choices are turned down without ending the attempt, and the one-time
// password stops working once the change is made.
TEST_P(AccountsTest, ANewUsersFirstLoginForcesTheChange)
{
    auto oneTime = dolki::createUser(kTool, "ana", "CON", "Ana Pérez");
    ASSERT_TRUE(testsupport::succeeded(oneTime));
    EXPECT_EQ(oneTime->size(), 16u);
    EXPECT_EQ(lastRecord(), "unix:prueba|usuario.crear|CON|ana||grupo CON");
    // Until the change no tree opens: every right of the user is refused.
    EXPECT_EQ(O_VERIFI("ana", "SISDOC", "Qurvo:TreeApp"), 0);

    dolki::LoginAttempt attempt("ana", *oneTime);
    attempt.check();
    auto first = attempt.finish();
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().code, DolkiError::MustChange);
    // The right one-time password alone logs nobody in; the name is set only once the change has
    // gone through.
    EXPECT_EQ(WAM::Usuario.get(), "");
    struct Weak {
        std::string password, rule;
    };
    // Each password breaks a different rule, and the message must name that rule. The loop reuses
    // the same attempt, so a refused choice must leave it open for another.
    const Weak weak[] = {
        { "ana", "es el nombre de usuario" },
        { *oneTime, "es la contraseña actual" },
        { "corta1", "es demasiado corta" },
        { "", "está vacía" },
    };
    for (const auto& w : weak) {
        attempt.changePassword(w.password);
        auto refused = attempt.finish();
        ASSERT_FALSE(refused) << w.password;
        EXPECT_EQ(refused.error().code, DolkiError::Weak) << w.password;
        EXPECT_NE(refused.error().message.find(w.rule), std::string::npos) << refused.error().message;
    }
    attempt.changePassword("Un-buen-camino-9");
    ASSERT_TRUE(testsupport::succeeded(attempt.finish()));
    EXPECT_EQ(WAM::Usuario.get(), "ana");
    // The group code comes back padded to four characters, hence the trailing blank.
    EXPECT_EQ(WAM::Grupo.get(), "CON ");
    EXPECT_EQ(O_VERIFI("ana", "SISDOC", "Qurvo:TreeApp"), 1) << "the group's right";
    // The actor is now the user instead of the tool, and the old and new values are empty: the
    // change is recorded without anything of either password.
    EXPECT_EQ(lastRecord(), "ana|clave.cambiar||ana||");
    // The one-time password is gone; the new one logs in at once.
    dolki::LOGOFF();
    EXPECT_FALSE(dolki::LOGIN("ana", *oneTime));
    EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN("ana", "Un-buen-camino-9")));
    // Three rows for three password checks: the first login that had to change, the retry with the
    // spent one-time password and the final login. Finishing the change within the first attempt
    // adds no row of its own.
    EXPECT_EQ(db.value(either("SELECT group_concat(outcome, ',') FROM (SELECT outcome FROM dolki_logins"
                              " WHERE name = 'ana' ORDER BY id)",
                  "SELECT string_agg(outcome, ',' ORDER BY id) FROM dolki_logins WHERE name = 'ana'")),
        "debe-cambiar,rechazado,aceptado");
}

// The lock belongs to the name and is hidden from the person typing: the sixth attempt has the
// right password and gets the same code and text as a wrong one. Only the login history and the
// account's own data tell the cases apart.
TEST_P(AccountsTest, TheFifthFailureLocksTheNameWithTheSameRefusal)
{
    for (int i = 0; i < 5; ++i) {
        auto refused = dolki::LOGIN("consultas", "no-es-la-clave");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "Usuario o contraseña incorrectos.");
    }
    auto locked = dolki::LOGIN("consultas", passwords["consultas"]);
    ASSERT_FALSE(locked) << "the right password, after five failures";
    EXPECT_EQ(locked.error().code, DolkiError::Refused);
    EXPECT_EQ(locked.error().message, "Usuario o contraseña incorrectos.");
    // Another user logs in all the while.
    EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN("admin", passwords["admin"])));
    EXPECT_EQ(
        db.value("SELECT outcome FROM dolki_logins WHERE name = 'consultas' ORDER BY id DESC LIMIT 1"), "bloqueado");
    auto account = dolki::findAccount(kTool, "consultas");
    // Two things are checked before reading: that the lookup itself succeeded and that it found an
    // account.
    ASSERT_TRUE(account && *account);
    EXPECT_FALSE((*account)->lockedUntil.empty());

    ASSERT_TRUE(testsupport::succeeded(dolki::unlockUser(kTool, "consultas")));
    // The first 33 characters are the actor, the action and the empty group: 11 for the name, 1
    // bar, 19 for the action and 2 bars. The user and the values after them are not compared.
    EXPECT_EQ(lastRecord().substr(0, 33), "unix:prueba|usuario.desbloquear||");
    EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN("consultas", passwords["consultas"])));
}

// A name nobody has is counted and locked as a known one is, so that
// neither the answer nor the store's state tells the two apart.
TEST_P(AccountsTest, AnUnknownNameIsCountedAndLockedLikeAKnownOne)
{
    // Both names go through the same steps with the same expectations, the first unknown and the
    // second an existing user, so a difference in counting or locking fails for one of them.
    for (const char* name : { "nadie", "consultas" }) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(dolki::LOGIN(name, "no-es-la-clave").error().message, "Usuario o contraseña incorrectos.");
        EXPECT_EQ(db.value(std::string("SELECT failures FROM dolki_login_failures WHERE name = '") + name + "'"), "5");
        EXPECT_NE(
            db.value(std::string("SELECT locked_until FROM dolki_login_failures WHERE name = '") + name + "'"), "");
    }
    // Two names with five attempts each give ten rows, so the unknown name is written to the
    // history as well.
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_logins WHERE outcome = 'rechazado'"), "10");
}

// With bloqueo_minutos 0 the account stays locked until an administrator unlocks it.
TEST_P(AccountsTest, WithNoLockTimeTheAccountWaitsForAnAdministrator)
{
    ASSERT_TRUE(dolki::changeSetting(kTool, "bloqueo_minutos", "0"));
    for (int i = 0; i < 5; ++i)
        ASSERT_FALSE(dolki::LOGIN("consultas", "no-es-la-clave"));
    auto account = dolki::findAccount(kTool, "consultas").value();
    ASSERT_TRUE(account);
    // Here the lock is a state of the account itself, going from activo to bloqueado, and the
    // audit record names "sistema" as the actor because no person or tool asked for it.
    EXPECT_EQ(account->state, dolki::UserState::Locked);
    EXPECT_EQ(lastRecord(), "sistema|usuario.bloquear||consultas|activo|bloqueado");
    EXPECT_FALSE(dolki::LOGIN("consultas", passwords["consultas"]));
    // The locked state also refuses rights, as it does for a user who still has to change the
    // password.
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "Qurvo:TreeApp"), 0) << "a locked user's tree";
    ASSERT_TRUE(dolki::unlockUser(kTool, "consultas"));
    EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN("consultas", passwords["consultas"])));
}

// The order of precedence is tested by switching one right through its states: nobody has it, the
// group has it, one member is refused it, the refusal is cleared, and finally the group loses it.
TEST_P(AccountsTest, AGroupsRightAppliesToItsUsersAndAUsersOwnRefusalWins)
{
    ASSERT_TRUE(dolki::createUser(kTool, "ana", "CON", "Ana"));
    ASSERT_TRUE(dolki::createUser(kTool, "luis", "CON", "Luis"));
    // Rights stay refused until a first login is complete, so both users must go through it before
    // their rights can be asked. The reset is given a known one-time password, which replaces the
    // one createUser made.
    firstLogin("ana", *dolki::resetPassword(kTool, "ana", "Primera-Clave-77"), "Segunda-Clave-88");
    firstLogin("luis", *dolki::resetPassword(kTool, "luis", "Primera-Clave-77"), "Segunda-Clave-88");
    const Grantee con { Grantee::Kind::Group, "CON" };
    // Establishes that no member has the right yet, so that the later answers of 1 can only come
    // from the grant.
    for (const char* user : { "ana", "luis", "consultas" })
        ASSERT_EQ(O_VERIFI(user, "SISDOC", "WIFTA:BRWPRO"), 0) << user;

    // Granted in mixed case and asked in capitals below, so a procedure's name has to match
    // whatever its case.
    ASSERT_TRUE(dolki::changeRight(kTool, con, "SISDOC", "Wifta:BrwPRO", RightChange::Grant));
    EXPECT_EQ(lastRecord(), "unix:prueba|permiso.dar|CON|||1");
    for (const char* user : { "ana", "luis", "consultas" })
        EXPECT_EQ(O_VERIFI(user, "SISDOC", "WIFTA:BRWPRO"), 1) << user;

    const Grantee luis { Grantee::Kind::User, "luis" };
    ASSERT_TRUE(dolki::changeRight(kTool, luis, "SISDOC", "WIFTA:BRWPRO", RightChange::Refuse));
    EXPECT_EQ(O_VERIFI("luis", "SISDOC", "WIFTA:BRWPRO"), 0) << "his own refusal wins";
    EXPECT_EQ(O_VERIFI("ana", "SISDOC", "WIFTA:BRWPRO"), 1);
    auto listed = dolki::listRights(kTool, luis).value();
    // Listing a user's rights also brings the entries of the user's group, so the lookup needs the
    // kind of grantee as well as the procedure.
    const auto entry = [&](Grantee::Kind kind) {
        return std::find_if(listed.begin(), listed.end(),
            [&](const dolki::RightEntry& e) { return e.who.kind == kind && e.procedure == "WIFTA:BRWPRO"; });
    };
    // Both entries must exist before they are dereferenced below, since find_if gives end() when
    // nothing matches.
    ASSERT_NE(entry(Grantee::Kind::User), listed.end());
    ASSERT_NE(entry(Grantee::Kind::Group), listed.end());
    // Both rows remain stored while the user has an exception; inForce marks the one that decides,
    // here the refusal.
    EXPECT_TRUE(entry(Grantee::Kind::User)->inForce);
    EXPECT_FALSE(entry(Grantee::Kind::Group)->inForce);

    // Clear removes the user's own entry, unlike Refuse, which stores one. With the entry gone,
    // the group's grant answers again.
    ASSERT_TRUE(dolki::changeRight(kTool, luis, "SISDOC", "WIFTA:BRWPRO", RightChange::Clear));
    EXPECT_EQ(O_VERIFI("luis", "SISDOC", "WIFTA:BRWPRO"), 1) << "the group's again";
    ASSERT_TRUE(dolki::changeRight(kTool, con, "SISDOC", "WIFTA:BRWPRO", RightChange::Clear));
    for (const char* user : { "ana", "luis" })
        EXPECT_EQ(O_VERIFI(user, "SISDOC", "WIFTA:BRWPRO"), 0) << user;
}

// The tree's rights batch answers what each question would, for every user
// and procedure, whatever mix of group rights and exceptions stands.
TEST_P(AccountsTest, TheRightsBatchFollowsTheSameRule)
{
    // Sets up a group grant, a refusal for one member of that group and a refusal for an
    // administrator, so that the batch has to combine both levels.
    ASSERT_TRUE(
        dolki::changeRight(kTool, { Grantee::Kind::Group, "CON" }, "SISDOC", "WIFTA:BRWPRO", RightChange::Grant));
    ASSERT_TRUE(
        dolki::changeRight(kTool, { Grantee::Kind::User, "consultas" }, "SISDOC", "ZEP:SLCEMP", RightChange::Refuse));
    ASSERT_TRUE(
        dolki::changeRight(kTool, { Grantee::Kind::User, "admin" }, "SISDOC", "BENI:BRWDCM", RightChange::Refuse));
    // Covers a user of the group, one outside it, an administrator and a name that has no account.
    for (const char* user : { "admin", "consultas", "invitado", "nadie" }) {
        std::vector<uint8_t> one, batched;
        for (const char* procedure : kMenu)
            one.push_back(O_VERIFI(user, "SISDOC", procedure));
        {
            // While the batch lives, the same questions are asked again with it in place. The
            // single answers are collected before it exists, and the inner block ends it before
            // the next user's single questions.
            dolki::RightsBatch batch(user, "SISDOC");
            for (const char* procedure : kMenu)
                batched.push_back(O_VERIFI(user, "SISDOC", procedure));
        }
        EXPECT_EQ(batched, one) << user;
    }
    // Equal answers could still be equally wrong, so two refusals are also checked by value,
    // outside a batch.
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "ZEP:SLCEMP"), 0);
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "BENI:BRWDCM"), 0);
}

// Who may change what: a person needs the right, a refusal writes nothing.
TEST_P(AccountsTest, OnlyAnAdministratorChangesAndARefusedChangeWritesNoRecord)
{
    // Stands for whoever is logged in at the time of a call. The same object is therefore refused
    // with nobody logged in, refused as consultas and accepted once admin has logged in.
    const Actor person = Actor::person();
    const long before = records();
    auto nobody = dolki::createUser(person, "ana", "CON", "Ana");
    ASSERT_FALSE(nobody);
    EXPECT_EQ(nobody.error().code, DolkiError::NotAllowed);

    ASSERT_TRUE(dolki::LOGIN("consultas", passwords["consultas"]));
    struct Change {
        const char* what;
        std::function<rt::Result<void>()> run;
    };
    // Each entry wraps one kind of change so that a single loop can expect the same refusal.
    // Creating a user returns a password on success, so its entry is rebuilt from the error alone,
    // which relies on the call having failed.
    const Change changes[] = {
        { "create", [&] { return rt::Result<void>(dolki::createUser(person, "ana", "CON", "Ana").error()); } },
        { "lock", [&] { return dolki::lockUser(person, "admin"); } },
        { "group", [&] { return dolki::moveUser(person, "consultas", "ADM"); } },
        { "right",
            [&] {
                // The user tries to grant themselves the right to administer, which must be
                // refused like the other changes.
                return dolki::changeRight(
                    person, { Grantee::Kind::User, "consultas" }, "SISDOC", "DOLKI:ADMIN", RightChange::Grant);
            } },
        { "answer",
            [&] { return dolki::setControlAnswer(person, "SISDOC", "Qurvo:TreeApp", "?Button7", "ADM", "1 "); } },
        { "setting", [&] { return dolki::changeSetting(person, "bloqueo_intentos", "99"); } },
    };
    for (const auto& change : changes) {
        auto refused = change.run();
        ASSERT_FALSE(refused) << change.what;
        EXPECT_EQ(refused.error().code, DolkiError::NotAllowed) << change.what;
    }
    // Reading the users and the trail takes the right too, not just changing them.
    EXPECT_FALSE(dolki::listUsers(person));
    EXPECT_FALSE(dolki::auditTrail(person, {}));
    EXPECT_EQ(records(), before);
    dolki::LOGOFF();

    ASSERT_TRUE(dolki::LOGIN("admin", passwords["admin"]));
    ASSERT_TRUE(testsupport::succeeded(dolki::moveUser(person, "consultas", "INV")));
    // One change makes exactly one record, and the refusals before it made none.
    EXPECT_EQ(records(), before + 1);
    EXPECT_EQ(lastRecord(), "admin|usuario.grupo|INV|consultas|CON|INV");
    // The right to administer does not extend to locking one's own account.
    EXPECT_FALSE(dolki::lockUser(person, "admin")) << "not oneself";
    // Bad input is refused before anything is written.
    EXPECT_FALSE(dolki::moveUser(person, "consultas", "NOEX"));
    EXPECT_FALSE(dolki::moveUser(person, "nadie", "CON"));
    // The count has not moved since the successful move, so locking oneself, an unknown group and
    // an unknown user left no record.
    EXPECT_EQ(records(), before + 1);
}

TEST_P(AccountsTest, NamesAreCheckedBeforeAnythingIsWritten)
{
    const long before = records();
    struct Case {
        std::string user, group;
    };
    // Each case has a single fault: an empty name, a blank, a leading hyphen, 33 letters, a quote,
    // characters outside the code page, a group that does not exist and a name already in use. All
    // must give Invalid, which shows that they were refused as input and not for lack of rights.
    const Case refused[] = {
        { "", "CON" },
        { "con espacio", "CON" },
        { "-opcion", "CON" },
        { std::string(33, 'a'), "CON" },
        { "comilla'", "CON" },
        { "\xE6\x97\xA5\xE6\x9C\xAC", "CON" }, // no byte of Windows-1252 holds it
        { "ana", "NOEX" },
        { "admin", "CON" },
    };
    for (const auto& c : refused) {
        auto made = dolki::createUser(kTool, c.user, c.group, "");
        ASSERT_FALSE(made) << c.user;
        EXPECT_EQ(made.error().code, DolkiError::Invalid) << c.user;
    }
    // In turn an empty code, one of five letters, and codes with a blank, a semicolon and a
    // leading at sign.
    for (const char* code : { "", "CINCO", "A B", "X;", "@ADM" })
        EXPECT_FALSE(dolki::addGroup(kTool, code, "")) << code;
    EXPECT_EQ(records(), before);
    // The literal is split after \xAD because a hex escape takes in all the hex digits that
    // follow, and the letter "a" would be read as one of them. Accented letters and a dot are
    // accepted in a name.
    EXPECT_TRUE(dolki::createUser(kTool,
        "Mar\xC3\xAD"
        "a.L\xC3\xB3pez",
        "CON", "María López"));
    EXPECT_TRUE(dolki::addGroup(kTool, "VEN", "Ventas"));
}

// Removal refuses logins and rights but keeps the name reserved, so a later person cannot be
// confused with the earlier one in the records.
TEST_P(AccountsTest, ARemovedUserNeverLogsInAndItsNameIsNotTakenAgain)
{
    ASSERT_TRUE(dolki::removeUser(kTool, "consultas"));
    EXPECT_FALSE(dolki::LOGIN("consultas", passwords["consultas"]));
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "Qurvo:TreeApp"), 0);
    auto again = dolki::createUser(kTool, "consultas", "CON", "");
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().message.find("no se puede volver a usar"), std::string::npos);
    // Unlocking must not serve as a way back for a removed account.
    EXPECT_FALSE(dolki::unlockUser(kTool, "consultas")) << "removed is for good";
    // Index 1 of the listing is CON. The removed user no longer counts as a member, although the
    // name is still reserved.
    EXPECT_EQ(dolki::listGroups().value().at(1).members, 0) << "CON's members";
}

TEST_P(AccountsTest, AResetMakesAOneTimePasswordAndForcesTheChange)
{
    auto oneTime = dolki::resetPassword(kTool, "consultas");
    ASSERT_TRUE(testsupport::succeeded(oneTime));
    EXPECT_FALSE(dolki::LOGIN("consultas", passwords["consultas"])) << "the old password is gone";
    // MustChange rather than Refused shows that the one-time password was recognised. This login
    // does not use it up: firstLogin below presents it again.
    EXPECT_EQ(dolki::LOGIN("consultas", *oneTime).error().code, DolkiError::MustChange);
    EXPECT_EQ(records("usuario.restablecer"), 1);
    firstLogin("consultas", *oneTime, "Otra-Clave-Mejor-5");
    EXPECT_EQ(WAM::Usuario.get(), "consultas");
}

// Changing one's own password takes the current one, and a wrong current password is counted in
// the same table as failed logins, so this path cannot be used to guess without limit.
TEST_P(AccountsTest, APersonChangesTheirOwnPasswordGivingTheCurrentOne)
{
    ASSERT_TRUE(dolki::LOGIN("consultas", passwords["consultas"]));
    auto wrong = dolki::changeOwnPassword("no-es-la-clave", "Nueva-Clave-Larga-3");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().code, DolkiError::Refused);
    EXPECT_EQ(db.value("SELECT failures FROM dolki_login_failures WHERE name = 'consultas'"), "1")
        << "a wrong current password counts";
    // The current password is right here and the new one is the user's own name, so the refusal
    // must come from the rules for new passwords.
    auto weak = dolki::changeOwnPassword(passwords["consultas"], "consultas");
    ASSERT_FALSE(weak);
    EXPECT_EQ(weak.error().code, DolkiError::Weak);
    ASSERT_TRUE(testsupport::succeeded(dolki::changeOwnPassword(passwords["consultas"], "Nueva-Clave-Larga-3")));
    // The person is both the actor and the user concerned, and no value is recorded on either
    // side.
    EXPECT_EQ(lastRecord(), "consultas|clave.cambiar||consultas||");
    dolki::LOGOFF();
    EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN("consultas", "Nueva-Clave-Larga-3")));
    // Nothing of a password reaches the trail.
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_audit WHERE old_value LIKE '%Clave%' OR new_value LIKE '%Clave%'"
                       " OR old_value LIKE '%argon%' OR new_value LIKE '%argon%'"),
        "0");
}

// A change whose record cannot be written is not made, and says why.
TEST_P(AccountsTest, AChangeWhoseRecordCannotBeWrittenIsRefused)
{
    // Makes each insert into the trail fail with a known text, using a plain trigger for SQLite
    // and a trigger function for PostgreSQL. It is installed here and not earlier because SetUp
    // itself makes a change that needs its record.
    ASSERT_EQ(
        db.sql(either("CREATE TRIGGER full_disk BEFORE INSERT ON dolki_audit BEGIN SELECT RAISE(ABORT, 'disco lleno');"
                      " END",
            "CREATE FUNCTION full_disk() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION"
            " 'disco lleno'; END $$; CREATE TRIGGER full_disk BEFORE INSERT ON dolki_audit FOR EACH ROW EXECUTE"
            " FUNCTION full_disk()")),
        "");
    auto saved = dolki::setControlAnswer(kTool, "SISDOC", "Qurvo:TreeApp", "?Button7", "ADM", "1 ");
    ASSERT_FALSE(saved);
    // The store's own text must reach the caller, so that whoever made the change learns why it
    // was refused.
    EXPECT_NE(saved.error().message.find("disco lleno"), std::string::npos) << saved.error().message;
    // Two blanks are what is read when no answer is stored, so the answer was taken back together
    // with its record.
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM"), "  ");
    EXPECT_FALSE(
        dolki::changeRight(kTool, { Grantee::Kind::Group, "CON" }, "SISDOC", "WIFTA:BRWPRO", RightChange::Grant));
    // The same holds for a right: the grant failed with its record, and the group's user still
    // does not have it.
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "WIFTA:BRWPRO"), 0);
}

TEST_P(AccountsTest, TheTrailCannotBeChanged)
{
    // The setting changed in SetUp has left a record, so the statements below have a row to touch.
    ASSERT_NE(records(), 0);
    // The helper returns the store's error text, or an empty string on success. The statements go
    // straight to the database, so the refusal has to come from the store and not from the module.
    EXPECT_NE(db.sql("UPDATE dolki_audit SET actor = 'nadie'").find("no se cambia ni se borra"), std::string::npos);
    EXPECT_NE(db.sql("DELETE FROM dolki_audit").find("no se cambia ni se borra"), std::string::npos);
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_audit WHERE actor = 'nadie'"), "0");
}

TEST_P(AccountsTest, TheTrailAndTheHistoryAreReadByFilters)
{
    // An answer is saved and then removed, which gives the trail one record with a new value and
    // one with an old value.
    ASSERT_TRUE(dolki::setControlAnswer(kTool, "SISDOC", "Qurvo:TreeApp", "?Button7", "CON", "1D"));
    ASSERT_TRUE(dolki::clearControlAnswer(kTool, "SISDOC", "Qurvo:TreeApp", "?Button7", "CON"));
    ASSERT_FALSE(dolki::LOGIN("consultas", "no-es-la-clave"));
    ASSERT_TRUE(dolki::LOGIN("admin", passwords["admin"]));

    // Filter fields that are not named keep their defaults and do not narrow the search.
    auto saved = dolki::auditTrail(kTool, { .action = "respuesta.guardar" }).value();
    ASSERT_FALSE(saved.empty());
    // The control was given as "?Button7" and is kept in capitals.
    EXPECT_EQ(saved.back().control, "?BUTTON7");
    EXPECT_EQ(saved.back().before, "");
    EXPECT_EQ(saved.back().after, "1D");
    EXPECT_EQ(saved.back().actor, "unix:prueba");
    // The user filter also finds records by who made the change: unix:prueba is the actor here,
    // not an account.
    auto removed = dolki::auditTrail(kTool, { .user = "unix:prueba", .action = "respuesta.quitar" }).value();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].before, "1D");
    auto last = dolki::lastAnswerChange("SISDOC", "Qurvo:TreeApp", "?Button7", "CON").value();
    ASSERT_TRUE(last);
    // The newest change wins, so the removal is reported and not the save before it.
    EXPECT_EQ(last->action, "respuesta.quitar");
    // A valid date that matches nothing gives an empty list, while a word that is no date, or an
    // action that does not exist, is an error. A mistyped filter is thus not mistaken for an empty
    // trail.
    EXPECT_TRUE(dolki::auditTrail(kTool, { .since = "2999-01-01" }).value().empty());
    EXPECT_FALSE(dolki::auditTrail(kTool, { .since = "ayer" }));
    EXPECT_FALSE(dolki::auditTrail(kTool, { .action = "borrar.todo" }));

    auto refused = dolki::loginHistory(kTool, { .user = "consultas", .outcome = "rechazado" }).value();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].desk.empty(), false);
    // Of the two logins in this test only admin's succeeded, so a single row is expected.
    EXPECT_EQ(dolki::loginHistory(kTool, { .outcome = "aceptado" }).value().size(), 1u);
    EXPECT_FALSE(dolki::loginHistory(kTool, { .outcome = "quizá" }));
}

TEST_P(AccountsTest, TheHistoryKeepsThePrintableNameCutToABoundedLength)
{
    // Begins with a control character and is followed by a hundred letters, so it is both
    // unprintable and too long.
    const std::string typed = "\x01nombre" + std::string(100, 'x');
    dolki::LoginAttempt attempt(typed, "clave");
    attempt.check();
    EXPECT_FALSE(attempt.finish());
    // A name with a control character is refused as such, before the store.
    ASSERT_FALSE(dolki::LOGIN(std::string(100, 'y'), "clave"));
    // The newest row belongs to the second attempt: a hundred letters were typed and 64 are kept.
    const std::string kept = db.value("SELECT name FROM dolki_logins ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(kept, std::string(64, 'y'));
}

// Records older than the setting are pruned by the logins themselves, a
// bounded batch at a time, so that no login waits for a big deletion.
TEST_P(AccountsTest, OldLoginRecordsArePrunedABatchAtATime)
{
    // Builds one INSERT with 250 rows from 2001; the separator goes before each row except the
    // first.
    std::string old = "INSERT INTO dolki_logins (at, name, desk, outcome) VALUES ";
    for (int i = 0; i < 250; ++i)
        old += std::string(i ? ", " : "") + "('2001-01-01T00:00:00Z', 'viejo', 'x', 'rechazado')";
    ASSERT_EQ(db.sql(old), "");
    // Set after the old rows are in place, so the pruning measured below starts with the next
    // login.
    ASSERT_TRUE(dolki::changeSetting(kTool, "accesos_dias", "30"));
    const std::string count = "SELECT count(*) FROM dolki_logins WHERE name = 'viejo'";
    ASSERT_FALSE(dolki::LOGIN("nadie", "no-es-la-clave"));
    // A login removes up to 100 old rows, whether it succeeds or not: 250 become 150 after the
    // failed one, 50 after admin's, and the last 50 go with the third.
    EXPECT_EQ(db.value(count), "150");
    ASSERT_TRUE(dolki::LOGIN("admin", passwords["admin"]));
    EXPECT_EQ(db.value(count), "50");
    dolki::LOGOFF();
    ASSERT_FALSE(dolki::LOGIN("nadie", "no-es-la-clave"));
    EXPECT_EQ(db.value(count), "0");
    // The three logins made here are the three recent rows.
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_logins WHERE name <> 'viejo'"), "3") << "the recent ones stay";
}

// A hash of weaker limits than today's is made again at the next good login.
TEST_P(AccountsTest, AWeakHashIsMadeAgainAtTheNextGoodLogin)
{
    char weak[crypto_pwhash_STRBYTES];
    // Hashes the password with libsodium's lowest limits, so the login below finds a hash made
    // with less than today's settings. The 14 is the length of "Vieja-Clave-21" without its
    // terminating zero.
    ASSERT_EQ(crypto_pwhash_str(weak, "Vieja-Clave-21", 14, crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN), 0);
    const std::string hash = weak;
    // The encoded hash is split for storage: everything up to and including the last dollar sign,
    // that is the algorithm, its parameters and the salt, goes into one column. The other holds a
    // SHA-256 digest of the whole encoded text, so the hash itself is not stored.
    const std::string salt = hash.substr(0, hash.rfind('$') + 1);
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(hash.data()), hash.size());
    // Two hex digits for each byte and one place for the terminating zero: 32 bytes need 65
    // characters.
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    ASSERT_EQ(db.sql("UPDATE dolki_users SET password_salt = '" + salt + "', password_check = '" + hex
                  + "' WHERE name = 'consultas'"),
        "");
    ASSERT_TRUE(testsupport::succeeded(dolki::LOGIN("consultas", "Vieja-Clave-21")));
    const std::string now = db.value("SELECT password_salt FROM dolki_users WHERE name = 'consultas'");
    EXPECT_NE(now, salt);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The new hash must use argon2id with 65536 KiB of memory, two passes and one lane.
    EXPECT_EQ(now.rfind("$argon2id$v=19$m=65536,t=2,p=1$", 0), 0u) << now;
    // The renewal leaves its own audit record, and the same password must still work afterwards
    // because only its stored form changed.
    EXPECT_EQ(records("clave.mejorar"), 1);
    dolki::LOGOFF();
    EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN("consultas", "Vieja-Clave-21")));
}

INSTANTIATE_TEST_SUITE_P(Stores, AccountsTest, testsupport::kBothStores, testsupport::storeName);

}

namespace {

// A database of the time before groups: per-user rights only, as its
// tables were laid out then, with rows that test the rule's corners.
class MigrationTest : public ::testing::TestWithParam<Store> {
protected:
    struct User {
        const char* name;
        const char* group;
        const char* password;
    };
    // The passwords are kept in plain text because they are needed twice: to make the old hashes,
    // and to log in after the migration.
    static constexpr User kUsers[] = {
        { "admin", "ADM", "clave-de-admin" },
        { "consultas", "CON", "clave-de-consultas" },
        { "otra", "CON", "clave-de-otra" },
        { "invitado", "INV", "clave-de-invitado" },
        { "Mar\xC3\xAD"
          "a",
            "ADM", "clave-de-maria" },
    };
    struct Right {
        const char* user;
        const char* proc;
        int allowed;
    };
    // Users of one group disagree on purpose: consultas may start ZEP:SLCEMP and otra may not,
    // though both are in CON. Turning these rows into group rights therefore has to keep personal
    // exceptions, or an answer would change.
    static constexpr Right kRights[] = {
        { "admin", "QURVO:TREEAPP", 1 },
        { "admin", "WIFTA:BRWPRO", 1 },
        { "admin", "WAM045", 1 },
        { "admin", "BENI:BRWDCM", 0 },
        { "consultas", "QURVO:TREEAPP", 1 },
        { "consultas", "ZEP:SLCEMP", 1 },
        { "consultas", "WIFTA:BRWPRO", 0 },
        { "otra", "ZEP:SLCEMP", 0 },
        { "otra", "KESUF:SLCPPT", 1 },
        { "invitado", "QURVO:TREEAPP", 0 },
        { "borrado", "QURVO:TREEAPP", 1 }, // a right of a user who is gone counts for nobody
        { "Mar\xC3\xAD"
          "a",
            "HEVUT:BRWVSV", 1 },
    };

    void SetUp() override
    {
        // The database is a member and was made before SetUp ran; an empty location means that
        // this failed, and the message says why.
        ASSERT_FALSE(db.location().empty()) << db.error();
        if (GetParam() == Store::Sqlite)
            std::filesystem::create_directories(folder / "db");
    }
    // The path is global to the program, so it is cleared to keep later tests off this database.
    void TearDown() override { raxo::setDatabasePath({}); }

    std::string oldLayout() const
    {
        std::string sql = "CREATE TABLE dolki_users (name TEXT PRIMARY KEY, grp TEXT NOT NULL, a_adi INTEGER NOT NULL,"
                          " a_mod INTEGER NOT NULL, a_bor INTEGER NOT NULL, a_veronly INTEGER NOT NULL,"
                          " password_hash TEXT NOT NULL);"
                          "CREATE TABLE dolki_procedure_rights (user_name TEXT NOT NULL, app TEXT NOT NULL,"
                          " proc TEXT NOT NULL, allowed INTEGER NOT NULL, PRIMARY KEY (user_name, app, proc));"
                          "CREATE TABLE dolki_procedure_flags (app TEXT NOT NULL, proc TEXT NOT NULL,"
                          " flag TEXT NOT NULL, PRIMARY KEY (app, proc));"
                          "CREATE TABLE dolki_control_answers (app TEXT NOT NULL, proc TEXT NOT NULL,"
                          " control TEXT NOT NULL, grp TEXT NOT NULL, answer TEXT NOT NULL,"
                          " PRIMARY KEY (app, proc, control, grp));";
        for (const auto& user : kUsers) {
            // Each hash is made with the complete encoded text in one column, as the old table
            // expects. If hashing fails, the method returns an empty text, which the test checks
            // for before using it.
            char hash[crypto_pwhash_STRBYTES];
            if (crypto_pwhash_str(hash, user.password, std::strlen(user.password), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    crypto_pwhash_MEMLIMIT_INTERACTIVE)
                != 0)
                return {};
            sql += std::string("INSERT INTO dolki_users VALUES ('") + user.name + "', '" + user.group
                + "', 0, 0, 0, 1, '" + hash + "');";
        }
        for (const auto& right : kRights)
            sql += std::string("INSERT INTO dolki_procedure_rights VALUES ('") + right.user + "', 'SISDOC', '"
                + right.proc + "', " + std::to_string(right.allowed) + ");";
        return sql;
    }
    // The answer of the rule before groups: the user's own row, for a user who exists.
    static uint8_t before(const std::string& user, const std::string& procedure)
    {
        // A row alone is not enough: borrado has a right with allowed 1 but no entry in kUsers, so
        // the answer is 0.
        const bool exists = std::any_of(
            std::begin(kUsers), std::end(kUsers), [&](const User& u) { return u.name == user; });
        // A user and procedure appear together at most once in the table, so the first match
        // decides. Without a row the answer is 0.
        for (const auto& right : kRights) {
            if (right.user == user && right.proc == procedure)
                return exists && right.allowed ? 1 : 0;
        }
        return 0;
    }

    // Must stay before the database, whose initialiser uses the folder; members are built in this
    // order and destroyed in reverse.
    TempFolder folder;
    testsupport::TestDatabase db { GetParam(), folder };
};

TEST_P(MigrationTest, KeepsEveryAnswerAndEveryPassword)
{
    // Needed before the hashes are made. The call gives 0 the first time and 1 when the library is
    // already initialised, so both count as success.
    ASSERT_EQ(sodium_init() >= 0, true);
    const std::string layout = oldLayout();
    ASSERT_FALSE(layout.empty());
    ASSERT_EQ(db.sql(layout), "");
    // No migration is called here. The module is pointed at the old tables, and its own first use
    // of them has to bring them up to date before it answers.
    raxo::setDatabasePath(db.location());

    // Adds a name found nowhere and one that has only a leftover right to the users that exist.
    // The procedures below likewise include two that have no row.
    std::vector<std::string> users = { "nadie", "borrado" };
    for (const auto& user : kUsers)
        users.push_back(user.name);
    std::vector<std::string> procedures = { "NADA:NADA", "?CONSULTAS" };
    for (const auto& right : kRights)
        procedures.push_back(right.proc);
    for (const auto& user : users) {
        // Rights are asked with the name in Windows-1252, while the tables and before() hold it in
        // UTF-8, so both forms are kept. It matters for the name with an accent.
        const std::string cp = rt::fromUtf8(user);
        for (const auto& procedure : procedures)
            EXPECT_EQ(O_VERIFI(cp, "SISDOC", procedure), before(user, procedure)) << user << " " << procedure;
        // Asks the same questions again through a batch, which must agree with the old rule as the
        // single answers do.
        dolki::RightsBatch batch(cp, "SISDOC");
        for (const auto& procedure : procedures)
            EXPECT_EQ(O_VERIFI(cp, "SISDOC", procedure), before(user, procedure))
                << user << " " << procedure << " batched";
    }
    EXPECT_EQ(db.value("SELECT min(version) FROM qurvo_migrations WHERE component = 'dolki'"), "1");
    // A smallest version of 1 and a count equal to the largest show that no step was skipped:
    // versions 1, 2, 3 give 3 and 3, while 1 and 3 alone would give 2 and 3.
    EXPECT_EQ(db.value("SELECT count(*) FROM qurvo_migrations WHERE component = 'dolki'"),
        db.value("SELECT max(version) FROM qurvo_migrations WHERE component = 'dolki'"));
    // The administrator's group administers now, and nobody else's does.
    EXPECT_TRUE(dolki::administers("admin").value());
    EXPECT_TRUE(dolki::administers("Mar\xC3\xAD"
                                   "a")
                    .value());
    EXPECT_FALSE(dolki::administers("consultas").value());
    // One group for each code the old users carried: ADM, CON and INV.
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_groups"), "3");
    // The old column must be emptied, yet the logins below still succeed with the same passwords,
    // so the hashes have to be carried over into the new form.
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_users WHERE password_hash <> ''"), "0");
    for (const auto& user : kUsers)
        EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN(user.name, user.password))) << user.name;
    dolki::LOGOFF();
}

INSTANTIATE_TEST_SUITE_P(Stores, MigrationTest, testsupport::kBothStores, testsupport::storeName);

}

namespace {

using FavouritesTest = AccountsTest;

// Starts and pins are kept for whoever is logged in. The alias reuses the fixture of the account
// tests, with its users and passwords, under a suite name of its own.
TEST_P(FavouritesTest, RecentAndPinnedProceduresAreEachPersonsOwn)
{
    EXPECT_FALSE(dolki::personalProcedures("SISDOC")) << "nobody logged in";
    ASSERT_TRUE(dolki::LOGIN("admin", passwords["admin"]));
    // Wifta:BrwPRO is started first and last. It must appear once, at the front, because a
    // repeated start moves a procedure up instead of adding it again.
    for (const char* procedure : { "Wifta:BrwPRO", "Beni:BrwDCM", "Zep:SlcEMP", "Wifta:BrwPRO" })
        ASSERT_TRUE(testsupport::succeeded(dolki::noteStarted("SISDOC", procedure)));
    // The value returned is the state after the switch: true when the procedure is now pinned,
    // false when it is not. The pinned list keeps the order of pinning, unlike the recent one.
    EXPECT_TRUE(dolki::toggleFavourite("SISDOC", "Hevut:BrwVSV").value());
    EXPECT_TRUE(dolki::toggleFavourite("SISDOC", "Beni:BrwDCM").value());
    auto mine = dolki::personalProcedures("SISDOC").value();
    EXPECT_EQ(mine.recent, (std::vector<std::string> { "WIFTA:BRWPRO", "ZEP:SLCEMP", "BENI:BRWDCM" }));
    EXPECT_EQ(mine.favourites, (std::vector<std::string> { "HEVUT:BRWVSV", "BENI:BRWDCM" }));
    EXPECT_FALSE(dolki::toggleFavourite("SISDOC", "Hevut:BrwVSV").value()) << "unpinned";
    EXPECT_EQ(dolki::personalProcedures("SISDOC").value().favourites, (std::vector<std::string> { "BENI:BRWDCM" }));
    // Only the latest starts are kept.
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(dolki::noteStarted("SISDOC", "P:" + std::to_string(i)));
    mine = dolki::personalProcedures("SISDOC").value();
    // Three procedures were there and fifteen more were started, which is more than is kept, so
    // the oldest have to fall out while P:14 stands first.
    ASSERT_EQ(mine.recent.size(), dolki::kRecentKept);
    EXPECT_EQ(mine.recent.front(), "P:14");
    EXPECT_EQ(mine.favourites, (std::vector<std::string> { "BENI:BRWDCM" })) << "a pinned one stays";
    dolki::LOGOFF();

    ASSERT_TRUE(dolki::LOGIN("consultas", passwords["consultas"]));
    // The second user sees two empty lists although admin's pin is still stored.
    auto theirs = dolki::personalProcedures("SISDOC").value();
    EXPECT_TRUE(theirs.recent.empty());
    EXPECT_TRUE(theirs.favourites.empty());
}

INSTANTIATE_TEST_SUITE_P(Stores, FavouritesTest, testsupport::kBothStores, testsupport::storeName);

}
