#pragma once

// A real X server for the suites that need one (window names, Qt's own X11
// options): Xvfb on a display number it picks itself, ended with the object.
// The top-level windows are read with the X11 utilities (xwininfo, xprop),
// as any other client of the server sees them. With a window manager
// (Debian's openbox) the windows are also stacked, focused and minimised as
// on a desktop, and a person's keys and clicks are sent with xdotool.

#include <QProcess>
#include <QString>

#include <vector>

namespace e2e {

struct TopWindow {
    QString id;
    QString name;    // _NET_WM_NAME, UTF-8
    QString wmClass; // WM_CLASS as xprop prints it
    bool viewable = false;
};

class XServer {
public:
    // `screen`: Xvfb's "WIDTHxHEIGHTxDEPTH".
    explicit XServer(const QString& screen = "1280x1024x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool valid() const { return !m_display.isEmpty(); }
    const QString& error() const { return m_error; }
    // ":N", for DISPLAY.
    const QString& display() const { return m_display; }

    // The root window's children, the top-level windows of every client
    // (with no window manager, which would frame them).
    std::vector<TopWindow> topWindows() const;

    // Starts a window manager (openbox), as on a person's desktop: windows
    // are framed, activated and given the keyboard as there. False (error()
    // says why) when it does not take the screen.
    bool startWindowManager();
    // Runs one of the X11 utilities (xdotool, xwd, ...) on this server and
    // gives back what it printed; empty when it failed.
    QByteArray run(const QString& program, const QStringList& arguments) const;
    // The id (xdotool's decimal form) of the first shown window whose name
    // matches `pattern` (an extended regular expression), empty when none.
    QString windowMatching(const QString& pattern) const;
    // What the window shows now, as xwd dumps it.
    QByteArray picture(const QString& id) const { return run("xwd", { "-silent", "-id", id }); }

    // What the window manager says, each window by its id as a number.
    // The managed windows, from the bottom of the stack to the top.
    std::vector<unsigned long> stacking() const;
    unsigned long activeWindow() const;
    QString windowName(unsigned long window) const; // _NET_WM_NAME
    bool minimised(unsigned long window) const;     // _NET_WM_STATE_HIDDEN
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry geometry(unsigned long window) const;
    // Runs xdotool with `arguments`, as a person's input; false when it fails.
    bool xdotool(const QStringList& arguments) const;

private:
    bool startServer();
    bool reachable() const;
    static void stop(QProcess& process);

    QString m_screen;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_error;
};

}
