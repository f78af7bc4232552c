// Thousands of started threads in a module opened with dlopen, as the host
// opens the launcher: every thread's per-thread copy is made by its start
// hook and destroyed by its end hook, while two starters keep starting
// threads whose stacks (and the module's TLS in them) glibc recycles from
// threads that just ended.

#include "runtime/Thread.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4000;
constexpr int kStarters = 2;
// Each starter keeps at most this many of its threads running.
constexpr int kWindow = 8;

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
    auto started = symbol<long (*)()>(library, "stressStarted");
    auto ended = symbol<long (*)()>(library, "stressEnded");
    auto worked = symbol<long (*)()>(library, "stressWorked");
    ASSERT_TRUE(work && started && ended && worked);
    // The loading thread has its copy from the module's start-up.
    ASSERT_EQ(started(), 1);

    std::vector<std::thread> starters;
    std::atomic<int> failedStarts { 0 };
    for (int s = 0; s < kStarters; ++s) {
        starters.emplace_back([&] {
            std::vector<long> mine;
            for (int i = 0; i < kThreads / kStarters; ++i) {
                const long n = rt::START("STRESS:WORK", work, 0);
                if (n == 0) {
                    ++failedStarts;
                    continue;
                }
                mine.push_back(n);
                if (mine.size() >= kWindow) {
                    rt::waitForThread(mine.front(), rttest::kPatience);
                    mine.erase(mine.begin());
                }
            }
        });
    }
    for (auto& t : starters)
        t.join();
    ASSERT_TRUE(rt::waitForAllThreads(rttest::kPatience));

    EXPECT_EQ(failedStarts, 0);
    EXPECT_EQ(worked(), kThreads) << "a started thread ran without its copy";
    EXPECT_EQ(started(), kThreads + 1);
    EXPECT_EQ(ended(), kThreads) << "every started thread's end hook ran";
    // Unloading ends the loading thread's copy too.
    EXPECT_EQ(dlclose(library), 0);
}

}
