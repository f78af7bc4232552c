/*
 * Checks the trace journal both inside this process and from outside it. The in-process tests
 * write lines through trace::write and read them back from the capture buffer or from a file
 * opened with openFile. The others go through runProbe, which spawns a separate program with
 * QURVO_TRACE set and collects its exit status and standard error; readLines then loads the
 * journal for comparison. Whole vectors of lines are compared, so their order matters as much as
 * their text. Trace state is shared by the process, and expected lines beginning with 1 need the
 * test body to run as thread 1.
 */
#include "runtime/Cp1252.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include "support/HostileFile.h"
#include "support/TempFolder.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

using namespace rt;
using rttest::kPatience;

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// A file that cannot be opened gives an empty vector, so a missing journal shows up as a failed
// comparison and not as an error of its own.
std::vector<std::string> readLines(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Runs the probe program with `args` and QURVO_TRACE=`tracePath`; returns its
// exit status and what it wrote to standard error.
struct ProbeResult {
    // Stays -1 when the spawn fails, a value that neither an exit status nor 128 plus a signal can
    // produce.
    int status = -1;
    std::string errors;
};

ProbeResult runProbe(const std::string& mode, const std::filesystem::path& tracePath)
{
    auto errPath = tracePath.string() + ".err";
    std::vector<std::string> env;
    // Any inherited QURVO_TRACE is left out, since with two entries of one name it would be
    // unclear which one the probe reads. The rfind from position 0 matches at the start of the
    // entry only.
    for (char** e = environ; *e; ++e) {
        if (std::string_view(*e).rfind("QURVO_TRACE=", 0) != 0)
            env.emplace_back(*e);
    }
    env.push_back("QURVO_TRACE=" + tracePath.string());
    // The pointers are taken once env is complete: a later push_back could move the strings and
    // leave these pointers dangling.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 2 of the child goes to a file, so a probe that writes a lot cannot block on a
    // full pipe while this process sits in waitpid.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = RT_TRACE_PROBE;
    std::vector<char*> argv { program.data(), const_cast<char*>(mode.c_str()), nullptr };
    pid_t pid;
    ProbeResult result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // An exit gives its own code, and a death by signal gives 128 plus the signal, as shells
        // report it: signal 11 becomes 139.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read after waitpid, when the probe can write no more. If no file was made, errors stays
    // empty.
    std::ifstream err(errPath);
    result.errors.assign(std::istreambuf_iterator<char>(err), {});
    return result;
}

}

TEST(Trace, LinesBeginWithTheThreadAndTheKind)
{
    trace::startCapture();
    trace::write("CALL", "X:Y a=1 -> 0");
    trace::write("END", "");
    long n = START(
        "TEST:T", [] { trace::write("MESSAGE", "\"hola\" buttons=6 -> 2"); }, 25000);
    // The thread's MESSAGE and END lines must be in before the capture stops, or the comparison
    // below would depend on timing.
    ASSERT_TRUE(waitForThread(n, kPatience));
    trace::stopCapture();
    trace::write("CALL", "not captured");
    std::string id = std::to_string(n);
    // Joining the kind and the text adds no trailing blank when the text is empty: write("END",
    // "") gives "1 END". The line written after stopCapture must be absent.
    EXPECT_EQ(trace::captured(),
        (std::vector<std::string> { "1 CALL X:Y a=1 -> 0", "1 END", "1 START " + id + " TEST:T stack=25000",
            id + " MESSAGE \"hola\" buttons=6 -> 2", id + " END" }));
    trace::clearCaptured();
    EXPECT_TRUE(trace::captured().empty());
}

