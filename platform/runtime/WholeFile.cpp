/*
 * Reads a regular file into a string under a size limit, and words sizes and file types for
 * messages. The path is checked before opening and the open descriptor again after it, then a loop
 * reads until end of file or one byte past the limit. Each way of failing comes back as a
 * FileFault built by the small helpers, and the caller's string changes only on success.
 */
#include "WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt {

namespace {

FileFault failed(FileFault::Kind kind, int error = 0)
{
    FileFault fault;
    fault.kind = kind;
    fault.error = error;
    return fault;
}

FileFault notAFile(const struct stat& st)
{
    FileFault fault = failed(FileFault::Kind::NotAFile);
    fault.type = static_cast<unsigned>(st.st_mode & S_IFMT);
    return fault;
}

FileFault tooLarge(std::size_t limit)
{
    FileFault fault = failed(FileFault::Kind::TooLarge);
    fault.limit = limit;
    return fault;
}

// Closes the descriptor on every return path. Copying is deleted because two owners would close
// the same number twice, the second time perhaps hitting a file opened since.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}

std::optional<FileFault> readWholeFile(const std::string& path, std::size_t limit, std::string& text, unsigned* mode)
{
    // Looked at before it is opened: opening a device may already do
    // something (a tape rewinds), and a pipe is better never opened.
    struct stat st { };
    // stat() follows links, so a link to a regular file is accepted and a dangling one counts as
    // Missing.
    if (::stat(path.c_str(), &st) != 0)
        return failed(errno == ENOENT ? FileFault::Kind::Missing : FileFault::Kind::Failed, errno);
    if (!S_ISREG(st.st_mode))
        return notAFile(st);
    // O_NONBLOCK: should a pipe have taken the file's place since, open()
    // still returns, and fstat() tells.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return failed(errno == ENOENT ? FileFault::Kind::Missing : FileFault::Kind::Failed, errno);
    // Overwrites `st`, so the size and mode used below belong to the file actually opened.
    if (::fstat(fd.get(), &st) != 0)
        return failed(FileFault::Kind::Failed, errno);
    if (!S_ISREG(st.st_mode))
        return notAFile(st);
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit)
        return tooLarge(limit);

    // One byte more than the limit is asked for, so that a file that grew
    // past its size (or a system file whose size says nothing) is caught.
    std::string buffer(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == buffer.size()) {
            if (buffer.size() > limit)
                break;
            // With limit 100 and a reported size of 0, the buffer grows 1, 2, 4 and so on to 64,
            // then 101, never further.
            buffer.resize(std::min(buffer.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd.get(), buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int why = errno;
            std::fill(buffer.begin(), buffer.end(), '\0');
            return failed(FileFault::Kind::Failed, why);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        return tooLarge(limit);
    }
    buffer.resize(got);
    // The first touch of the caller's string; every failure has returned before this.
    text.swap(buffer);
    if (mode)
        *mode = static_cast<unsigned>(st.st_mode);
    return std::nullopt;
}

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = 1024 * kKiB;
    // Only exact multiples take the larger unit, so nothing is rounded: 1536 stays "1536 bytes",
    // and 1572864 gives "1536 KiB".
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0)
        return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string fileTypeText(unsigned type)
{
    // Expects the permission bits already masked off; with them no case would match.
    switch (type) {
    case S_IFIFO: return "a named pipe";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFDIR: return "a folder";
    case S_IFSOCK: return "a socket";
    case S_IFLNK: return "a symbolic link";
    case S_IFREG: return "a regular file";
    }
    return "something that is not a file";
}

}
