// The include graph of this whole tree, read from its sources, against its
// layers.

#include "IncludeGraph.h"
#include "TreeLayers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;

layers::Tree thisTree()
{
    return { QURVO_SOURCE_DIR, layers::publishedHeaderNames(QURVO_INCLUDE_DIR, QURVO_SOURCE_DIR) };
}

TEST(TreeLayers, NoIncludeRunsAgainstTheLayers)
{
    const auto tree = thisTree();
    // An unreadable include folder gives an empty name table, and includes through published names
    // would then be reported one by one; stopping here names the real cause.
    ASSERT_TRUE(tree.headerNames.contains("runtime"))
        << "the build's include roots are read from " << QURVO_INCLUDE_DIR;
    std::string report;
    for (const auto& v : layers::check(tree, layers::treeLayers(), layers::treeAllowances()))
        report += "\n  " + layers::describe(v);
    EXPECT_TRUE(report.empty()) << "includes against the layers:" << report;
}

TEST(TreeLayers, EveryLayerIsAFolderAndStandsOnLayersThatExist)
{
    // All names are gathered first, because a layer may stand on one listed further down, as
    // "host" does on "protocol".
    std::set<std::string_view> names;
    for (const auto& layer : layers::treeLayers())
        EXPECT_TRUE(names.insert(layer.name).second) << layer.name << " is named twice";
    for (const auto& layer : layers::treeLayers()) {
        EXPECT_TRUE(fs::is_directory(fs::path(QURVO_SOURCE_DIR) / layer.folder)) << layer.folder;
        // standsOn() passes over unknown names in silence, so a misspelt one shows up here.
        for (auto below : layer.standsOn)
            EXPECT_TRUE(names.contains(below)) << layer.name << " stands on an unknown " << below;
    }
}

TEST(TreeLayers, EveryPublishedFolderLiesInALayer)
{
    const auto tree = thisTree();
    for (const auto& [name, folder] : tree.headerNames) {
        bool found = false;
        // The folder may be the layer's own or lie below it; the added slash keeps
        // "platform/runtime2" out of "platform/runtime".
        for (const auto& layer : layers::treeLayers())
            found = found || folder == layer.folder || folder.starts_with(std::string(layer.folder) + "/");
        EXPECT_TRUE(found) << "\"" << name << "/\" publishes " << folder;
    }
}

}
