#include "PoFile.h"

#include "runtime/Cp1252.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

std::string lineError(int line, const std::string& why)
{
    return "line " + std::to_string(line) + ": " + why;
}

// The text between the quotes of `s` (which starts at the opening quote),
// its escapes read; nullopt with `why` set when it is not a string.
std::optional<std::string> readString(std::string_view s, std::string& why)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        why = "a string in double quotes was expected";
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            why = "a double quote inside a string must be written \\\"";
            return std::nullopt;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 2 >= s.size()) {
            why = "the string ends in a backslash";
            return std::nullopt;
        }
        switch (s[++i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        default:
            why = std::string("unknown escape \\") + s[i];
            return std::nullopt;
        }
    }
    return out;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The charset a header's Content-Type names, lower-cased; empty if none.
std::string headerCharset(const std::string& header)
{
    std::string lower;
    for (char c : header)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find("charset=");
    if (at == std::string::npos)
        return {};
    std::string charset;
    for (std::size_t i = at + 8; i < lower.size() && lower[i] != '\n' && lower[i] != ' ' && lower[i] != ';'; ++i)
        charset += lower[i];
    return charset;
}

struct Pending {
    bool open = false;
    bool fuzzy = false;
    std::optional<std::string> context, id, str;
    std::vector<std::string> comments;
    std::string* last = nullptr; // what a continuation line adds to
    int line = 0;
};

}

PoReadResult parsePo(std::string_view utf8)
{
    PoReadResult result;
    Catalogue catalogue;
    Pending entry;
    std::string why;
    bool headerSeen = false;

    // Ends the entry being read: false (with `why`) when it is incomplete.
    auto finish = [&]() -> bool {
        if (!entry.open)
            return true;
        if (!entry.id && !entry.str && !entry.context) {
            // Comments that stand alone, between sections: no entry's own.
            entry = Pending {};
            return true;
        }
        if (!entry.id || !entry.str) {
            why = lineError(entry.line, "an entry needs both msgid and msgstr");
            return false;
        }
        if (entry.id->empty()) {
            if (entry.context || headerSeen) {
                why = lineError(entry.line, "an entry with an empty msgid other than the header");
                return false;
            }
            headerSeen = true;
            const std::string charset = headerCharset(*entry.str);
            if (!charset.empty() && charset != "utf-8" && charset != "utf8") {
                why = lineError(entry.line, "the catalogue must be UTF-8, not " + charset);
                return false;
            }
        } else {
            Catalogue::Entry e;
            e.context = entry.context ? rt::fromUtf8(*entry.context) : std::string();
            e.text = rt::fromUtf8(*entry.id);
            e.translation = entry.fuzzy ? std::string() : rt::fromUtf8(*entry.str);
            e.comments = std::move(entry.comments);
            catalogue.set(std::move(e));
        }
        entry = Pending {};
        return true;
    };

    int number = 0;
    std::size_t pos = 0;
    while (pos <= utf8.size()) {
        std::size_t end = utf8.find('\n', pos);
        if (end == std::string_view::npos)
            end = utf8.size();
        const std::string_view line = trim(utf8.substr(pos, end - pos));
        pos = end + 1;
        ++number;
        if (line.empty()) {
            if (!finish())
                return { std::nullopt, why };
            continue;
        }
        if (line.front() == '#') {
            if (entry.id) {
                // A comment starts the next entry.
                if (!finish())
                    return { std::nullopt, why };
            }
            if (!entry.open) {
                entry.open = true;
                entry.line = number;
            }
            if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos)
                entry.fuzzy = true;
            entry.comments.emplace_back(line);
            continue;
        }
        if (line.front() == '"') {
            if (!entry.last)
                return { std::nullopt, lineError(number, "a string that continues nothing") };
            auto more = readString(line, why);
            if (!more)
                return { std::nullopt, lineError(number, why) };
            *entry.last += *more;
            continue;
        }
        const std::size_t space = line.find_first_of(" \t");
        const std::string_view keyword = line.substr(0, space);
        const std::string_view rest = space == std::string_view::npos ? std::string_view {} : trim(line.substr(space));
        std::optional<std::string>* field = nullptr;
        if (keyword == "msgctxt") {
            if (entry.id && !finish())
                return { std::nullopt, why };
            field = &entry.context;
        } else if (keyword == "msgid") {
            if (entry.id && !finish())
                return { std::nullopt, why };
            field = &entry.id;
        } else if (keyword == "msgstr") {
            if (!entry.id)
                return { std::nullopt, lineError(number, "msgstr without its msgid") };
            field = &entry.str;
        } else if (keyword == "msgid_plural" || keyword.starts_with("msgstr[")) {
            return { std::nullopt, lineError(number, "plural forms are not used by this system") };
        } else {
            return { std::nullopt, lineError(number, "unknown keyword \"" + std::string(keyword) + "\"") };
        }
        if (*field)
            return { std::nullopt, lineError(number, std::string(keyword) + " given twice") };
        auto value = readString(rest, why);
        if (!value)
            return { std::nullopt, lineError(number, why) };
        if (!entry.open) {
            entry.open = true;
            entry.line = number;
        }
        *field = std::move(*value);
        entry.last = &**field;
    }
    if (!finish())
        return { std::nullopt, why };
    result.catalogue = std::move(catalogue);
    return result;
}

