#include "INIClass.h"

#include "IniText.h"

#include "runtime/Cp1252.h"
#include "runtime/FixedString.h"
#include "runtime/Trace.h"

#include <cstdlib>
#include <filesystem>

namespace {

std::string configFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::string(xdg) + "/qurvo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/qurvo";
    return ".";
}

}

bool INIClass::CaseLess::operator()(std::string_view a, std::string_view b) const
{
    return inifile::upper(a) < inifile::upper(b);
}

INIClass::INIClass() = default;
INIClass::~INIClass() = default;

void INIClass::Init(std::string_view fileName, long a, long b)
{
    rt::trace::write("CALL", "INIClass.Init file=" + rt::trace::quote(fileName) + " a=" + std::to_string(a)
            + " b=" + std::to_string(b));
    std::lock_guard lock(m_mutex);
    m_fileName.assign(fileName);
    std::string utf8 = rt::toUtf8(rt::CLIP(fileName));
    m_path = std::filesystem::path(utf8).is_absolute() ? utf8 : configFolder() + "/" + utf8;
    m_a = a;
    m_b = b;
    m_entries.clear();
    std::string text;
    std::error_code ec;
    if (std::filesystem::is_regular_file(m_path, ec) && inifile::readFile(m_path, text))
        m_entries = inifile::parse(text);
    m_initialised = true;
}

void INIClass::Kill()
{
    rt::trace::write("CALL", "INIClass.Kill");
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    m_initialised = false;
}

std::string INIClass::path() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

std::string INIClass::TryFetch(std::string_view section, std::string_view entry) const
{
    return Fetch(section, entry, {});
}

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
    m_entries[std::string(section)].insert_or_assign(std::string(entry), std::string(value));
    return true;
}

bool INIClass::save(std::string_view section, std::string_view entry, std::string_view value) const
{
    std::string text;
    if (!inifile::readFile(m_path, text))
        return false;
    const std::string changed = inifile::withEntry(text, section, entry, value);
    // Saved only when the reader will find what was saved, and everything
    // else as it was.
    if (!inifile::readsBack(inifile::parse(text), inifile::parse(changed), section, entry, value))
        return false;
    return inifile::writeFileAtomically(m_path, changed);
}
