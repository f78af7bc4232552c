/*
 * Scores how well a query matches a text, trying the strictest test first and stopping at the
 * first that holds. The options are atomics, so they can be set while another thread matches.
 */
#include "FuzzyClass.h"

#include "runtime/FixedString.h"
#include "runtime/TextOps.h"
#include "runtime/Trace.h"

#include <string>

FuzzyClass::FuzzyClass() = default;

void FuzzyClass::Init()
{
    rt::trace::write("CALL", "FuzzyClass.Init");
    m_initialised = true;
}

void FuzzyClass::Kill()
{
    rt::trace::write("CALL", "FuzzyClass.Kill");
    m_initialised = false;
}

void FuzzyClass::SetOption(uint8_t option, uint8_t value)
{
    rt::trace::write(
        "CALL", "FuzzyClass.SetOption option=" + std::to_string(option) + " value=" + std::to_string(value));
    if (option < m_options.size())
        m_options[option] = value;
}

uint8_t FuzzyClass::option(uint8_t option) const { return option < m_options.size() ? m_options[option].load() : 0; }

int FuzzyClass::Match(std::string_view query, std::string_view text) const
{
    std::string q(rt::CLIP(query));
    std::string t(rt::CLIP(text));
    if (option(1) != 0) {
        q = rt::UPPER(q);
        t = rt::UPPER(t);
    }
    if (q == t)
        return 100;
    // find() reports an empty query at position 0, which would score 90 against any text.
    if (q.empty())
        return 0;
    auto at = t.find(q);
    if (at == 0)
        return 90;
    if (at != std::string::npos)
        return 70;
    // With option 2 on, "perez juan" scores 50 against "juan perez". Words count wherever they
    // occur, even inside longer ones, and one missing word gives 0.
    if (option(2) == 0)
        return 0;
    std::size_t start = 0;
    bool anyWord = false;
    while (start < q.size()) {
        auto end = q.find(' ', start);
        if (end == std::string::npos)
            end = q.size();
        if (end > start) {
            if (t.find(q.substr(start, end - start)) == std::string::npos)
                return 0;
            anyWord = true;
        }
        start = end + 1;
    }
    return anyWord ? 50 : 0;
}
