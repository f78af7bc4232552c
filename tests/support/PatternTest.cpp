// The trace patterns mean what ECMAScript's regular expressions mean, for
// the part of them they take: the same lines match, with the same groups.

#include "support/Pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::Pattern;

struct Case {
    const char* pattern;
    const char* text;
    // The groups of the leftmost match, [0] the whole; empty: no match.
    std::vector<std::string> groups;
};

// Read as ECMAScript reads them; each row is one that a different reading
// (a wrong priority, a lost anchor, a set read as text) gets wrong.
const Case kCases[] = {
    // Plain text, anywhere in the line.
    { " MISUSE ", "3 MISUSE window=4", { " MISUSE " } },
    { " MISUSE ", "3 MISUSED", {} },
    { "", "anything", { "" } },
    // Anchors hold at the ends only.
    { "^1 END$", "1 END", { "1 END" } },
    { "^1 END$", "11 END", {} },
    { "^1 END$", "1 END ", {} },
    { "^1 CALL QURVO:KILL", "21 CALL QURVO:KILL", {} },
    // Groups capture, the leftmost match first, repetition greedy.
    { "START (\\d+) ", "1 START 12 WIFTA:BRWPRO START 3 ", { "START 12 ", "12" } },
    { "^\\d+ START (\\d+) ", "1 START 2 X", { "1 START 2 ", "2" } },
    { "-> (\\d)$", "x -> 12", {} },
    { "-> (\\d+)$", "x -> 12", { "-> 12", "12" } },
    { "(a*)(a)", "aaa", { "aaa", "aa", "a" } },
    { "a(x)?b", "ab", { "ab", "" } },
    { "(?:ab)+(c)", "ababc", { "ababc", "c" } },
    // .* crosses anything and gives back what the rest needs.
    { "O_VERIFI .*proc=\"WAM045\" -> (\\d)$", "1 CALL DOLKI:O_VERIFI user=\"u\" proc=\"WAM045\" -> 1",
        { "O_VERIFI user=\"u\" proc=\"WAM045\" -> 1", "1" } },
    { "a.*b", "a\nb", {} },
    // Sets, ranges and their negation.
    { "param=[1-9]", "param=0", {} },
    { "param=[1-9]", "param=7", { "param=7" } },
    { "hidden=([01])$", "hidden=1", { "hidden=1", "1" } },
    { "control=\"([^\"]*)\"", "control=\"?Button7\" x=\"y\"", { "control=\"?Button7\"", "?Button7" } },
    { "[\\d_]+", "ab_12c", { "_12" } },
    { "[a\\-z]", "-", { "-" } },
    { "[b-]", "-", { "-" } },
    // Either side of | at the top, and inside a group.
    { "DOLKI:LEERSPR|DOLKI:LEERSCC", "1 CALL DOLKI:LEERSCC app", { "DOLKI:LEERSCC" } },
    { "^(?:1|2) END$", "2 END", { "2 END" } },
    { "^1|2 END$", "1 WINDOW", { "1" } },
    // An escaped character is itself.
    { "WindowManager\\.Update$", "WindowManagerXUpdate", {} },
    { "WindowManager\\.Update$", "1 CALL WindowManager.Update", { "WindowManager.Update" } },
    { "app=\"TW1\"\\[12\\]", "app=\"TW1\"[12]", { "app=\"TW1\"[12]" } },
    { "P1\\$WINDOW \\?loc", "P1$WINDOW ?loc", { "P1$WINDOW ?loc" } },
    { "\\s\\w+\\S", " ab_c!", { " ab_c!" } },
    // Bytes beyond ASCII (the trace is UTF-8) are plain characters.
    { "Documentación$", "18 Documentación", { "Documentación" } },
    { "^(a|ab)(c|bcd)(d*)$", "abcd", { "abcd", "a", "bcd", "" } },
    // A loop that matches nothing ends.
    { "(a*)*b", "aaac", {} },
    { "(a+)*b", "aab", { "aab", "aa" } },
};

TEST(Pattern, FindsWhatEcmaScriptFinds)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("pattern ") + c.pattern + " on \"" + c.text + "\"");
        const Pattern pattern(c.pattern);
        const auto found = pattern.find(c.text);
        EXPECT_EQ(pattern.search(c.text), !c.groups.empty());
        if (c.groups.empty()) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, c.groups);
        EXPECT_EQ(pattern.capture(c.text), c.groups.size() > 1 ? c.groups[1] : c.groups[0]);
    }
}

TEST(Pattern, IgnoringCaseTakesEitherCaseOfLettersOnly)
{
    const Pattern connect("ERROR code=13 .*No se pudo CONECTAR", Pattern::Case::Ignored);
    EXPECT_TRUE(connect.search("1 error CODE=13 text=\"No se pudo conectar con el servidor\""));
    EXPECT_FALSE(connect.search("1 ERROR code=14 No se pudo conectar"));
    const Pattern set("^[a-c]+[^x]$", Pattern::Case::Ignored);
    EXPECT_TRUE(set.search("aBcY"));
    EXPECT_FALSE(set.search("aBcX")) << "a negated set leaves out both cases";
    EXPECT_FALSE(Pattern("^[a-c]+$").search("ABC")) << "by default case counts";
}

TEST(Pattern, WhatItDoesNotTakeIsRefusedWithThePattern)
{
    for (const char* bad : { "a{2}", "a*?", "a++", "\\bword", "(a)\\1", "(?=a)", "(a", "a)", "[abc", "[]", "[z-a]",
             "*a", "^*", "ends\\", "\\q" }) {
        SCOPED_TRACE(bad);
        try {
            Pattern pattern(bad);
            ADD_FAILURE() << "taken";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
        }
    }
}

TEST(Pattern, ALongLineTakesTimeInProportionToItsLength)
{
    // Plain backtracking tries (a*)*b on "aaa...a" in exponential time; here
    // the test would never end if it did.
    const std::string line(5000, 'a');
    EXPECT_FALSE(Pattern("(a*)*b").search(line));
    EXPECT_FALSE(Pattern("^(a|aa)*$").search(line + "c"));
    EXPECT_TRUE(Pattern("^(a|aa)*$").search(line));
}

}
