#pragma once

// The build's targets and their direct links, as the top CMakeLists.txt
// writes them into <build>/links.txt: the one description of the layers.
//
//     target qurvo_menu OBJECT_LIBRARY
//       folder launcher/menu              a folder its sources are in
//       publishes menu launcher/menu      its headers are reached as "menu/..."
//       public qurvo::protocol qurvo::runtime   linked, and passed on to its users
//       private dl                        linked, not passed on
//       interface qurvo::lonaw            passed on only (an interface library)
//     alias qurvo::menu qurvo_menu
//
// A target's facts follow its own line, indented; links are named as the
// CMakeLists.txt wrote them, a library of the tree by its qurvo:: alias.

#include <filesystem>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

struct Target {
    std::string name;                 // "qurvo_menu"
    std::string kind;                 // "OBJECT_LIBRARY", "EXECUTABLE"...
    std::vector<std::string> folders; // relative to the source root
    std::string publishedName;        // "menu"; empty: no headers of its own
    std::string publishedFolder;      // "launcher/menu"
    std::vector<std::string> publicLinks;
    std::vector<std::string> privateLinks;
    std::vector<std::string> interfaceLinks;
};

struct Links {
    std::vector<Target> targets;
    std::map<std::string, std::string> aliases; // "qurvo::menu" -> "qurvo_menu"

    // The target a link names, by its own name or an alias; null for a
    // library from outside the tree.
    const Target* find(std::string_view link) const;
};

// The links read from `in`; on a line that is not of the form above, what
// is wrong with it ("links.txt:3: ...") in `error`, and what came before.
Links readLinks(std::istream& in, std::string_view source, std::string& error);
Links readLinksFile(const std::filesystem::path& file, std::string& error);

}
