/*
 * Checks what the module's Init and Kill do, mainly by reading the captured CALL lines in order.
 * Init registers the error handler in use with the data files' access objects, then passes its own
 * arguments on to nine dependent modules; Kill is passed on to the same nine. Each acts once per
 * load, with a flag of its own, so the tests load the module first and clear the trace just before
 * the call they examine. The pointers in the trace lines show which handler and INI manager went
 * where.
 */
#include "ModuleFixture.h"

#include "classlib/ErrorClass.h"
#include "classlib/FileManager.h"
#include "classlib/INIClass.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The order counts: the expected lines are built from this list and compared as whole vectors, for
// INIT and for KILL alike.
const std::vector<std::string> kDependents = { "RAXO", "LONAW", "GAVIX", "NOPSY", "WIFTA", "YOD", "KESUF", "BENI",
    "HEVUT" };

// Keeps the trace order, so a module called too early or twice makes the comparison fail.
std::vector<std::string> dependentCalls(std::string_view what, const std::vector<std::string>& all)
{
    std::vector<std::string> out;
    for (const auto& call : all) {
        for (const auto& module : kDependents) {
            if (call.starts_with(module + ":" + std::string(what)))
                out.push_back(call);
        }
    }
    return out;
}

// Takes the arguments as given to Init, not the objects it falls back on: a null must reach the
// dependents as null.
std::vector<std::string> expectedInits(const void* errors, const void* ini)
{
    std::vector<std::string> out;
    for (const auto& module : kDependents)
        out.push_back(module + ":INIT errors=" + rt::trace::ref(errors) + " ini=" + rt::trace::ref(ini));
    return out;
}

std::vector<std::string> expectedSetErrors(const void* errors)
{
    std::vector<std::string> out;
    for (std::string_view label : raxo::accessLabels())
        out.push_back("FileManager.SetErrors label=" + rt::trace::quote(label) + " errors=" + rt::trace::ref(errors));
    return out;
}

TEST_F(ModuleFrameTest, InitRegistersTheHandlerWithEachOfTheThreeHundredFiftyOneFilesOnce)
{
    load();
    rt::trace::clearCaptured();
    qurvo::Init(nullptr, nullptr);
    std::vector<std::string> labels;
    // Cuts out the text between the first two quotes, so a line with label="VCO" gives VCO.
    for (const auto& call : callsStarting("FileManager.SetErrors label=\"")) {
        const auto start = call.find('"') + 1;
        labels.push_back(call.substr(start, call.find('"', start) - start));
    }
    ASSERT_EQ(labels.size(), 351u);
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()).size(), 351u) << "a file is registered twice";
    EXPECT_EQ(labels.front(), "EXLS");
    EXPECT_EQ(labels[1], "DFR");
    EXPECT_EQ(labels[336], "VCO") << "the file the tree window opens";
    EXPECT_EQ(labels.back(), "EBB");
}

// False means that Init gets a null for that argument and the module's own object must be used.
struct InitCase {
    const char* name;
    bool hostErrors;
    bool hostINI;
};

void PrintTo(const InitCase& c, std::ostream* out) { *out << c.name; }

class InitArguments : public ModuleFrameTest, public ::testing::WithParamInterface<InitCase> { };

TEST_P(InitArguments, RegistersTheHandlerInUseAndPassesTheArgumentsOnUnchanged)
{
    const auto c = GetParam();
    load();
    ErrorClass host;
    INIClass hostINI;
    ErrorClass* errors = c.hostErrors ? &host : nullptr;
    INIClass* ini = c.hostINI ? &hostINI : nullptr;
    // Needs the module loaded, since its own objects are the fallback.
    ErrorClass* inUse = c.hostErrors ? &host : &qurvo::OwnErrors();
    INIClass* iniInUse = c.hostINI ? &hostINI : &qurvo::OwnINI();
    // A thread whose access objects exist before Init and are read again after it.
    std::mutex mutex;
    std::condition_variable changed;
    // The two threads take turns: Start, Before, InitDone, After. Waiting on the step and not just
    // on the signal means that a notification sent early is not lost.
    enum class Step { Start, Before, InitDone, After } step = Step::Start;
    ErrorClass* before = nullptr;
    ErrorClass* after = nullptr;
    std::thread other([&] {
        std::unique_lock lock(mutex);
        before = raxo::Access("VCO")->Errors();
        step = Step::Before;
        changed.notify_all();
        changed.wait(lock, [&] { return step == Step::InitDone; });
        after = raxo::Access("VCO")->Errors();
        step = Step::After;
        changed.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return step == Step::Before; });
    }
    // Comes after the other thread has made its access object, so that the first line captured is
    // Init's own.
    rt::trace::clearCaptured();

    qurvo::Init(errors, ini);

    {
        std::unique_lock lock(mutex);
        step = Step::InitDone;
        changed.notify_all();
        changed.wait(lock, [&] { return step == Step::After; });
    }
    // Must precede the assertions: a failed ASSERT returns at once, and destroying a thread that
    // is still joinable ends the program.
    other.join();

    const auto all = calls();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(), "QURVO:INIT errors=" + rt::trace::ref(errors) + " ini=" + rt::trace::ref(ini));
    EXPECT_EQ(callsStarting("FileManager.SetErrors"), expectedSetErrors(inUse));
    EXPECT_EQ(dependentCalls("INIT", all), expectedInits(errors, ini));
    // Every registration comes before the first dependent Init.
    std::size_t lastSet = 0;
    // The size of the list stands for "not found yet", so only the first RAXO line is taken. RAXO
    // is the first dependent called, which makes it the boundary.
    std::size_t firstInit = all.size();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].starts_with("FileManager.SetErrors"))
            lastSet = i;
        if (all[i].starts_with("RAXO:INIT") && firstInit == all.size())
            firstInit = i;
    }
    EXPECT_LT(lastSet, firstInit);

    EXPECT_EQ(qurvo::ModuleErrors(), inUse);
    EXPECT_EQ(qurvo::ModuleINI(), iniInUse);
    for (std::string_view label : raxo::accessLabels()) {
        FileManager* access = raxo::Access(label);
        ASSERT_NE(access, nullptr) << label;
        EXPECT_EQ(access->Errors(), inUse) << label;
    }
    // Another thread's access objects are left as the data module made them.
    EXPECT_EQ(after, before);
    // The other thread reads its access object again after Init, so this shows that registration
    // reaches only the calling thread's objects.
    EXPECT_NE(after, inUse);
    EXPECT_TRUE(qurvo::initDone());
}

