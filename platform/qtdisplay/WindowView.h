#pragma once

// One runtime window drawn with Qt widgets: built from its first snapshot,
// brought up to date by each later one.
//
// Every position comes from the snapshot in dialog units of the window
// font, measured from the client area's top left, also for the controls on
// a tab page (they are laid over the page). What the user does goes to
// rt::deliverInput with its payload; the widgets keep no state that the
// window's code reads.

#include "DialogUnits.h"

#include "runtime/Display.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>

class QShortcut;

namespace qtdisplay {

class DisplayStyle;
class StatusText;

class WindowView : public QWidget {
    Q_OBJECT
public:
    explicit WindowView(uint64_t window);

    uint64_t window() const { return m_window; }
    // The runtime thread the window belongs to.
    long thread() const { return m_last.thread; }
    // Whether it was declared a small window (a procedure's), not one of its own.
    bool declaredDialog() const { return m_last.dialog; }
    void apply(const rt::WindowSnapshot& snapshot);
    QWidget* control(int number) const;
    // Closing on the window code's word: no close event goes back.
    void closeFromRuntime();
    // Called once, when the window is built and sized but not yet shown,
    // for a window that declares no place of its own.
    void setPlacement(std::function<void(WindowView&)> place) { m_place = std::move(place); }
    // The status-line text of the control pointed at or focused.
    StatusText& status() const { return *m_status; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* create(const rt::ControlSnapshot& control);
    void update(QWidget* widget, const rt::ControlSnapshot& control, const rt::ControlSnapshot* before);
    void place(QWidget* widget, const rt::ControlSnapshot& control);
    void setAlerts(const std::vector<int>& keys);
    void orderTabs();
    bool hiddenWithin(const rt::ControlSnapshot& control) const;
    bool deliver(rt::Event event);
    void deliverSize();
    bool fitToScreen(QSize& size) const;

    uint64_t m_window = 0;
    rt::WindowSnapshot m_last;
    bool m_built = false;
    bool m_applying = false;
    bool m_closing = false;
    DialogUnits m_units;
    int m_defaultButton = 0; // control number, 0 none
    StatusText* m_status = nullptr;
    DisplayStyle* m_style = nullptr; // nullptr: the application's style
    std::map<int, QWidget*> m_controls;
    std::map<int, QShortcut*> m_alerts;
    std::function<void(WindowView&)> m_place;
};

}
