// One database, several processes: three writers saving control answers at
// once lose none of them; a writer killed with SIGKILL in the middle of its
// saves leaves the database whole (PRAGMA integrity_check) and holding every
// answer it had reported saved.

#include "ChildProcess.h"
#include "StressAnswers.h"

#include "support/RawSqlite.h"
#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

using namespace std::chrono_literals;

constexpr std::string_view kApp = "STRESS";
constexpr int kWriters = 3;
constexpr long kAnswersEach = 300;
constexpr int kKills = 5;

class DatabaseStress : public ::testing::Test {
protected:
    void SetUp() override
    {
        raxo::setDatabasePath(database);
        // The database made by one process before the writers come.
        ASSERT_TRUE(testsupport::succeeded(dolki::setControlAnswer(kApp, stresstest::kProcedure, "?Seed", "G0", "1D")));
    }

    std::unique_ptr<stresstest::ChildProcess> writer(int number, long first, long count)
    {
        return std::make_unique<stresstest::ChildProcess>(std::vector<std::string> { STRESS_ANSWER_WRITER, database,
            std::string(kApp), std::to_string(number), std::to_string(first), std::to_string(count) });
    }

    // Every answer of `writer` numbered first..last-1 is stored, as it was saved.
    void expectStored(int number, long first, long last)
    {
        for (long i = first; i < last; ++i) {
            const auto stored = dolki::controlAnswer(
                kApp, stresstest::kProcedure, stresstest::controlName(number, i), stresstest::groupName(number));
            ASSERT_TRUE(testsupport::succeeded(stored));
            ASSERT_TRUE(stored->has_value()) << "writer " << number << " lost answer " << i;
            EXPECT_EQ(**stored, stresstest::answerFor(i)) << "writer " << number << " answer " << i;
        }
    }

    TempFolder folder;
    const std::string database = folder / "qurvo.db";
};

TEST_F(DatabaseStress, ThreeWritersAtOnceLoseNoAnswer)
{
    std::vector<std::unique_ptr<stresstest::ChildProcess>> writers;
    for (int w = 1; w <= kWriters; ++w) {
        writers.push_back(writer(w, 0, kAnswersEach));
        ASSERT_TRUE(writers.back()->started());
    }
    for (int w = 1; w <= kWriters; ++w) {
        auto& child = *writers[w - 1];
        long reported = 0;
        while (auto line = child.readLine(rttest::kPatience)) {
            EXPECT_EQ(*line, std::to_string(reported)) << "writer " << w;
            ++reported;
        }
        const int status = child.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << w << " failed, status " << status;
        EXPECT_EQ(reported, kAnswersEach) << "writer " << w;
    }
    for (int w = 1; w <= kWriters; ++w)
        expectStored(w, 0, kAnswersEach);
    // Each saved answer has its one record in the audit trail, none lost either.
    EXPECT_EQ(testsupport::rawValue(database,
                  "SELECT count(*) FROM dolki_audit WHERE action = 'respuesta.guardar'"
                  " AND control LIKE '?C%'"),
        std::to_string(kWriters * kAnswersEach));
    EXPECT_EQ(testsupport::rawValue(database, "PRAGMA integrity_check"), "ok");
}

TEST_F(DatabaseStress, AWriterKilledMidSaveLeavesTheDatabaseWholeWithEverySavedAnswer)
{
    for (int round = 1; round <= kKills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round));
        // Killed after a different number of saves each time, in the middle
        // of saving the next ones.
        const long before = 20L * round;
        auto child = writer(round, 0, 1000000);
        ASSERT_TRUE(child->started());
        long reported = 0;
        while (reported < before) {
            auto line = child->readLine(rttest::kPatience);
            ASSERT_TRUE(line.has_value()) << "the writer stopped after " << reported << " answers";
            ++reported;
        }
        child->kill(SIGKILL);
        // What it printed while the signal was on its way was saved too.
        while (child->readLine(rttest::kPatience))
            ++reported;
        const int status = child->wait();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        EXPECT_EQ(testsupport::rawValue(database, "PRAGMA integrity_check", testsupport::RawOpen::AsNextUser), "ok");
        expectStored(round, 0, reported);
        // And the database still takes saves.
        EXPECT_TRUE(
            testsupport::succeeded(dolki::setControlAnswer(kApp, stresstest::kProcedure, "?After", "G0", "1 ")));
    }
}

}
