// docs/ARCHITECTURE.md's table of link lines against the links the build
// wrote: each row names targets of the program, their folder, the name their
// headers are reached by and their links, as the CMakeLists.txt say them.
// A row that disagrees, a row of a target the build does not have, and a
// target of the program without a row all fail, with the row as it should be.

#include "Links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Row {
    std::vector<std::string> targets;
    std::string folder;
    std::string headers; // "menu/", empty: none
    std::set<std::string> links;
    std::set<std::string> privateLinks;
    bool operator==(const Row&) const = default;
};

// What `cell` writes in backquotes, in order.
std::vector<std::string> quoted(const std::string& cell)
{
    std::vector<std::string> out;
    for (std::size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at + 1)) {
        const std::size_t end = cell.find('`', at + 1);
        if (end == std::string::npos)
            break;
        out.push_back(cell.substr(at + 1, end - at - 1));
        at = end;
    }
    return out;
}

std::vector<std::string> cells(const std::string& line)
{
    std::vector<std::string> out;
    std::size_t from = 1;
    for (std::size_t bar = line.find('|', from); bar != std::string::npos; bar = line.find('|', from)) {
        out.push_back(line.substr(from, bar - from));
        from = bar + 1;
    }
    return out;
}

// The rows of the first table after the heading "### Link lines".
std::vector<Row> pageRows(const std::string& page, std::string& error)
{
    std::ifstream in(page);
    std::vector<Row> rows;
    bool heading = false;
    int tableLine = 0;
    for (std::string line; std::getline(in, line);) {
        if (!heading) {
            heading = line == "### Link lines";
            continue;
        }
        if (!line.starts_with("|")) {
            if (tableLine > 0)
                break;
            continue;
        }
        if (++tableLine <= 2) // the heading and its rule
            continue;
        const auto c = cells(line);
        if (c.size() != 5) {
            error = "a row of five cells: " + line;
            return rows;
        }
        Row row { quoted(c[0]), {}, {}, {}, {} };
        const auto folder = quoted(c[1]);
        const auto headers = quoted(c[2]);
        row.folder = folder.empty() ? "" : folder[0];
        row.headers = headers.empty() ? "" : headers[0];
        for (const auto& link : quoted(c[3]))
            row.links.insert(link);
        for (const auto& link : quoted(c[4]))
            row.privateLinks.insert(link);
        rows.push_back(row);
    }
    if (rows.empty())
        error = "no table under \"### Link lines\" in " + page;
    return rows;
}

bool ofTheProgram(const layers::Target& target)
{
    const std::string folder = target.folders.empty() ? target.publishedFolder : target.folders.front();
    for (std::string_view apart : { "tests", "bench", "fuzz", "sanitizers" }) {
        if (folder == apart || folder.starts_with(std::string(apart) + "/"))
            return false;
    }
    return true;
}

// The row of `target`. A link to a target that is not the program's (the
// sanitizers' settings, in a sanitized build) is not the program's either.
Row rowOf(const layers::Links& links, const layers::Target& target)
{
    Row row { { target.name }, target.folders.empty() ? target.publishedFolder : target.folders.front(),
        target.publishedName.empty() ? "" : target.publishedName + "/", {}, {} };
    auto add = [&](const std::vector<std::string>& from, std::set<std::string>& into) {
        for (const auto& link : from) {
            const layers::Target* linked = links.find(link);
            if (!linked || ofTheProgram(*linked))
                into.insert(link);
        }
    };
    add(target.publicLinks, row.links);
    add(target.interfaceLinks, row.links);
    add(target.privateLinks, row.privateLinks);
    return row;
}

std::string listed(const std::set<std::string>& names)
{
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "`" : ", `") + name + "`";
    return out;
}

std::string markdown(const Row& row)
{
    std::string targets;
    for (const auto& name : row.targets)
        targets += (targets.empty() ? "`" : ", `") + name + "`";
    return "| " + targets + " | `" + row.folder + "` | " + (row.headers.empty() ? "" : "`" + row.headers + "`") + " | "
        + listed(row.links) + " | " + listed(row.privateLinks) + " |";
}

TEST(ArchitecturePage, ListsEveryTargetOfTheProgramWithItsLinksAsTheBuildHasThem)
{
    std::string error;
    const layers::Links links = layers::readLinksFile(QURVO_LINKS_FILE, error);
    ASSERT_EQ(error, "");
    const std::string page = std::string(QURVO_SOURCE_DIR) + "/docs/ARCHITECTURE.md";
    const std::vector<Row> rows = pageRows(page, error);
    ASSERT_EQ(error, "");

    std::set<std::string> named;
    for (const Row& row : rows) {
        for (const auto& name : row.targets) {
            EXPECT_TRUE(named.insert(name).second) << name << " has two rows";
            const layers::Target* target = links.find(name);
            if (!target || !ofTheProgram(*target)) {
                ADD_FAILURE() << name << " is no target of the program: its row goes";
                continue;
            }
            Row expected = rowOf(links, *target);
            expected.targets = row.targets;
            EXPECT_TRUE(row == expected) << "the row of " << name << " in docs/ARCHITECTURE.md reads\n"
                                         << markdown(row) << "\nand is, as the build has it,\n"
                                         << markdown(expected);
        }
    }
    for (const auto& target : links.targets) {
        if (ofTheProgram(target) && !named.contains(target.name))
            ADD_FAILURE() << target.name << " has no row in docs/ARCHITECTURE.md; as the build has it:\n"
                          << markdown(rowOf(links, target));
    }
}

}