TEST(Trace, QuotingClipsConvertsAndEscapes)
{
    // quote drops trailing blanks, and quoteField also appends the full length when blanks were
    // dropped: six letters and six blanks give "SISDOC"[12]. Leading blanks stay, and the text
    // comes in as CP1252 and goes out as UTF-8.
    struct Case {
        std::string_view cp1252;
        std::string quoted;
        std::string field;
    };
    const Case cases[] = {
        { "admin", "\"admin\"", "\"admin\"" },
        { "SISDOC      ", "\"SISDOC\"", "\"SISDOC\"[12]" },
        { "  lead ", "\"  lead\"", "\"  lead\"[7]" },
        { "Documentación"_cp, "\"Documentación\"", "\"Documentación\"" },
        { "say \"hi\"", "\"say \\\"hi\\\"\"", "\"say \\\"hi\\\"\"" },
        { "C:\\dir\\", "\"C:\\\\dir\\\\\"", "\"C:\\\\dir\\\\\"" },
        { "two\nlines\t\x01", "\"two\\nlines\\t\\x01\"", "\"two\\nlines\\t\\x01\"" },
        { "   ", "\"\"", "\"\"[3]" },
        { "", "\"\"", "\"\"" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trace::quote(c.cp1252), c.quoted) << c.cp1252;
        EXPECT_EQ(trace::quoteField(c.cp1252), c.field) << c.cp1252;
    }
}

TEST(Trace, ReferencesAreHexOrNull)
{
    EXPECT_EQ(trace::ref(nullptr), "null");
    int x = 0;
    std::string r = trace::ref(&x);
    // Must hold before the digits are parsed, because stoull throws on an empty string.
    ASSERT_GT(r.size(), 2u);
    EXPECT_EQ(r.substr(0, 2), "0x");
    EXPECT_EQ(r.find_first_not_of("0123456789abcdef", 2), std::string::npos) << r;
    // Parsing the digits back in base 16 has to give the very address, so neither a shortened nor
    // an altered value passes.
    EXPECT_EQ(std::stoull(r.substr(2), nullptr, 16), reinterpret_cast<uintptr_t>(&x));
}

TEST(Trace, LinesFromManyThreadsStayWhole)
{
    TempFolder folder;
    auto path = folder.path() / "many.trace";
    ASSERT_TRUE(trace::openFile(path.string()));
    constexpr int kThreads = 6, kLines = 300;
    // Long lines make a write torn by another thread likelier to show, as a payload that no longer
    // matches.
    const std::string payload(400, 'x');
    std::vector<long> numbers(kThreads);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            numbers[t] = THREAD();
            for (int i = 0; i < kLines; ++i)
                trace::write("CALL", "W:" + std::to_string(i) + " " + payload);
        });
    }
    for (auto& w : writers)
        w.join();
    trace::closeFile();
    trace::write("CALL", "after close");

    auto lines = readLines(path);
    // Six threads of 300 lines give 1800. The line written after closeFile would make it 1801.
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    // Holds the index expected next from each thread. A thread not seen before starts at 0, so a
    // lost, repeated or swapped line breaks the count.
    std::map<std::string, int> nextIndex;
    // Every line is exactly "<thread> CALL W:<index> <payload>".
    for (const auto& line : lines) {
        auto space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line.substr(0, 80);
        std::string thread = line.substr(0, space);
        // The compared text is 8 characters long, so the index begins at space + 8 and runs to the
        // next blank.
        ASSERT_EQ(line.compare(space, 8, " CALL W:"), 0) << line.substr(0, 80);
        auto indexEnd = line.find(' ', space + 8);
        ASSERT_NE(indexEnd, std::string::npos) << line.substr(0, 80);
        EXPECT_EQ(line.substr(indexEnd + 1), payload) << line.substr(0, 80);
        EXPECT_EQ(line.find_first_not_of("0123456789"), space);
        EXPECT_EQ(std::stoi(line.substr(space + 8, indexEnd - space - 8)), nextIndex[thread]++)
            << "lines of one thread out of order";
    }
    EXPECT_EQ(nextIndex.size(), std::size_t(kThreads));
    // openFile reports a folder that does not exist by returning false.
    EXPECT_FALSE(trace::openFile((folder.path() / "no-such-dir" / "x.trace").string()));
}

TEST(Trace, TheEnvironmentNamesTheJournalFile)
{
    TempFolder folder;
    auto path = folder.path() / "env.trace";
    auto result = runProbe("trace", path);
    EXPECT_EQ(result.status, 0) << result.errors;
    auto lines = readLines(path);
    EXPECT_EQ(lines,
        (std::vector<std::string> { "1 START 2 PROBE:WORK stack=25000", "2 CALL PROBE:WORK text=\"añadir\"[10]",
            "2 END", "1 CALL PROBE:SHUTDOWN" }));
}

