/*
 * Tests the RAXO layer: its file objects found by label, its global values, its default error
 * handler and the choice of its database. Some state is shared by all threads, such as the WAM
 * texts, while the file objects and the request and response values exist once per thread. The
 * thread tests therefore start a function that records what it sees in g_seen, wait for it to end,
 * and compare that with the starting thread's own view. Default handler and database path are
 * process-wide settings, so tests that change them have to put them back.
 */
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "support/TestStore.h"

#include "raxo/Raxo.h"
#include "classlib/ErrorClass.h"
#include "classlib/FileManager.h"
#include "classlib/RelationManager.h"

#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The set drops duplicates, so its size of 351 proves the labels distinct. Lookup ignores trailing
// spaces and gives null for an unknown label, and Relate reaches the same file object as the
// lookup by label does.
TEST(RaxoAccessTest, TheLabelsInTheirOrder)
{
    auto labels = raxo::accessLabels();
    ASSERT_EQ(labels.size(), 351u);
    EXPECT_EQ(std::set<std::string_view>(labels.begin(), labels.end()).size(), 351u);
    EXPECT_EQ(labels.front(), "EXLS");
    EXPECT_EQ(labels[1], "DFR");
    EXPECT_EQ(labels[336], "VCO");
    EXPECT_EQ(labels.back(), "EBB");
    for (auto label : labels) {
        FileManager* access = raxo::Access(label);
        ASSERT_NE(access, nullptr) << label;
        EXPECT_EQ(access->label(), label);
    }
    EXPECT_EQ(raxo::Access("VCO "), raxo::Access("VCO"));
    EXPECT_EQ(raxo::Access("NOPE"), nullptr);
    EXPECT_EQ(&Relate::VCO().file(), raxo::Access("VCO"));
}

TEST(RaxoGlobalsTest, FixedLengthTextsArePaddedAndCut)
{
    // The text has a fixed length of 12: "SISDOC" gains six spaces, and the longer name is cut
    // after "UNA APLICACI".
    WAM::Aplicacion.set("SISDOC");
    EXPECT_EQ(WAM::Aplicacion.get(), "SISDOC      ");
    WAM::Aplicacion.set("UNA APLICACION LARGA");
    EXPECT_EQ(WAM::Aplicacion.get(), "UNA APLICACI");
    // The explicit length of 12 brings the zero byte and the six characters after it into the
    // view. The stored text ends at the zero byte and is not padded.
    WAM::Usuario.set(std::string_view("admin\0basura", 12));
    EXPECT_EQ(WAM::Usuario.get(), "admin");
    GLO::Boton.set("");
    // Setting one element leaves its neighbour blank. Element 101 lies past the 100 characters and
    // reads as a space.
    GLO::Boton.setElement(81, 'S');
    EXPECT_EQ(GLO::Boton.element(81), 'S');
    EXPECT_EQ(GLO::Boton.element(80), ' ');
    EXPECT_EQ(GLO::Boton.element(101), ' ');
    EXPECT_EQ(GLO::Boton.get().size(), 100u);
}

TEST(RaxoGlobalsTest, SharedGlobalsFromSeveralThreads)
{
    // Each writer writes whole values of its own, different for every global;
    // every read must be one of the values written to that global, never a
    // mixture nor another global's, and a global nobody writes keeps its value.
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    std::vector<std::string> procesos;
    std::vector<std::string> usuarios;
    for (int t = 0; t < kThreads; ++t) {
        // Each value is one letter repeated, so a mixture of two writes would show two letters and
        // match no entry.
        procesos.push_back(std::string(25, static_cast<char>('A' + t)));
        // The lengths run from 10 to 17, so a length from one write combined with the characters
        // of another is noticed too.
        usuarios.push_back(std::string(10 + t, static_cast<char>('a' + t)));
    }
    auto oneOf = [](const std::vector<std::string>& written, const std::string& seen) {
        return std::find(written.begin(), written.end(), seen) != written.end();
    };
    auto writtenByte = [](int t) { return static_cast<uint8_t>(0x40 + t); };
    // 0xEE lies outside the bytes the threads write, 0x40 to 0x47, so finding it at the end would
    // mean that no write arrived. A_Adi is written by no thread and must keep 0x5A.
    WAM::A_Mod.set(0xEE);
    WAM::A_Adi.set(0x5A);
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                WAM::Proceso.set(procesos[t]);
                WAM::Usuario.set(usuarios[t]);
                WAM::A_Mod.set(writtenByte(t));
                // Another thread may have written since this one did, so any of the eight values
                // is right, not just its own.
                wrong += oneOf(procesos, WAM::Proceso.get()) ? 0 : 1;
                wrong += oneOf(usuarios, WAM::Usuario.get()) ? 0 : 1;
                const uint8_t mod = WAM::A_Mod.get();
                wrong += mod >= writtenByte(0) && mod < writtenByte(kThreads) ? 0 : 1;
                wrong += WAM::A_Adi.get() == 0x5A ? 0 : 1;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(oneOf(procesos, WAM::Proceso.get()));
    EXPECT_TRUE(oneOf(usuarios, WAM::Usuario.get()));
    EXPECT_NE(WAM::A_Mod.get(), 0xEE) << "the writers' values arrived";
    EXPECT_EQ(WAM::A_Adi.get(), 0x5A);
}

