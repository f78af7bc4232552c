/*
 * Walks a source tree, picks the #include lines out of its files and reports those that run
 * against the layers. check() hands the sorted files one by one to a Checker, which finds each
 * file's layer, judges its includes in turn and gathers violations until result() moves them out.
 * A quoted include is resolved to a file first, and that file's layer must then be reachable from
 * the includer's. Layers are compared by address, so every Layer pointer has to come from the one
 * span given to check().
 */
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

// The test is on the start of the name, at any depth: "build", "build-debug" and ".git" are passed
// over alike. The root itself is not tested, as the walk does not yield it.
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
            // Without this the walk would still go down into the folder; `continue` alone passes
            // over only the folder's own entry.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && isSource(it->path()))
            out.push_back(fs::relative(it->path(), root));
    }
    // Directory iteration has no set order, so sorting is what keeps reports the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Include> includesOf(const fs::path& file)
{
    // Group 1 is the opening mark, which tells the two forms apart, and group 2 the path. Lines
    // are matched as text, with no preprocessing, so an include inside an #if counts whatever the
    // condition.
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
    // The length test comes first so that the index is in range. The slash keeps
    // "stack/midway/A.h" out of "stack/mid".
    return file.size() > folder.size() && file.starts_with(folder) && file[folder.size()] == '/';
}

// The layer whose folder holds `file` (the longest that does), or null.
const Layer* layerOf(std::string_view file, std::span<const Layer> layers)
{
    const Layer* best = nullptr;
    for (const auto& layer : layers) {
        // With folders "top" and "top/script", "top/script/Run.h" matches both and goes to the
        // longer, whichever is listed first.
        if (inside(file, layer.folder) && (!best || layer.folder.size() > best->folder.size()))
            best = &layer;
    }
    return best;
}

const Layer* named(std::string_view name, std::span<const Layer> layers)
{
    for (const auto& layer : layers) {
        if (layer.name == name)
            return &layer;
    }
    return nullptr;
}

// Whether `from` stands on `to`, directly or through other layers.
bool standsOn(const Layer& from, const Layer& to, std::span<const Layer> layers)
{
    // The search starts at `from` itself, so a layer stands on itself and may include its own
    // headers.
    std::vector<const Layer*> todo = { &from };
    std::set<const Layer*> seen;
    while (!todo.empty()) {
        const Layer* at = todo.back();
        todo.pop_back();
        if (at == &to)
            return true;
        // A layer reached by two ways is expanded once, and a cycle among the layers ends here
        // instead of looping.
        if (!seen.insert(at).second)
            continue;
        for (auto below : at->standsOn) {
            if (const Layer* next = named(below, layers))
                todo.push_back(next);
        }
    }
    return false;
}

bool isQt(std::string_view header)
{
    // "QWidget" and "QtTest" pass, "Queue.h" does not, as its second letter is small. The cast is
    // needed because std::isupper is undefined for negative values.
    return header.size() > 1 && header[0] == 'Q'
        && (std::isupper(static_cast<unsigned char>(header[1])) || header.starts_with("Qt"));
}

std::string layersBelow(const Layer& layer)
{
    std::string out;
    for (auto below : layer.standsOn)
        out += (out.empty() ? "" : ", ") + std::string(below);
    return out.empty() ? "nothing" : out;
}

// Keeps a reference and views, not copies: the tree, the layers and the allowances must outlive
// it.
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
            m_out.push_back({ name, 0, {}, "the file lies in no layer's folder" });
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
        // Comes before the split into quoted and angled, so it holds for both forms.
        if (inc.path.find("..") != std::string::npos)
            return fail("an include does not climb with \"..\": name the target's headers");
        if (inc.angled) {
            if (isQt(inc.path) && !layer.qt)
                fail("Qt is not for the " + std::string(layer.name) + " layer");
            return;
        }
        std::string why;
        const std::string target = resolve(file, inc.path, why);
        if (target.empty())
            return fail(why);
        const Layer* to = layerOf(target, m_layers);
        if (!to)
            return fail(target + " lies in no layer's folder");
        // Allowances are asked only here, so one excuses a layer that is not stood on, but not a
        // climbing path or a missing file.
        if (standsOn(layer, *to, m_layers) || allowed(file, inc.path))
            return;
        fail(target + " is in the " + std::string(to->name) + " layer; " + std::string(layer.name) + " stands on "
            + layersBelow(layer));
    }

    // The included file relative to the root; empty, with the reason in
    // `why`, when there is none.
    std::string resolve(const std::string& file, const std::string& path, std::string& why) const
    {
        // The includer's own folder wins over a published name, as in a compiler's search for a
        // quoted header.
        const fs::path beside = fs::path(file).parent_path() / path;
        if (fs::is_regular_file(m_tree.root / beside))
            return beside.generic_string();
        const auto slash = path.find('/');
        const std::string name = path.substr(0, slash);
        // A bare name goes straight to end() and is not looked up, even if a target publishes that
        // very name. Past the check below, `slash` is therefore a real position.
        auto published = slash == std::string::npos ? m_tree.headerNames.end() : m_tree.headerNames.find(name);
        if (published == m_tree.headerNames.end()) {
            why = slash == std::string::npos ? "no such file beside the includer"
                                             : "no target publishes headers as \"" + name + "/\"";
            return {};
        }
        // With "runtime" published from "platform/runtime", "runtime/Trace.h" becomes
        // "platform/runtime/Trace.h".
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

// Expects a folder for each target in `includeDir`, holding symlinks named as the headers are
// reached. If `includeDir` cannot be opened, the map is empty.
std::map<std::string, std::string> publishedHeaderNames(const fs::path& includeDir, const fs::path& sourceRoot)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    const fs::path root = fs::canonical(sourceRoot, ec);
    for (const auto& target : fs::directory_iterator(includeDir, ec)) {
        for (const auto& link : fs::directory_iterator(target.path(), ec)) {
            if (!link.is_symlink())
                continue;
            // A successful call clears `ec`, so an earlier error does not carry over; a dangling
            // link is left out.
            const fs::path folder = fs::canonical(link.path(), ec);
            if (!ec)
                out[link.path().filename().string()] = fs::relative(folder, root).generic_string();
        }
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
