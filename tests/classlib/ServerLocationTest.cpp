// The database setting naming a PostgreSQL server: what is taken for one,
// that a password never travels in it, what messages show of it, and the
// login with the password from libpq's own file, right or wrong.

#include "support/PgServer.h"
#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/TestPassword.h"

#include "classlib/Database.h"
#include "classlib/PostgresSchemaStore.h"
#include "classlib/StoreLocation.h"

#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>

namespace {

// Checks how a database setting is told apart as a file path or a PostgreSQL connection string,
// what of it may be shown, and how a login behaves. The plain tests call the parsing functions and
// need no server. The fixture tests need a running PgServer: SetUp gives database::setPath a
// connection string without a password and points PGPASSFILE at a temporary file, so
// database::open gets the password through libpq. The path, that variable and the captured trace
// belong to the whole process, which is why the fixture sets them up and puts them back around
// each test.
TEST(ServerLocation, PathsAndServersAreToldApart)
{
    struct Case {
        const char* value;
        bool server;
    };
    // An equals sign alone does not make a server: "./host=x" and "datos/a=b.db" have one and are
    // still paths. A server needs no host either, as "service=oficina" shows.
    const Case cases[] = {
        { "/home/ana/.local/share/qurvo/qurvo.db", false },
        { "qurvo.db", false },
        { "./host=x", false },
        { "datos/a=b.db", false },
        { "~/qurvo.db", false },
        { "postgresql://servidor/qurvo", true },
        { "postgres://servidor:5433/qurvo?sslmode=require", true },
        { "postgresql:///qurvo?host=/run/postgresql", true },
        { "host=servidor dbname=qurvo", true },
        { "service=oficina", true },
        { "dbname=qurvo user=ana", true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(database::namesAServer(c.value), c.server) << c.value;
}

// A password in the setting would sit in the command line, the settings
// file and the process list: refused, saying where it belongs, and never
// repeated.
TEST(ServerLocation, AStringCarryingAPasswordIsRefusedWithoutRepeatingIt)
{
    // A random value means that a hit in the searches below is a leak, not a word the messages use
    // anyway.
    const std::string secret = testsupport::randomPassword();
    // The places a connection string can carry a secret: the password keyword, the user part of a
    // URI, a URI parameter, and sslpassword, which unlocks the client's key.
    const std::string values[] = {
        "host=servidor dbname=qurvo password=" + secret,
        "postgresql://ana:" + secret + "@servidor/qurvo",
        "postgresql://ana@servidor/qurvo?password=" + secret,
        "host=servidor dbname=qurvo sslpassword=" + secret,
    };
    rt::trace::clearCaptured();
    rt::trace::startCapture();
    for (const auto& value : values) {
        SCOPED_TRACE(value.substr(0, 20));
        auto location = database::readLocation(value);
        ASSERT_FALSE(location);
        EXPECT_EQ(location.error().code, DatabaseError::Location);
        const std::string& message = location.error().message;
        EXPECT_NE(message.find("lleva una contraseña"), std::string::npos) << message;
        EXPECT_NE(message.find("~/.pgpass"), std::string::npos) << message;
        EXPECT_EQ(message.find(secret), std::string::npos) << message;

        // The same value again by the route the program takes. The code must be Location, not
        // Connection: the string is refused as a setting, not by a server. shownPath is checked
        // too, since it still answers for a setting that was refused.
        database::setPath(value);
        auto opened = database::open();
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, DatabaseError::Location);
        EXPECT_EQ(opened.error().message.find(secret), std::string::npos);
        EXPECT_EQ(database::shownPath().find(secret), std::string::npos) << database::shownPath();
    }
    database::setPath({});
    rt::trace::stopCapture();
    // The capture was cleared once, before the loop, so these lines cover all the values, both
    // read and opened.
    for (const auto& line : rt::trace::captured())
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

TEST(ServerLocation, MessagesShowTheServerButNothingElseOfTheString)
{
    // The options value has a space and an equals sign inside quotes, so splitting on spaces would
    // go wrong here. Only host, port, dbname and user reach the shown text.
    auto location = database::readLocation(
        "host=servidor port=5433 dbname=qurvo user=ana sslmode=require options='-c search_path=x' "
        "application_name=escritorio7");
    ASSERT_TRUE(testsupport::succeeded(location));
    EXPECT_EQ(location->kind, database::StoreLocation::Kind::Server);
    EXPECT_EQ(location->shown, "servidor PostgreSQL host=servidor port=5433 dbname=qurvo user=ana");

    // A URI is shown in the same keyword form. It gives no port, so none is shown, not even a
    // default one.
    auto uri = database::readLocation("postgresql://ana@servidor/qurvo");
    ASSERT_TRUE(testsupport::succeeded(uri));
    EXPECT_EQ(uri->shown, "servidor PostgreSQL host=servidor dbname=qurvo user=ana");

    // The open quote does not turn the setting back into a file path: it is refused with the same
    // code as a password, and only the message tells the two apart.
    auto unreadable = database::readLocation("host=servidor dbname='sin cerrar");
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().code, DatabaseError::Location);
    EXPECT_NE(unreadable.error().message.find("no se puede leer"), std::string::npos) << unreadable.error().message;
}

TEST(ServerLocation, PlaceholdersBecomeTheServersOutsideQuotedTexts)
{
    struct Case {
        const char* sql;
        const char* expected;
    };
    // The whole number is kept, so ?12 becomes $12. In 'it''s ?1' the doubled quote does not end
    // the text, so its ?1 stays. A bare ? has no number to carry over and is left as it is.
    const Case cases[] = {
        { "SELECT a FROM t WHERE b = ?1 AND c = ?2", "SELECT a FROM t WHERE b = $1 AND c = $2" },
        { "SELECT '?1', \"?2\" FROM t WHERE x = ?3", "SELECT '?1', \"?2\" FROM t WHERE x = $3" },
        { "SELECT 'it''s ?1' WHERE y = ?12", "SELECT 'it''s ?1' WHERE y = $12" },
        { "SELECT ? FROM t", "SELECT ? FROM t" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(database::withDollarPlaceholders(c.sql), c.expected) << c.sql;
}

// A desk's role logs in with its password from libpq's password file, as
// the README tells an office to set it up.
class ServerLogin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << server.error();
        dbname = server.newDatabase("escritorio", password);
        ASSERT_FALSE(dbname.empty()) << server.error();
        // The value is copied into a string before setenv, because the pointer from getenv may not
        // survive a change to the environment.
        const char* before = std::getenv("PGPASSFILE");
        hadPassFile = before != nullptr;
        if (before)
            oldPassFile = before;
        ::setenv("PGPASSFILE", passFile.c_str(), 1);
        database::setPath(server.conninfo(dbname, "escritorio"));
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }
    // An unset variable and an empty one are different to put back, hence hadPassFile beside the
    // old text.
    void TearDown() override
    {
        rt::trace::stopCapture();
        database::setPath({});
        if (hadPassFile)
            ::setenv("PGPASSFILE", oldPassFile.c_str(), 1);
        else
            ::unsetenv("PGPASSFILE");
    }
    // A line of the file is host:port:database:user:password, here for the one role on any server.
    // Mode 0600 is needed: libpq ignores a password file that group or others can access.
    void writePassFile(const std::string& secret)
    {
        writeBytes(passFile, "*:*:*:escritorio:" + secret + "\n");
        ::chmod(passFile.c_str(), 0600);
    }
    // Looks in the message and in what has been traced since SetUp, so it must be called after the
    // open it is to judge.
    void expectNowhere(const std::string& secret, const std::string& message)
    {
        EXPECT_EQ(message.find(secret), std::string::npos) << message;
        for (const auto& line : rt::trace::captured())
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }

    testsupport::PgServer server;
    // Declared before passFile, which is built from it: members are initialised in the order they
    // are declared.
    TempFolder folder;
    const std::string passFile = folder / "pgpass";
    const std::string password = testsupport::randomPassword();
    std::string dbname;
    bool hadPassFile = false;
    std::string oldPassFile;
};

TEST_F(ServerLogin, ThePasswordFromThePasswordFileOpensTheDatabase)
{
    writePassFile(password);
    auto opened = database::open();
    ASSERT_TRUE(testsupport::succeeded(opened));
    EXPECT_EQ(opened->where,
        "servidor PostgreSQL host=" + server.folder() + " port=" + std::to_string(server.port()) + " dbname=" + dbname
            + " user=escritorio");
    // Opening also brings the new database up to date: two migrations of this component are
    // recorded.
    EXPECT_EQ(server.value(dbname, "SELECT count(*) FROM qurvo_migrations WHERE component = 'raxo'"), "2");
    expectNowhere(password, opened->where);
    // Only the end of the line is compared, so whatever the trace puts before it does not matter.
    // The closing 0 marks success; the refused login below ends in 13.
    const std::string traced = "DATABASE connect \"" + opened->where + "\" -> 0";
    const auto lines = rt::trace::captured();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(traced); }))
        << traced;
}

