// The scripted-session driver's own files: the --script it reads, and the
// trace it prints at the end of the tour. Each is read as every file of the
// system is: a pipe or a device in its place is refused and said so, never
// waited on or read without end.

#include "script/ScriptedRun.h"

#include "host/FileProblem.h"
#include "host/HostOptions.h"

#include "support/HostileFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(ScriptedRun, AScriptThatIsNoFileOrTooLongIsRefusedNamingIt)
{
    TempFolder folder;
    for (const HostileCase& c : kHostileCases) {
        SCOPED_TRACE(nameOf(c.kind));
        HostileFile planted(c.kind, folder / "steps.txt", host::kScriptLimit);
        ASSERT_TRUE(planted.planted());
        host::HostOptions options;
        options.script = QString::fromStdString(planted.path());
        host::ScriptedRun run;
        testing::internal::CaptureStderr();
        const auto end = run.prepare(options);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(end, host::Exit::Usage);
        EXPECT_EQ(
            said.rfind("qurvo-host: cannot read the script " + planted.path() + ": " + c.in(c.english, "1 MiB"), 0), 0u)
            << said;
        EXPECT_FALSE(planted.rescued()) << "the script's reader waited on the pipe";
        EXPECT_TRUE(planted.untouched());
        std::filesystem::remove(planted.path());
    }
}

TEST(ScriptedRun, TheTracePrintedAtTheEndIsReadAsAFileOrNotAtAll)
{
    TempFolder folder;
    writeBytes(folder / "trace.txt", "1 CALL QURVO:INIT\n");
    testing::internal::CaptureStdout();
    host::printTraceFile(QString::fromStdString(folder / "trace.txt"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 CALL QURVO:INIT\n");
    for (const HostileCase& c : kHostileCases) {
        SCOPED_TRACE(nameOf(c.kind));
        HostileFile planted(c.kind, folder / "planted.txt", host::kPrintedTraceLimit);
        ASSERT_TRUE(planted.planted());
        testing::internal::CaptureStdout();
        host::printTraceFile(QString::fromStdString(planted.path()));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind("(not shown: " + c.in(c.english, "64 MiB"), 0), 0u) << printed.substr(0, 80);
        EXPECT_FALSE(planted.rescued()) << "the trace's printer waited on the pipe";
        std::filesystem::remove(planted.path());
    }
}

}
