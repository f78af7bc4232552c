#include "QuickMatch.h"

#include <algorithm>
#include <array>

namespace qurvo {

namespace {

// Windows-1252 from 0x80 on, each letter small and without its accent; the
// other characters stay as they are.
constexpr std::array<unsigned char, 128> kHighFolded = [] {
    std::array<unsigned char, 128> out {};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(0x80 + i);
    auto set = [&](unsigned char c, char to) { out[c - 0x80] = static_cast<unsigned char>(to); };
    set(0x8A, 's'); // Š
    set(0x8C, 'o'); // Œ
    set(0x8E, 'z'); // Ž
    set(0x9A, 's'); // š
    set(0x9C, 'o'); // œ
    set(0x9E, 'z'); // ž
    set(0x9F, 'y'); // Ÿ
    // À to ÿ: the capitals are the small letters less 0x20, but for × and ß.
    constexpr std::string_view small = "aaaaaaaceeeeiiiidnooooo\xF7ouuuuy\xFEy";
    for (std::size_t i = 0; i < small.size(); ++i) {
        out[0xE0 - 0x80 + i] = static_cast<unsigned char>(small[i]);
        if (0xC0 + i != 0xD7)
            out[0xC0 - 0x80 + i] = static_cast<unsigned char>(small[i]);
    }
    out[0xDF - 0x80] = 0xDF; // ß has no capital here
    return out;
}();

unsigned char folded(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c - 'A' + 'a');
    return c < 0x80 ? c : kHighFolded[c - 0x80];
}

// A letter or a digit of a folded text: what words are made of.
bool inWord(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

std::vector<std::string> wordsOf(const std::string& typed)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < typed.size()) {
        const std::size_t end = std::min(typed.find(' ', at), typed.size());
        std::string word = typed.substr(at, end - at);
        if (std::ranges::any_of(word, [](char c) { return inWord(static_cast<unsigned char>(c)); }))
            words.push_back(std::move(word));
        at = end + 1;
    }
    return words;
}

// Where `word` is best found in `text`: 0 its start, 1 a word's start, 2
// inside a word; nullopt when it is not there.
std::optional<int> placeIn(const std::string& text, const std::string& word)
{
    std::optional<int> best;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const int place = at == 0 ? 0 : inWord(static_cast<unsigned char>(text[at - 1])) ? 2 : 1;
        if (!best || place < *best)
            best = place;
    }
    return best;
}

}

std::string foldedText(std::string_view cp1252)
{
    std::string out(cp1252);
    for (char& c : out)
        c = static_cast<char>(folded(static_cast<unsigned char>(c)));
    return out;
}

bool hasWords(std::string_view typed) { return !wordsOf(foldedText(typed)).empty(); }

std::optional<QuickRank> rankOf(const QuickCandidate& candidate, std::string_view typed)
{
    const std::vector<std::string> words = wordsOf(foldedText(typed));
    if (words.empty())
        return std::nullopt;
    const std::array<std::string, 3> texts = { foldedText(candidate.text), foldedText(candidate.group),
        foldedText(candidate.code) };
    QuickRank rank;
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::optional<QuickRank> best;
        for (std::size_t field = 0; field < texts.size(); ++field) {
            if (auto place = placeIn(texts[field], words[w]); place) {
                const QuickRank here { *place, static_cast<int>(field) };
                if (!best || here < *best)
                    best = here;
            }
        }
        if (!best)
            return std::nullopt;
        rank.place = std::max(rank.place, best->place);
        if (w == 0)
            rank.field = best->field;
    }
    return rank;
}

std::vector<std::size_t> rankedMatches(std::span<const QuickCandidate> candidates, std::string_view typed)
{
    std::vector<std::pair<QuickRank, std::size_t>> found;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (auto rank = rankOf(candidates[i], typed))
            found.emplace_back(*rank, i);
    }
    // The menu's order among equals: the candidates come in it.
    std::ranges::stable_sort(found, {}, &std::pair<QuickRank, std::size_t>::first);
    std::vector<std::size_t> out;
    for (const auto& [rank, index] : found)
        out.push_back(index);
    return out;
}

}
