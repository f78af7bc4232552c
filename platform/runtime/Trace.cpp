#include "Trace.h"

#include "Cp1252.h"
#include "FixedString.h"
#include "Thread.h"
#include "WholeFile.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rt::trace {

namespace {

struct Journal {
    std::mutex mutex;
    FILE* file = nullptr;
    bool capturing = false;
    std::vector<std::string> lines;
    // file || capturing, into detail::journalOn; changed under the lock.
    void update() { detail::journalOn.store(file || capturing, std::memory_order_release); }
};

std::string notRegular(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return "it is a symbolic link, which the trace never follows";
    return "it is " + fileTypeText(static_cast<unsigned>(st.st_mode & S_IFMT)) + ", not a regular file";
}

// Why `path` cannot be the journal, after open() failed with `error`.
std::string refusal(const std::string& path, int error)
{
    struct stat st { };
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return notRegular(st);
    return std::strerror(error);
}

// The journal's file is the user's own: made for the owner alone whatever
// the umask, never opened through a link (one planted where the trace goes
// would have it truncate the file it points to), and only a regular file
// (a named pipe would hold the program in open() until someone read it).
FILE* openJournal(const std::string& path, std::string* problem)
{
    auto refuse = [&](std::string why, int fd) -> FILE* {
        if (problem)
            *problem = std::move(why);
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return refuse(refusal(path, errno), -1);
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return refuse(std::strerror(errno), fd);
    if (!S_ISREG(st.st_mode))
        return refuse(notRegular(st), fd);
    // Truncated only now that it is known to be a file of its own.
    if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return refuse(std::strerror(errno), fd);
    FILE* file = ::fdopen(fd, "w");
    if (!file)
        return refuse(std::strerror(errno), fd);
    return file;
}

// Never destroyed: threads may still write while the process ends.
Journal& journal()
{
    static Journal* j = [] {
        auto* made = new Journal;
        if (const char* path = std::getenv("QURVO_TRACE"); path && *path)
            made->file = openJournal(path, nullptr);
        made->update();
        return made;
    }();
    return *j;
}

void appendEscaped(std::string& out, std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (char c : utf8) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            // One event is one line: no control character may break it.
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
}

}

namespace detail {
std::atomic<bool> journalOn { false };
}

namespace {
// The journal is made (and QURVO_TRACE opened) when the runtime is loaded,
// so that enabled() is right before anything is started or posted.
[[maybe_unused]] const bool g_journalMade = (journal(), true);
}

void write(std::string_view kind, std::string_view rest)
{
    // journal() first: a line written while the runtime is still being
    // loaded must not be lost to a flag not yet set.
    auto& j = journal();
    if (!enabled())
        return;
    std::string line = std::to_string(THREAD());
    line += ' ';
    line += kind;
    if (!rest.empty()) {
        line += ' ';
        line += rest;
    }
    std::lock_guard lock(j.mutex);
    if (j.file) {
        std::fwrite(line.data(), 1, line.size(), j.file);
        std::fputc('\n', j.file);
        std::fflush(j.file);
    }
    if (j.capturing)
        j.lines.push_back(std::move(line));
}

std::string quote(std::string_view cp1252)
{
    std::string out = "\"";
    appendEscaped(out, toUtf8(CLIP(cp1252)));
    out += '"';
    return out;
}

std::string quoteField(std::string_view cp1252)
{
    std::string out = quote(cp1252);
    if (CLIP(cp1252).size() != cp1252.size())
        out += '[' + std::to_string(cp1252.size()) + ']';
    return out;
}

std::string ref(const void* p)
{
    if (!p)
        return "null";
    char buf[2 + 16 + 1];
    std::snprintf(buf, sizeof buf, "0x%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return buf;
}

bool openFile(const std::string& path, std::string* problem)
{
    FILE* f = openJournal(path, problem);
    if (!f)
        return false;
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    if (j.file)
        std::fclose(j.file);
    j.file = f;
    j.update();
    return true;
}

void closeFile()
{
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    if (j.file)
        std::fclose(j.file);
    j.file = nullptr;
    j.update();
}

void startCapture()
{
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    j.lines.clear();
    j.capturing = true;
    j.update();
}

void stopCapture()
{
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    j.capturing = false;
    j.update();
}

std::vector<std::string> captured()
{
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    return j.lines;
}

void clearCaptured()
{
    auto& j = journal();
    std::lock_guard lock(j.mutex);
    j.lines.clear();
}

}
