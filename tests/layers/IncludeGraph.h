#pragma once

// The include graph of a source tree, checked against its layers.
//
// A layer is a folder that the build makes targets of (Links.h): what it
// may include is what its targets link, directly or through the public
// links of what they link, and nothing else; it may include Qt where one of
// them links Qt. Every C and C++ file below the root is read for its
// #include lines, of both forms. An include names a file beside the
// includer ("Queue.h", "script/Run.h"), a target's headers through the name
// that target publishes ("runtime/Trace.h", see qurvo_headers in the top
// CMakeLists.txt), or, in angle brackets only, a header from outside the
// tree. Each file belongs to the layer whose folder holds it (the longest
// folder that matches). What runs against that, or cannot be told, is a
// violation: an include of a layer that is not linked, a quoted name that no
// target publishes, a file that does not exist, a path that climbs with
// "..", Qt where it is not linked, a file in no layer.

#include "Links.h"

#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

struct Layer {
    std::string folder;               // "platform/runtime", relative to the root
    std::vector<std::string> targets; // the targets built from it, or publishing it
    std::set<std::string> reaches;    // the folders whose headers it may include, itself too
    bool qt = false;                  // whether one of its targets links Qt
};

// The layers that the build's targets make of the tree's folders.
std::vector<Layer> layersOf(const Links& links);

// The name each target publishes its headers under, and their folder:
// "runtime" -> "platform/runtime".
std::map<std::string, std::string> publishedNames(const Links& links);

// An include that may stay although it runs against the layers, until the
// code that needs it is moved; `file` relative to the root.
struct Allowance {
    std::string_view file;
    std::string_view include;
};

struct Violation {
    std::string file; // relative to the root
    int line = 0;
    std::string include;
    std::string why;
};

struct Tree {
    std::filesystem::path root;
    std::map<std::string, std::string> headerNames; // see publishedNames
    // Folders that only some builds make targets of: where this build makes
    // none, their files are not read.
    std::vector<std::string> unbuilt;
};

// Every violation in `tree`, in file and line order. Folders whose name
// starts with "build" or "." are not read.
std::vector<Violation> check(
    const Tree& tree, std::span<const Layer> layers, std::span<const Allowance> allowances = {});

// "platform/classlib/FileManager.cpp:5: raxo/Database.h: <why>"
std::string describe(const Violation& v);

}
