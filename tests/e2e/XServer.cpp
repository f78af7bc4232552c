#include "XServer.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace e2e {

XServer::XServer(const QString& screen)
    : m_screen(screen)
{
    // A display whose number the server gave may still be unreachable: an
    // Xvfb of another suite, ending at that moment, can take the socket of
    // the number it freed with it. Such a server is replaced by another.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (startServer() && reachable())
            return;
        if (valid())
            m_error = "Xvfb " + m_display + " does not answer";
        m_display.clear();
    }
}

bool XServer::startServer()
{
    stop(m_server);
    m_display.clear();
    // -displayfd 1: the server picks a free display and writes its number
    // to its standard output once it accepts clients. -noreset: by default
    // the server resets when its last client leaves, and a client that
    // connects during the reset (openbox, right after one of our xprop
    // probes) is refused ("Failed to open the display").
    m_server.start("Xvfb", { "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", m_screen });
    if (!m_server.waitForStarted(30000)) {
        m_error = "cannot start Xvfb: " + m_server.errorString();
        return false;
    }
    QByteArray said;
    QDeadlineTimer guard(60000);
    while (!said.contains('\n') && !guard.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(100);
        said += m_server.readAllStandardOutput();
    }
    bool ok = false;
    const int number = said.trimmed().toInt(&ok);
    if (!ok) {
        m_error = "Xvfb gave no display number: " + QString::fromLocal8Bit(said + m_server.readAllStandardError());
        return false;
    }
    m_display = ":" + QString::number(number);
    return true;
}

// A client can open the display: xprop answers for the root window (a
// property that is not set is an answer too).
bool XServer::reachable() const { return !run("xprop", { "-root", "_NET_SUPPORTING_WM_CHECK" }).isEmpty(); }

void XServer::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

XServer::~XServer()
{
    stop(m_windowManager);
    stop(m_server);
}

bool XServer::startWindowManager()
{
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    // Now and then, on a loaded machine with other desktops starting beside
    // this one, openbox ends at once with status 1 and says nothing; started
    // again it takes the screen. A window manager that keeps running without
    // taking the screen is not started again.
    m_error.clear();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        m_windowManager.setProcessEnvironment(env);
        m_windowManager.start("openbox", { "--sm-disable" });
        if (!m_windowManager.waitForStarted(30000)) {
            m_error = "cannot start openbox: " + m_windowManager.errorString();
            return false;
        }
        // A window manager that took the screen names itself on the root window.
        QDeadlineTimer guard(60000);
        while (!guard.hasExpired() && m_windowManager.state() == QProcess::Running) {
            if (run("xprop", { "-root", "_NET_SUPPORTING_WM_CHECK" }).contains("window id"))
                return true;
            m_windowManager.waitForFinished(50);
        }
        const bool ended = m_windowManager.state() == QProcess::NotRunning;
        m_error += QString(m_error.isEmpty() ? "" : "; ") + "openbox did not take the screen"
            + (ended ? " (it ended with " + QString::number(m_windowManager.exitCode()) + ")" : QString())
            + (m_server.state() == QProcess::Running ? "" : ", and Xvfb " + m_display + " has ended") + ": "
            + QString::fromLocal8Bit(m_windowManager.readAll());
        if (!ended)
            return false;
        // Told it cannot open the display: the server itself is replaced.
        if (!reachable() && !(startServer() && reachable()))
            return false;
    }
    return false;
}

QString XServer::windowMatching(const QString& pattern) const
{
    const QString found = QString::fromUtf8(run("xdotool", { "search", "--onlyvisible", "--name", pattern }));
    return found.split('\n', Qt::SkipEmptyParts).value(0).trimmed();
}

QByteArray XServer::run(const QString& program, const QStringList& arguments) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    // Names with accents are printed as UTF-8, not escaped.
    env.insert("LC_ALL", "C.UTF-8");
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

namespace {

// The window ids of an xprop line "NAME(WINDOW): window id # 0x1, 0x2".
std::vector<unsigned long> windowIds(const QString& line)
{
    std::vector<unsigned long> ids;
    const int hash = line.indexOf('#');
    if (hash < 0)
        return ids;
    for (const QString& part : line.mid(hash + 1).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const unsigned long id = part.trimmed().toULong(&ok, 16);
        if (ok && id != 0)
            ids.push_back(id);
    }
    return ids;
}

QString hex(unsigned long window) { return "0x" + QString::number(window, 16); }

}

std::vector<unsigned long> XServer::stacking() const
{
    return windowIds(QString::fromUtf8(run("xprop", { "-root", "_NET_CLIENT_LIST_STACKING" })));
}

unsigned long XServer::activeWindow() const
{
    const auto ids = windowIds(QString::fromUtf8(run("xprop", { "-root", "_NET_ACTIVE_WINDOW" })));
    return ids.empty() ? 0 : ids.front();
}

QString XServer::windowName(unsigned long window) const
{
    const QString said = QString::fromUtf8(run("xprop", { "-notype", "-id", hex(window), "_NET_WM_NAME" })).trimmed();
    const int quote = said.indexOf('"');
    if (quote < 0 || !said.endsWith('"'))
        return {};
    return said.mid(quote + 1, said.size() - quote - 2).replace("\\\"", "\"").replace("\\\\", "\\");
}

bool XServer::minimised(unsigned long window) const
{
    return QString::fromUtf8(run("xprop", { "-notype", "-id", hex(window), "_NET_WM_STATE" }))
        .contains("_NET_WM_STATE_HIDDEN");
}

XServer::Geometry XServer::geometry(unsigned long window) const
{
    Geometry g;
    const QString said = QString::fromUtf8(run("xwininfo", { "-id", hex(window) }));
    auto value = [&](const QString& label) {
        const QRegularExpression line(
            "^\\s*" + QRegularExpression::escape(label) + ":\\s*(-?\\d+)", QRegularExpression::MultilineOption);
        return line.match(said).captured(1).toInt();
    };
    g.x = value("Absolute upper-left X");
    g.y = value("Absolute upper-left Y");
    g.width = value("Width");
    g.height = value("Height");
    return g;
}

bool XServer::xdotool(const QStringList& arguments) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    p.setProcessEnvironment(env);
    p.start("xdotool", arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::vector<TopWindow> XServer::topWindows() const
{
    std::vector<TopWindow> windows;
    const QRegularExpression child(R"(^\s+(0x[0-9a-f]+)\s)");
    const QRegularExpression name(R"re(^_NET_WM_NAME = "(.*)"$)re");
    const QRegularExpression wmClass(R"(^WM_CLASS = (.*)$)");
    for (const QString& line : QString::fromUtf8(run("xwininfo", { "-root", "-children" })).split('\n')) {
        const auto m = child.match(line);
        if (!m.hasMatch())
            continue;
        TopWindow w;
        w.id = m.captured(1);
        w.viewable = run("xwininfo", { "-id", w.id }).contains("Map State: IsViewable");
        const QString props = QString::fromUtf8(run("xprop", { "-notype", "-id", w.id, "_NET_WM_NAME", "WM_CLASS" }));
        for (const QString& prop : props.split('\n')) {
            if (const auto n = name.match(prop); n.hasMatch())
                w.name = n.captured(1).replace("\\\"", "\"").replace("\\\\", "\\");
            if (const auto c = wmClass.match(prop); c.hasMatch())
                w.wmClass = c.captured(1);
        }
        windows.push_back(w);
    }
    return windows;
}

}
