// Tests mirror the tree: every suite sits in tests/<area>/, where <area> is
// the folder of what it tests, and its program is named <area>_tests or
// <area>_<what>_tests. The suites are those the build declared
// (qurvo_test), by folder and name.

#include "TreeLayers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

// Suites of the whole: the built program end to end, the tree's layering.
const std::set<std::string> kWholeTreeAreas = { "e2e", "layers" };

// The last folder name of every layer of the product: what a suite may test.
std::set<std::string> testedFolders()
{
    std::set<std::string> out;
    for (const auto& layer : layers::treeLayers()) {
        const std::string folder(layer.folder);
        if (!folder.starts_with("tests") && !folder.starts_with("bench"))
            out.insert(std::filesystem::path(folder).filename().string());
    }
    return out;
}

TEST(Suites, EachSitsUnderTheFolderOfWhatItTestsAndEndsInTests)
{
    std::ifstream in(QURVO_SUITES_FILE);
    ASSERT_TRUE(in) << QURVO_SUITES_FILE;
    const auto folders = testedFolders();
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
        EXPECT_TRUE(folders.contains(area) || kWholeTreeAreas.contains(area))
            << line << ": tests/" << area << "/ mirrors no folder of the tree";
        EXPECT_TRUE(name.ends_with("_tests")) << line << ": a suite's program ends in _tests";
        EXPECT_TRUE(name == area + "_tests" || name.starts_with(area + "_"))
            << line << ": a suite's program begins with its folder's name";
    }
    EXPECT_GT(count, 10) << "the build declared the suites in " << QURVO_SUITES_FILE;
}

}
