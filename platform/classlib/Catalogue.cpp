/*
 * Translates texts by looking them up in a list of entries, first exactly and then through
 * templates with numbered places. The entries sit in one vector, and both the position map and the
 * template list point into it by index, so whatever shifts entries must rebuild both. Additions go
 * through put(), which keeps the map right, followed by readTemplates() when a template was among
 * them. translate() asks find() first, and failing that lets matchPattern() cut the text up and
 * fill() put the parts into the translation.
 */
#include "Catalogue.h"

#include "runtime/FixedString.h"

#include <algorithm>

namespace {

bool isPlace(std::string_view text, std::size_t i)
{
    // %0 and a % at the very end are plain text. The size is tested first so that the character
    // after the % is read only when there is one.
    return i + 1 < text.size() && text[i] == '%' && text[i + 1] >= '1' && text[i + 1] <= '9';
}

// The somethings of `text` in the places of `p`, leftmost first; nullopt
// when `text` does not read as the template.
template <typename Pattern>
std::optional<std::vector<std::string>> matchPattern(const Pattern& p, std::string_view text)
{
    const std::string& head = p.pieces.front();
    const std::string& tail = p.pieces.back();
    // Head and tail may not share characters: with the pieces "ab" and "ba", "aba" starts and ends
    // right but has 3 characters where 4 are needed, so it does not match.
    if (text.size() < head.size() + tail.size() || !text.starts_with(head) || !text.ends_with(tail))
        return std::nullopt;
    std::vector<std::string> found;
    std::size_t at = head.size();
    const std::size_t end = text.size() - tail.size();
    for (std::size_t k = 1; k + 1 < p.pieces.size(); ++k) {
        const std::string& piece = p.pieces[k];
        // A middle piece is taken where it first occurs, so the place before it gets the shortest
        // text that fits. The pieces "Total ", " de " and "" read "Total 3 de 7" as "3" and "7".
        // Two adjacent places have an empty piece between them, and the first of the two gets
        // nothing.
        std::size_t next = piece.empty() ? at : text.find(piece, at);
        if (next == std::string_view::npos || next + piece.size() > end)
            return std::nullopt;
        found.emplace_back(text.substr(at, next - at));
        at = next + piece.size();
    }
    found.emplace_back(text.substr(at, end - at));
    return found;
}

template <typename Pattern>
std::string fill(std::string_view translation, const Pattern& p, const std::vector<std::string>& found)
{
    std::string out;
    for (std::size_t i = 0; i < translation.size(); ++i) {
        if (isPlace(translation, i)) {
            const int number = translation[i + 1] - '0';
            // The texts in found stand in the order of p.places, so with places 2, 1 and found
            // "a", "b", %1 gives "b". A number the template lacks stays as written, and an
            // inserted text is not itself searched for places.
            auto place = std::find(p.places.begin(), p.places.end(), number);
            if (place != p.places.end())
                out += found[static_cast<std::size_t>(place - p.places.begin())];
            else
                out.append(translation.substr(i, 2));
            ++i;
        } else if (translation[i] == '%' && i + 1 < translation.size() && translation[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += translation[i];
        }
    }
    return out;
}

}

bool Catalogue::isTemplate(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isPlace(text, i))
            return true;
    }
    return false;
}

std::string Catalogue::windowContext(std::string_view resource, std::string_view structure)
{
    // The slash keeps this from being empty even when both names are, so it cannot be mistaken for
    // the context that means everywhere.
    return std::string(resource) + "/" + std::string(structure);
}

void Catalogue::set(Entry entry)
{
    if (put(std::move(entry)))
        readTemplates();
}

void Catalogue::set(std::vector<Entry> entries)
{
    bool pattern = false;
    // put() stands before the || on purpose: the other way round, the entries after the first
    // template would be skipped.
    for (Entry& entry : entries)
        pattern = put(std::move(entry)) || pattern;
    if (pattern)
        readTemplates();
}

