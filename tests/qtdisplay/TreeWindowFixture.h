#pragma once

// The tree window opened on the Qt display from its real declaration, with
// variables shaped like the launcher's: QPRC filled from the menu table and
// coloured by level, loc:exact and loc:find.

#include "menu/Qprc.h"
#include "qtdisplay/QtDisplay.h"
#include "runtime/FixedString.h"
#include "runtime/Window.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

class QTreeWidget;

qtdisplay::QtDisplay& testDisplay();

// The menu's colours for a row at `level`, as the tree build sets them.
void colourRow(qurvo::QPRCRecord& row);
// The eighteen menu rows, root collapsed (-1), groups and procedures open.
void fillMenu(qurvo::QPRCQueue& q);

class TreeWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets every level's sign: the root and the groups listed open, the rest closed.
    void setOpen(std::initializer_list<long> openRows);
    void redisplay();

    QWidget* top() const;
    QWidget* widget(int control) const;
    QTreeWidget* tree() const;
    // Dialog units of the window's font, counted here from its metrics.
    QRect pixels(int x, int y, int w, int h) const;
    int px(int x) const;
    int py(int y) const;

    // Rows the tree draws now, top to bottom, as queue row numbers.
    std::vector<long> visibleRows() const;

    // The next event that the display delivered to this thread; nullopt if
    // none came within a generous wait.
    std::optional<rt::Event> nextInput();
    // The next delivered event of kind `event` (from `control`, when not 0),
    // skipping any other; nullopt if none came.
    std::optional<rt::Event> nextInputOf(int event, int control = 0);
    // The window's own loop takes its events, storing what the user did into
    // the model and the bound variables, until one of kind `event` (from
    // `control`, when not 0) is current; nullopt if none came.
    std::optional<rt::Event> windowTakes(int event, int control = 0);
    // The window's loop takes every event the display has delivered so far;
    // how many it took.
    int windowTakesAll();
    // Whether no further event is waiting.
    bool noMoreInput();
    void drainInput();

    void save(const QImage& image, const char* name) const;

    qurvo::QPRCQueue qprc;
    uint8_t exact = 0;
    rt::FixedString<255> find;
    std::unique_ptr<rt::Window> window;
    uint64_t id = 0;
};

// Types `text` into `target` as key presses, any character.
void typeText(QWidget* target, const QString& text);

// Pixels of `image` inside `area` that are exactly `colour`.
int countExact(const QImage& image, const QRect& area, QRgb colour);
// Pixels within `tolerance` of `colour` on every channel.
int countNear(const QImage& image, const QRect& area, QColor colour, int tolerance);
