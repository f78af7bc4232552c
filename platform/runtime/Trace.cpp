#include "Trace.h"

#include "Cp1252.h"
#include "FixedString.h"
#include "Thread.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>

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

// Never destroyed: threads may still write while the process ends.
Journal& journal()
{
    static Journal* j = [] {
        auto* made = new Journal;
        if (const char* path = std::getenv("QURVO_TRACE"); path && *path)
            made->file = std::fopen(path, "we");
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

bool openFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "we");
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
