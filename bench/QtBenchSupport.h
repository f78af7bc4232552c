#pragma once

// What the Qt suite's benchmarks share: the Qt display they open windows
// on, the tree window opened through the runtime, and the layout of that
// window as the Qt display draws it, which the bare peer copies.

#include "BareTreeWindow.h"
#include "MenuVariables.h"

#include "runtime/Window.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qtdisplay {
class QtDisplay;
}
class QWidget;

namespace bench {

extern qtdisplay::QtDisplay* g_display;
// Learnt from our tree window before the benchmarks run.
extern std::optional<PeerLayout> g_layout;

// Lets Qt handle what is pending, deferred deletions included, and drops
// what the display sent back to thread 1's runtime queue (a resize, say):
// no window's code reads it here.
void settle();

// Bytes of the heap in use (malloc's arena; a window's widgets live there).
double heapInUse();

// The variables TreeApp binds to the window, with QPRC built from the menu
// table as the window's set-up builds it (loc:secProc blank: no rights
// filter, so all eighteen rows).
struct TreeVariables : MenuVariables {
    TreeVariables();
};

// The tree window opened on the Qt display and shown; nullptr on failure.
std::unique_ptr<rt::Window> openTree(TreeVariables& v);
// The top-level widget of `window` once Qt shows it; nullptr after a generous wait.
QWidget* shownWidget(uint64_t window);
// Lets the shown window be exposed and painted, then renders it once more.
bool painted(QWidget* top);
// Waits until a bare window is shown, then as painted(); false if it never was.
bool bareShownAndPainted(QWidget* top);

// Opens our tree window once and fills g_layout from it; false, with a
// message on stderr, when it cannot.
bool learnLayout();

// Thread 1's runtime queue drained inside Qt's loop, woken as the frame's
// bridge is: the runtime's wake posts one Qt event, and `drain` takes every
// queued event. Construct on thread 1.
class QueueDrainer : public QObject {
public:
    explicit QueueDrainer(std::function<void()> drain);
    ~QueueDrainer() override;

protected:
    bool event(QEvent* e) override;

private:
    std::function<void()> m_drain;
};

}
