#pragma once

// An INI-file manager. Entries are read through inih, which is byte-clean;
// texts are Windows-1252 inside the system and the file holds them as UTF-8
// (a file written by older tools in Windows-1252 is read as such).
//
// A relative file name is taken from the user's configuration folder,
// $XDG_CONFIG_HOME/qurvo/ (~/.config/qurvo/ when that is unset); while the
// user has no such file, the first one of the system-wide folders
// ($XDG_CONFIG_DIRS, each with qurvo/) is read instead, and the first
// Update() writes the user's file from it. An absolute name is used as it
// is. Section and entry names compare without regard to
// case, as INI files always have. Update() changes only the entry's own
// line: other sections, entries and comments keep their bytes, and the file
// is written to a temporary file and renamed over the old one, so that a
// failed write leaves the old file whole. It reads the file as it is then,
// under the file's lock (FileText.h), so that what another process saved
// meanwhile stays too.

#include "ClassLib.h"

#include "runtime/WholeFile.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class CL_API INIClass {
public:
    INIClass();
    virtual ~INIClass();

    // The two numbers are kept as given; the file is read if it exists, and
    // a missing file is an empty one that the first Update() creates.
    void Init(std::string_view fileName, long a, long b);
    void Kill();

    // The entry's value, or an empty text when there is none.
    std::string TryFetch(std::string_view section, std::string_view entry) const;
    std::string Fetch(std::string_view section, std::string_view entry, std::string_view fallback) const;
    // Writes the entry and saves the file at once. Trailing blanks of the
    // value are dropped. True only when reading the saved file gives the
    // entry this value and every other entry as before. False, with nothing
    // changed, when the manager is not initialised, the entry cannot be held
    // on one INI line (a line break or NUL; white space at either end of the
    // section, the name or the value; ';' or ']' in the section; a leading
    // ';' or a " ;" in the value that would read as a comment; a section
    // name or a line longer than the reader takes), the file would not read
    // back so, or it cannot be written.
    bool Update(std::string_view section, std::string_view entry, std::string_view value);

    // What Init was given; copies, read under the lock like every member.
    std::string fileName() const;
    long initValue1() const;
    long initValue2() const;
    bool isInitialised() const;
    // The file written, and read when it exists.
    std::string path() const;
    // The file the entries were read from: path(), or a system-wide file
    // while the user has none of their own.
    std::string sourcePath() const;
    // Why sourcePath() could not be read at Init (something other than a
    // regular file, longer than filetext::kSettingsLimit, unreadable);
    // nullopt when it was read or is missing. A file that could not be read
    // gives no entries, and Update() never writes over it.
    std::optional<rt::FileFault> readFault() const;

    struct CaseLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

private:
    bool save(std::string_view section, std::string_view entry, std::string_view value);

    // One manager may serve several threads (the module's ModuleINI does),
    // and Init or Kill may run while others read: every member below is read
    // and written under m_mutex only.
    mutable std::mutex m_mutex;
    std::string m_fileName;
    std::string m_path;
    std::string m_source;
    long m_a = 0;
    long m_b = 0;
    bool m_initialised = false;
    std::optional<rt::FileFault> m_readFault;
    std::map<std::string, std::map<std::string, std::string, CaseLess>, CaseLess> m_entries;
};