TEST_F(ServerLogin, AWrongPasswordIsRefusedClearlyAndTouchesNothing)
{
    const std::string wrong = testsupport::randomPassword();
    writePassFile(wrong);
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Connection);
    const std::string& message = opened.error().message;
    EXPECT_TRUE(message.starts_with("No se pudo conectar con el servidor PostgreSQL host=" + server.folder()))
        << message;
    EXPECT_NE(message.find("password authentication failed for user \"escritorio\""), std::string::npos) << message;
    // Neither the password that was tried nor the right one may show.
    expectNowhere(wrong, message);
    expectNowhere(password, message);
    const auto lines = rt::trace::captured();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("DATABASE connect \"servidor PostgreSQL host=") != std::string::npos
            && l.ends_with("user=escritorio\" -> 13");
    }));
    // pg_class lists tables, indexes and sequences alike, so 0 means the refused open created none
    // of them in the new database.
    EXPECT_EQ(server.value(dbname, "SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace"), "0");

    // No password anywhere is refused the same way.
    ::unlink(passFile.c_str());
    // PGPASSFILE still names the deleted file, so libpq has no password to offer.
    opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Connection);
    EXPECT_NE(opened.error().message.find("no password supplied"), std::string::npos) << opened.error().message;
}

TEST_F(ServerLogin, AServerThatIsNotThereIsACleanRefusal)
{
    writePassFile(password);
    // The password file is right, so the stopped server is the only reason left for a refusal.
    ASSERT_TRUE(server.stop());
    auto opened = database::open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().code, DatabaseError::Connection);
    EXPECT_NE(opened.error().message.find("No se pudo conectar con el servidor PostgreSQL"), std::string::npos)
        << opened.error().message;

    // Back, it answers the next open: nothing of the program to restart.
    ASSERT_TRUE(server.start()) << server.error();
    // The setting has not been touched since SetUp, so this open succeeds only if the failed one
    // left nothing behind that blocks a new connection.
    EXPECT_TRUE(testsupport::succeeded(database::open()));
}

}
