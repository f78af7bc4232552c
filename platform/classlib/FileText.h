#pragma once

// Whole files read and written for the class library's own files (the
// settings, the catalogues of translations).
//
// A read takes only a regular file, and no more of it than a limit fit for
// its kind (rt::readWholeFile). A write never leaves a file half written: it
// goes to a temporary file beside it that is synced and renamed over it.
// Every read-change-write of a file that two processes may write at once
// (two frames saving settings, two translators saving a catalogue) runs
// under the file's WriteLock, so that neither loses the other's change.

#include "ClassLib.h"

#include "runtime/WholeFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace filetext {

// Far beyond any real file of the kind, and still little to hold in memory.
inline constexpr std::size_t kSettingsLimit = std::size_t(1) << 20;   // 1 MiB
inline constexpr std::size_t kCatalogueLimit = std::size_t(16) << 20; // 16 MiB

// Reads `path` into `text`; a missing file reads as empty. nullopt when it
// was read, else why not, and `text` is left as it was.
CL_API std::optional<rt::FileFault> readFile(const std::string& path, std::size_t limit, std::string& text);
// Why, for the user (Spanish, without the file's name): "es una tubería con
// nombre, no un archivo normal".
CL_API std::string describe(const rt::FileFault& fault);

// Writes a temporary file beside `path` and renames it over `path`,
// keeping the old file's mode (0600 for a new file, and for one that
// replaces a symbolic link: the link's target keeps its own mode); makes
// the folder, each missing part for its owner alone (0700). On failure
// errno says why.
CL_API bool writeFileAtomically(const std::string& path, std::string_view text);

// The lock of `path` for its writers, held from construction to
// destruction. It is a file beside `path`, "<name>.lock", made for the owner
// alone and never opened through a link; it stays when unlocked (removing
// it would let two writers hold two locks). Taking it waits at most
// kLockPatienceSeconds for another holder. Once it is held, the temporary files
// that writers killed half way left beside `path` ("<name>.XXXXXX") are
// removed: no writer can be using one any more.
class CL_API WriteLock {
public:
    static constexpr int kLockPatienceSeconds = 10;

    explicit WriteLock(const std::string& path);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool held() const { return m_problem.empty(); }
    // Why it is not held, for the user (Spanish); empty when it is.
    const std::string& problem() const { return m_problem; }

private:
    // Takes the lock; why not, empty when it is held.
    std::string take(const std::string& path);

    int m_fd = -1;
    std::string m_problem;
};

}
