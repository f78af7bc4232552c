#include "TreeState.h"

#include "protocol/FrameProtocol.h"

#include <algorithm>

namespace host {

namespace {

std::string thread(long n) { return "hilo " + std::to_string(n); }

}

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
        out.status = "Árbol abierto (" + thread(from) + ")";
    } else if (code == qurvo::TreeNotify::Hidden) {
        tree.opened = true;
        tree.hidden = true;
        if (param == 0) {
            out.status = "Árbol oculto; «Mostrar árbol» lo vuelve a mostrar";
        } else if (launchedRunning) {
            m_waiting[param] = from;
            out.status = "Árbol oculto; procedimiento en el " + thread(param);
        } else {
            // The launched procedure ended before its notification got here:
            // nothing left to wait for.
            tree.hidden = false;
            out.showTrees.push_back(from);
            out.status = "Procedimiento del " + thread(param) + " terminado; árbol mostrado";
        }
    }
    return out;
}

TreeState::Outcome TreeState::threadEnded(long ended)
{
    Outcome out;
    if (auto w = m_waiting.find(ended); w != m_waiting.end()) {
        const long tree = w->second;
        m_waiting.erase(w);
        if (auto t = m_trees.find(tree); t != m_trees.end()) {
            t->second.hidden = false;
            out.showTrees.push_back(tree);
            out.status = "Procedimiento del " + thread(ended) + " terminado; árbol mostrado (" + thread(tree) + ")";
        }
    }
    if (auto t = m_trees.find(ended); t != m_trees.end()) {
        const bool opened = t->second.opened;
        m_trees.erase(t);
        std::erase_if(m_waiting, [&](const auto& entry) { return entry.second == ended; });
        std::erase(out.showTrees, ended);
        if (opened) {
            m_openedEnded.push_back(ended);
            out.status = "Árbol cerrado (" + thread(ended) + ")";
        } else {
            ++m_refusals;
            out.status = "El árbol no se abrió (" + thread(ended) + "): el usuario no tiene acceso";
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
        }
    }
    if (!out.showTrees.empty())
        out.status = "Árbol mostrado (" + thread(out.showTrees.front()) + ")";
    return out;
}

long TreeState::runningTree() const
{
    return m_trees.empty() ? 0 : m_trees.rbegin()->first;
}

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
