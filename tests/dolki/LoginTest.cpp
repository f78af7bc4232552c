/*
 * Logs in through dolki::LOGIN and through a LoginAttempt against both stores, and looks at the
 * answer, at the security context in the WAM fields and at the trace. An attempt goes through
 * three steps: it is made with name and password, check does the costly work on whichever thread
 * calls it, and finish gives the answer, sets the context and writes the trace line. Marker values
 * put in the context before a login show whether a refusal wrote to it. A counting crypto_pwhash
 * stands in front of libsodium's, so that the cost of an answer can be measured in hash checks.
 */
#include "DolkiFixture.h"

#include "dolki/Accounts.h"
#include "dolki/Login.h"
#include "support/TestPassword.h"

#include "support/TestPassword.h"

#include <atomic>
#include <thread>

#include <dlfcn.h>

namespace {

// Every password hash check that DOLKI makes, counted on its way to libsodium.
std::atomic<int> g_hashChecks { 0 };

}

// C linkage and default visibility let the dynamic linker bind calls to this definition ahead of
// the library's. The parameters must stay those of libsodium's function, since they are handed on
// unchanged through a cast pointer.
extern "C" __attribute__((visibility("default"))) int crypto_pwhash(unsigned char* const out, unsigned long long outlen,
    const char* const passwd, unsigned long long passwdlen, const unsigned char* const salt,
    unsigned long long opslimit, size_t memlimit, int alg)
{
    using Hash = int (*)(unsigned char*, unsigned long long, const char*, unsigned long long, const unsigned char*,
        unsigned long long, size_t, int);
    // RTLD_NEXT searches only the objects after this one, so it finds the library's function and
    // not this one again, which would recurse without end. The static is set once, even if two
    // threads arrive together.
    static const auto real = reinterpret_cast<Hash>(::dlsym(RTLD_NEXT, "crypto_pwhash"));
    ++g_hashChecks;
    return real(out, outlen, passwd, passwdlen, salt, opslimit, memlimit, alg);
}

namespace {

class LoginTest : public DolkiFixture {
protected:
    void SetUp() override
    {
        DolkiFixture::SetUp();
        resetContext();
    }
    // Fills the context with values that no account here has: rights are 0 or 1, so a 7 still
    // there means that nobody wrote the field. Zeros would not do, as they are also what a login
    // of invitado sets.
    void resetContext()
    {
        WAM::Usuario.set("antes");
        WAM::Grupo.set("XXXX");
        WAM::A_Adi.set(7);
        WAM::A_Mod.set(7);
        WAM::A_Bor.set(7);
        WAM::A_VerOnly.set(7);
    }
    // Holds only while no login has succeeded since the last resetContext.
    void expectUntouched()
    {
        EXPECT_EQ(WAM::Usuario.get(), "antes");
        EXPECT_EQ(WAM::Grupo.get(), "XXXX");
        EXPECT_EQ(WAM::A_Adi.get(), 7);
        EXPECT_EQ(WAM::A_VerOnly.get(), 7);
    }
    // Searches each captured line for every fixture password and for the wrong one that the tests
    // type. A password searched for must not be empty, because an empty string is found in any
    // line.
    void expectNoPasswordInTrace()
    {
        for (const auto& line : rt::trace::captured()) {
            for (const auto& [user, password] : passwords)
                EXPECT_EQ(line.find(password), std::string::npos) << line;
            EXPECT_EQ(line.find("no-es-la-clave"), std::string::npos) << line;
        }
    }
};

// A file that is not a database, as only a file can be.
using LoginFileTest = LoginTest;

TEST_P(LoginTest, RightPasswordSetsTheSecurityContext)
{
    struct Case {
        std::string user, group;
        uint8_t adi, mod, bor, veronly;
    };
    // The order matters, as the context is not reset between cases: admin sets all four rights to
    // 1, consultas must then bring three down to 0, and invitado the last one. A login that wrote
    // only the granted rights would fail at the second case.
    const Case cases[] = {
        { "admin", "ADM ", 1, 1, 1, 1 },
        { "consultas", "CON ", 0, 0, 0, 1 },
        { "invitado", "INV ", 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN(c.user, passwords[c.user]))) << c.user;
        EXPECT_EQ(WAM::Usuario.get(), c.user);
        EXPECT_EQ(WAM::Grupo.get(), c.group);
        EXPECT_EQ(WAM::A_Adi.get(), c.adi);
        EXPECT_EQ(WAM::A_Mod.get(), c.mod);
        EXPECT_EQ(WAM::A_Bor.get(), c.bor);
        EXPECT_EQ(WAM::A_VerOnly.get(), c.veronly);
        EXPECT_TRUE(traced("CALL DOLKI:LOGIN user=\"" + c.user + "\" -> 1"));
    }
    expectNoPasswordInTrace();
}

