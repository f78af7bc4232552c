// The include graph of this whole tree, read from its sources, against the
// layers that the build's link lines make of it.

#include "IncludeGraph.h"
#include "Links.h"
#include "TreeLayers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class TreeLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_links = layers::readLinksFile(QURVO_LINKS_FILE, error);
        ASSERT_EQ(error, "");
        ASSERT_NE(m_links.find("qurvo::runtime"), nullptr) << "the build's links are read from " << QURVO_LINKS_FILE;
    }

    layers::Links m_links;
};

TEST_F(TreeLayers, NoIncludeRunsAgainstTheLinks)
{
    for (const auto& unbuilt : layers::unbuiltFolders())
        EXPECT_TRUE(fs::is_directory(fs::path(QURVO_SOURCE_DIR) / unbuilt.folder)) << unbuilt.folder;
    const auto found = layers::check(layers::thisTree(m_links), layers::layersOf(m_links), layers::treeAllowances());
    std::string report;
    for (const auto& v : found)
        report += "\n  " + layers::describe(v);
    EXPECT_TRUE(report.empty()) << "includes against the layers:" << report;
}

// A bare name links the target all the same, but it is not the name the
// tree's link lines are read by, and misspelt it would quietly become
// -l<name>.
TEST_F(TreeLayers, EveryLinkToATargetOfTheTreeUsesItsQurvoName)
{
    for (const auto& target : m_links.targets) {
        for (const auto* links : { &target.publicLinks, &target.privateLinks, &target.interfaceLinks }) {
            for (const auto& link : *links) {
                const layers::Target* linked = m_links.find(link);
                EXPECT_TRUE(!linked || link.starts_with("qurvo::"))
                    << target.name << " (" << (target.folders.empty() ? target.publishedFolder : target.folders[0])
                    << "/CMakeLists.txt) links " << link << " by its bare name";
            }
        }
    }
}

TEST_F(TreeLayers, EachHeaderNameStandsForOneFolder)
{
    std::map<std::string, std::string> folderOf;
    for (const auto& target : m_links.targets) {
        if (target.publishedName.empty())
            continue;
        auto [at, added] = folderOf.emplace(target.publishedName, target.publishedFolder);
        EXPECT_EQ(at->second, target.publishedFolder)
            << target.name << " publishes \"" << target.publishedName << "/\" for another folder";
    }
}

}
