#pragma once

// What the scripted-session runner remembers of the runtime windows the
// display showed: each one's structure, its title and thread when it was
// shown, and how often it was drawn anew since. A closed window is kept only
// while its thread runs ("wait closed" asks whether the procedure that
// showed it is still going on), so that a long session keeps no more than
// the windows it can still ask about.

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace host {

class ShownWindows {
public:
    // Whether a runtime thread is still running.
    using Running = std::function<bool(long thread)>;

    void shown(uint64_t window, const QString& structure, const QString& title, long thread);
    void changed(uint64_t window);
    // Forgets `window`'s structure and changes, and every closed window
    // whose thread has ended.
    void closed(uint64_t window, const Running& running);

    // The structure of an open window, empty when unknown.
    QString structureOf(uint64_t window) const;
    // How often it was drawn anew since it was shown.
    int changesOf(uint64_t window) const;
    // The threads of the windows shown with `title` (without regard to case).
    std::vector<long> threadsTitled(const QString& title) const;
    // How many windows are remembered.
    std::size_t size() const { return m_windows.size(); }

private:
    struct Window {
        QString structure;
        QString title;
        long thread = 0;
        int changes = 0;
        bool open = true;
    };
    std::map<uint64_t, Window> m_windows;
};

}