TEST_P(LoginTest, WrongPasswordOrUnknownUserIsRefusedAlike)
{
    struct Case {
        std::string user, password;
    };
    // Besides plain wrong passwords: another account's password, the right password under a name
    // that differs only in case, and a name that would end the SQL string if it were pasted into
    // the statement.
    const Case cases[] = {
        { "admin", "no-es-la-clave" },
        { "admin", "" },
        { "admin", passwords["consultas"] },
        { "Admin", passwords["admin"] },
        { "nadie", "no-es-la-clave" },
        { "x'; DROP TABLE dolki_users; --", "no-es-la-clave" },
    };
    for (const auto& c : cases) {
        auto result = dolki::LOGIN(c.user, c.password);
        ASSERT_FALSE(result) << c.user;
        EXPECT_EQ(result.error().code, DolkiError::Refused);
        EXPECT_EQ(result.error().message, "Usuario o contraseña incorrectos.");
        expectUntouched();
    }
    EXPECT_TRUE(traced("CALL DOLKI:LOGIN user=\"admin\" -> 0"));
    EXPECT_TRUE(traced("CALL DOLKI:LOGIN user=\"nadie\" -> 0"));
    expectNoPasswordInTrace();
    // The hostile name changed nothing.
    EXPECT_TRUE(dolki::LOGIN("admin", passwords["admin"]).ok());
}

// The time of a refusal must not tell which user names exist: each refusal,
// an empty password included, costs exactly one hash check.
TEST_P(LoginTest, EveryRefusalCostsOneHashCheck)
{
    struct Case {
        std::string user, password;
    };
    const Case cases[] = {
        { "admin", "" },
        { "nadie", "" },
        { "admin", "no-es-la-clave" },
        { "nadie", "no-es-la-clave" },
    };
    for (const auto& c : cases) {
        // The counter runs on through the whole program and is never reset, so only the difference
        // across one call counts.
        const int before = g_hashChecks;
        EXPECT_FALSE(dolki::LOGIN(c.user, c.password).ok()) << c.user;
        EXPECT_EQ(g_hashChecks - before, 1) << c.user << " with \"" << c.password << "\"";
    }
    const int before = g_hashChecks;
    EXPECT_TRUE(dolki::LOGIN("admin", passwords["admin"]).ok());
    EXPECT_EQ(g_hashChecks - before, 1);
}

// The same letter takes three paths: the account is stored with í as the single byte ED, the login
// gives it as the UTF-8 pair C3 AD, and the context must hold ED again while the trace shows
// UTF-8.
TEST_P(LoginTest, UserNamesArriveAsUtf8)
{
    // The literals are split before the "a" because it is a hexadecimal digit and would be read as
    // part of the escape.
    ASSERT_TRUE(dolki::addUser("Mar\xED"
                               "a",
        "CON", { 0, 1, 0, 0 },
        "clave de Mar\xC3\xAD"
        "a"));
    EXPECT_TRUE(testsupport::succeeded(dolki::LOGIN("Mar\xC3\xAD"
                                                    "a",
        "clave de Mar\xC3\xAD"
        "a")));
    EXPECT_EQ(WAM::Usuario.get(),
        "Mar\xED"
        "a");
    EXPECT_EQ(WAM::A_Mod.get(), 1);
    EXPECT_TRUE(traced("CALL DOLKI:LOGIN user=\"Mar\xC3\xAD"
                       "a\" -> 1"));
}

// A login window checks the password on a thread of its own: the attempt
// read on the asking thread, checked on another, finished on the first,
// answers as LOGIN does, and sets nothing until it is finished.
TEST_P(LoginTest, AnAttemptCheckedOnAnotherThreadAnswersAsLoginDoes)
{
    struct Case {
        std::string user, password;
        bool accepted;
    };
    const Case cases[] = {
        { "admin", passwords["admin"], true },
        { "admin", "no-es-la-clave", false },
        { "admin", "", false },
        { "nadie", "no-es-la-clave", false },
    };
    for (const auto& c : cases) {
        // The accepted first case leaves admin in the context, so without this reset the refusals
        // after it would fail expectUntouched.
        resetContext();
        rt::trace::clearCaptured();
        const int before = g_hashChecks;
        dolki::LoginAttempt attempt(c.user, c.password);
        std::thread checking([&] { attempt.check(); });
        // The join puts the whole check before the reads of the counter and the context, and
        // before finish.
        checking.join();
        EXPECT_EQ(g_hashChecks - before, 1) << c.user;
        expectUntouched();
        EXPECT_FALSE(traced("CALL DOLKI:LOGIN")) << "traced when it is finished";
        auto result = attempt.finish();
        EXPECT_EQ(result.ok(), c.accepted) << c.user << " with \"" << c.password << "\"";
        if (c.accepted) {
            EXPECT_EQ(WAM::Usuario.get(), c.user);
            EXPECT_EQ(WAM::Grupo.get(), "ADM ");
        } else {
            EXPECT_EQ(result.error().code, DolkiError::Refused);
            expectUntouched();
        }
        EXPECT_TRUE(traced("1 CALL DOLKI:LOGIN user=\"" + c.user + "\" -> " + (c.accepted ? "1" : "0")));
    }
    expectNoPasswordInTrace();
}

