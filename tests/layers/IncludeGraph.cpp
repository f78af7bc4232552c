#include "IncludeGraph.h"

#include "support/Pattern.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>

namespace layers {

namespace fs = std::filesystem;

namespace {

struct Include {
    int line = 0;
    bool angled = false;
    std::string path;
};

bool isSource(const fs::path& p)
{
    static const std::set<std::string> kinds = { ".h", ".hpp", ".c", ".cc", ".cpp" };
    return kinds.contains(p.extension().string());
}

bool skipped(const fs::path& folder)
{
    const std::string name = folder.filename().string();
    return name.starts_with("build") || name.starts_with(".");
}

std::vector<fs::path> sources(const fs::path& root)
{
    std::vector<fs::path> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && skipped(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && isSource(it->path()))
            out.push_back(fs::relative(it->path(), root));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Include> includesOf(const fs::path& file)
{
    static const testsupport::Pattern directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> out;
    std::ifstream in(file);
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        if (auto m = directive.find(text))
            out.push_back({ number, (*m)[1] == "<", (*m)[2] });
    }
    return out;
}

bool inside(std::string_view file, std::string_view folder)
{
    return file.size() > folder.size() && file.starts_with(folder) && file[folder.size()] == '/';
}

// The layer whose folder holds `file` (the longest that does), or null.
const Layer* layerOf(std::string_view file, std::span<const Layer> layers)
{
    const Layer* best = nullptr;
    for (const auto& layer : layers) {
        if (inside(file, layer.folder) && (!best || layer.folder.size() > best->folder.size()))
            best = &layer;
    }
    return best;
}

bool isQt(std::string_view header)
{
    return header.size() > 1 && header[0] == 'Q'
        && (std::isupper(static_cast<unsigned char>(header[1])) || header.starts_with("Qt"));
}

bool isQtLink(std::string_view link) { return link.starts_with("Qt6::") || link.starts_with("Qt::"); }

// What linking `link` lets a target include: the linked target's headers and
// those of everything it passes on, followed through the tree's targets.
void reach(const Links& links, std::string_view link, Layer& into, std::set<const Target*>& seen)
{
    const Target* target = links.find(link);
    if (!target) {
        into.qt = into.qt || isQtLink(link);
        return;
    }
    if (!seen.insert(target).second)
        return;
    if (!target->publishedFolder.empty())
        into.reaches.insert(target->publishedFolder);
    for (const auto* passed : { &target->publicLinks, &target->interfaceLinks }) {
        for (const auto& next : *passed)
            reach(links, next, into, seen);
    }
}

std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : ", ") + name;
    return out;
}

class Checker {
public:
    Checker(const Tree& tree, std::span<const Layer> layers, std::span<const Allowance> allowances)
        : m_tree(tree)
        , m_layers(layers)
        , m_allowances(allowances)
    {
    }

    void file(const fs::path& relative)
    {
        const std::string name = relative.generic_string();
        const Layer* layer = layerOf(name, m_layers);
        if (!layer) {
            const bool unbuilt = std::any_of(m_tree.unbuilt.begin(), m_tree.unbuilt.end(),
                [&](const std::string& folder) { return inside(name, folder); });
            if (!unbuilt)
                m_out.push_back({ name, 0, {}, "the file lies in no target's folder" });
            return;
        }
        for (const auto& inc : includesOf(m_tree.root / relative))
            include(name, *layer, inc);
    }

    std::vector<Violation> result() { return std::move(m_out); }

private:
    void include(const std::string& file, const Layer& layer, const Include& inc)
    {
        auto fail = [&](std::string why) { m_out.push_back({ file, inc.line, inc.path, std::move(why) }); };
        if (inc.path.find("..") != std::string::npos)
            return fail("an include does not climb with \"..\": name the target's headers");
        std::string why;
        const std::string target = resolve(file, inc, why);
        if (target.empty() && !why.empty())
            return fail(why);
        if (target.empty()) {
            if (isQt(inc.path) && !layer.qt)
                fail("Qt is not linked by any target of " + layer.folder + " (" + joined(layer.targets) + ")");
            return;
        }
        const Layer* to = layerOf(target, m_layers);
        if (!to)
            return fail(target + " lies in no target's folder");
        if (to == &layer || layer.reaches.contains(to->folder) || allowed(file, inc.path))
            return;
        fail(target + " is in " + to->folder + ", which no target of " + layer.folder + " links ("
            + joined(layer.targets) + ")");
    }

    // The included file relative to the root. Empty when there is none:
    // with the reason in `why` when the include names the tree, without one
    // when it is an angle include of a header from outside the tree.
    std::string resolve(const std::string& file, const Include& inc, std::string& why) const
    {
        const std::string& path = inc.path;
        const fs::path beside = fs::path(file).parent_path() / path;
        if (fs::is_regular_file(m_tree.root / beside))
            return beside.generic_string();
        const auto slash = path.find('/');
        const std::string name = path.substr(0, slash);
        auto published = slash == std::string::npos ? m_tree.headerNames.end() : m_tree.headerNames.find(name);
        if (published == m_tree.headerNames.end()) {
            if (!inc.angled)
                why = slash == std::string::npos ? "no such file beside the includer"
                                                 : "no target publishes headers as \"" + name + "/\"";
            return {};
        }
        const fs::path there = fs::path(published->second) / path.substr(slash + 1);
        if (!fs::is_regular_file(m_tree.root / there)) {
            why = "no such file in " + published->second;
            return {};
        }
        return there.generic_string();
    }

    bool allowed(const std::string& file, const std::string& path) const
    {
        return std::any_of(m_allowances.begin(), m_allowances.end(),
            [&](const Allowance& a) { return a.file == file && a.include == path; });
    }

    const Tree& m_tree;
    std::span<const Layer> m_layers;
    std::span<const Allowance> m_allowances;
    std::vector<Violation> m_out;
};

}

std::vector<Layer> layersOf(const Links& links)
{
    std::map<std::string, Layer> byFolder;
    auto layer = [&](const std::string& folder) -> Layer& {
        Layer& l = byFolder[folder];
        l.folder = folder;
        l.reaches.insert(folder);
        return l;
    };
    for (const auto& target : links.targets) {
        std::vector<std::string> folders = target.folders;
        if (!target.publishedFolder.empty())
            folders.push_back(target.publishedFolder);
        for (const auto& folder : folders) {
            Layer& into = layer(folder);
            if (std::find(into.targets.begin(), into.targets.end(), target.name) == into.targets.end())
                into.targets.push_back(target.name);
            // Its own headers and what it passes on, and what it links
            // for itself alone.
            std::set<const Target*> seen;
            reach(links, target.name, into, seen);
            for (const auto& link : target.privateLinks)
                reach(links, link, into, seen);
        }
    }
    std::vector<Layer> out;
    for (auto& [folder, l] : byFolder)
        out.push_back(std::move(l));
    return out;
}

std::map<std::string, std::string> publishedNames(const Links& links)
{
    std::map<std::string, std::string> out;
    for (const auto& target : links.targets) {
        if (!target.publishedName.empty())
            out[target.publishedName] = target.publishedFolder;
    }
    return out;
}

std::vector<Violation> check(const Tree& tree, std::span<const Layer> layers, std::span<const Allowance> allowances)
{
    Checker checker(tree, layers, allowances);
    for (const auto& file : sources(tree.root))
        checker.file(file);
    return checker.result();
}

std::string describe(const Violation& v)
{
    return v.file + ":" + std::to_string(v.line) + ": " + (v.include.empty() ? "" : v.include + ": ") + v.why;
}

}
