// Tests mirror the tree: every suite sits in tests/<area>/, where <area> is
// the folder of what it tests, and its program is named <area>_tests or
// <area>_<what>_tests. The suites are those the build declared
// (qurvo_test), by folder and name.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// Suites of the whole: the built program end to end, the tree's layering,
// the system under load, and the helpers all suites read with.
const std::set<std::string> kWholeTreeAreas = { "e2e", "layers", "stress", "support" };

// Whether `area` names a folder of the tree that a suite may test: one at
// the top (host, translations) or one of the launcher, of the imports or
// of the platform.
bool isTestedFolder(const std::string& area)
{
    if (area == "tests" || area == "bench")
        return false;
    const std::filesystem::path root = QURVO_SOURCE_DIR;
    for (const auto& parent : { root, root / "launcher", root / "imports", root / "platform" }) {
        if (std::filesystem::is_directory(parent / area))
            return true;
    }
    return false;
}

TEST(Suites, EachSitsUnderTheFolderOfWhatItTestsAndEndsInTests)
{
    std::ifstream in(QURVO_SUITES_FILE);
    ASSERT_TRUE(in) << QURVO_SUITES_FILE;
    int count = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        ++count;
        const auto slash = line.find('/');
        ASSERT_NE(slash, std::string::npos) << line;
        const std::string area = line.substr(0, slash);
        const std::string name = line.substr(slash + 1);
        EXPECT_TRUE(area.find('/') == std::string::npos) << line << ": a suite sits directly in tests/<area>/";
        EXPECT_TRUE(isTestedFolder(area) || kWholeTreeAreas.contains(area))
            << line << ": tests/" << area << "/ mirrors no folder of the tree";
        EXPECT_TRUE(name.ends_with("_tests")) << line << ": a suite's program ends in _tests";
        EXPECT_TRUE(name == area + "_tests" || name.starts_with(area + "_"))
            << line << ": a suite's program begins with its folder's name";
    }
    EXPECT_GT(count, 10) << "the build declared the suites in " << QURVO_SUITES_FILE;
}

}
