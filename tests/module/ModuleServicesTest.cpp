/*
 * Checks the services the module sets up when loaded and takes down when unloaded, and the error
 * status that each thread has for itself. Loading starts the error, INI, translator and fuzzy
 * services in that order and points the module's references at them; unloading kills the last
 * three in reverse and clears the references. Host objects may be put in the references before the
 * load or through Init, and must outlive their use by the module. Thread hooks make and destroy
 * the status of threads started by the runtime, while other threads get one when they first ask.
 */
#include "ModuleFixture.h"

#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"
#include "classlib/FuzzyClass.h"
#include "classlib/INIClass.h"
#include "classlib/TranslatorClass.h"
#include "runtime/Resources.h"
#include "runtime/Thread.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST_F(ModuleFrameTest, StartupRunsTheServiceStepsInOrderWithTheLoadingThreadsStatus)
{
    ASSERT_FALSE(qurvo::servicesAlive());
    load();
    ASSERT_TRUE(qurvo::servicesAlive());
    // Has to come before OwnErrorStatus is called, because asking for the status creates it where
    // there is none.
    ASSERT_TRUE(qurvo::hasOwnErrorStatus());

    const std::vector<std::string> expected = {
        "ErrorClass.Init status=" + rt::trace::ref(&qurvo::OwnErrorStatus()),
        "INIClass.Init file=\"qurvO.INI\" a=0 b=0",
        "TranslatorClass.Init",
        "FuzzyClass.Init",
        "FuzzyClass.SetOption option=1 value=1",
        "FuzzyClass.SetOption option=2 value=0",
    };
    // Compares the whole list, so an extra or misplaced step fails too.
    EXPECT_EQ(calls(), expected);

    EXPECT_EQ(qurvo::ModuleErrors(), &qurvo::OwnErrors());
    EXPECT_EQ(qurvo::ModuleINI(), &qurvo::OwnINI());
    EXPECT_EQ(qurvo::OwnINI().fileName(), "qurvO.INI");
    EXPECT_EQ(qurvo::OwnINI().initValue1(), 0);
    EXPECT_EQ(qurvo::OwnINI().initValue2(), 0);
    EXPECT_TRUE(qurvo::OwnINI().isInitialised());
    EXPECT_TRUE(qurvo::ModuleTranslator().isInitialised());
    EXPECT_TRUE(qurvo::ModuleFuzzy().isInitialised());
    EXPECT_EQ(qurvo::ModuleFuzzy().option(1), 1);
    EXPECT_EQ(qurvo::ModuleFuzzy().option(2), 0);
    EXPECT_FALSE(qurvo::initDone());
    EXPECT_FALSE(qurvo::killDone());
    // The library's resources are registered once the services are up.
    EXPECT_NE(rt::findWindow("planted$res", "PLANTED"), nullptr);

    // OwnErrors reports into the loading thread's own status.
    qurvo::OwnErrors().setSilent(true);
    qurvo::OwnErrors().Throw(47, "prueba");
    EXPECT_EQ(qurvo::OwnErrorStatus().code(), 47);
    EXPECT_EQ(qurvo::OwnErrorStatus().message(), "prueba");
}

TEST_F(ModuleFrameTest, ShutdownKillsOwnServicesInReverseAndClearsTheReferences)
{
    load();
    rt::trace::clearCaptured();
    unload();

    const std::vector<std::string> expected = { "FuzzyClass.Kill", "TranslatorClass.Kill", "INIClass.Kill" };
    // The error service leaves no Kill line of its own.
    EXPECT_EQ(calls(), expected);
    EXPECT_FALSE(qurvo::servicesAlive());
    EXPECT_EQ(qurvo::ModuleErrors(), nullptr);
    EXPECT_EQ(qurvo::ModuleINI(), nullptr);
    // The runtime ran the thread-end hook on the unloading thread.
    EXPECT_FALSE(qurvo::hasOwnErrorStatus());
    EXPECT_EQ(rt::findWindow("planted$res", "PLANTED"), nullptr);
}

enum class Held { Nothing, Host };

// What the two references hold before the load, the moment when startup decides whether to keep
// them.
struct ReferencesBeforeStartup {
    Held errors;
    Held ini;
    bool errorsStayHost; // ModuleErrors is kept only when it was already set
};

void PrintTo(const ReferencesBeforeStartup& c, std::ostream* out)
{
    *out << (c.errors == Held::Host ? "hostErrors" : "nullErrors") << '_'
         << (c.ini == Held::Host ? "hostINI" : "nullINI");
}

class StartupReferences : public ModuleFrameTest, public ::testing::WithParamInterface<ReferencesBeforeStartup> { };

TEST_P(StartupReferences, ModuleINIIsAlwaysOwnModuleErrorsOnlyWhenNull)
{
    const auto c = GetParam();
    ErrorClass hostErrors;
    INIClass hostINI;
    qurvo::setModuleErrors(c.errors == Held::Host ? &hostErrors : nullptr);
    qurvo::setModuleINI(c.ini == Held::Host ? &hostINI : nullptr);

    load();

    EXPECT_EQ(qurvo::ModuleINI(), &qurvo::OwnINI());
    EXPECT_EQ(qurvo::ModuleErrors(), c.errorsStayHost ? &hostErrors : &qurvo::OwnErrors());
    EXPECT_FALSE(hostINI.isInitialised());
    // Unloads here and not in TearDown, because the host objects are locals and would be gone by
    // then.
    unload();
}

