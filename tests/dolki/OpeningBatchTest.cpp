// A window's opening asks its security questions through one OpeningBatch:
// every answer, trace line and reported failure is the one each question
// gives on its own, in the same order, and on a server the whole opening
// takes three round trips.

#include "DolkiFixture.h"

#include "support/PgServer.h"

#include "dolki/Dolki.h"
#include "dolki/OpeningBatch.h"
#include "dolki/RightsBatch.h"

#include "classlib/ErrorClass.h"
#include "runtime/Cp1252.h"

#include <fstream>
#include <optional>

namespace {

const char* const kControls[] = { "?Button1", "?loc:find", "?Button7", "?Button4", "?Button8", "?Mal\x01" };
const char* const kMenu[] = { "BENI:BRWDCM", "WIFTA:BRWPRO", "KESUF:SLCPPT", "ZEP:SLCEMP", "HEVUT:BRWVSV",
    "NOPE:NADA" };

std::string padded(std::string_view text, std::size_t size)
{
    std::string out(text);
    out.resize(size, ' ');
    return out;
}

// What one opening was told: its answers, its trace and its reports.
struct Told {
    std::vector<std::string> answers;
    std::vector<std::string> trace;
    int reports = 0;
};

// The questions of a tree window's opening, in its order: its own right,
// its flag, the menu's rights inside the menu's own batch, the flag again,
// the controls' answers.
Told askAnOpening(
    ErrorClass& errors, const std::string& user, const std::string& app, const std::string& group, bool batched)
{
    rt::trace::clearCaptured();
    const int before = errors.reportedCount();
    Told told;
    {
        std::optional<dolki::OpeningBatch> opening;
        if (batched)
            opening.emplace(user, app);
        told.answers.push_back(std::to_string(O_VERIFI(user, app, "Qurvo:TreeApp")));
        told.answers.push_back(LEERSPR(app, "Qurvo:TreeApp"));
        {
            dolki::RightsBatch menu(user, app);
            for (const char* procedure : kMenu)
                told.answers.push_back(std::to_string(O_VERIFI(user, app, procedure)));
        }
        told.answers.push_back(LEERSPR(app, "Qurvo:TreeApp"));
        for (const char* control : kControls)
            told.answers.push_back(LEERSCC(app, "Qurvo:TreeApp", control, group));
    }
    told.trace = rt::trace::captured();
    told.reports = errors.reportedCount() - before;
    return told;
}

class OpeningBatchTest : public DolkiFixture {
protected:
    void SetUp() override
    {
        DolkiFixture::SetUp();
        errors.setSilent(true);
        RaxoInit(&errors, nullptr);
        for (const auto& [control, group, answer] : kAnswers)
            ASSERT_TRUE(
                testsupport::succeeded(dolki::setControlAnswer("SISDOC", "Qurvo:TreeApp", control, group, answer)));
        ASSERT_TRUE(testsupport::succeeded(dolki::setProcedureFlag("OTRA", "Qurvo:TreeApp", "1")));
    }
    void TearDown() override
    {
        RaxoKill();
        DolkiFixture::TearDown();
    }
    void expectTheSame(const std::string& user, const std::string& app, const std::string& group)
    {
        SCOPED_TRACE(user + "/" + app + "/" + group);
        const Told alone = askAnOpening(errors, user, app, group, false);
        const Told batched = askAnOpening(errors, user, app, group, true);
        EXPECT_EQ(batched.answers, alone.answers);
        EXPECT_EQ(batched.trace, alone.trace);
        EXPECT_EQ(batched.reports, alone.reports);
    }