bool Catalogue::put(Entry entry)
{
    entry.text = std::string(rt::CLIP(entry.text));
    const bool pattern = isTemplate(entry.text);
    // The key is copied out now because the entry is moved from below.
    Key key { entry.context, entry.text };
    if (auto it = m_positions.find(key); it != m_positions.end()) {
        Entry& same = m_entries[it->second];
        // The entry keeps its index, so the map needs no change here.
        same.translation = std::move(entry.translation);
        if (!entry.comments.empty())
            same.comments = std::move(entry.comments);
    } else {
        m_positions.emplace(std::move(key), m_entries.size());
        m_entries.push_back(std::move(entry));
    }
    return pattern;
}

void Catalogue::set(std::string_view context, std::string_view text, std::string_view translation)
{
    set(Entry { std::string(context), std::string(text), std::string(translation), {} });
}

void Catalogue::erase(std::string_view context, std::string_view text)
{
    auto it = m_positions.find(Key { std::string(context), std::string(rt::CLIP(text)) });
    if (it == m_positions.end())
        return;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(it->second));
    // The positions after it have moved, the templates' among them.
    m_positions.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_positions[{ m_entries[i].context, m_entries[i].text }] = i;
    readTemplates();
}

void Catalogue::merge(const Catalogue& other)
{
    bool pattern = false;
    for (const Entry& e : other.m_entries) {
        // An untranslated entry is still added when this catalogue lacks it, so the text stays
        // listed.
        if (e.translation.empty() && m_positions.count({ e.context, e.text }))
            continue;
        pattern = put(e) || pattern;
    }
    if (pattern)
        readTemplates();
}

void Catalogue::readTemplates()
{
    m_templates.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        // Leaving untranslated templates out lets a less specific one that has a translation match
        // instead.
        if (e.translation.empty() || !isTemplate(e.text))
            continue;
        Template t;
        t.entry = i;
        t.pieces.emplace_back();
        const std::string_view text = e.text;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (isPlace(text, k)) {
                t.places.push_back(text[k + 1] - '0');
                t.pieces.emplace_back();
                ++k;
            } else if (text[k] == '%' && k + 1 < text.size() && text[k + 1] == '%') {
                t.pieces.back() += '%';
                ++k;
            } else {
                t.pieces.back() += text[k];
            }
        }
        m_templates.push_back(std::move(t));
    }
    auto own = [](const Template& t) {
        std::size_t n = 0;
        for (const auto& piece : t.pieces)
            n += piece.size();
        return n;
    };
    // The sort is stable, so templates with equally much text of their own keep the order of their
    // entries, and the earlier one wins.
    std::stable_sort(
        m_templates.begin(), m_templates.end(), [&](const Template& a, const Template& b) { return own(a) > own(b); });
}

std::optional<std::string> Catalogue::find(std::string_view context, std::string_view text) const
{
    const std::string clipped(rt::CLIP(text));
    for (const std::string& where : { std::string(context), std::string() }) {
        auto it = m_positions.find(Key { where, clipped });
        // An entry without a translation counts as absent, so an untranslated one for the window
        // falls through to the one for everywhere.
        if (it != m_positions.end() && !m_entries[it->second].translation.empty())
            return m_entries[it->second].translation;
        if (where.empty())
            break;
    }
    return std::nullopt;
}

std::string Catalogue::translate(std::string_view context, std::string_view text) const
{
    if (text.empty())
        return {};
    // An exact entry for everywhere therefore wins even over a template of the window's own.
    if (auto exact = find(context, text))
        return *exact;
    const std::string_view clipped = rt::CLIP(text);
    for (std::string_view where : { context, std::string_view {} }) {
        for (const Template& t : m_templates) {
            const Entry& e = m_entries[t.entry];
            if (e.context != where)
                continue;
            if (auto found = matchPattern(t, clipped))
                return fill(e.translation, t, *found);
        }
        if (where.empty())
            break;
    }
    // The text goes back as it came, trailing blanks included.
    return std::string(text);
}
