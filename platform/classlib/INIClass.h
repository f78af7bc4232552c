#pragma once

// An INI-file manager. Entries are read and written through inih, which is
// byte-clean; texts are Windows-1252 inside the system and the file keeps
// them as UTF-8.

#include "ClassLib.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

class CL_API INIClass {
public:
    INIClass();
    virtual ~INIClass();

    // `fileName` relative paths are taken from the current directory. The two
    // numbers are kept as given; the file is read if it exists.
    void Init(std::string_view fileName, long a, long b);
    void Kill();

    std::string TryFetch(std::string_view section, std::string_view entry) const;
    std::string Fetch(std::string_view section, std::string_view entry, std::string_view fallback) const;
    // Writes the entry and saves the file at once. False when the file cannot be written.
    bool Update(std::string_view section, std::string_view entry, std::string_view value);

    const std::string& fileName() const { return m_fileName; }
    long initValue1() const { return m_a; }
    long initValue2() const { return m_b; }
    bool isInitialised() const { return m_initialised; }

private:
    bool save() const;

    mutable std::mutex m_mutex;
    std::string m_fileName;
    long m_a = 0;
    long m_b = 0;
    bool m_initialised = false;
    std::map<std::string, std::map<std::string, std::string>> m_entries;
};