INSTANTIATE_TEST_SUITE_P(Table, StartupReferences,
    ::testing::Values(ReferencesBeforeStartup { Held::Nothing, Held::Nothing, false },
        ReferencesBeforeStartup { Held::Host, Held::Nothing, true },
        ReferencesBeforeStartup { Held::Nothing, Held::Host, false },
        ReferencesBeforeStartup { Held::Host, Held::Host, true }));

TEST_F(ModuleFrameTest, ShutdownAfterInitWithHostObjectsLeavesThemUntouched)
{
    const std::string hostFile = ::testing::TempDir() + "host-module.ini";
    ErrorClass hostErrors;
    hostErrors.setSilent(true);
    INIClass hostINI;
    // 5 and 6 differ from the 0 and 0 of the module's own manager, so a mix-up would show.
    hostINI.Init(hostFile, 5, 6);
    ASSERT_TRUE(hostINI.Update("Host", "Clave", "valor"));

    load();
    qurvo::Init(&hostErrors, &hostINI);
    ASSERT_EQ(qurvo::ModuleErrors(), &hostErrors);
    ASSERT_EQ(qurvo::ModuleINI(), &hostINI);
    rt::trace::clearCaptured();
    unload();

    // Only QURVO's own INI manager was killed; the host's still works.
    EXPECT_EQ(callsStarting("INIClass.Kill").size(), 1u);
    EXPECT_TRUE(hostINI.isInitialised());
    EXPECT_EQ(hostINI.fileName(), hostFile);
    EXPECT_EQ(hostINI.initValue1(), 5);
    // The fallback "none" would come back if the entry could no longer be read.
    EXPECT_EQ(hostINI.Fetch("Host", "Clave", "none"), "valor");
    EXPECT_EQ(hostErrors.Throw(9, "sigue viva"), 9);
    EXPECT_EQ(hostErrors.reportedCount(), 1);
    EXPECT_EQ(qurvo::ModuleErrors(), nullptr);
    EXPECT_EQ(qurvo::ModuleINI(), nullptr);
    std::filesystem::remove(hostFile);
}

// What a started thread saw of its own error status.
struct SeenOnThread {
    std::atomic<bool> hadStatusBeforeUse { false };
    std::atomic<long> statusThread { 0 };
    std::atomic<long> thread { 0 };
    std::weak_ptr<ErrorStatusClass> status;
};
// Global because the thread procedure takes no arguments.
SeenOnThread g_seen;

void quietThread()
{
    // Touches nothing of QURVO before asking whether the hook made the status.
    g_seen.hadStatusBeforeUse = qurvo::hasOwnErrorStatus();
    g_seen.thread = rt::THREAD();
    g_seen.statusThread = qurvo::OwnErrorStatus().thread();
    // A weak pointer does not keep the status alive, so it can tell later whether the status was
    // destroyed.
    g_seen.status = qurvo::OwnErrorStatus().weak_from_this();
}

TEST_F(ModuleFrameTest, AStartedThreadGetsAndLosesItsOwnErrorStatus)
{
    load();
    const ErrorStatusClass* mainStatus = &qurvo::OwnErrorStatus();
    const long started = rt::START("TEST:QUIET", quietThread, 25000);
    // The results are read only once the thread has ended; the limit turns a hang into a failure.
    ASSERT_TRUE(rt::waitForThread(started, 30s));

    EXPECT_TRUE(g_seen.hadStatusBeforeUse);
    EXPECT_EQ(g_seen.thread, started);
    EXPECT_EQ(g_seen.statusThread, started);
    EXPECT_TRUE(g_seen.status.expired()) << "the thread-end hook did not destroy the thread's status";
    // The loading thread's status is its own and still there.
    EXPECT_EQ(&qurvo::OwnErrorStatus(), mainStatus);
    EXPECT_EQ(mainStatus->thread(), rt::THREAD());
}

TEST_F(ModuleFrameTest, ForeignThreadHasNoStatusUntilItAsks)
{
    load();
    // Both flags start opposite to what is expected, so a body that never ran would fail.
    bool hadBefore = true;
    bool hasAfter = false;
    // A plain std::thread does not go through the runtime's START, so no hook makes a status for
    // it.
    std::thread foreign([&] {
        hadBefore = qurvo::hasOwnErrorStatus();
        qurvo::OwnErrorStatus().set(3, "x");
        hasAfter = qurvo::hasOwnErrorStatus();
    });
    foreign.join();
    EXPECT_FALSE(hadBefore);
    EXPECT_TRUE(hasAfter);
    EXPECT_EQ(qurvo::OwnErrorStatus().code(), 0) << "another thread's status leaked into this one";
}

}
