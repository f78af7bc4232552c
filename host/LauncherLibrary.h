#pragma once

// The launcher library, libqurvo.so, opened by path.
//
// The host frame does not link the launcher: it opens it at run time with
// dlopen(RTLD_NOW | RTLD_LOCAL), so that a missing or broken library is a
// clear message and a non-zero exit rather than a loader failure before
// main(). The three procedures are found by their system names.

#include <string>
#include <vector>

class ErrorClass;
class INIClass;

namespace host {

class LauncherLibrary {
public:
    using InitProcedure = void (*)(ErrorClass*, INIClass*);
    using KillProcedure = void (*)();
    using TreeAppProcedure = void (*)();

    LauncherLibrary() = default;
    LauncherLibrary(const LauncherLibrary&) = delete;
    LauncherLibrary& operator=(const LauncherLibrary&) = delete;
    // The library stays loaded until the process ends: threads it started
    // may still be unwinding through its code when the host returns.
    ~LauncherLibrary() = default;

    // Where the library is looked for, first existing one wins: beside the
    // executable in the private library folder of the build tree
    // (<exe dir>/../lib/qurvo), the installed private folder at its place
    // relative to bin/ (<exe dir>/../lib/<multiarch>/qurvo by default), the
    // executable's own folder (a program installed in the private folder,
    // as the scripted-session driver is), and the private folder under a
    // lib64 layout.
    static std::vector<std::string> candidatePaths(const std::string& executableDir);
    static std::string executableDir();
    // The first candidate that exists; the first candidate when none does,
    // so that the error names where the library was expected.
    static std::string defaultPath();

    // Opens `path` and resolves QURVO:INIT, QURVO:KILL and QURVO:TREEAPP.
    // On failure returns false and error() names the library and dlerror().
    bool open(const std::string& path);

    const std::string& path() const { return m_path; }
    const std::string& error() const { return m_error; }

    // QURVO:INIT with the host's own handler and INI manager.
    void init(ErrorClass* errors, INIClass* ini);
    // QURVO:KILL, at most once however often it is asked for.
    void kill();
    TreeAppProcedure treeApp() const { return m_treeApp; }
    bool killed() const { return m_killed; }

private:
    std::string m_path;
    std::string m_error;
    void* m_handle = nullptr;
    InitProcedure m_init = nullptr;
    KillProcedure m_kill = nullptr;
    TreeAppProcedure m_treeApp = nullptr;
    bool m_killed = false;
};

}
