// Passwords through qurvo-admin: one given on standard input is the one the
// user then logs in with (and must change), one that the rules refuse
// changes nothing, and nothing secret is printed; one the tool makes is
// printed alone on standard output and is the user's.

#include "AdminFixture.h"

#include "support/TestPassword.h"

namespace {

class AdminPasswords : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        initialised();
        for (const std::vector<std::string>& change :
            { std::vector<std::string> { "setting", "set", "rechazo_espera_ms", "0" }, { "group", "add", "CON" } })
            ASSERT_EQ(admin(change).status, 0);
    }
    // A run given `password` that must not print it.
    AdminRun withPassword(
        const std::vector<std::string>& arguments, const std::string& input, const std::string& password)
    {
        AdminRun run = admin(arguments, input);
        EXPECT_EQ(run.out, "") << "nothing on standard output with --password-stdin";
        if (!password.empty()) {
            EXPECT_EQ(run.err.find(password), std::string::npos) << run.dump();
        }
        return run;
    }
};

TEST_P(AdminPasswords, TheFirstLineOfStandardInputIsTheUsersPasswordAndNothingSecretIsPrinted)
{
    const std::string first = "Primera-" + testsupport::randomPassword();
    const std::string second = "Segunda-" + testsupport::randomPassword();

    const AdminRun added = withPassword(
        { "user", "add", "ana", "--group", "CON", "--password-stdin" }, first + "\n" + second + "\n", first);
    EXPECT_EQ(added.status, 0) << added.dump();
    EXPECT_NE(added.err.find("Usuario ana creado en el grupo CON. Debe cambiar la contraseña dada al entrar."),
        std::string::npos)
        << added.err;
    EXPECT_EQ(added.err.find(second), std::string::npos) << "only the first line is read";
    EXPECT_EQ(loginOutcome("ana", first), dolki::LoginAttempt::Outcome::MustChange);
    EXPECT_EQ(loginOutcome("ana", second), dolki::LoginAttempt::Outcome::Refused);

    // Refused by the quality rules: the password stays what it was.
    const AdminRun weak = withPassword({ "user", "reset", "ana", "--password-stdin" }, "ana\n", "");
    EXPECT_EQ(weak.status, 1) << weak.dump();
    EXPECT_NE(weak.err.find("qurvo-admin: La contraseña no vale: es el nombre de usuario."), std::string::npos)
        << weak.err;
    EXPECT_EQ(loginOutcome("ana", first), dolki::LoginAttempt::Outcome::MustChange);

    // A line that ends in CR LF, as a file written elsewhere may.
    const AdminRun reset = withPassword({ "user", "reset", "ana", "--password-stdin" }, second + "\r\n", second);
    EXPECT_EQ(reset.status, 0) << reset.dump();
    EXPECT_EQ(reset.err.find(first), std::string::npos);
    EXPECT_EQ(loginOutcome("ana", second), dolki::LoginAttempt::Outcome::MustChange);
    EXPECT_EQ(loginOutcome("ana", first), dolki::LoginAttempt::Outcome::Refused);

    const AdminRun none = withPassword({ "user", "add", "bea", "--group", "CON", "--password-stdin" }, "", "");
    EXPECT_EQ(none.status, 1) << none.dump();
    EXPECT_NE(none.err.find("No llegó ninguna contraseña por la entrada estándar."), std::string::npos) << none.err;
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_users WHERE name = 'bea'"), "0");

    // Nor does the trail hold either password, or anything of them.
    const std::string trail = db.value("SELECT count(*) FROM dolki_audit WHERE old_value LIKE '%" + first
        + "%' OR new_value LIKE '%" + first + "%' OR old_value LIKE '%" + second + "%' OR new_value LIKE '%" + second
        + "%'");
    EXPECT_EQ(trail, "0");
}

TEST_P(AdminPasswords, AMadePasswordIsPrintedAloneAndIsTheUsers)
{
    const AdminRun added = admin({ "user", "add", "luis", "--group", "CON" });
    ASSERT_EQ(added.status, 0) << added.dump();
    const std::string made = lineOf(added.out);
    EXPECT_EQ(added.out, made + "\n");
    EXPECT_EQ(made.size(), 16u);
    EXPECT_EQ(added.err.find(made), std::string::npos) << "said once, on standard output";
    EXPECT_EQ(loginOutcome("luis", made), dolki::LoginAttempt::Outcome::MustChange);

    const AdminRun reset = admin({ "user", "reset", "luis" });
    ASSERT_EQ(reset.status, 0) << reset.dump();
    const std::string again = lineOf(reset.out);
    EXPECT_NE(again, made);
    EXPECT_EQ(loginOutcome("luis", again), dolki::LoginAttempt::Outcome::MustChange);
    EXPECT_EQ(loginOutcome("luis", made), dolki::LoginAttempt::Outcome::Refused);

    // A user who chose their own is made to choose again by a reset.
    firstLogin("luis", again, "Elegida-" + testsupport::randomPassword());
    EXPECT_EQ(db.value("SELECT must_change FROM dolki_users WHERE name = 'luis'"), "0");
    const AdminRun third = admin({ "user", "reset", "luis" });
    ASSERT_EQ(third.status, 0) << third.dump();
    EXPECT_EQ(db.value("SELECT must_change FROM dolki_users WHERE name = 'luis'"), "1");
    EXPECT_EQ(loginOutcome("luis", lineOf(third.out)), dolki::LoginAttempt::Outcome::MustChange);
}

INSTANTIATE_TEST_SUITE_P(Stores, AdminPasswords, testsupport::kBothStores, testsupport::storeName);

}
