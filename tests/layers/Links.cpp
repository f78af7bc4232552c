/*
 * Reads the build's link description line by line into targets and aliases, and looks targets up
 * by either name. readLinksFile() opens the file and passes the stream to readLinks(), where a
 * fact belongs to the target line last read, so line order matters.
 */
#include "Links.h"

#include <fstream>
#include <sstream>

namespace layers {

namespace {

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

}

const Target* Links::find(std::string_view link) const
{
    std::string name(link);
    // One step only: an alias of an alias is not followed. The pointer returned points into
    // `targets` and is good only while that vector is unchanged.
    if (auto alias = aliases.find(name); alias != aliases.end())
        name = alias->second;
    for (const auto& target : targets) {
        if (target.name == name)
            return &target;
    }
    return nullptr;
}

Links readLinks(std::istream& in, std::string_view source, std::string& error)
{
    Links out;
    int number = 0;
    // Returns a copy of what was read so far. `error` is written only on failure, so callers pass
    // it in empty.
    auto fail = [&](const std::string& why) {
        error = std::string(source) + ":" + std::to_string(number) + ": " + why;
        return out;
    };
    for (std::string line; std::getline(in, line);) {
        ++number;
        const auto w = words(line);
        if (w.empty())
            continue;
        // Two leading spaces make a fact; a line indented by one space or a tab does not count as
        // one.
        const bool fact = line.starts_with("  ");
        if (!fact && w[0] == "target" && w.size() == 3) {
            out.targets.push_back({});
            out.targets.back().name = w[1];
            out.targets.back().kind = w[2];
            continue;
        }
        if (!fact && w[0] == "alias" && w.size() == 3) {
            out.aliases[w[1]] = w[2];
            continue;
        }
        if (!fact)
            return fail("\"" + line + "\" is neither a target nor an alias");
        if (out.targets.empty())
            return fail("a fact before the first target");
        Target& target = out.targets.back();
        const std::vector<std::string> rest(w.begin() + 1, w.end());
        if (w[0] == "folder" && rest.size() == 1)
            target.folders.push_back(rest[0]);
        else if (w[0] == "publishes" && rest.size() == 2) {
            target.publishedName = rest[0];
            target.publishedFolder = rest[1];
        } else if (w[0] == "public")
            target.publicLinks = rest;
        else if (w[0] == "private")
            target.privateLinks = rest;
        else if (w[0] == "interface")
            target.interfaceLinks = rest;
        else
            return fail("\"" + w[0] + "\" with " + std::to_string(rest.size()) + " words is no fact of a target");
    }
    return out;
}

Links readLinksFile(const std::filesystem::path& file, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return {};
    }
    return readLinks(in, file.filename().string(), error);
}

}
