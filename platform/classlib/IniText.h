#pragma once

// The text side of INIClass: turning the file's bytes into the system's
// Windows-1252 and back, and rewriting one entry's line of an INI text
// while every other line keeps its bytes. Internal to the class library.

#include <string>
#include <string_view>

namespace inifile {

// A text read from the file: UTF-8 when it is valid UTF-8, else taken as
// Windows-1252 bytes already.
std::string decode(std::string_view fileText);
std::string upper(std::string_view cp1252);

// Whether the entry can be written on one line that inih reads back as it was.
bool fits(std::string_view section, std::string_view entry, std::string_view value);

// `text` is the INI file's bytes; section, entry and value are Windows-1252.
// Replaces the first line of the entry in the section, or adds the entry at
// the end of the section, or adds the section at the end.
std::string withEntry(std::string_view text, std::string_view section, std::string_view entry,
    std::string_view value);

// A missing file reads as empty (true); an unreadable one fails.
bool readFile(const std::string& path, std::string& text);
// Writes a temporary file beside `path` and renames it over `path`,
// keeping the old file's mode (0600 for a new file; a new folder is 0700).
bool writeFileAtomically(const std::string& path, std::string_view text);

}
