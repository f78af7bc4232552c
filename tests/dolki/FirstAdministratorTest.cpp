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

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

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

// The installed program's first start: the same administrator alone, made
// by the program, whose one-time password is kept for its owner only beside
// the database (the desk's own folder for a server) until admin has chosen
// another; a database that has users, demo ones included, is left alone.
TEST_P(FirstAdministrator, TheProgramsFirstStartKeepsThePasswordUntilAdminChoosesAnother)
{
    auto made = dolki::ensureFirstAdministrator();
    ASSERT_TRUE(testsupport::succeeded(made));
    const std::string path = *made;
    EXPECT_EQ(path, dolki::firstPasswordPath());
    if (GetParam() == Store::Sqlite)
        EXPECT_EQ(path, folder / "db/admin-password.txt");
    else
        EXPECT_EQ(std::filesystem::path(path).parent_path(), folder.path() / "share/qurvo");
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream file(path);
    std::string name, oneTime, more;
    file >> name >> oneTime;
    EXPECT_FALSE(file >> more) << "one line: admin and the password";
    EXPECT_EQ(name, "admin");
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_users"), "1");
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_audit WHERE actor <> 'sistema'"), "0");

    // Another start finds the administrator, and the file as it was.
    auto again = dolki::ensureFirstAdministrator();
    ASSERT_TRUE(testsupport::succeeded(again));
    EXPECT_EQ(*again, path);
    auto demo = dolki::ensureDemoData();
    ASSERT_TRUE(testsupport::succeeded(demo));
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_users"), "1") << "no demo users in an office's database";

    dolki::LoginAttempt attempt("admin", oneTime);
    attempt.check();
    ASSERT_EQ(attempt.finish().error().code, DolkiError::MustChange);
    attempt.changePassword("Elegida-" + testsupport::randomPassword());
    ASSERT_TRUE(testsupport::succeeded(attempt.finish()));
    // Only the name the file holds makes it go.
    dolki::forgetFirstPassword("consultas");
    EXPECT_TRUE(std::filesystem::exists(path));
    dolki::forgetFirstPassword("admin");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A database that has users, made with the demo data, gets no administrator
// and no file.
TEST_P(FirstAdministrator, ADemoDatabaseGetsNoFirstPassword)
{
    ASSERT_TRUE(testsupport::succeeded(dolki::ensureDemoData()));
    auto made = dolki::ensureFirstAdministrator();
    ASSERT_TRUE(testsupport::succeeded(made));
    EXPECT_FALSE(std::filesystem::exists(*made));
    EXPECT_EQ(db.value("SELECT count(*) FROM dolki_users"), "3");
}

INSTANTIATE_TEST_SUITE_P(Stores, FirstAdministrator, testsupport::kBothStores, testsupport::storeName);

}
