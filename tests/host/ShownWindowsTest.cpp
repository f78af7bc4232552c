// What the scripted-session driver remembers of the windows it saw: enough
// for the steps that still ask (a window's structure and redraws while it is
// open, the thread of a closed one while that thread runs), and no more, so
// that a long session does not grow with every tree it opened.

#include "script/ShownWindows.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ShownWindows, AClosedWindowIsKeptOnlyWhileItsThreadRuns)
{
    host::ShownWindows windows;
    std::set<long> running;
    auto isRunning = [&](long thread) { return running.contains(thread); };

    // A tree (thread 2) opens, and the procedure it starts (thread 3) shows
    // its window and is closed while its thread still ends.
    running = { 2, 3 };
    windows.shown(10, "TREE", "Sistema", 2);
    windows.shown(11, "PROC", "WIFTA:BrwPRO", 3);
    windows.changed(10);
    windows.changed(10);
    EXPECT_EQ(windows.changesOf(10), 2);
    EXPECT_EQ(windows.structureOf(11), "PROC");
    windows.closed(11, isRunning);
    EXPECT_EQ(windows.structureOf(11), "") << "a closed window is no longer one of the open";
    EXPECT_EQ(windows.changesOf(11), 0);
    EXPECT_EQ(windows.threadsTitled("wifta:brwpro"), std::vector<long> { 3 }) << "its thread still runs";
    windows.changed(11);
    EXPECT_EQ(windows.changesOf(11), 0) << "nothing is drawn of a closed window";

    // Once thread 3 has ended, the next closing forgets it.
    running = { 2 };
    windows.closed(10, isRunning);
    EXPECT_TRUE(windows.threadsTitled("WIFTA:BrwPRO").empty());
    EXPECT_EQ(windows.threadsTitled("Sistema"), std::vector<long> { 2 });
    EXPECT_EQ(windows.size(), 1u);
}

TEST(ShownWindows, ASessionOfManyTreesRemembersOnlyWhatIsOpen)
{
    host::ShownWindows windows;
    auto noneRunning = [](long) { return false; };
    windows.shown(1, "FRAME", "Sistema de Documentación", 1);
    for (uint64_t i = 0; i < 10000; ++i) {
        const uint64_t id = 100 + i;
        const long thread = 2 + static_cast<long>(i);
        windows.shown(id, "TREE", "Árbol de Documentación", thread);
        windows.changed(id);
        windows.closed(id, noneRunning);
        EXPECT_LE(windows.size(), 2u) << "after " << i << " trees";
    }
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows.structureOf(1), "FRAME");
}

}
