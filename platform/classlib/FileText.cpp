/*
 * Reads a file whole, and replaces one by way of a temporary file in the same folder, so that the
 * rename stays within one file system and readers see either the old text or the new.
 */
#include "FileText.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filetext {

bool readFile(const std::string& path, std::string& text)
{
    // A missing file leaves `text` as it came, so callers pass in an empty string.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return !ec;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    // An empty file sets the fail bit on `all`, not on `in`, and so still counts as read.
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
    struct stat old { };
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            errno = EISDIR;
            return false;
        }
        mode = old.st_mode & 07777;
    }
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp() creates the file as 0600, so an old file's mode must be put back.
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
    // close() stands first so that the descriptor is released even after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // unlink() may overwrite errno, which the caller reads for the cause.
        const int why = errno;
        ::unlink(temp.c_str());
        errno = why;
    }
    return ok;
}

}
