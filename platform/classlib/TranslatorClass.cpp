#include "TranslatorClass.h"

#include "runtime/FixedString.h"
#include "runtime/Trace.h"

TranslatorClass::TranslatorClass() = default;
TranslatorClass::~TranslatorClass() = default;

void TranslatorClass::Init()
{
    rt::trace::write("CALL", "TranslatorClass.Init");
    std::lock_guard lock(m_mutex);
    m_table.clear();
    m_initialised = true;
}

void TranslatorClass::Kill()
{
    rt::trace::write("CALL", "TranslatorClass.Kill");
    std::lock_guard lock(m_mutex);
    m_table.clear();
    m_initialised = false;
}

bool TranslatorClass::isInitialised() const
{
    std::lock_guard lock(m_mutex);
    return m_initialised;
}

void TranslatorClass::AddTranslation(std::string_view text, std::string_view translated)
{
    std::lock_guard lock(m_mutex);
    m_table.insert_or_assign(std::string(rt::CLIP(text)), std::string(translated));
}

std::string TranslatorClass::Translate(std::string_view text) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_table.find(rt::CLIP(text));
    return it == m_table.end() ? std::string(text) : it->second;
}

std::size_t TranslatorClass::translationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_table.size();
}