    struct StoredAnswer {
        const char* control;
        const char* group;
        const char* answer;
    };
    static constexpr StoredAnswer kAnswers[] = {
        { "?Button7", "ADM", "1 " },
        { "?loc:find", "ADM", "2D" },
        { "?BUTTON4", "CON", "1" },
        { "?Button8", "CON", "2DX" },
    };
    ErrorClass errors;
};

TEST_P(OpeningBatchTest, EveryAnswerTraceAndReportIsTheQuestionsOwn)
{
    for (const std::string user : { "admin", "consultas", "invitado", "nadie", "" }) {
        for (const std::string& app : { std::string("SISDOC"), padded("SISDOC", 12), std::string("OTRA") }) {
            for (const std::string group : { "ADM", "CON", "adm", "", "NADA" })
                expectTheSame(user, app, padded(group, 4));
        }
    }
}

// Tables that cannot be read fail each question closed and report it, once
// per question, as without the batch.
TEST_P(OpeningBatchTest, TablesThatCannotBeReadFailEachQuestionAsAlone)
{
    ASSERT_EQ(db.sql(either("DROP TABLE dolki_control_answers; DROP TABLE dolki_procedure_flags;"
                            "DROP TABLE dolki_procedure_rights;",
                  "DROP TABLE dolki_control_answers; DROP TABLE dolki_procedure_flags;"
                  "DROP TABLE dolki_procedure_rights;")),
        "");
    expectTheSame("admin", "SISDOC", "ADM ");
    const Told batched = askAnOpening(errors, "admin", "SISDOC", "ADM ", true);
    // Every right refused, the flag "1" twice, every control hidden.
    EXPECT_EQ(batched.answers[0], "0");
    EXPECT_EQ(batched.answers[1], "1");
    EXPECT_EQ(batched.answers.back(), "1 ");
    EXPECT_EQ(batched.reports, 1 + 1 + 6 + 1 + 6);
}

// A batch holds what the tables said while it lives; the next opening
// sees what another desk changed meanwhile.
TEST_P(OpeningBatchTest, AChangeMadeMeanwhileCountsAtTheNextOpening)
{
    {
        dolki::OpeningBatch opening("admin", "SISDOC");
        EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM"), "1 ");
        EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
        ASSERT_EQ(db.sql("UPDATE dolki_control_answers SET answer = '2D' WHERE control = '?BUTTON7'"
                         " AND grp = 'ADM'"),
            "");
        ASSERT_EQ(db.sql("UPDATE dolki_procedure_flags SET flag = '0' WHERE app = 'SISDOC'"), "");
        EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM"), "1 ");
        EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "1");
    }
    dolki::OpeningBatch next("admin", "SISDOC");
    EXPECT_EQ(LEERSCC("SISDOC", "Qurvo:TreeApp", "?Button7", "ADM"), "2D");
    EXPECT_EQ(LEERSPR("SISDOC", "Qurvo:TreeApp"), "0");
}

INSTANTIATE_TEST_SUITE_P(Stores, OpeningBatchTest, testsupport::kBothStores, testsupport::storeName);

// The statements one database's connections ran, from the server's own log.
class StatementLog {
public:
    StatementLog(const testsupport::PgServer& server, std::string dbname)
        : m_file(server.folder() + "/server.log")
        , m_prefix(std::move(dbname) + " LOG:  ")
    {
    }
    std::vector<std::string> since(std::size_t& mark) const
    {
        std::ifstream in(m_file);
        std::vector<std::string> run;
        std::string line;
        const std::size_t from = mark;
        for (std::size_t n = 0; std::getline(in, line); ++n) {
            if (n >= from && line.starts_with(m_prefix)
                && (line.find("LOG:  execute ") != std::string::npos
                    || line.find("LOG:  statement: ") != std::string::npos))
                run.push_back(line);
            mark = n + 1;
        }
        return run;
    }

private:
    std::string m_file;
    std::string m_prefix;
};

// With its connection kept, an opening's eighteen questions are three
// statements on the server: the rights, the flag, the controls' answers.
TEST(OpeningBatchServer, AnOpeningTakesThreeRoundTrips)
{
    testsupport::PgServer server({ .settings = { "log_statement=all", "log_line_prefix=%d " } });
    ASSERT_TRUE(server.running()) << server.error();
    TempFolder folder;
    ::setenv("XDG_DATA_HOME", (folder / "share").c_str(), 1);
    const std::string dbname = server.newDatabase();
    raxo::setDatabasePath(server.conninfo(dbname));
    ASSERT_TRUE(testsupport::succeeded(dolki::ensureDemoData()));
    ErrorClass errors;
    errors.setSilent(true);
    RaxoInit(&errors, nullptr);
    StatementLog log(server, dbname);
    std::size_t mark = 0;
    // The first prepares the statements on the connection.
    (void)askAnOpening(errors, "consultas", "SISDOC", "CON ", true);
    for (int opening = 0; opening < 3; ++opening) {
        (void)log.since(mark);
        const Told told = askAnOpening(errors, "consultas", "SISDOC", "CON ", true);
        const auto statements = log.since(mark);
        // Only the control whose name no table can hold, refused before asking.
        ASSERT_EQ(told.reports, 1);
        ASSERT_EQ(statements.size(), 3u) << "opening " << opening << ":\n" << ::testing::PrintToString(statements);
        EXPECT_NE(statements[0].find("dolki_procedure_rights"), std::string::npos) << statements[0];
        EXPECT_NE(statements[1].find("dolki_procedure_flags"), std::string::npos) << statements[1];
        EXPECT_NE(statements[2].find("dolki_control_answers"), std::string::npos) << statements[2];
    }
    RaxoKill();
    raxo::setDatabasePath({});
}

}
