/*
 * Opens and closes data files through FileManager and RelationManager against real databases. The
 * fixture builds a test database and sets its location as raxo's database path, so a FileManager
 * made in a test opens that one. An open that fails returns its code, leaves it in ERRORCODE and
 * reports it to the attached ErrorClass, or to the trace when none is attached. Tests for both
 * stores run once per store, while those that spoil or remove the database file run on SQLite
 * only.
 */
#include "support/TempFolder.h"
#include "support/TestStore.h"

#include "raxo/Raxo.h"
#include "classlib/Database.h"
#include "classlib/ErrorClass.h"
#include "classlib/FileManager.h"
#include "classlib/RelationManager.h"

#include "runtime/ErrorCode.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <type_traits>

namespace {

using testsupport::Store;

class FileManagerTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test runs on a store
        // that did not come up.
        ASSERT_FALSE(db.location().empty()) << db.error();
        raxo::setDatabasePath(db.location());
        errors.setSilent(true);
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }
    void TearDown() override
    {
        rt::trace::stopCapture();
        raxo::setDatabasePath({});
    }
    bool traced(const std::string& part) const
    {
        auto lines = rt::trace::captured();
        return std::any_of(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    bool onFile() const { return GetParam() == Store::Sqlite; }
    // Asks the database directly and not through FileManager, so the answer does not depend on the
    // code under test. Each store has its own catalogue; a row found yields "1".
    bool tableExists(const std::string& table) const
    {
        return db.value(onFile() ? "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'"
                                 : "SELECT 1 FROM information_schema.tables WHERE table_schema = 'public'"
                                   " AND table_type = 'BASE TABLE' AND table_name = '"
                           + table + "'")
            == "1";
    }

    // Must stay above db: members are built in this order, so db gets a ready folder, and
    // destroyed in reverse, so the folder outlasts the database.
    TempFolder folder;
    testsupport::TestDatabase db { GetParam(), folder, "datos/qurvo.db" };
    ErrorClass errors;
};

// What only a database file can be: a folder or another file in its place,
// or removed under the program.
using FileManagerFileTest = FileManagerTest;

TEST_P(FileManagerTest, OpenCreatesTheDatabaseAndTheTable)
{
    FileManager vco("VCO");
    vco.SetErrors(&errors);
    EXPECT_TRUE(traced("CALL FileManager.SetErrors label=\"VCO\" errors=" + rt::trace::ref(&errors)));
    EXPECT_EQ(vco.Errors(), &errors);

    ASSERT_EQ(vco.Open(), 0);
    EXPECT_EQ(rt::ERRORCODE(), 0);
    EXPECT_TRUE(vco.isOpen());
    if (onFile()) {
        EXPECT_EQ(modeOf(folder / "datos"), 0700);
        EXPECT_EQ(modeOf(folder / "datos/qurvo.db"), 0600);
    }
    EXPECT_TRUE(tableExists("VCO"));

    // Opens nest; the last close closes.
    ASSERT_EQ(vco.Open(), 0);
    // The count goes 1, 2, 1, 0 over two opens and two closes. A third close returns NotOpen but
    // is not reported to the handler, as the last check shows.
    EXPECT_EQ(vco.openCount(), 2);
    EXPECT_EQ(vco.Close(), 0);
    EXPECT_TRUE(vco.isOpen());
    EXPECT_EQ(vco.Close(), 0);
    EXPECT_FALSE(vco.isOpen());
    EXPECT_EQ(vco.Close(), FileError::NotOpen);
    EXPECT_EQ(errors.reportedCount(), 0);
}

TEST_P(FileManagerTest, RelationManagerOpensAndClosesItsFileTraced)
{
    FileManager vco("VCO", &errors);
    // The relation manager opens and closes the file it was given, so the state of vco follows its
    // calls. The second Close returns NotOpen, which the trace shows as 37.
    RelationManager relate(vco);
    EXPECT_EQ(relate.Open(0), 0);
    EXPECT_TRUE(vco.isOpen());
    EXPECT_EQ(relate.openCount(), 1);
    EXPECT_EQ(relate.Close(0), 0);
    EXPECT_FALSE(vco.isOpen());
    EXPECT_EQ(relate.Close(0), FileError::NotOpen);
    EXPECT_TRUE(traced("CALL Relate:VCO.Open arg=0 -> 0"));
    EXPECT_TRUE(traced("CALL Relate:VCO.Close arg=0 -> 0"));
    EXPECT_TRUE(traced("CALL Relate:VCO.Close arg=0 -> 37"));
}

struct BadPlace {
    const char* what;
    void (*make)(const std::string& path);
    int code;
    const char* reason; // UTF-8
};

// The length 16 takes in the literal's closing NUL, which completes the 16-byte SQLite header
// string. So the damaged file looks like a database by its first bytes and is wrong only in what
// follows, unlike the text file.
const BadPlace kBadPlaces[] = {
    { "folder", [](const std::string& p) { std::filesystem::create_directories(p); }, FileError::NotADatabase,
        "no es un archivo de base de datos" },
    { "text file", [](const std::string& p) { writeBytes(p, std::string(4096, 'n') + "notas importantes\n"); },
        FileError::NotADatabase, "no es una base de datos válida" },
    { "damaged database",
        [](const std::string& p) { writeBytes(p, std::string("SQLite format 3", 16) + std::string(8192, '\x7f')); },
        FileError::NotADatabase, "no es una base de datos válida" },
};

TEST_P(FileManagerFileTest, FailedOpenIsReportedClearlyAndTouchesNothing)
{
    for (const auto& bad : kBadPlaces) {
        SCOPED_TRACE(bad.what);
        TempFolder place;
        const std::string path = place / "qurvo.db";
        bad.make(path);
        const bool isFile = std::filesystem::is_regular_file(path);
        const std::string before = isFile ? readBytes(path) : "";
        raxo::setDatabasePath(path);

        ErrorClass handler;
        handler.setSilent(true);
        FileManager vco("VCO", &handler);
        RelationManager relate(vco);
        EXPECT_EQ(relate.Open(0), bad.code);
        EXPECT_EQ(rt::ERRORCODE(), bad.code);
        EXPECT_FALSE(vco.isOpen());
        EXPECT_EQ(handler.reportedCount(), 1);
        EXPECT_EQ(handler.lastCode(), bad.code);
        const std::string text = rt::toUtf8(handler.lastMessage());
        EXPECT_NE(text.find("No se pudo abrir el archivo de datos VCO."), std::string::npos) << text;
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find(bad.reason), std::string::npos) << text;
        EXPECT_TRUE(traced("CALL Relate:VCO.Open arg=0 -> " + std::to_string(bad.code)));
        EXPECT_TRUE(traced("ERROR code=" + std::to_string(bad.code)));
        // Nothing lost: the thing at the path is exactly as it was.
        if (isFile)
            EXPECT_EQ(readBytes(path), before);
        else
            EXPECT_TRUE(std::filesystem::is_directory(path));
        // SQLite keeps its rollback journal under this name, so a leftover would show that a write
        // had begun.
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    }
}