// Making an attempt asks the database nothing (it is made on the window's
// thread): the account is read by the check, on the checking thread, as it
// is then.
TEST_P(LoginTest, TheAccountIsReadWhenTheAttemptIsCheckedNotWhenItIsMade)
{
    const std::string password = testsupport::randomPassword();
    // No account has this name yet, so an attempt that read it here would end refused.
    dolki::LoginAttempt attempt("nueva", password);
    ASSERT_TRUE(testsupport::succeeded(dolki::addUser("nueva", "NUE", { 1, 0, 0, 1 }, password)));
    std::thread checking([&] { attempt.check(); });
    checking.join();
    EXPECT_TRUE(testsupport::succeeded(attempt.finish()));
    EXPECT_EQ(WAM::Usuario.get(), "nueva");
    EXPECT_EQ(WAM::Grupo.get(), "NUE ");
}

// Even the right password gives nothing if a step is left out: finish without check is a refusal
// and is traced as one, while an attempt dropped after check leaves neither context nor trace.
TEST_P(LoginTest, AnAttemptNeverCheckedOrNeverFinishedLogsNobodyIn)
{
    {
        dolki::LoginAttempt unchecked("admin", passwords["admin"]);
        auto result = unchecked.finish();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code, DolkiError::Refused);
        expectUntouched();
        EXPECT_TRUE(traced("CALL DOLKI:LOGIN user=\"admin\" -> 0"));
    }
    // Removes the first attempt's line, which the last expectation would otherwise find.
    rt::trace::clearCaptured();
    {
        dolki::LoginAttempt unfinished("admin", passwords["admin"]);
        unfinished.check();
    }
    expectUntouched();
    EXPECT_FALSE(traced("CALL DOLKI:LOGIN"));
}

// A password that must be changed first gives nothing until the new one is
// stored; then the login sets the account's group and action rights, as a
// plain login does, on a server too (where the first answer holds none).
TEST_P(LoginTest, AForcedChangeLogsInWithTheAccountsGroupAndRights)
{
    auto oneTime = dolki::resetPassword(dolki::Actor::program(), "admin");
    ASSERT_TRUE(testsupport::succeeded(oneTime));
    dolki::LoginAttempt attempt("admin", *oneTime);
    attempt.check();
    auto first = attempt.finish();
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().code, DolkiError::MustChange);
    expectUntouched();
    // The same attempt goes on: the new password needs no further check call, and the second
    // finish gives the outcome of the change.
    attempt.changePassword("Elegida-" + testsupport::randomPassword());
    ASSERT_TRUE(testsupport::succeeded(attempt.finish()));
    EXPECT_EQ(WAM::Usuario.get(), "admin");
    EXPECT_EQ(WAM::Grupo.get(), "ADM ");
    for (const auto* right : { &WAM::A_Adi, &WAM::A_Mod, &WAM::A_Bor, &WAM::A_VerOnly })
        EXPECT_EQ(right->get(), 1);
    auto administers = dolki::administers("admin");
    ASSERT_TRUE(testsupport::succeeded(administers));
    EXPECT_TRUE(*administers);
}

TEST_P(LoginFileTest, UnreachableDatabaseIsSaidSoAndChangesNothing)
{
    TempFolder other;
    // The file has a folder of its own, and its text is compared afterwards to show that a failed
    // opening does not overwrite it with a new database.
    writeBytes(other / "qurvo.db", "esto no es una base de datos, sino notas que no deben perderse\n");
    raxo::setDatabasePath(other / "qurvo.db");
    auto result = dolki::LOGIN("admin", passwords["admin"]);
    ASSERT_FALSE(result);
    const std::string message = result.error().message;
    EXPECT_TRUE(message.starts_with("No se puede comprobar el usuario: ")) << message;
    EXPECT_NE(message.find("no es una base de datos válida"), std::string::npos) << message;
    expectUntouched();
    EXPECT_EQ(readBytes(other / "qurvo.db"), "esto no es una base de datos, sino notas que no deben perderse\n");
    // A failure to reach the database is traced with 0, just like a wrong password; only the
    // message tells them apart.
    EXPECT_TRUE(traced("CALL DOLKI:LOGIN user=\"admin\" -> 0"));
    expectNoPasswordInTrace();
}

INSTANTIATE_TEST_SUITE_P(Stores, LoginTest, testsupport::kBothStores, testsupport::storeName);
// The alias shares the fixture class, but googletest keeps suites by the name written in TEST_P,
// so this one can run on SQLite alone.
INSTANTIATE_TEST_SUITE_P(Stores, LoginFileTest, ::testing::Values(Store::Sqlite), testsupport::storeName);

}
