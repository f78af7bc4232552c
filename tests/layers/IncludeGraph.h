#pragma once

// The include graph of a source tree, checked against its layers.
//
// Every C and C++ file below the root is read for its #include lines. A
// quoted include names either a file beside the includer ("Queue.h") or a
// target's headers through the name that target publishes ("runtime/Trace.h",
// see qurvo_headers in the top CMakeLists.txt); an angle include is a system
// or library header. Each file belongs to the layer whose folder holds it
// (the longest folder that matches), and a layer may include itself and the
// layers it stands on, directly or through others. What runs against that,
// or cannot be told, is a violation: an include upward or sideways, a name
// that no target publishes, a file that does not exist, a path that climbs
// with "..", Qt in a layer that must not see it, a file in no layer.

#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

struct Layer {
    std::string_view name;                  // "runtime"
    std::string_view folder;                // "platform/runtime", relative to the root
    std::vector<std::string_view> standsOn; // the layers right below it
    bool qt = false;                        // whether its files may include Qt
};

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
    // The name each target publishes its headers under, and their folder
    // (relative to the root): "runtime" -> "platform/runtime".
    std::map<std::string, std::string> headerNames;
};

// The names that a build tree's include roots publish: each root under
// `includeDir` holds one link, named as the headers are reached, to the
// folder they live in.
std::map<std::string, std::string> publishedHeaderNames(
    const std::filesystem::path& includeDir, const std::filesystem::path& sourceRoot);

// Every violation in `tree`, in file and line order. Folders whose name
// starts with "build" or "." are not read.
std::vector<Violation> check(
    const Tree& tree, std::span<const Layer> layers, std::span<const Allowance> allowances = {});

// "platform/classlib/FileManager.cpp:5: raxo/Database.h: <why>"
std::string describe(const Violation& v);

}
