#pragma once

// A real X server for the suites that need one (window names, Qt's own X11
// options): Xvfb on a display number it picks itself, ended with the object.
// The top-level windows are read with the X11 utilities (xwininfo, xprop),
// as any other client of the server sees them.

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
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool valid() const { return !m_display.isEmpty(); }
    const QString& error() const { return m_error; }
    // ":N", for DISPLAY.
    const QString& display() const { return m_display; }

    // The root window's children, the top-level windows of every client.
    std::vector<TopWindow> topWindows() const;

private:
    QString run(const QString& program, const QStringList& arguments) const;

    QProcess m_server;
    QString m_display;
    QString m_error;
};

}