INSTANTIATE_TEST_SUITE_P(Table, InitArguments,
    ::testing::Values(InitCase { "TwoNulls", false, false }, InitCase { "HostErrorsNullINI", true, false },
        InitCase { "NullErrorsHostINI", false, true }, InitCase { "BothFromHost", true, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleFrameTest, ASecondInitDoesNothingWhateverItsArguments)
{
    load();
    qurvo::Init(nullptr, nullptr);
    ErrorClass host;
    INIClass hostINI;
    rt::trace::clearCaptured();

    qurvo::Init(&host, &hostINI);

    // The call line is still traced, but nothing follows it: no registration, no dependent Init.
    const std::vector<std::string> onlyTheCall = { "QURVO:INIT errors=" + rt::trace::ref(&host)
        + " ini=" + rt::trace::ref(&hostINI) };
    EXPECT_EQ(calls(), onlyTheCall);
    EXPECT_EQ(qurvo::ModuleErrors(), &qurvo::OwnErrors());
    EXPECT_EQ(qurvo::ModuleINI(), &qurvo::OwnINI());
    EXPECT_EQ(raxo::Access("VCO")->Errors(), &qurvo::OwnErrors());
}

// Kill does not ask whether Init has run, and its flag does not hold back a later Init.
TEST_F(ModuleFrameTest, KillBeforeInitStillKillsTheNineAndInitActsAfterwards)
{
    load();
    qurvo::Kill();
    std::vector<std::string> expectedKills;
    for (const auto& module : kDependents)
        expectedKills.push_back(module + ":KILL");
    EXPECT_EQ(dependentCalls("KILL", calls()), expectedKills);
    EXPECT_TRUE(qurvo::killDone());
    EXPECT_FALSE(qurvo::initDone());

    rt::trace::clearCaptured();
    qurvo::Init(nullptr, nullptr);
    EXPECT_EQ(dependentCalls("INIT", calls()), expectedInits(nullptr, nullptr));
    EXPECT_EQ(callsStarting("FileManager.SetErrors").size(), 351u);
}

TEST_F(ModuleFrameTest, ASecondKillDoesNothingAndKillLeavesTheServices)
{
    load();
    qurvo::Init(nullptr, nullptr);
    qurvo::Kill();
    rt::trace::clearCaptured();

    qurvo::Kill();

    // Init's flag stays set after Kill, and the services live on until the module is unloaded.
    EXPECT_EQ(calls(), std::vector<std::string> { "QURVO:KILL" });
    EXPECT_TRUE(qurvo::initDone());
    EXPECT_TRUE(qurvo::servicesAlive());
    EXPECT_EQ(qurvo::ModuleErrors(), &qurvo::OwnErrors());
    EXPECT_EQ(qurvo::ModuleINI(), &qurvo::OwnINI());
    EXPECT_TRUE(qurvo::OwnINI().isInitialised());
}

TEST_F(ModuleFrameTest, AReloadStartsWithBothOnceFlagsClear)
{
    load();
    qurvo::Init(nullptr, nullptr);
    qurvo::Kill();
    unload();
    load();
    EXPECT_FALSE(qurvo::initDone());
    EXPECT_FALSE(qurvo::killDone());
    rt::trace::clearCaptured();
    qurvo::Init(nullptr, nullptr);
    // The flags alone would not prove it; the dependents must really be called again.
    EXPECT_EQ(dependentCalls("INIT", calls()), expectedInits(nullptr, nullptr));
}

}
