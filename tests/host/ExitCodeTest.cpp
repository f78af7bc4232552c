// No exit number is written by hand in the host's programs or the
// administrator's tool. Where an exit code travels as host::Exit a number
// does not compile; what the type cannot see is read here: the calls that
// end the process (exit, _Exit, quick_exit, a Qt loop's exit or quit) and
// main's return, which take a name (code(Exit::Usage), admin::kUsage), never
// a number.

#include "support/Pattern.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const testsupport::Pattern kEndingCall(R"((^|\W)(_Exit|_exit|exit|quick_exit|quit)\s*\(\s*-?\d)");
const testsupport::Pattern kMain(R"((^|\W)int\s+main\s*\()");
const testsupport::Pattern kBareReturn(R"((^|\W)return\s+-?\d+\s*;)");

// The line without what follows "//".
std::string code(const std::string& line) { return line.substr(0, line.find("//")); }

// Every "file:line: text" of `folder` (relative to `root`) that writes an
// exit number.
std::vector<std::string> bareExitNumbers(const fs::path& root, const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        std::vector<std::string> lines;
        std::ifstream in(entry.path());
        bool hasMain = false;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(code(line));
            hasMain = hasMain || kMain.search(lines.back());
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (kEndingCall.search(lines[i]) || (hasMain && kBareReturn.search(lines[i])))
                out.push_back(
                    fs::relative(entry.path(), root).generic_string() + ":" + std::to_string(i + 1) + ": " + lines[i]);
        }
    }
    return out;
}

TEST(ExitCodes, NoneIsABareNumberWhereTheProgramsEnd)
{
    for (const char* folder : { "host", "admin" }) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(fs::is_directory(fs::path(QURVO_SOURCE_DIR) / folder));
        std::string found;
        for (const auto& where : bareExitNumbers(QURVO_SOURCE_DIR, folder))
            found += "\n  " + where;
        EXPECT_TRUE(found.empty()) << "exit numbers written by hand (name them in host/ExitCode.h):" << found;
    }
}

// The reading itself, on lines that end a program with a number and lines
// that do not.
TEST(ExitCodes, TheReadingTellsANumberFromAName)
{
    for (const char* bare : { "    std::_Exit(5);", "::_exit(127);", "exit(2)", "QCoreApplication::exit(0);",
             "app->quit(1);", "std::quick_exit( 3 );" })
        EXPECT_TRUE(kEndingCall.search(bare)) << bare;
    for (const char* named : { "std::_Exit(code(Exit::NoDisplay));", "exit = Exit::Usage;", "onexit(2);",
             "QCoreApplication::quit();", "finish(Exit::ScriptFailed);" })
        EXPECT_FALSE(kEndingCall.search(named)) << named;
    EXPECT_TRUE(kBareReturn.search("    return 2;"));
    EXPECT_FALSE(kBareReturn.search("    return admin::kUsage;"));
    EXPECT_FALSE(kBareReturn.search("    return x2;"));
}

}
