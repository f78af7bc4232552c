#pragma once

// What a test plants where the system expects one of its own files (the
// settings, a catalogue, a script, the password file, the trace): each must
// be refused, said so, and left as it was.
//
// A named pipe is the one that could take the suite down with it: opening
// one waits for its other end, so a reader that does not refuse it would
// hang the test for good. The planted pipe keeps a way out: a thread of its
// own that, once the patience is spent, opens both of its ends without
// waiting, which lets any open() stuck on it return (and a reader then finds
// it empty); rescued() says that the code under test had blocked.

#include "Waiting.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

enum class Hostile {
    NamedPipe,     // mkfifo
    LinkToDevZero, // a symbolic link to /dev/zero, which never ends
    Oversized,     // a regular file one byte longer than the reader's limit
};

// Each, with why the system says it refused it: in the class library's
// messages (Spanish) and in the host's (English). A file over the limit is
// said so with the limit, which in() adds.
struct HostileCase {
    Hostile kind;
    const char* spanish;
    const char* english;
    std::string in(const char* language, const char* limit) const
    {
        return std::string(language) + (kind == Hostile::Oversized ? limit : "");
    }
};

inline constexpr HostileCase kHostileCases[] = {
    { Hostile::NamedPipe, "es una tubería con nombre, no un archivo normal", "it is a named pipe, not a regular file" },
    { Hostile::LinkToDevZero, "es un dispositivo de caracteres, no un archivo normal",
        "it is a character device, not a regular file" },
    { Hostile::Oversized, "ocupa más de ", "it is larger than " },
};

inline const char* nameOf(Hostile kind)
{
    switch (kind) {
    case Hostile::NamedPipe: return "a named pipe";
    case Hostile::LinkToDevZero: return "a link to /dev/zero";
    case Hostile::Oversized: return "a file over the limit";
    }
    return "?";
}

class HostileFile {
public:
    // `limit`: the reader's, for Oversized (made sparse, so it costs no disk).
    HostileFile(Hostile kind, std::string path, std::size_t limit = 0)
        : m_kind(kind)
        , m_path(std::move(path))
        , m_size(static_cast<off_t>(limit) + 1)
    {
        switch (kind) {
        case Hostile::NamedPipe:
            m_planted = ::mkfifo(m_path.c_str(), 0600) == 0;
            if (m_planted)
                m_rescuer = std::thread([this] { rescue(); });
            break;
        case Hostile::LinkToDevZero: m_planted = ::symlink("/dev/zero", m_path.c_str()) == 0; break;
        case Hostile::Oversized: {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            m_planted = fd >= 0 && ::ftruncate(fd, m_size) == 0;
            if (fd >= 0)
                ::close(fd);
            break;
        }
        }
    }
    ~HostileFile()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_rescuer.joinable())
            m_rescuer.join();
        if (m_keptOpen >= 0)
            ::close(m_keptOpen);
    }
    HostileFile(const HostileFile&) = delete;
    HostileFile& operator=(const HostileFile&) = delete;

    bool planted() const { return m_planted; }
    const std::string& path() const { return m_path; }
    // Whether code under test was found stuck in open() on the pipe.
    bool rescued() const
    {
        std::lock_guard lock(m_mutex);
        return m_rescued;
    }
    // Whether it is still what was planted: nothing wrote over it or put
    // something else in its place.
    bool untouched() const
    {
        struct stat st { };
        if (::lstat(m_path.c_str(), &st) != 0)
            return false;
        switch (m_kind) {
        case Hostile::NamedPipe: return S_ISFIFO(st.st_mode);
        case Hostile::LinkToDevZero: {
            char target[64] = {};
            return S_ISLNK(st.st_mode) && ::readlink(m_path.c_str(), target, sizeof target - 1) == 9
                && std::string(target) == "/dev/zero";
        }
        case Hostile::Oversized: return S_ISREG(st.st_mode) && st.st_size == m_size;
        }
        return false;
    }

private:
    void rescue()
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, rttest::kPatience, [this] { return m_stop; }))
            return;
        m_rescued = true;
        // A writer stuck in open() needs a reader, which stays; a reader
        // needs a writer, which comes and goes, so that it reads the end.
        m_keptOpen = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (!m_stop) {
            const int writer = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
            m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stop; });
        }
    }

    Hostile m_kind;
    std::string m_path;
    off_t m_size;
    bool m_planted = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_rescued = false;
    int m_keptOpen = -1;
    std::thread m_rescuer;
};
