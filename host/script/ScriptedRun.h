#pragma once

// The scripted-session driver's part of a run (host/SessionScript.h): reads
// the --script or the tour, starts the runner once the session is up, and
// for the tour prints the trace and where the pictures went.

#include "ScriptRunner.h"

#include "host/SessionScript.h"

#include <memory>
#include <vector>

namespace host {

// Prints the trace file whole on standard output (read as every file is,
// FileProblem.h), or why it is not shown.
void printTraceFile(const QString& path);

class ScriptedRun : public SessionScript {
public:
    std::optional<Exit> prepare(HostOptions& options) override;
    void beforeSession(HostOptions& options, const QString& passwordsFile) override;
    void start(HostSession& session) override;
    Exit result() const override;
    void report(const HostOptions& options) override;

private:
    std::vector<Step> m_steps;
    std::unique_ptr<ScriptRunner> m_runner;
};

}
