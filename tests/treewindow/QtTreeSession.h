#pragma once

// The tree window as a person uses it: TreeApp on a thread of its own, drawn
// by the Qt display (offscreen), with a real security database; the test is
// thread 1, the host frame, and acts only through the drawn widgets. What the
// runtime sent the display last (the model as the window's thread left it)
// is kept once the display has drawn it, so that a test can compare QPRC
// with what the tree list shows.

#include "qtdisplay/QtDisplay.h"
#include "runtime/Display.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qttree {

inline constexpr int kWaitMs = 20000; // generous: only there so that a fault cannot hang the run

qtdisplay::QtDisplay& qtDisplay();
// The last snapshot of `window` that the display has drawn, and how many it
// has drawn: when a test sees one here, the widgets show it.
std::optional<rt::WindowSnapshot> lastSnapshot(uint64_t window);
std::size_t snapshotCount(uint64_t window);
// A window standing for the host frame, shown for the whole run.
QWidget* frame();

// Waits, with Qt's loop running, until `done` holds.
bool waitFor(const std::function<bool()>& done);

class QtTreeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    struct Setup {
        std::string ocultaArbol = "0";
        bool wam045 = false; // the right to WAM045 (Alt+F12)
        char boton81 = ' ';
        // The procedures granted (as the rights table names them), all when
        // empty; with the flag "1" the menu shows only those.
        std::vector<std::string> procedures {};
        std::string flag = "0";
    };
    // Starts TreeApp for a user with the procedures of `setup` and waits
    // until its set-up is drawn: the root alone, closed.
    void openTree(const Setup& setup);

    QWidget* top() const;
    QWidget* widget(int control) const;
    QTreeWidget* tree() const;
    QTreeWidgetItem* item(long row) const;
    // Queue rows the tree list draws, top to bottom.
    std::vector<long> visibleRows() const;
    // QPRC's signed levels, as the tree's thread last sent them.
    std::vector<long> levels() const;

    // A click on the box in front of the row, which opens or closes its branch.
    void clickArrow(long row);
    void clickRow(long row);
    // Sends the show-tree event and waits until the tree has drawn it,
    // twice: whatever the window posted for itself before has been handled.
    void settle();

    // Windows open on the display other than the tree's.
    std::vector<uint64_t> otherWindows() const;

    std::string app;
    long thread = 0;
    uint64_t window = 0;
};

}
