#pragma once

// Qt keeps a user's runtime files in $XDG_RUNTIME_DIR; on a machine without
// one (CI, a root shell) it makes $TMPDIR/runtime-<user> and leaves it there.
// A test program with none gets a private folder for the run instead,
// removed with everything in it when the program ends.

#include "TempFolder.h"

#include <cstdlib>
#include <optional>

class RuntimeFolder {
public:
    RuntimeFolder()
    {
        const char* set = std::getenv("XDG_RUNTIME_DIR");
        if (set && *set)
            return;
        m_folder.emplace(); // made 0700, as Qt wants it
        ::setenv("XDG_RUNTIME_DIR", m_folder->path().c_str(), 1);
    }
    ~RuntimeFolder()
    {
        if (m_folder)
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::optional<TempFolder> m_folder;
};