// The 0xFF start value tells a request that was read as 0 from one that was never read. There is
// no lock, so a test may read the fields only after the thread has ended or, as here, been waited
// for.
struct SeenOnThread {
    FileManager* vco = nullptr;
    RelationManager* relate = nullptr;
    uint8_t requestBefore = 0xFF;
    ErrorClass* errors = nullptr;
};
SeenOnThread g_seen;

// The request is read before it is overwritten, to show what a new thread starts with. The 9 and 8
// written afterwards must not appear in the thread that started this one.
void lookAround()
{
    g_seen.requestBefore = GlobalRequest();
    GlobalRequest() = 9;
    GlobalResponse() = 8;
    g_seen.vco = raxo::Access("VCO");
    g_seen.relate = &Relate::VCO();
    g_seen.errors = raxo::Access("EXLS")->Errors();
}

TEST(RaxoThreadTest, EachThreadHasItsOwnCopies)
{
    GlobalRequest() = 2;
    GlobalResponse() = 1;
    VCRRequest() = 3;
    long thread = rt::START("TEST:LOOK", lookAround, 25000);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
    // The new thread starts at 0 and does not inherit the 2 set above; the checks that follow show
    // that its own writes stayed with it.
    EXPECT_EQ(g_seen.requestBefore, 0);
    EXPECT_NE(g_seen.vco, nullptr);
    EXPECT_NE(g_seen.vco, raxo::Access("VCO"));
    EXPECT_NE(g_seen.relate, &Relate::VCO());
    EXPECT_EQ(GlobalRequest(), 2);
    EXPECT_EQ(GlobalResponse(), 1);
    EXPECT_EQ(VCRRequest(), 3);

    // A thread the runtime did not start gets its copies on first use too.
    FileManager* other = nullptr;
    uint8_t otherRequest = 0xFF;
    // Joined at once, so the captured locals outlive the thread and can be read without a lock.
    std::thread([&] {
        otherRequest = GlobalRequest();
        other = raxo::Access("VCO");
    }).join();
    EXPECT_EQ(otherRequest, 0);
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, raxo::Access("VCO"));
}

// The first thread starts between RaxoInit and RaxoKill and must find the given handler on its
// objects; the second starts after RaxoKill and must find none.
TEST(RaxoModuleTest, InitAndKillAreTracedAndSetTheNewThreadsHandler)
{
    ErrorClass errors;
    rt::trace::clearCaptured();
    rt::trace::startCapture();
    RaxoInit(&errors, nullptr);
    long thread = rt::START("TEST:LOOK", lookAround, 25000);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
    EXPECT_EQ(g_seen.errors, &errors);
    RaxoKill();
    thread = rt::START("TEST:LOOK", lookAround, 25000);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
    EXPECT_EQ(g_seen.errors, nullptr);
    rt::trace::stopCapture();
    auto lines = rt::trace::captured();
    // Compares line endings, since the trace puts other text before the message.
    auto has = [&](const std::string& s) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(s); });
    };
    EXPECT_TRUE(has("CALL RAXO:INIT errors=" + rt::trace::ref(&errors) + " ini=null"));
    EXPECT_TRUE(has("CALL RAXO:KILL"));
    // No traced SetErrors for the new threads' 351 objects.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("FileManager.SetErrors") != std::string::npos; }),
        0);
}

std::atomic<bool> g_running { false };
std::atomic<bool> g_killed { false };

