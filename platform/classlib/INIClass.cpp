/*
 * Keeps an INI file's entries in memory and saves each change straight to disk. Init() settles
 * which file to read, the user's own or a system-wide one, and parses it into m_entries; Fetch()
 * then answers from that map without touching the disk. Update() checks the new text, has save()
 * rewrite the file as it stands on disk, and changes the map only once that has worked. save()
 * takes no mutex itself and relies on Update() already holding m_mutex.
 */
#include "INIClass.h"

#include "FileText.h"
#include "IniText.h"

#include "runtime/Cp1252.h"
#include "runtime/FixedString.h"
#include "runtime/Trace.h"
#include "runtime/UserFolders.h"

#include <filesystem>

// Names that differ only in case are neither less than the other, so "Main" and "MAIN" are one key
// in the maps.
bool INIClass::CaseLess::operator()(std::string_view a, std::string_view b) const
{
    return inifile::upper(a) < inifile::upper(b);
}

INIClass::INIClass() = default;
INIClass::~INIClass() = default;

void INIClass::Init(std::string_view fileName, long a, long b)
{
    rt::trace::write("CALL",
        "INIClass.Init file=" + rt::trace::quote(fileName) + " a=" + std::to_string(a) + " b=" + std::to_string(b));
    std::lock_guard lock(m_mutex);
    m_fileName.assign(fileName);
    // The path is built from the clipped name in UTF-8, while m_fileName keeps the name as it was
    // given.
    std::string utf8 = rt::toUtf8(rt::CLIP(fileName));
    const bool absolute = std::filesystem::path(utf8).is_absolute();
    if (absolute) {
        m_path = utf8;
    } else {
        const std::string folder = rt::userConfigFolder();
        m_path = (folder.empty() ? std::string(".") : folder) + "/" + utf8;
    }
    // Until the user has a file of their own, a system-wide one is read.
    std::error_code ec;
    m_source = m_path;
    if (!absolute && !std::filesystem::is_regular_file(m_path, ec)) {
        if (std::string shared = rt::findConfigFile(utf8); !shared.empty())
            m_source = std::move(shared);
    }
    m_a = a;
    m_b = b;
    // Cleared before the read, so that a second Init() whose file cannot be read does not keep the
    // entries of the first.
    m_entries.clear();
    std::string text;
    m_readFault = filetext::readFile(m_source, filetext::kSettingsLimit, text);
    if (m_readFault)
        rt::trace::write("ERROR",
            "INIClass: "
                + rt::trace::quote(rt::fromUtf8("No se puede leer " + m_source + ": " + filetext::describe(*m_readFault)
                    + "; se sigue sin sus valores y no se escribe encima.")));
    else
        m_entries = inifile::parse(text);
    m_initialised = true;
}

// The path and the two numbers stay readable; Fetch() gives its fallback and Update() refuses
// until the next Init().
void INIClass::Kill()
{
    rt::trace::write("CALL", "INIClass.Kill");
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_initialised = false;
}

std::string INIClass::fileName() const
{
    std::lock_guard lock(m_mutex);
    return m_fileName;
}

long INIClass::initValue1() const
{
    std::lock_guard lock(m_mutex);
    return m_a;
}

long INIClass::initValue2() const
{
    std::lock_guard lock(m_mutex);
    return m_b;
}

bool INIClass::isInitialised() const
{
    std::lock_guard lock(m_mutex);
    return m_initialised;
}

std::string INIClass::path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

std::string INIClass::sourcePath() const
{
    std::lock_guard lock(m_mutex);
    return m_source;
}

std::optional<rt::FileFault> INIClass::readFault() const
{
    std::lock_guard lock(m_mutex);
    return m_readFault;
}

std::string INIClass::TryFetch(std::string_view section, std::string_view entry) const
{
    return Fetch(section, entry, {});
}

// A missing section and a missing entry both give the fallback, but an entry present with an empty
// value gives that empty text.
std::string INIClass::Fetch(std::string_view section, std::string_view entry, std::string_view fallback) const
{
    std::lock_guard lock(m_mutex);
    auto s = m_entries.find(rt::CLIP(section));
    if (s == m_entries.end())
        return std::string(fallback);
    auto e = s->second.find(rt::CLIP(entry));
    return e == s->second.end() ? std::string(fallback) : e->second;
}

bool INIClass::Update(std::string_view section, std::string_view entry, std::string_view value)
{
    section = rt::CLIP(section);
    entry = rt::CLIP(entry);
    value = rt::CLIP(value);
    std::lock_guard lock(m_mutex);
    if (!m_initialised || !inifile::fits(section, entry, value))
        return false;
    if (!save(section, entry, value))
        return false;
    // An entry already in the map keeps the spelling of its name; only its value is replaced.
    m_entries[std::string(section)].insert_or_assign(std::string(entry), std::string(value));
    return true;
}

// Must not call the public accessors such as path(): they lock m_mutex again, and std::mutex is
// not recursive.
bool INIClass::save(std::string_view section, std::string_view entry, std::string_view value)
{
    // Another process may save into the same file at once: from the reading
    // to the renaming, the file is theirs or ours, never both.
    filetext::WriteLock lock(m_path);
    if (!lock.held()) {
        rt::trace::write("ERROR", "INIClass: " + rt::trace::quote(rt::fromUtf8(lock.problem())));
        return false;
    }
    // The user's first change starts their file from the system-wide one,
    // which stays as it is; once another process has made the user's file,
    // that one is changed.
    std::error_code ec;
    const std::string& from = std::filesystem::exists(m_path, ec) ? m_path : m_source;
    std::string text;
    if (filetext::readFile(from, filetext::kSettingsLimit, text))
        return false;
    // With no file yet, `text` is empty, and setting Lang to "es" in Main gives "[Main]", then
    // "Lang = es", each on its own line.
    const std::string changed = inifile::withEntry(text, section, entry, value);
    // Saved only when the reader will find what was saved, and everything
    // else as it was.
    if (!inifile::readsBack(inifile::parse(text), inifile::parse(changed), section, entry, value))
        return false;
    if (!filetext::writeFileAtomically(m_path, changed))
        return false;
    // From here sourcePath() names the user's file, and later saves no longer start from the
    // system-wide one.
    m_source = m_path;
    return true;
}