TEST_P(FileManagerFileTest, FailedOpenWithoutHandlerGoesToTheTrace)
{
    std::filesystem::create_directories(folder / "datos/qurvo.db");
    FileManager vco("EXLS");
    EXPECT_EQ(vco.Open(), FileError::NotADatabase);
    EXPECT_TRUE(traced("ERROR code=90 file=\"EXLS\""));
    EXPECT_TRUE(traced("handler=null"));
}

// An access object owns its connection; a copy would close it twice.
TEST(FileManagerCopyTest, AnAccessObjectCannotBeCopied)
{
    EXPECT_FALSE(std::is_copy_constructible_v<FileManager>);
    EXPECT_FALSE(std::is_copy_assignable_v<FileManager>);
}

TEST_P(FileManagerFileTest, ADatabaseThatVanishedIsReportedAndNotMadeAgain)
{
    FileManager vco("VCO", &errors);
    ASSERT_EQ(vco.Open(), 0);
    EXPECT_EQ(vco.Close(), 0);
    // The file was closed first, so the next Open is a real one and not a nested count. Since a
    // first Open creates a missing database, NotFound here means the program remembers having had
    // this one.
    std::filesystem::remove(folder / "datos/qurvo.db");

    EXPECT_EQ(vco.Open(), FileError::NotFound);
    EXPECT_FALSE(vco.isOpen());
    EXPECT_EQ(errors.reportedCount(), 1);
    const std::string text = rt::toUtf8(errors.lastMessage());
    EXPECT_NE(text.find("ha desaparecido mientras el programa la usaba"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(folder / "datos/qurvo.db"));
}

TEST_P(FileManagerTest, AFileWhoseTableIsMissingIsNamed)
{
    // The database can be reached, but Open does not make a table for this name as it does for
    // VCO. The message names the file and quotes the store's own words, which differ between the
    // two.
    FileManager unknown("NOHAY", &errors);
    EXPECT_EQ(unknown.Open(), FileError::NotADatabase);
    EXPECT_FALSE(unknown.isOpen());
    const std::string text = rt::toUtf8(errors.lastMessage());
    EXPECT_NE(text.find("No se pudo abrir el archivo de datos NOHAY. Su tabla falta en " + database::shownPath()),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(onFile() ? "no such table: NOHAY" : "relation \"NOHAY\" does not exist"), std::string::npos)
        << text;
}

INSTANTIATE_TEST_SUITE_P(Stores, FileManagerTest, testsupport::kBothStores, testsupport::storeName);
// The alias counts as a suite of its own because googletest goes by the name in the macro; that
// lets it take one store while FileManagerTest takes both.
INSTANTIATE_TEST_SUITE_P(Stores, FileManagerFileTest, ::testing::Values(Store::Sqlite), testsupport::storeName);

}
