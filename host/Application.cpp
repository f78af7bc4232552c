#include "Application.h"

#include "ExitCode.h"
#include "LauncherLibrary.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace host {

namespace {

bool runFromBuildTree()
{
    std::error_code ec;
    return std::filesystem::exists(
        std::filesystem::path(LauncherLibrary::executableDir()).parent_path() / "CMakeCache.txt", ec);
}

// QCoreApplication keeps referring to argc and argv after its constructor returns, so both live at
// file scope.
int g_argc = 1;
char* g_argv[2] = { nullptr, nullptr };

// What Qt said while it looked for its platform: kept back, and shown only
// when it gives up, as the reason.
bool g_starting = false;
QStringList g_said;
QtMessageHandler g_previous = nullptr;

void whileStarting(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!g_starting) {
        g_previous(type, context, message);
        return;
    }
    if (type != QtFatalMsg) {
        g_said.push_back(message.trimmed());
        return;
    }
    const QString reason = g_said.isEmpty() ? QString("Qt found no platform to draw on") : g_said.front();
    std::fprintf(stderr,
        "qurvo-host: no display found (%s).\n"
        "To run without a display, use Qt's offscreen platform: QT_QPA_PLATFORM=offscreen qurvo-host ...\n",
        reason.toLocal8Bit().constData());
    // Only a program run from its build tree has a `make run` to point at.
    if (runFromBuildTree())
        std::fprintf(stderr, "From the source tree, `make run` does that with a scripted tour of the program.\n");
    std::fflush(nullptr);
    // Nothing is open yet that would need closing.
    std::_Exit(code(Exit::NoDisplay));
}

}

std::unique_ptr<QCoreApplication> startApplication(char* program, Windows windows)
{
    g_argv[0] = program;
    if (windows == Windows::No)
        return std::make_unique<QCoreApplication>(g_argc, g_argv);
    g_previous = qInstallMessageHandler(whileStarting);
    g_starting = true;
    auto app = std::make_unique<QApplication>(g_argc, g_argv);
    g_starting = false;
    qInstallMessageHandler(g_previous);
    for (const QString& line : std::as_const(g_said))
        qWarning("%s", qPrintable(line));
    g_said.clear();
    return app;
}

}
