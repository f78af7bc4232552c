#pragma once

// The Qt 6 Widgets display: draws runtime windows for real and turns what
// the user does into runtime events.
//
// Construct it on the GUI thread after the QApplication, then install it with
// rt::setDisplay(&display). show(), close() and ask() may be called from any
// thread: they are marshalled to the GUI thread; ask() blocks its caller
// until the user has answered (called on the GUI thread, it runs the dialog
// directly). Every user action goes back through rt::deliverInput with its
// payload, so the window's thread stays the owner of all state.
//
// Supported: push buttons (text with mnemonic, or icon), tree and flat lists
// with per-row colours (a branch opened or closed by hand goes back as an
// event, which the runtime writes into the row's level) and declared
// columns, of text or of pictures whose cells take a click; tab controls
// with their pages, check boxes, entries with a length limit (an immediate
// one sends every change as it is typed), drop-down lists, static text;
// image cursors with hot
// spots; alerted keys; user resizing reported in dialog units; controls'
// status-line texts, signalled for the host to show; small windows kept
// above their owner, closed by Esc, with a default button that Enter
// presses; a first size no larger than the screen's free area.
//
// The accessors below are for the host, tests and scripted tours and must be
// called on the GUI thread.

#include "runtime/Display.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMessageBox;
class QWidget;

#define QTDISPLAY_API __attribute__((visibility("default")))

namespace qtdisplay {

class QTDISPLAY_API QtDisplay : public QObject, public rt::Display {
    Q_OBJECT
public:
    explicit QtDisplay(QObject* parent = nullptr);
    ~QtDisplay() override;

    void show(const rt::WindowSnapshot& snapshot) override;
    void close(uint64_t window) override;
    int ask(const rt::MessageRequest& request) override;

    // Readies on the GUI thread, ahead of time, what drawing the registered
    // windows first takes: the faces standing in for their fonts found and
    // loaded with the letters drawn once, their images turned into icons
    // and cursors, the display's style made. For a moment when the GUI
    // thread would only wait (a password being checked); windows open
    // as well without it.
    void prepare();

    // The host's main window. A small window (declared a dialog) is kept
    // above the window of its thread it was opened over, or, when it has
    // none (a procedure's window on a thread of its own), above this one.
    void setFrame(QWidget* frame);

    // Restores the shown window of its own (not a small window) of runtime
    // thread `thread` when it is minimised, raises it and gives it the
    // focus; false when the thread shows none.
    bool bringForward(long thread);

    // Where a window that declares no place of its own opens: called once,
    // with the window sized but not yet shown; false leaves it to the
    // display, which cascades small windows over their owner, one after
    // another, and leaves the others to the window manager.
    using Placement = std::function<bool(QWidget& window, const QString& structure, bool dialog)>;
    void setPlacement(Placement placement);

    // The top-level widget of an open window, nullptr when none.
    QWidget* windowWidget(uint64_t window) const;
    // The runtime thread an open window belongs to, 0 when none.
    long windowThread(uint64_t window) const;
    // The widget that draws control `control` (from 1), nullptr when none.
    QWidget* controlWidget(uint64_t window, int control) const;
    // Open windows, in opening order.
    std::vector<uint64_t> windows() const;

signals:
    // Once per snapshot received, when it is on the widgets: windowShown for
    // a window's first, windowChanged for each later one. Snapshots that
    // came from another thread faster than the GUI thread drew them are
    // drawn as the newest alone, and each is signalled then, in order.
    void windowShown(quint64 window, QString structure);
    void windowChanged(quint64 window);
    void windowClosed(quint64 window);
    void questionShown(QMessageBox* box);
    // The status-line text of the control of `window` that the pointer is
    // on or that has the focus; empty when that control is left. The
    // windows have no status line of their own: the host shows it.
    void statusText(quint64 window, QString text);

private:
    // Runs `call` on the GUI thread, after the calls made before it.
    void onGuiThread(std::function<void()> call);
    Q_INVOKABLE void runPending();
    // `snapshot` on the widgets, standing for the `received` snapshots of
    // its window that it is the newest of.
    void apply(const rt::WindowSnapshot& snapshot, int received);

    class Impl;
    std::unique_ptr<Impl> m_impl;
};

}
