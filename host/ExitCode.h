#pragma once

// What the program's exit status says, for scripts and tests that run it.
//
// An exit code travels as an Exit, which no number becomes without its
// name; code() gives the number only where the process ends: main's return
// and a last _Exit. tests/host/ExitCodeTest.cpp fails on a number written
// there instead.

namespace host {

enum class Exit : int {
    Ok = 0,
    Usage = 2,        // a bad option or setting, or a file it names that cannot be used
    Setup = 3,        // the launcher library, the database or a helper program cannot be used
    ScriptFailed = 4, // a step of a scripted session failed (said on stderr)
    ThreadsLeft = 5,  // a started thread did not end in time; the launcher's Kill was not called
    NoDisplay = 6,    // no window system to show the windows on
};

constexpr int code(Exit exit) { return static_cast<int>(exit); }

}
