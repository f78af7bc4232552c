#pragma once

// What the host frame knows about the tree windows it started, and what it
// does about their notifications.
//
// A tree says code 1 (param 0) when it is set up and code 2 whenever it
// hides itself, with the thread it last started (0 when none). The host
// shows a hidden tree again, by posting the show-tree event to its thread,
// when that launched thread ends, or when the user asks if there was none.
// Plain data and decisions: the frame does the posting and the drawing.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

class TreeState {
public:
    struct Outcome {
        std::vector<long> showTrees; // trees to post the show-tree event to, now
        std::string status;          // for the status line, UTF-8; empty: unchanged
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
    };
    std::map<long, Tree> m_trees;
    std::map<long, long> m_waiting; // launched thread -> tree to show when it ends
    std::vector<long> m_openedEnded;
    int m_refusals = 0;
};

}
