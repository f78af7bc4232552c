#pragma once

// Whole files read and written for the class library's own files (the
// settings, the catalogues of translations). A write never leaves a file
// half written: it goes to a temporary file beside it that is renamed over
// it. On failure errno says why.

#include <string>
#include <string_view>

namespace filetext {

// A missing file reads as empty (true); an unreadable one fails.
bool readFile(const std::string& path, std::string& text);
// Writes a temporary file beside `path` and renames it over `path`,
// keeping the old file's mode (0600 for a new file; a new folder is 0700).
bool writeFileAtomically(const std::string& path, std::string_view text);

}
