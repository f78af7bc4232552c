// Sixty-four tree windows on sixty-four threads, started at once and closed
// at once: each opens its own window with the whole tree and says it is set
// up, each ends when its window is closed, and none is lost or left open.

#include "treesession/TreeSession.h"

#include "protocol/FrameProtocol.h"
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"

#include <set>

namespace treetest {
namespace {

constexpr int kTrees = 64;

class TreeWindowsStress : public TreeTest { };

TEST_F(TreeWindowsStress, SixtyFourTreesOpenAndCloseAtOnce)
{
    prepare(Scenario {});
    ASSERT_FALSE(HasFatalFailure());

    std::set<long> threads;
    for (int i = 0; i < kTrees; ++i) {
        const long n = rt::START("QURVO:TREEAPP", TreeApp, 25000);
        ASSERT_NE(n, 0) << "tree " << i + 1 << " did not start";
        threads.insert(n);
    }

    std::set<long> setUp;
    while (setUp.size() < threads.size()) {
        const auto notified = waitNotify(qurvo::TreeNotify::SetUp);
        ASSERT_TRUE(notified.has_value()) << setUp.size() << " of " << kTrees << " trees said they were set up";
        EXPECT_TRUE(threads.contains(notified->notifyThread))
            << "a notification from thread " << notified->notifyThread;
        EXPECT_TRUE(setUp.insert(notified->notifyThread).second) << "thread " << notified->notifyThread << " twice";
    }

    // One window per tree, each on its own thread, each with all eighteen rows.
    const std::vector<uint64_t> open = display().openWindows();
    ASSERT_EQ(open.size(), static_cast<std::size_t>(kTrees));
    std::set<long> owners;
    for (uint64_t w : open) {
        const auto snap = display().lastSnapshot(w);
        ASSERT_TRUE(snap.has_value());
        EXPECT_EQ(snap->structure, qurvo::kTreeStructure);
        owners.insert(snap->thread);
        EXPECT_EQ(control(*snap, qurvo::Control::List1).rows.size(), 18u) << "window of thread " << snap->thread;
    }
    EXPECT_EQ(owners, threads);

    for (uint64_t w : open)
        EXPECT_TRUE(display().closeWindow(w));
    ASSERT_TRUE(rt::waitForAllThreads(kWait)) << rt::runningThreads().size() << " trees did not end";
    for (uint64_t w : open)
        EXPECT_FALSE(display().isOpen(w));
    EXPECT_TRUE(display().openWindows().empty());
}

}
}
