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

struct Case {
    Hostile kind;
    const char* why;
};

const Case kCases[] = {
    { Hostile::NamedPipe, "it is a named pipe, not a regular file" },
    { Hostile::LinkToDevZero, "it is a character device, not a regular file" },
    { Hostile::Oversized, "it is larger than " },
};

TEST(ScriptedRun, AScriptThatIsNoFileOrTooLongIsRefusedNamingIt)
{
    TempFolder folder;
    for (const Case& c : kCases) {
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
        EXPECT_EQ(said.rfind("qurvo-host: cannot read the script " + planted.path() + ": " + c.why, 0), 0u) << said;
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
    for (const Case& c : kCases) {
        SCOPED_TRACE(nameOf(c.kind));
        HostileFile planted(c.kind, folder / "planted.txt", host::kPrintedTraceLimit);
        ASSERT_TRUE(planted.planted());
        testing::internal::CaptureStdout();
        host::printTraceFile(QString::fromStdString(planted.path()));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind(std::string("(not shown: ") + c.why, 0), 0u) << printed.substr(0, 80);
        EXPECT_FALSE(planted.rescued()) << "the trace's printer waited on the pipe";
        std::filesystem::remove(planted.path());
    }
}

}
