// What the host frame does about the trees' notifications, as a table of
// little sessions: each row a sequence of happenings and what must follow.

#include "host/TreeState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using host::TreeState;

namespace {

// One happening: 'S' tree started, 'N' notification (code, from, param,
// launched still running), 'E' thread ended, 'U' the user asks to see it.
struct Happening {
    char kind;
    // The tree's thread for 'S', the notification code for 'N', the ended thread for 'E'. 'U'
    // reads none of the numbers, so its zeros only fill the places before show and status.
    long a = 0;
    long b = 0;
    // With code 2 this is the launched thread the tree waits for, and 0 means that nothing was
    // launched.
    long c = 0;
    // Passed on for 'N' alone; in the other rows it is filler.
    bool running = true;
    std::vector<long> show = {}; // trees to post 99999 to
    std::string status = "*";    // expected status: "" unchanged, "*" not looked at
};

// One row of the table. Trailing fields left out of a happening keep their defaults, so { 'N', 1,
// 2, 0 } is code 1 from tree 2, expects no tree to be shown and leaves the status unchecked.
struct Session {
    const char* name;
    std::vector<Happening> happenings;
    // Decides what a code 2 naming an already ended launch does. With Yes, the first notice of
    // thread 5 shows tree 2 again at once, while a repeated notice of thread 3, whose end was
    // already handled, leaves it hidden. With No, even the first such notice leaves it hidden
    // until the user asks.
    host::HideAfterLaunch hide = host::HideAfterLaunch::Yes;
};

constexpr auto kNoHiding = host::HideAfterLaunch::No;

TEST(TreeState, NotificationsDecideWhenTheTreeIsShown)
{
    // In the second row tree 2 hides waiting for thread 3: the end of thread 4 changes nothing,
    // the end of 3 shows tree 2, and a second end of 3 finds nobody waiting.
    const std::vector<Session> sessions {
        { "set up", { { 'S', 2 }, { 'N', 1, 2, 0, true, {}, "Árbol abierto" } } },
        { "hidden after a launch, shown when the launch ends",
            { { 'S', 2 }, { 'N', 1, 2, 0 },
                { 'N', 2, 2, 3, true, {}, "Árbol oculto hasta que termine el procedimiento" },
                { 'E', 4, 0, 0, true, {}, "" },
                { 'E', 3, 0, 0, true, { 2 }, "El procedimiento terminó; árbol mostrado" },
                { 'E', 3, 0, 0, true, {}, "" } } },
        { "hidden with nothing launched waits for the user",
            { { 'S', 2 }, { 'N', 1, 2, 0 },
                { 'N', 2, 2, 0, true, {}, "Árbol oculto; «Mostrar árbol» lo vuelve a mostrar" },
                { 'U', 0, 0, 0, true, { 2 }, "Árbol mostrado" }, { 'U', 0, 0, 0, true, {}, "" } } },
        { "launch already over when the notification comes",
            { { 'S', 2 }, { 'N', 1, 2, 0 },
                { 'N', 2, 2, 5, false, { 2 }, "El procedimiento terminó; árbol mostrado" } } },
        { "refused tree",
            { { 'S', 2 }, { 'E', 2, 0, 0, true, {}, "El árbol no se abrió: el usuario no tiene acceso" } } },
        { "tree closed while its launch runs: nothing to show later",
            { { 'S', 2 }, { 'N', 1, 2, 0 }, { 'N', 2, 2, 3 }, { 'E', 2, 0, 0, true, {}, "Árbol cerrado" },
                { 'E', 3, 0, 0, true, {}, "" } } },
        { "a tool refused (Alt+F12): said, and the tree stays as it was",
            { { 'S', 2 }, { 'N', 1, 2, 0 },
                { 'N', 3, 2, 0x47B, true, {},
                    "Alt+F12: el usuario no tiene permiso para definir la seguridad de la ventana" },
                { 'U', 0, 0, 0, true, {}, "" } } },
        { "a stranger's notification changes nothing",
            { { 'S', 2 }, { 'N', 2, 7, 3, true, {}, "" }, { 'E', 3, 0, 0, true, {}, "" } } },
        { "a launch that ends before its notice is read, its end read first",
            { { 'S', 2 }, { 'N', 1, 2, 0 }, { 'E', 5, 0, 0, true, {}, "" },
                { 'N', 2, 2, 5, false, { 2 }, "El procedimiento terminó; árbol mostrado" } } },
        { "the hide button after a launch that ended: hidden until the user asks",
            { { 'S', 2 }, { 'N', 1, 2, 0 }, { 'N', 2, 2, 3, true, {} }, { 'E', 3, 0, 0, true, { 2 } },
                { 'N', 2, 2, 3, false, {}, "Árbol oculto; «Mostrar árbol» lo vuelve a mostrar" },
                { 'E', 4, 0, 0, true, {}, "" }, { 'U', 0, 0, 0, true, { 2 } } } },
        { "the hide button after a launch that ended, without the option",
            { { 'S', 2 }, { 'N', 1, 2, 0 },
                { 'N', 2, 2, 3, false, {}, "Árbol oculto; «Mostrar árbol» lo vuelve a mostrar" },
                { 'E', 3, 0, 0, true, {}, "" }, { 'U', 0, 0, 0, true, { 2 } } },
            kNoHiding },
        { "the hide button while a launch runs, without the option: back when it ends",
            { { 'S', 2 }, { 'N', 1, 2, 0 },
                { 'N', 2, 2, 3, true, {}, "Árbol oculto hasta que termine el procedimiento" },
                { 'E', 3, 0, 0, true, { 2 } } },
            kNoHiding },
        { "shown by the user while the launch runs, hidden again: back when it ends",
            { { 'S', 2 }, { 'N', 1, 2, 0 }, { 'N', 2, 2, 3, true }, { 'U', 0, 0, 0, true, { 2 } },
                { 'N', 2, 2, 3, true, {}, "Árbol oculto hasta que termine el procedimiento" },
                { 'E', 3, 0, 0, true, { 2 } } } },
        { "shown by the user, then hidden naming nothing: the old launch's end leaves it hidden",
            { { 'S', 2 }, { 'N', 1, 2, 0 }, { 'N', 2, 2, 3, true }, { 'U', 0, 0, 0, true, { 2 } }, { 'N', 2, 2, 0 },
                { 'E', 3, 0, 0, true, {}, "" }, { 'U', 0, 0, 0, true, { 2 } } } },
        { "a second launch's notice shows the tree when it ended at once",
            { { 'S', 2 }, { 'N', 1, 2, 0 }, { 'N', 2, 2, 3, true }, { 'E', 3, 0, 0, true, { 2 } },
                { 'N', 2, 2, 4, false, { 2 } } } },
    };
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.name);
        // A fresh state for each row, since the rows reuse the same thread numbers.
        TreeState state(s.hide);
        int step = 0;
        for (const Happening& h : s.happenings) {
            // Counts from 0 and includes the 'S' steps, so a failure at step 1 points to the row's
            // second happening.
            SCOPED_TRACE(step++);
            TreeState::Outcome out;
            // Taken before the call, so that growth of the count can be compared with the
            // outcome's own flag.
            const int refusalsBefore = state.refusals();
            switch (h.kind) {
            // Starting a tree gives no outcome, so continue goes to the next happening and skips
            // the checks below; show and status would have no effect in an 'S' entry.
            case 'S': state.treeStarted(h.a); continue;
            case 'N': out = state.notified(static_cast<int>(h.a), h.b, h.c, h.running); break;
            case 'E': out = state.threadEnded(h.a); break;
            case 'U': out = state.showRequested(); break;
            }
            // Compared at every step but 'S', even where the status is not: a row that names no
            // trees demands that none be shown.
            EXPECT_EQ(out.showTrees, h.show);
            // Only a tree that ended without opening is a refusal to tell.
            EXPECT_EQ(out.refused, h.kind == 'E' && state.refusals() > refusalsBefore);
            // An empty string is still compared, and demands an empty status.
            if (h.status != "*") {
                EXPECT_EQ(out.status, h.status);
            }
        }
    }
}

// Follows two trees through one state: 2 ends without ever sending code 1 and counts as refused, 4
// opens, hides and ends normally.
TEST(TreeState, KnowsWhichTreesOpenedAndWhichWereRefused)
{
    TreeState state;
    state.treeStarted(2);
    EXPECT_EQ(state.runningTree(), 2);
    EXPECT_FALSE(state.wasOpened(2));
    state.threadEnded(2);
    EXPECT_EQ(state.refusals(), 1);
    // 0 stands for no tree running.
    EXPECT_EQ(state.runningTree(), 0);

    state.treeStarted(4);
    state.notified(1, 4, 0, true);
    EXPECT_TRUE(state.wasOpened(4));
    // Hidden with no launch named, so no other thread's end is awaited.
    state.notified(2, 4, 0, true);
    EXPECT_TRUE(state.anyHidden());
    state.threadEnded(4);
    // Having opened outlives the tree's thread, whereas being hidden ends with it.
    EXPECT_TRUE(state.wasOpened(4));
    EXPECT_FALSE(state.anyHidden());
    // Still the one refusal of tree 2, because tree 4 had opened before it ended.
    EXPECT_EQ(state.refusals(), 1);
}

}
