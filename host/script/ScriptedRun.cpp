/*
 * Carries a scripted session or the tour from its options to its report. prepare() turns the
 * script into steps, or ends the run early; beforeSession() sets the tour's options; start() hands
 * the steps to a new runner, which result() and report() then ask. Before start() there is no
 * runner, so result() says the script failed and report() prints nothing.
 */
#include "ScriptedRun.h"

#include "host/FileProblem.h"
#include "host/HostOptions.h"
#include "host/HostSession.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace host {

namespace {

// Gives the exit code back so that a check can report and leave prepare() in one statement.
std::optional<Exit> refuse(const QString& message)
{
    std::fprintf(stderr, "qurvo-host: %s\n", message.toLocal8Bit().constData());
    return Exit::Usage;
}

}

void printTraceFile(const QString& path)
{
    std::string text;
    if (const auto fault = rt::readWholeFile(QFile::encodeName(path).toStdString(), kPrintedTraceLimit, text)) {
        std::printf("(not shown: %s)\n", fileProblem(*fault).toLocal8Bit().constData());
        return;
    }
    // Written by length, so null bytes or percent signs in the trace come out as they are.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::optional<Exit> ScriptedRun::prepare(HostOptions& options)
{
    if (options.scriptHelp) {
        std::fputs(scriptHelp().toUtf8().constData(), stdout);
        return Exit::Ok;
    }
    if (!options.scripted())
        return refuse("qurvo-host-script runs --tour, --script and --script-help; start qurvo-host for a session");
    if (!options.tour.isEmpty() && !QDir().mkpath(options.tour))
        return refuse("cannot create the picture folder " + options.tour);
    // A trace path from the options or QURVO_TRACE wins; otherwise --tour pics gives
    // pics/trace.txt, in the folder made just above.
    if (options.touring() && options.trace.isEmpty() && !std::getenv("QURVO_TRACE"))
        options.trace = QDir(options.tour).filePath("trace.txt");

    ParsedScript script;
    // A script file wins over the built-in tour, even when a picture folder is given too.
    if (!options.script.isEmpty()) {
        std::string text;
        if (const auto fault = rt::readWholeFile(QFile::encodeName(options.script).toStdString(), kScriptLimit, text))
            return refuse("cannot read the script " + options.script + ": " + fileProblem(*fault));
        script = parseScript(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    } else {
        script = parseScript(tourScript());
    }
    // A script that does not parse ends the run here, before its first step.
    if (!script.error.isEmpty())
        return refuse(
            "script " + (options.script.isEmpty() ? QString("of the tour") : options.script) + ", " + script.error);
    m_steps = std::move(script.steps);
    return std::nullopt;
}

void ScriptedRun::beforeSession(HostOptions& options, const QString& passwordsFile)
{
    if (!options.touring())
        return;
    // The tour shows the hidden tree coming back, as the admin.
    options.hideTree = "1";
    // A password file already named in the options is kept.
    if (options.passwordFile.isEmpty())
        options.passwordFile = passwordsFile;
}

void ScriptedRun::start(HostSession& session)
{
    m_runner = std::make_unique<ScriptRunner>(session, m_steps, session.options().tour);
    m_runner->start();
}

Exit ScriptedRun::result() const { return m_runner ? m_runner->result() : Exit::ScriptFailed; }

void ScriptedRun::report(const HostOptions& options)
{
    if (!options.touring() || !m_runner)
        return;
    std::printf("\n--- trace journal (%s)\n", options.trace.toUtf8().constData());
    printTraceFile(options.trace);
    std::printf("--- %lld pictures of the tour are in %s\n",
        static_cast<long long>(m_runner->pictures().saved().size()),
        QDir(options.tour).absolutePath().toUtf8().constData());
}

}
