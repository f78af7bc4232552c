#pragma once

// What the host frame knows about the tree windows it started, and what it
// does about their notifications.
//
// A tree says code 1 (param 0) when it is set up and code 2 whenever it
// hides itself, with the thread it last started (0 when none): after a
// launch when the hide-after-launch option is on, and on its hide button;
// code 3 (param: the key) when the user may not use the tool of a key.
// The host shows a hidden tree again, by posting the show-tree event to its
// thread, when the user asks, or when the thread a code 2 names ends while
// the tree is hidden for it. A named thread that has already ended:
//   - a launch's own notice (the option is on and the tree names this thread
//     for the first time): the procedure ended before the notice was read,
//     so the tree comes back at once;
//   - the hide button after that launch: the tree stays hidden until the
//     user asks for it.
// Plain data and decisions: the frame does the posting and the drawing.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

enum class HideAfterLaunch { No, Yes };

class TreeState {
public:
    // `hide`: whether the trees hide after a launch (WAM:OcultaArbol "1").
    explicit TreeState(HideAfterLaunch hide = HideAfterLaunch::No)
        : m_hideAfterLaunch(hide)
    {
    }

    struct Outcome {
        std::vector<long> showTrees; // trees to post the show-tree event to, now
        std::string status;          // for the status line, UTF-8, said for the user; empty: unchanged
        bool refused = false;        // a tree ended without opening: the user may not use it
    };

    void treeStarted(long thread);
    // A notification from thread `from`. `launchedRunning` says whether the
    // thread named by a code-2 param is still running.
    Outcome notified(int code, long from, long param, bool launchedRunning);
    Outcome threadEnded(long thread);
    // The user asked to see the tree: the hidden trees, shown now.
    Outcome showRequested();

    bool isTree(long thread) const { return m_trees.contains(thread); }
    // A tree that is running (open or still setting up), 0 when none.
    long runningTree() const;
    bool anyHidden() const;
    // Whether the tree on `thread` said it was set up (code 1).
    bool wasOpened(long thread) const;
    // Trees that ended without ever saying they were set up: refused.
    int refusals() const { return m_refusals; }

private:
    struct Tree {
        bool opened = false;
        bool hidden = false;
        long announced = 0; // the launched thread this tree last sent the launch notice of
    };
    void stopWaitingFor(long tree);

    HideAfterLaunch m_hideAfterLaunch;
    std::map<long, Tree> m_trees;
    std::map<long, long> m_waiting; // launched thread -> tree to show when it ends
    std::vector<long> m_openedEnded;
    int m_refusals = 0;
};

}
