#include "IniText.h"

#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace inifile {

namespace {

// inih reads lines of at most this many bytes (its INI_MAX_LINE, with room for the line break).
constexpr std::size_t kMaxLine = 198;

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

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view fileText, std::string_view cp1252)
{
    return upper(decode(fileText)) == upper(cp1252);
}

// A section header's name, or false when the line is none.
bool sectionOf(std::string_view line, std::string_view& name)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    auto close = line.find(']');
    if (close == std::string_view::npos)
        return false;
    name = trim(line.substr(1, close - 1));
    return true;
}

// An entry line's name, or false for comments, blanks and headers.
bool entryOf(std::string_view line, std::string_view& name)
{
    line = trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[')
        return false;
    auto delimiter = line.find_first_of("=:");
    if (delimiter == std::string_view::npos)
        return false;
    name = trim(line.substr(0, delimiter));
    return true;
}

}

std::string decode(std::string_view fileText)
{
    return isValidUtf8(fileText) ? rt::fromUtf8(fileText) : std::string(fileText);
}

std::string upper(std::string_view cp1252)
{
    return rt::UPPER(cp1252);
}

bool fits(std::string_view section, std::string_view entry, std::string_view value)
{
    auto lineSafe = [](std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; };
    if (section.empty() || entry.empty() || !lineSafe(section) || !lineSafe(entry) || !lineSafe(value))
        return false;
    if (section.find(']') != std::string_view::npos || entry.find_first_of("=:;#[") != std::string_view::npos)
        return false;
    // inih reads a line that starts with a blank as the continuation of the
    // entry above it.
    if (entry.front() == ' ' || entry.front() == '\t')
        return false;
    // The value follows "entry = ", so a ';' at its start would open a comment.
    if (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.front() == ';'))
        return false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t'))
            return false;
    }
    return rt::toUtf8(entry).size() + 3 + rt::toUtf8(value).size() <= kMaxLine
        && rt::toUtf8(section).size() + 2 <= kMaxLine;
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
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (i == 0 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        std::string_view name;
        if (sectionOf(line, name)) {
            if (inSection)
                break; // the section ended without the entry
            inSection = sameName(name, section);
            if (inSection)
                lastOfSection = static_cast<std::ptrdiff_t>(i);
            continue;
        }
        if (!inSection)
            continue;
        if (!trim(line).empty())
            lastOfSection = static_cast<std::ptrdiff_t>(i);
        if (entryOf(line, name) && sameName(name, entry)) {
            std::string_view ending = line.ends_with("\r\n") ? "\r\n" : line.ends_with("\n") ? "\n" : "";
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

bool readFile(const std::string& path, std::string& text)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return !ec;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad())
        return false;
    text = std::move(all).str();
    return true;
}

bool writeFileAtomically(const std::string& path, std::string_view text)
{
    std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) {
        // Folders made here are the user's own.
        std::filesystem::path made;
        for (const auto& part : folder) {
            made /= part;
            if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    mode_t mode = 0600;
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode))
            return false;
        mode = old.st_mode & 07777;
    }
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0;
    const char* p = text.data();
    std::size_t left = text.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

}
