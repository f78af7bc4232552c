/*
 * Finds the launcher library on disk, loads it and calls into it through procedures resolved by
 * name. defaultPath() picks a file from candidatePaths(), open() loads it, and init() and kill()
 * then go through the stored pointers. Until an open() has succeeded those pointers are null and
 * both calls do nothing.
 */
#include "LauncherLibrary.h"

#include "protocol/FrameProtocol.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

namespace host {

namespace {

constexpr const char* kLibraryName = "libqurvo.so";

}

std::string LauncherLibrary::executableDir()
{
    std::error_code ec;
    // The error_code overload reports a failure instead of throwing; the working directory is the
    // answer then.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ".";
    return exe.parent_path().string();
}

std::vector<std::string> LauncherLibrary::candidatePaths(const std::string& executableDir)
{
    namespace fs = std::filesystem;
    // For /opt/app/bin the prefix is /opt/app, so the first candidate is
    // /opt/app/lib/qurvo/libqurvo.so.
    const fs::path prefix = fs::path(executableDir).parent_path();
    std::vector<std::string> paths;
    paths.push_back((prefix / "lib" / "qurvo" / kLibraryName).string());
#ifdef QURVO_LIBDIR_FROM_BINDIR
    paths.push_back((fs::path(executableDir) / QURVO_LIBDIR_FROM_BINDIR / kLibraryName).lexically_normal().string());
#endif
    paths.push_back((fs::path(executableDir) / kLibraryName).string());
    paths.push_back((prefix / "lib64" / "qurvo" / kLibraryName).string());
    return paths;
}

std::string LauncherLibrary::defaultPath()
{
    const auto paths = candidatePaths(executableDir());
    for (const auto& p : paths) {
        std::error_code ec;
        if (std::filesystem::exists(p, ec))
            return p;
    }
    return paths.front();
}

bool LauncherLibrary::open(const std::string& path)
{
    m_path = path;
    m_error.clear();
    // Drops an older error, so that the text read below belongs to this dlopen().
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        m_error = "cannot load the launcher library " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    auto resolve = [&](const char* name) -> void* {
        dlerror();
        void* symbol = dlsym(handle, name);
        // The first missing name is the one reported; later failures leave m_error as it is.
        if (!symbol && m_error.empty()) {
            const char* why = dlerror();
            m_error = "the launcher library " + path + " does not export " + name + ": "
                + (why ? why : "symbol is null");
        }
        return symbol;
    };
    void* init = resolve(qurvo::Export::Init);
    void* kill = resolve(qurvo::Export::Kill);
    void* treeApp = resolve(qurvo::Export::TreeApp);
    // The members are set only once all the names were found, so a failed open() stores no pointer
    // into the library it closes.
    if (!m_error.empty()) {
        dlclose(handle);
        return false;
    }
    m_handle = handle;
    m_init = reinterpret_cast<InitProcedure>(init);
    m_kill = reinterpret_cast<KillProcedure>(kill);
    m_treeApp = reinterpret_cast<TreeAppProcedure>(treeApp);
    return true;
}

void LauncherLibrary::init(ErrorClass* errors, INIClass* ini)
{
    if (m_init)
        m_init(errors, ini);
}

void LauncherLibrary::kill()
{
    if (!m_kill || m_killed)
        return;
    // Set before the call, so that a kill() made from within m_kill() returns at once.
    m_killed = true;
    m_kill();
}

}