// The journal can name any path, the user's or one an attacker chose in a
// shared folder: it is made for its owner alone whatever the umask, never
// written through a link (which would truncate the file it points to), and
// only ever a regular file (a pipe would hold the start in open()).
TEST(Trace, TheJournalIsTheOwnersOwnAndNeverWrittenThroughALinkOrIntoAPipe)
{
    TempFolder folder;
    // With no umask to remove bits, the mode found on the file is the mode openFile asked for. The
    // old mask is put back before the checks, as it belongs to the whole process.
    const mode_t umaskBefore = ::umask(0);
    const std::string fresh = folder / "fresh.trace";
    std::string problem;
    EXPECT_TRUE(trace::openFile(fresh, &problem)) << problem;
    trace::write("CALL", "X:Y");
    trace::closeFile();
    ::umask(umaskBefore);
    EXPECT_EQ(modeOf(fresh), 0600) << "made under umask 000";
    EXPECT_EQ(readLines(fresh), std::vector<std::string> { "1 CALL X:Y" });
    ASSERT_TRUE(trace::openFile(fresh));
    trace::closeFile();
    EXPECT_EQ(readBytes(fresh), "") << "an old journal of its own is emptied";

    // Its content and its mode are both compared at the end, so truncating it or changing its
    // permissions through the link would be noticed.
    const std::string victim = folder / "precious.txt";
    writeBytes(victim, "no perder\n");
    ::chmod(victim.c_str(), 0644);
    std::filesystem::create_symlink(victim, folder / "planted.trace");
    struct Case {
        std::string path;
        const char* says;
    };
    HostileFile pipe(Hostile::NamedPipe, folder / "pipe.trace");
    HostileFile zero(Hostile::LinkToDevZero, folder / "zero.trace");
    // Without the pipe and the device link in place, the refusals below would prove nothing.
    ASSERT_TRUE(pipe.planted() && zero.planted());
    const Case cases[] = {
        { folder / "planted.trace", "it is a symbolic link, which the trace never follows" },
        { zero.path(), "it is a symbolic link, which the trace never follows" },
        { pipe.path(), "it is a named pipe, not a regular file" },
        { folder.path().string(), "it is a folder, not a regular file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared on each round, so a reason left by the previous path cannot pass for this one.
        problem.clear();
        EXPECT_FALSE(trace::openFile(c.path, &problem));
        EXPECT_EQ(problem, c.says);
    }
    EXPECT_FALSE(pipe.rescued()) << "opening the journal waited on the pipe";
    EXPECT_TRUE(pipe.untouched() && zero.untouched());
    EXPECT_EQ(readBytes(victim), "no perder\n");
    EXPECT_EQ(modeOf(victim), 0644);

    // QURVO_TRACE, opened as the runtime loads, is held to the same.
    const auto result = runProbe("trace", folder.path() / "planted.trace");
    // A refused journal does not make the program fail: the probe still ends with 0.
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(readBytes(victim), "no perder\n");
}

TEST(ProcessEnd, WaitsForStartedThreadsBeforeModulesGo)
{
    TempFolder folder;
    auto path = folder.path() / "exit.trace";
    auto result = runProbe("slow-thread", path);
    EXPECT_EQ(result.status, 0) << result.errors;
    auto lines = readLines(path);
    // Thread 2 goes on only once the process has begun to end; its end
    // still comes before the destructor of the probe's own module.
    EXPECT_EQ(lines,
        (std::vector<std::string> { "1 START 2 PROBE:SLOW stack=25000", "1 CALL PROBE:EXIT",
            "2 CALL PROBE:SLOW -> done", "2 END", "1 CALL PROBE:SHUTDOWN" }));
}

TEST(ProcessEnd, AThreadThatNeverEndsIsReportedAndTheProcessFails)
{
    TempFolder folder;
    auto path = folder.path() / "stuck.trace";
    auto result = runProbe("stuck-thread", path);
    // The exit status tells the caller of the failure, and standard error names the thread still
    // running.
    EXPECT_EQ(result.status, EXIT_FAILURE);
    EXPECT_NE(result.errors.find("unloaded while started threads were running: 2"), std::string::npos) << result.errors;
    auto lines = readLines(path);
    // No module destructor ran under the stuck thread.
    EXPECT_EQ(lines, (std::vector<std::string> { "1 START 2 PROBE:STUCK stack=25000", "1 EXIT running=2" }));
}
