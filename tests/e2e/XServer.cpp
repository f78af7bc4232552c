#include "XServer.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace e2e {

XServer::XServer()
{
    // -displayfd 1: the server picks a free display and writes its number
    // to its standard output once it accepts clients.
    m_server.start("Xvfb", { "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24" });
    if (!m_server.waitForStarted(30000)) {
        m_error = "cannot start Xvfb: " + m_server.errorString();
        return;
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
        return;
    }
    m_display = ":" + QString::number(number);
}

XServer::~XServer()
{
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(10000)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(10000);
        }
    }
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(10000);
        }
    }
}

bool XServer::startWindowManager()
{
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
    m_error = "openbox did not take the screen: " + QString::fromLocal8Bit(m_windowManager.readAllStandardError());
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
