#pragma once

// What the build cannot say of this tree's layers. The layers themselves
// are the link lines (Links.h): each folder may include what its targets
// link, and the test reads them from the build.

#include "IncludeGraph.h"

#include <span>
#include <string>
#include <vector>

namespace layers {

// Folders that only some builds make targets of, each with the build that does.
struct UnbuiltFolder {
    std::string_view folder;
    std::string_view builtBy;
};
std::span<const UnbuiltFolder> unbuiltFolders();

// Includes that still run against the layers, each until its code moves.
std::span<const Allowance> treeAllowances();

// This tree as the build at hand describes it.
Tree thisTree(const Links& links);

}
