/*
 * Keeps a record per runtime window until a closed() call finds it closed and its thread ended.
 * shown() begins the record, changed() counts redraws while the window is open, and closed()
 * strips it and sweeps out what is no longer needed.
 */
#include "ShownWindows.h"

namespace host {

// Showing a known id again replaces its record, so the redraw count restarts at 0.
void ShownWindows::shown(uint64_t window, const QString& structure, const QString& title, long thread)
{
    m_windows[window] = Window { structure, title, thread, 0, true };
}

void ShownWindows::changed(uint64_t window)
{
    // The display shows a window before it draws it anew and closes it
    // last: nothing is drawn of a window closed or not known.
    if (auto it = m_windows.find(window); it != m_windows.end() && it->second.open)
        ++it->second.changes;
}

void ShownWindows::closed(uint64_t window, const Running& running)
{
    if (auto it = m_windows.find(window); it != m_windows.end()) {
        it->second.open = false;
        it->second.structure.clear();
        it->second.changes = 0;
    }
    // Looks at all records, so a window closed while its thread ran goes at a later close; thread
    // 0 means there is none to wait for.
    std::erase_if(m_windows, [&](const auto& entry) {
        const Window& w = entry.second;
        return !w.open && (w.thread == 0 || !running(w.thread));
    });
}

QString ShownWindows::structureOf(uint64_t window) const
{
    auto it = m_windows.find(window);
    return it == m_windows.end() ? QString() : it->second.structure;
}

int ShownWindows::changesOf(uint64_t window) const
{
    auto it = m_windows.find(window);
    return it == m_windows.end() ? 0 : it->second.changes;
}

std::vector<long> ShownWindows::threadsTitled(const QString& title) const
{
    std::vector<long> threads;
    for (const auto& [id, w] : m_windows) {
        if (w.thread != 0 && w.title.compare(title, Qt::CaseInsensitive) == 0)
            threads.push_back(w.thread);
    }
    return threads;
}

}