// Waits with a generous deadline, which the test then reports.
bool awaitFlag(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!flag.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Read once more after the loop, so a flag set just at the deadline still counts.
    return flag.load();
}

// Runs after the thread-start hooks, touches nothing of RAXO until RAXO:KILL
// has changed the default handler, then looks.
void lookAfterKill()
{
    // Tells the test that the thread's start is over. Nothing before the wait may touch a file
    // object, or the test would no longer cover a first use after RAXO:KILL.
    g_running = true;
    awaitFlag(g_killed);
    lookAround();
}

// The two flags fix the order: the thread starts under the handler, RAXO:KILL removes the default,
// and only then are the thread's objects first used. They must still carry the handler that was
// the default when the thread started.
TEST(RaxoModuleTest, AThreadsObjectsTakeTheHandlerOfItsStartEvenWhenFirstUsedLater)
{
    ErrorClass errors;
    g_running = false;
    g_killed = false;
    // Clears what earlier tests recorded, so the checks below cannot pass on old results.
    g_seen = {};
    RaxoInit(&errors, nullptr);
    long thread = rt::START("TEST:LOOK", lookAfterKill, 25000);
    ASSERT_TRUE(awaitFlag(g_running));
    RaxoKill();
    g_killed = true;
    // Longer than the 30 seconds the thread itself may spend waiting for the flag.
    ASSERT_TRUE(rt::waitForThread(thread, 60s));
    EXPECT_EQ(g_seen.errors, &errors);
    EXPECT_NE(g_seen.vco, nullptr);
}

// An explicit setting wins over QURVO_DB, and QURVO_DB over the data folder. An empty setting
// counts as none, which is how the test steps down to the environment.
TEST(RaxoDatabaseTest, PathFromSettingThenEnvironmentThenDataFolder)
{
    ScopedEnvironment env { { "QURVO_DB", "/tmp/por-entorno.db" }, { "XDG_DATA_HOME", "/tmp/datos" } };
    raxo::setDatabasePath("/tmp/por-ajuste.db");
    EXPECT_EQ(raxo::databasePath(), "/tmp/por-ajuste.db");
    raxo::setDatabasePath({});
    EXPECT_EQ(raxo::databasePath(), "/tmp/por-entorno.db");
    ::unsetenv("QURVO_DB");
    EXPECT_EQ(raxo::databasePath(), "/tmp/datos/qurvo/qurvo.db");
}

class RaxoStoreTest : public ::testing::TestWithParam<testsupport::Store> { };

TEST_P(RaxoStoreTest, RelateVcoOpensTheDatabaseOfTheSetting)
{
    TempFolder folder;
    // The SQLite file is placed in the subfolder "nueva", whose access rights are checked below
    // together with the file's own.
    testsupport::TestDatabase db(GetParam(), folder, "nueva/qurvo.db");
    ASSERT_FALSE(db.location().empty()) << db.error();
    raxo::setDatabasePath(db.location());
    ErrorClass errors;
    errors.setSilent(true);
    // The file object outlives this test's local handler, so the handler is taken off again at the
    // end; otherwise the object would keep a dangling pointer.
    raxo::Access("VCO")->SetErrors(&errors);
    EXPECT_EQ(Relate::VCO().Open(0), 0);
    // With SQLite the file and its folder must be open to their owner alone. In the other store
    // the table must exist and be empty, with two migrations recorded for this component.
    if (GetParam() == testsupport::Store::Sqlite) {
        EXPECT_EQ(modeOf(folder / "nueva/qurvo.db"), 0600);
        EXPECT_EQ(modeOf(folder / "nueva"), 0700);
    } else {
        EXPECT_EQ(db.value("SELECT count(*) FROM \"VCO\""), "0");
        EXPECT_EQ(db.value("SELECT count(*) FROM qurvo_migrations WHERE component = 'raxo'"), "2");
    }
    EXPECT_EQ(Relate::VCO().Close(0), 0);
    EXPECT_FALSE(raxo::Access("VCO")->isOpen());
    EXPECT_EQ(errors.reportedCount(), 0);
    raxo::Access("VCO")->SetErrors(nullptr);
    // The path is a process-wide setting, so an empty one is restored for the tests that follow.
    raxo::setDatabasePath({});
}

INSTANTIATE_TEST_SUITE_P(Stores, RaxoStoreTest, testsupport::kBothStores, testsupport::storeName);

}
