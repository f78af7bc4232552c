#pragma once

// Files the system reads whole (the settings, the catalogues of
// translations, a script, the password file, a trace to print): only a
// regular file, and never more of it than a limit fit for its kind. Anything
// else in its place (a named pipe, a device, a folder, a link to one) is
// refused without being read, and opening never waits: a named pipe with no
// writer would block open() for good, and /dev/zero would never end.
//
// The caller says why in its own words, from the fault.

#include "Export.h"

#include <cstddef>
#include <optional>
#include <string>

namespace rt {

struct FileFault {
    enum class Kind {
        Missing,  // nothing by that name
        NotAFile, // something other than a regular file; `type` says what
        TooLarge, // longer than `limit`
        Failed,   // the system refused; `error` says why
    };
    Kind kind = Kind::Failed;
    int error = 0;         // errno, for Missing and Failed
    unsigned type = 0;     // st_mode & S_IFMT, for NotAFile
    std::size_t limit = 0; // for TooLarge
};

// Reads the regular file `path` into `text`, at most `limit` bytes; nullopt
// when it did, else why not (and `text` is left as it was). `mode`, when
// given, gets the file's st_mode.
RT_API std::optional<FileFault> readWholeFile(
    const std::string& path, std::size_t limit, std::string& text, unsigned* mode = nullptr);

// A limit as people read it: "1 MiB", "64 KiB", "100 bytes".
RT_API std::string sizeText(std::size_t bytes);
// What a file of that type (st_mode & S_IFMT) is, in English: "a named
// pipe", "a folder", "a character device"...
RT_API std::string fileTypeText(unsigned type);

}
