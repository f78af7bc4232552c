#pragma once

// The text side of INIClass: turning the file's bytes into the system's
// Windows-1252 and back, and rewriting one entry's line of an INI text
// while every other line keeps its bytes. Lines are read as inih reads
// them (an indented line after an entry continues it, a section name is
// taken between its brackets as it stands), so that the line changed is the
// one the reader takes for the entry. Internal to the class library.

#include "INIClass.h"

#include <map>
#include <string>
#include <string_view>

namespace inifile {

// The entries as INIClass keeps them: Windows-1252, names without regard to
// case, the first occurrence of a repeated entry.
using Entries = std::map<std::string, std::map<std::string, std::string, INIClass::CaseLess>, INIClass::CaseLess>;

// A text read from the file: UTF-8 when it is valid UTF-8, else taken as
// Windows-1252 bytes already.
std::string decode(std::string_view fileText);
std::string upper(std::string_view cp1252);

// Whether the entry can be written on one line that inih reads back as it was.
bool fits(std::string_view section, std::string_view entry, std::string_view value);

// `text` is the INI file's bytes; section, entry and value are Windows-1252.
// Replaces the first line of the entry in the section, or adds the entry at
// the end of the section, or adds the section at the end.
std::string withEntry(std::string_view text, std::string_view section, std::string_view entry, std::string_view value);

// The entries inih reads from `text`, exactly as it reads them from a file.
Entries parse(std::string_view text);
// Whether `after` reads as `before` with the entry set to `value` and
// nothing else changed.
bool readsBack(const Entries& before, const Entries& after, std::string_view section, std::string_view entry,
    std::string_view value);

}
