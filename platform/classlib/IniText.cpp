#include "IniText.h"

#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"

#include <ini.h>

#include <cstdio>
#include <vector>

namespace inifile {

namespace {

// inih reads lines of at most this many bytes (its INI_MAX_LINE, with room for the line break).
constexpr std::size_t kMaxLine = 198;
// inih keeps at most this many bytes of a section name (its INI_MAX_SECTION, with its terminator).
constexpr std::size_t kMaxSection = 49;

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || (len == 2 && c < 0xC2) || i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += len;
    }
    return true;
}

// inih trims with isspace(): blank, tab, line breaks, VT and FF.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

bool spaceAtAnEnd(std::string_view s) { return !s.empty() && (isSpace(s.front()) || isSpace(s.back())); }

bool sameName(std::string_view fileText, std::string_view cp1252) { return upper(decode(fileText)) == upper(cp1252); }

// Where inih's find_chars_or_comment stops: at one of `chars`, or at a ';'
// after a blank, which opens a comment.
std::size_t findOrComment(std::string_view s, std::string_view chars)
{
    bool afterSpace = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (chars.find(s[i]) != std::string_view::npos || (afterSpace && s[i] == ';'))
            return i;
        afterSpace = isSpace(s[i]);
    }
    return std::string_view::npos;
}

enum class LineKind { Other, Section, Entry };

struct Line {
    LineKind kind = LineKind::Other;
    std::string_view name; // the section's or the entry's, as the file has it
};

// Reads lines one after the other as inih's parser does.
class LineReader {
public:
    Line next(std::string_view raw, bool first)
    {
        const char* begin = raw.data();
        if (first && raw.starts_with("\xEF\xBB\xBF"))
            raw.remove_prefix(3);
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            return {};
        // As inih sees it, a byte-order mark counts as indentation.
        const bool indented = line.data() > begin;
        // An indented line after an entry is more of that entry's value.
        if (m_afterEntry && indented)
            return {};
        if (line.front() == '[') {
            auto close = findOrComment(line.substr(1), "]");
            if (close == std::string_view::npos || line[1 + close] != ']')
                return {};
            m_afterEntry = false;
            return { LineKind::Section, line.substr(1, close) };
        }
        auto delimiter = findOrComment(line, "=:");
        if (delimiter == std::string_view::npos || line[delimiter] == ';')
            return {};
        const std::string_view name = trim(line.substr(0, delimiter));
        m_afterEntry = !name.empty();
        return { LineKind::Entry, name };
    }

private:
    bool m_afterEntry = false;
};

int onEntry(void* user, const char* section, const char* name, const char* value)
{
    auto& entries = *static_cast<Entries*>(user);
    // The first occurrence of a repeated entry wins, as Update() changes that one.
    entries[decode(section)].emplace(decode(name), decode(value));
    return 1;
}

}

std::string decode(std::string_view fileText)
{
    return isValidUtf8(fileText) ? rt::fromUtf8(fileText) : std::string(fileText);
}

std::string upper(std::string_view cp1252) { return rt::UPPER(cp1252); }

bool fits(std::string_view section, std::string_view entry, std::string_view value)
{
    auto lineSafe = [](std::string_view s) {
        return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
    };
    if (section.empty() || entry.empty() || !lineSafe(section) || !lineSafe(entry) || !lineSafe(value))
        return false;
    // The reader takes the name between the brackets as it stands and ends
    // it at a ']' or a comment.
    if (section.find_first_of("];") != std::string_view::npos || spaceAtAnEnd(section))
        return false;
    if (entry.find_first_of("=:;#[") != std::string_view::npos || spaceAtAnEnd(entry))
        return false;
    // The value follows "entry = "; the reader trims it, and a ';' at its
    // start, or after a blank, would open a comment.
    if (spaceAtAnEnd(value) || (!value.empty() && value.front() == ';'))
        return false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == ';' && isSpace(value[i - 1]))
            return false;
    }
    return rt::toUtf8(entry).size() + 3 + rt::toUtf8(value).size() <= kMaxLine
        && rt::toUtf8(section).size() <= kMaxSection;
}

std::string withEntry(std::string_view text, std::string_view section, std::string_view entry, std::string_view value)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    const std::string newLine = rt::toUtf8(entry) + " = " + rt::toUtf8(value);

    bool inSection = false;
    std::ptrdiff_t lastOfSection = -1; // the last non-blank line of the section
    LineReader reader;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line line = reader.next(lines[i], i == 0);
        if (line.kind == LineKind::Section) {
            if (inSection)
                break; // the section ended without the entry
            inSection = sameName(line.name, section);
            if (inSection)
                lastOfSection = static_cast<std::ptrdiff_t>(i);
            continue;
        }
        if (!inSection)
            continue;
        if (!trim(lines[i]).empty())
            lastOfSection = static_cast<std::ptrdiff_t>(i);
        if (line.kind == LineKind::Entry && sameName(line.name, entry)) {
            std::string_view ending = lines[i].ends_with("\r\n") ? "\r\n" : lines[i].ends_with("\n") ? "\n" : "";
            std::string out(text.substr(0, lines[i].data() - text.data()));
            out += newLine;
            out += ending;
            out += text.substr(lines[i].data() + lines[i].size() - text.data());
            return out;
        }
    }

    std::string out;
    if (lastOfSection >= 0) {
        auto cut = static_cast<std::size_t>(lines[lastOfSection].data() + lines[lastOfSection].size() - text.data());
        out.assign(text.substr(0, cut));
        if (!out.empty() && out.back() != '\n')
            out += '\n';
        out += newLine + "\n";
        out += text.substr(cut);
        return out;
    }
    out.assign(text);
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    if (!out.empty())
        out += '\n';
    out += "[" + rt::toUtf8(section) + "]\n" + newLine + "\n";
    return out;
}

Entries parse(std::string_view text)
{
    Entries entries;
    if (text.empty())
        return entries;
    // A stream over the bytes, so that inih reads them with fgets() as it
    // reads a file: the same line limit, the same NULs.
    std::string bytes(text);
    if (FILE* stream = ::fmemopen(bytes.data(), bytes.size(), "r")) {
        ini_parse_file(stream, onEntry, &entries);
        std::fclose(stream);
    }
    return entries;
}

bool readsBack(const Entries& before, const Entries& after, std::string_view section, std::string_view entry,
    std::string_view value)
{
    Entries expected = before;
    expected[std::string(section)].insert_or_assign(std::string(entry), std::string(value));
    if (expected.size() != after.size())
        return false;
    for (const auto& [name, entries] : expected) {
        auto found = after.find(name);
        if (found == after.end() || found->second.size() != entries.size())
            return false;
        for (const auto& [key, text] : entries) {
            auto other = found->second.find(key);
            if (other == found->second.end() || other->second != text)
                return false;
        }
    }
    return true;
}

}
