/*
 * Builds the user's and the system's folder paths from environment variables by plain string
 * joining, and tries them in order of importance to find a configuration file. An empty string
 * stands for an unset variable and for an unknown folder alike, so each step tests for empty
 * before it appends anything. No folder is created here.
 */
#include "UserFolders.h"

#include <cstdlib>
#include <filesystem>

namespace rt {

namespace {

constexpr std::string_view kOurs = "/qurvo";

std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $<xdg>/qurvo, else $HOME/<fallback>/qurvo, else empty.
std::string folder(const char* xdg, std::string_view fallback)
{
    if (std::string base = variable(xdg); !base.empty())
        return base + std::string(kOurs);
    if (std::string home = variable("HOME"); !home.empty())
        return home + "/" + std::string(fallback) + std::string(kOurs);
    return {};
}

}

std::string userConfigFolder() { return folder("XDG_CONFIG_HOME", ".config"); }

std::string userDataFolder() { return folder("XDG_DATA_HOME", ".local/share"); }

std::vector<std::string> configSearchFolders()
{
    std::vector<std::string> out;
    if (std::string user = userConfigFolder(); !user.empty())
        out.push_back(std::move(user));
    std::string dirs = variable("XDG_CONFIG_DIRS");
    if (dirs.empty())
        dirs = "/etc/xdg";
    // Empty items are skipped: "/a::/b" gives /a/qurvo from 0 to 2, nothing at 3, /b/qurvo from 4
    // to 6, and ends at start 7.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        if (end > start)
            out.push_back(dirs.substr(start, end - start) + std::string(kOurs));
        start = end + 1;
    }
    return out;
}

std::string findConfigFile(std::string_view name)
{
    // With an error code the test does not throw: a folder that is missing or cannot be read
    // counts as no match.
    std::error_code ec;
    for (const auto& dir : configSearchFolders()) {
        std::string candidate = dir + "/" + std::string(name);
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return {};
}

}