namespace {

std::string quoted(std::string_view utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

// A keyword and its string; a string with line breaks is split after each,
// one line of the file for each line of the text, as PO tools write it.
void putString(std::ostringstream& out, std::string_view keyword, std::string_view utf8)
{
    const std::size_t lf = utf8.find('\n');
    if (lf == std::string_view::npos || lf + 1 == utf8.size()) {
        out << keyword << ' ' << quoted(utf8) << '\n';
        return;
    }
    out << keyword << " \"\"\n";
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t next = utf8.find('\n', at);
        next = next == std::string_view::npos ? utf8.size() : next + 1;
        out << quoted(utf8.substr(at, next - at)) << '\n';
        at = next;
    }
}

}

std::string writePo(const Catalogue& catalogue, std::string_view language)
{
    std::ostringstream out;
    out << "msgid \"\"\n"
        << "msgstr \"\"\n"
        << "\"Language: " << language << "\\n\"\n"
        << "\"MIME-Version: 1.0\\n\"\n"
        << "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        << "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    for (const Catalogue::Entry& e : catalogue.entries()) {
        out << '\n';
        for (const std::string& comment : e.comments) {
            if (comment.starts_with("#,") && comment.find("fuzzy") != std::string::npos && !e.translation.empty())
                continue; // a translation given since is no longer a guess
            out << comment << '\n';
        }
        if (!e.context.empty())
            putString(out, "msgctxt", rt::toUtf8(e.context));
        putString(out, "msgid", rt::toUtf8(e.text));
        putString(out, "msgstr", rt::toUtf8(e.translation));
    }
    return out.str();
}

PoReadResult readPoFile(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return { Catalogue {}, {} };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return { std::nullopt, path + ": " + std::strerror(errno) };
    std::ostringstream text;
    text << in.rdbuf();
    PoReadResult read = parsePo(text.str());
    if (!read.catalogue)
        read.error = path + ": " + read.error;
    return read;
}

bool writePoFile(const std::string& path, const Catalogue& catalogue, std::string_view language, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path() && !fs::exists(target.parent_path(), ec)) {
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = target.parent_path().string() + ": " + ec.message();
            return false;
        }
        fs::permissions(target.parent_path(), fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    const std::string temporary = path + ".new." + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << writePo(catalogue, language);
        out.flush();
        if (!out) {
            error = temporary + ": " + std::strerror(errno);
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        error = path + ": " + ec.message();
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}
