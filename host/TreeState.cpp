/*
 * Decides when hidden trees come back and what the status line says. The frame reports each tree
 * it starts, each notification and each thread end, and gets back an Outcome to carry out.
 * Notifications count only from trees registered through treeStarted, so that call has to come
 * first. m_waiting links a launched thread to the tree hidden for it, with at most one entry per
 * tree.
 */
#include "TreeState.h"

#include "protocol/FrameProtocol.h"

#include <algorithm>

namespace host {

// A number used again starts with a fresh state, replacing whatever was kept for it in m_trees.
void TreeState::treeStarted(long thread)
{
    if (thread > 0)
        m_trees[thread] = Tree {};
}

TreeState::Outcome TreeState::notified(int code, long from, long param, bool launchedRunning)
{
    Outcome out;
    auto it = m_trees.find(from);
    if (it == m_trees.end())
        return out; // not from a tree this frame started
    Tree& tree = it->second;
    if (code == qurvo::TreeNotify::SetUp) {
        tree.opened = true;
        tree.hidden = false;
        out.status = "Árbol abierto";
    } else if (code == qurvo::TreeNotify::Refused) {
        out.status = "Alt+F12: el usuario no tiene permiso para definir la seguridad de la ventana";
    } else if (code == qurvo::TreeNotify::Hidden) {
        tree.opened = true;
        tree.hidden = true;
        // A new hiding replaces whatever the tree was hidden for before.
        stopWaitingFor(from);
        // With the option on, every launch sends its notice before the tree
        // can name that thread again (the notices come in order).
        const bool launchNotice = m_hideAfterLaunch == HideAfterLaunch::Yes && param != 0 && tree.announced != param;
        // Remembered even while the procedure still runs. If thread 7 has ended, the first notice
        // naming 7 shows the tree again; a later one finds announced at 7, counts as the hide
        // button and leaves the tree hidden.
        if (launchNotice)
            tree.announced = param;
        if (param == 0) {
            out.status = "Árbol oculto; «Mostrar árbol» lo vuelve a mostrar";
        } else if (launchedRunning) {
            m_waiting[param] = from;
            out.status = "Árbol oculto hasta que termine el procedimiento";
        } else if (launchNotice) {
            // The launched procedure ended before its notice got here:
            // nothing left to wait for.
            tree.hidden = false;
            // Clearing the flag does not show the window; the frame does that for the trees listed
            // here.
            out.showTrees.push_back(from);
            out.status = "El procedimiento terminó; árbol mostrado";
        } else {
            // The hide button, naming a procedure whose end was answered.
            out.status = "Árbol oculto; «Mostrar árbol» lo vuelve a mostrar";
        }
    }
    return out;
}

void TreeState::stopWaitingFor(long tree)
{
    std::erase_if(m_waiting, [&](const auto& entry) { return entry.second == tree; });
}

TreeState::Outcome TreeState::threadEnded(long ended)
{
    Outcome out;
    if (auto w = m_waiting.find(ended); w != m_waiting.end()) {
        const long tree = w->second;
        m_waiting.erase(w);
        // The number that ended may be a launched procedure, a tree or neither, so both maps are
        // looked up.
        if (auto t = m_trees.find(tree); t != m_trees.end()) {
            t->second.hidden = false;
            out.showTrees.push_back(tree);
            out.status = "El procedimiento terminó; árbol mostrado";
        }
    }
    if (auto t = m_trees.find(ended); t != m_trees.end()) {
        const bool opened = t->second.opened;
        m_trees.erase(t);
        // Otherwise the end of a procedure launched by this tree could later show a new tree that
        // got the same number.
        stopWaitingFor(ended);
        // A thread that has ended must not be sent the show event, which could happen only if the
        // tree was waiting for its own number.
        std::erase(out.showTrees, ended);
        if (opened) {
            // Kept after the tree is gone so that wasOpened can still answer for it.
            m_openedEnded.push_back(ended);
            out.status = "Árbol cerrado";
        } else {
            ++m_refusals;
            out.status = "El árbol no se abrió: el usuario no tiene acceso";
            out.refused = true;
        }
    }
    return out;
}

TreeState::Outcome TreeState::showRequested()
{
    Outcome out;
    for (auto& [number, tree] : m_trees) {
        if (tree.hidden) {
            tree.hidden = false;
            out.showTrees.push_back(number);
            // The wait is dropped too, so the procedure's end does not announce the tree a second
            // time. Only m_waiting changes, which leaves the loop over m_trees valid.
            stopWaitingFor(number);
        }
    }
    if (!out.showTrees.empty())
        out.status = "Árbol mostrado";
    return out;
}

// With several trees running, the one with the highest thread number; 0 is free to mean none
// because treeStarted takes only positive numbers.
long TreeState::runningTree() const { return m_trees.empty() ? 0 : m_trees.rbegin()->first; }

bool TreeState::anyHidden() const
{
    return std::any_of(m_trees.begin(), m_trees.end(), [](const auto& t) { return t.second.hidden; });
}

bool TreeState::wasOpened(long number) const
{
    if (auto t = m_trees.find(number); t != m_trees.end())
        return t->second.opened;
    return std::find(m_openedEnded.begin(), m_openedEnded.end(), number) != m_openedEnded.end();
}

}
