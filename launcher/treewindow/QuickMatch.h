#pragma once

// How the quick launcher finds a procedure: what was typed against each
// procedure row's shown text, its group and its code, case and accents
// ignored ("documentacion" finds "Documentación"), the best first.
//
// The typed text is taken word by word (blanks part them); each word must
// be found in one of the three texts. Where a word is found counts: at the
// start of the text (0), at the start of a word of it (1: after anything
// that is not a letter or a digit, as "brw" in "Beni:BrwDCM"), or inside a
// word (2); for each word its best place is taken, and of equal places the
// row's text before its group before its code. Rows rank by the worst
// place of their words, then by the three texts in that order for the
// first word, then in the order of the menu. Texts are Windows-1252.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qurvo {

// `text` in small letters without accents: "Ñandú" gives "nandu".
std::string foldedText(std::string_view cp1252);

// What one procedure row offers to the search, as the person reads it.
struct QuickCandidate {
    std::string text;  // the row's shown text ("Aplicaciones")
    std::string group; // the groups above it ("Consultas")
    std::string code;  // its procedure's code ("Lonaw:SlcAPL")
};

struct QuickRank {
    int place = 0; // the worst place of the words: 0 a text's start, 1 a word's start, 2 inside a word
    int field = 0; // where the first word was best found: 0 the text, 1 the group, 2 the code
    friend auto operator<=>(const QuickRank&, const QuickRank&) = default;
};

// Whether `typed` holds a word to look for: a letter or a digit.
bool hasWords(std::string_view typed);

// How `candidate` matches `typed`; nullopt when a word typed is in none of
// its texts, or nothing but blanks and marks was typed.
std::optional<QuickRank> rankOf(const QuickCandidate& candidate, std::string_view typed);

// The indexes of the candidates that match `typed`, the best first.
std::vector<std::size_t> rankedMatches(std::span<const QuickCandidate> candidates, std::string_view typed);

}
