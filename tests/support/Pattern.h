#pragma once

// The patterns tests read trace lines and output with: the small part of
// ECMAScript's regular expressions that such reading needs, matched without
// <regex>, whose instantiation cost every test file seconds of compilation
// and, under the sanitizers, warnings from inside the standard library.
//
//     ^ $          the start and the end of the text
//     .            any character
//     \d \s \w     a digit, white space, a word character (\D \S \W: none of them)
//     \x           the character x itself, for any x that is not a letter or a digit
//     [a-z0-9_]    one of a set, or with [^...] one not in it
//     ( ) (?: )    a group; the plain one captures
//     a|b          either, at the top or inside a group
//     * + ?        greedy repetition of what comes before
//
// Anything else (a bound {n}, a lazy *?, a backreference, a lookahead, a
// word boundary) is refused when the pattern is made, with
// std::invalid_argument naming the pattern, rather than read as something
// it does not mean. A search takes time in proportion to the pattern's size
// times the text's, whatever the pattern.

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class Pattern {
public:
    enum class Case { Sensitive, Ignored };

    // Implicit, so that a helper taking a Pattern is called with the text of one.
    Pattern(const char* text, Case letterCase = Case::Sensitive);
    Pattern(const std::string& text, Case letterCase = Case::Sensitive);
    Pattern(std::string_view text, Case letterCase = Case::Sensitive);

    const std::string& text() const { return m_text; }
    // Whether some part of `text` matches.
    bool search(std::string_view text) const;
    // The leftmost match in `text`: [0] the matched part, then each
    // capturing group in the order of its "(" (empty when it took no part);
    // nullopt when nothing matches.
    std::optional<std::vector<std::string>> find(std::string_view text) const;
    // The first group of the leftmost match (the whole match when the
    // pattern has no group); empty when nothing matches.
    std::string capture(std::string_view text) const;

    // The program a pattern compiles to, for a backtracking matcher that
    // never tries the same instruction at the same place twice.
    struct Instruction {
        enum Kind { Take, Split, Jump, Save, Begin, End, Match } kind;
        std::bitset<256> set; // Take: the characters it takes
        int x = 0;            // Split: the preferred way on; Jump: where; Save: the slot
        int y = 0;            // Split: the other way
    };

private:
    bool run(std::string_view text, std::vector<long>& slots) const;

    std::string m_text;
    int m_groups = 0;
    std::vector<Instruction> m_program;
};

}
