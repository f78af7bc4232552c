// Thousands of started threads in a module opened with dlopen, as the host
// opens the launcher: every thread's per-thread copy is made by its start
// hook and destroyed by its end hook. The threads run in waves of 64 that
// wait for each other and then end together, so that glibc's cache of dead
// threads' stacks overflows and it frees their TLS blocks (this module's
// among them) from whichever thread ends next, as it does in the host.

#include "runtime/Thread.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

constexpr int kWaves = 60;
constexpr int kWave = 64;

template <class F>
F symbol(void* library, const char* name)
{
    return reinterpret_cast<F>(dlsym(library, name));
}

TEST(ThreadEndStress, EveryThreadOfADlopenedModuleEndsItsOwnCopy)
{
    void* library = dlopen(STRESS_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto work = symbol<rt::Procedure0>(library, "stressWork");
    auto awaitArrivals = symbol<bool (*)(long)>(library, "stressAwaitArrivals");
    auto openGate = symbol<void (*)()>(library, "stressOpenGate");
    auto started = symbol<long (*)()>(library, "stressStarted");
    auto ended = symbol<long (*)()>(library, "stressEnded");
    auto worked = symbol<long (*)()>(library, "stressWorked");
    ASSERT_TRUE(work && awaitArrivals && openGate && started && ended && worked);
    // The loading thread has its copy from the module's start-up.
    ASSERT_EQ(started(), 1);

    for (int wave = 1; wave <= kWaves; ++wave) {
        for (int i = 0; i < kWave; ++i)
            ASSERT_NE(rt::START("STRESS:WORK", work, 0), 0) << "wave " << wave;
        ASSERT_TRUE(awaitArrivals(static_cast<long>(wave) * kWave)) << "wave " << wave << " did not gather";
        openGate();
        ASSERT_TRUE(rt::waitForAllThreads(rttest::kPatience)) << "wave " << wave << " did not end";
    }

    const long threads = static_cast<long>(kWaves) * kWave;
    EXPECT_EQ(worked(), threads) << "a started thread ran without its copy";
    EXPECT_EQ(started(), threads + 1);
    EXPECT_EQ(ended(), threads) << "every started thread's end hook ran";
    // Unloading ends the loading thread's copy too.
    EXPECT_EQ(dlclose(library), 0);
}

}
