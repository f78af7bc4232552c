#include "TreeLayers.h"

#include <array>

namespace layers {

namespace {

constexpr std::array<UnbuiltFolder, 3> kUnbuilt = { {
    { "sanitizers", "a sanitized build (QURVO_SANITIZE)" },
    { "tests/sanitizers", "a sanitized build (QURVO_SANITIZE)" },
    { "bench", "a build with the benchmarks (QURVO_BUILD_BENCH)" },
} };

// No include runs against the layers today; an exception would be listed
// here with the reason it is one.
constexpr std::array<Allowance, 0> kAllowances = {};

}

std::span<const UnbuiltFolder> unbuiltFolders() { return kUnbuilt; }

std::span<const Allowance> treeAllowances() { return kAllowances; }

Tree thisTree(const Links& links)
{
    Tree tree { QURVO_SOURCE_DIR, publishedNames(links), {} };
    for (const auto& unbuilt : kUnbuilt)
        tree.unbuilt.emplace_back(unbuilt.folder);
    return tree;
}

}
