/*
 * Reads text files up to a size limit, replaces them whole through a temporary file and a rename,
 * and keeps writers apart with a lock on a neighbouring ".lock" file. A reader opening the path
 * meets the old content or the new, not a half-written mix. writeFileAtomically() does not take
 * the lock itself: a caller that needs exclusion holds a WriteLock on the same path around the
 * write, and around the read too when the new text depends on the old. Taking the lock also clears
 * temporaries that killed writers left.
 */
#include "FileText.h"

#include "Database.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filetext {

namespace {

// Expects the file-type bits alone: a whole st_mode such as 040755 matches no case until it is
// masked with S_IFMT, which leaves S_IFDIR (040000).
std::string typeText(unsigned type)
{
    switch (type) {
    case S_IFIFO: return "una tubería con nombre";
    case S_IFCHR: return "un dispositivo de caracteres";
    case S_IFBLK: return "un dispositivo de bloques";
    case S_IFDIR: return "una carpeta";
    case S_IFSOCK: return "un socket";
    case S_IFLNK: return "un enlace simbólico";
    }
    return "algo que no es un archivo";
}

// What mkstemp() makes of "<name>.XXXXXX".
bool isTemporaryOf(std::string_view entry, std::string_view name)
{
    constexpr std::size_t kRandom = 6;
    // For the name "a.txt" (5 characters) an entry must have 5 + 1 + 6 = 12, as "a.txt.Ab3xYz"
    // has; "a.txt.lock" has 10 and is left alone.
    if (entry.size() != name.size() + 1 + kRandom || !entry.starts_with(name) || entry[name.size()] != '.')
        return false;
    for (char c : entry.substr(name.size() + 1)) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

// The temporaries of `path` that killed writers left: the owner's regular
// files only.
void removeLeftTemporaries(const std::string& path)
{
    const std::filesystem::path target(path);
    // A bare name like "a.txt" has no parent path, and opendir() fails on an empty string.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const std::string name = target.filename().string();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, name))
            continue;
        struct stat st { };
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == me)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

}

std::optional<rt::FileFault> readFile(const std::string& path, std::size_t limit, std::string& text)
{
    std::optional<rt::FileFault> fault = rt::readWholeFile(path, limit, text);
    // A missing file reads as an empty text, not as a fault; the other faults go back to the
    // caller for describe().
    if (fault && fault->kind == rt::FileFault::Kind::Missing) {
        text.clear();
        return std::nullopt;
    }
    return fault;
}

std::string describe(const rt::FileFault& fault)
{
    switch (fault.kind) {
    case rt::FileFault::Kind::NotAFile: return "es " + typeText(fault.type) + ", no un archivo normal";
    case rt::FileFault::Kind::TooLarge:
        return "ocupa más de " + rt::sizeText(fault.limit) + ", lo más que se lee de un archivo así";
    case rt::FileFault::Kind::Missing:
    case rt::FileFault::Kind::Failed: break;
    }
    return std::strerror(fault.error);
}

// On false the old file is still in place and the reason is left in errno, which WriteLock::take()
// and callers can turn into text.
bool writeFileAtomically(const std::string& path, std::string_view text)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !database::makeFolders(folder))
        return false;
    // lstat: a link in the file's place is replaced by the new file, and
    // what it pointed to keeps its mode; the new file does not take it.
    mode_t mode = 0600;
    struct stat old { };
    if (::lstat(path.c_str(), &old) == 0) {
        if (S_ISREG(old.st_mode)) {
            mode = old.st_mode & 07777;
        } else if (!S_ISLNK(old.st_mode)) {
            // A folder, a pipe or a device is nothing to write over.
            errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
            return false;
        }
    }
    // The temporary stands beside its target because rename() cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // mkstemp() creates the file as 0600; the final mode is set before any text goes in, and
    // fchmod() is not narrowed by the umask.
    bool ok = ::fchmod(fd, mode) == 0;
    const char* p = text.data();
    std::size_t left = text.size();
    while (ok && left > 0) {
        // write() may take only part: of 10 bytes it may accept 4, and the loop goes on with the
        // other 6.
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on an
    // empty or partial file.
    ok = ok && ::fsync(fd) == 0;
    // close() stands first so that the descriptor is released even after an earlier failure.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // unlink() may overwrite errno, so the first reason is kept across it.
        const int why = errno;
        ::unlink(temp.c_str());
        errno = why;
    }
    return ok;
}

WriteLock::WriteLock(const std::string& path)
{
    if (std::string why = take(path); !why.empty()) {
        m_problem = "no se puede bloquear " + path + " para escribirlo (" + path + ".lock: " + why + ")";
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
}

std::string WriteLock::take(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !database::makeFolders(folder))
        return std::strerror(errno);
    const std::string lockPath = path + ".lock";
    // O_NOFOLLOW makes a link at the lock's path fail with ELOOP, and O_NONBLOCK keeps the open
    // from waiting on a special file, which the type check below then refuses.
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return errno == ELOOP ? std::string("es un enlace simbólico") : std::string(std::strerror(errno));
    struct stat st { };
    if (::fstat(m_fd, &st) != 0)
        return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "es " + typeText(static_cast<unsigned>(st.st_mode & S_IFMT)) + ", no un archivo normal";

    // A bounded wait: a writer that hangs holding the lock must not hang
    // every other one with it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kLockPatienceSeconds);
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS)
            return {}; // a file system without locks: written as before, unlocked
        if (errno != EWOULDBLOCK)
            return std::strerror(errno);
        if (std::chrono::steady_clock::now() >= until)
            return "otro proceso lo tiene bloqueado desde hace más de " + std::to_string(kLockPatienceSeconds) + " s";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only under the lock: without it, a matching temporary could belong to another writer still
    // filling it. The unlocked return above skips this step for that reason.
    removeLeftTemporaries(path);
    return {};
}

// The ".lock" file stays on disk: if it were removed, one process could hold the old file's lock
// while another locked a new file of the same name.
WriteLock::~WriteLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the last descriptor lets the lock go
}

}
