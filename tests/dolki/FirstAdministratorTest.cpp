// The first administrator of a new database, as qurvo-admin init makes it:
// only "admin", in ADM with every right of the program and of the menu, a
// one-time password to change first, and every record of the trail in the
// name of the one who made it. A database that has users gets nothing.

#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/TestPassword.h"
#include "support/TestStore.h"

#include "dolki/Accounts.h"
#include "dolki/DemoRights.h"
#include "dolki/Dolki.h"
#include "dolki/Login.h"
#include "raxo/Raxo.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Store;

class FirstAdministrator : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(db.location().empty()) << db.error();
        raxo::setDatabasePath(db.location());
    }
    void TearDown() override
    {
        dolki::LOGOFF();
        raxo::setDatabasePath({});
    }

    TempFolder folder;
    testsupport::TestDatabase db { GetParam(), folder };
};

TEST_P(FirstAdministrator, ANewDatabaseGetsOnlyAdminWithEveryRecordInItsMakersName)
{
    const auto tool = dolki::Actor::tool("unix:prueba");
    auto made = dolki::ensureAdministrator(tool);
    ASSERT_TRUE(testsupport::succeeded(made));
    ASSERT_TRUE(made->has_value());
    const std::string oneTime = **made;
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_users"), "1");
    EXPECT_EQ(db.value("SELECT grp || '/' || must_change FROM dolki_users WHERE name = 'admin'"), "ADM/1");
    const std::string records = db.value("SELECT count(*) FROM dolki_audit");
    EXPECT_NE(records, "0");
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_audit WHERE actor <> 'unix:prueba'"), "0")
        << "the tree's flag too is recorded as the tool's";
    EXPECT_EQ(db.value("SELECT actor FROM dolki_audit WHERE action = 'procedimiento.marcar'"), "unix:prueba");
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");

    // No right counts before the password is changed; afterwards, all.
    EXPECT_EQ(O_VERIFI("admin", "SISDOC", "Qurvo:TreeApp"), 0);
    dolki::LoginAttempt attempt("admin", oneTime);
    attempt.check();
    ASSERT_EQ(attempt.finish().error().code, DolkiError::MustChange);
    attempt.changePassword("Elegida-" + testsupport::randomPassword());
    ASSERT_TRUE(testsupport::succeeded(attempt.finish()));
    for (auto procedure : { std::string_view("Qurvo:TreeApp"), std::string_view("WAM045"),
             std::string_view("O_TRAERTF"), dolki::kAdministerProcedure })
        EXPECT_EQ(O_VERIFI("admin", "SISDOC", procedure), 1) << procedure;
    for (auto procedure : dolki::demo::kMenuProcedures)
        EXPECT_EQ(O_VERIFI("admin", "SISDOC", procedure), 1) << procedure;
    auto administers = dolki::administers("admin");
    ASSERT_TRUE(testsupport::succeeded(administers));
    EXPECT_TRUE(*administers);

    const std::string before = db.value("SELECT count(*) FROM dolki_audit");
    auto again = dolki::ensureAdministrator(tool);
    ASSERT_TRUE(testsupport::succeeded(again));
    EXPECT_FALSE(again->has_value());
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_audit"), before);
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_users"), "1");
}

INSTANTIATE_TEST_SUITE_P(Stores, FirstAdministrator, testsupport::kBothStores, testsupport::storeName);

}
