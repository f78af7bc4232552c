/*
 * Checks the fixed-length strings and the text functions that work on single-byte text. Fixed
 * strings pad with blanks and cut what does not fit, and comparisons disregard trailing blanks.
 * The rest covers clipping, upper case, searching and number pictures, mostly through tables of
 * input and expected output.
 */
#include "runtime/TextOps.h"

#include <gtest/gtest.h>

using namespace rt;

TEST(FixedString, HoldsExactlyNBlankPaddedBytes)
{
    FixedString<8> f;
    EXPECT_EQ(f.view(), "        ");
    EXPECT_TRUE(f.isBlank());
    f = "abc";
    EXPECT_EQ(f.view(), "abc     ");
    EXPECT_EQ(f.clipped(), "abc");
    // Eleven letters go into eight bytes: the surplus is cut without an error.
    f = "abcdefghijk";
    EXPECT_EQ(f.view(), "abcdefgh");
    // The size equals the length, so there is no room for a terminator or a stored length.
    static_assert(sizeof(FixedString<255>) == 255);
}

TEST(FixedString, EqualityIgnoresTrailingBlanksOnly)
{
    FixedString<10> a("Clientes");
    FixedString<20> b("Clientes   ");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "Clientes");
    EXPECT_TRUE(a == std::string_view("Clientes      "));
    // Leading blanks and letter case do count; only blanks at the end are dropped.
    EXPECT_FALSE(a == " Clientes");
    EXPECT_FALSE(a == "clientes");
    EXPECT_FALSE(a == "Cliente");
}

// Equal exactly when the two texts are equal once their trailing blanks are
// dropped, whichever side is longer.
TEST(FixedString, SameTextIsEqualityOfTheClippedTexts)
{
    struct Case {
        std::string_view a, b;
        bool same;
    };
    const Case cases[] = {
        { "", "", true },
        { "", "   ", true },
        { "A", "", false },
        { "AB  ", "AB  C", false },
        { "AB C", "AB C   ", true },
        { "AB", "A B", false },
        { "AB", "ABC", false },
        { " AB", "AB", false },
        { "AB\t", "AB", false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameText(c.a, c.b), c.same) << '"' << c.a << "\" vs \"" << c.b << '"';
        // Asked the other way round as well, since the shorter text may be on either side.
        EXPECT_EQ(sameText(c.b, c.a), c.same) << '"' << c.b << "\" vs \"" << c.a << '"';
        // Compares the function with its definition: clip both texts, then compare them.
        EXPECT_EQ(sameText(c.a, c.b), CLIP(c.a) == CLIP(c.b));
    }
}

TEST(TextOps, Clip)
{
    EXPECT_EQ(CLIP("abc   "), "abc");
    EXPECT_EQ(CLIP("  abc "), "  abc");
    EXPECT_EQ(CLIP("     "), "");
    EXPECT_EQ(CLIP(""), "");
}

TEST(TextOps, UpperFoldsAccentedLetters)
{
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // The _cp suffix yields text in the single-byte code page, so each accented letter is one
    // byte. Letters are folded one for one, and the length never changes.
    const Case cases[] = {
        { "documentación"_cp, "DOCUMENTACIÓN"_cp },
        { "año ñandú"_cp, "AÑO ÑANDÚ"_cp },
        { "àéîõüç"_cp, "ÀÉÎÕÜÇ"_cp },
        { "šœžÿ"_cp, "ŠŒŽŸ"_cp },
        { "ß µ ÷ 1-z"_cp, "ß µ ÷ 1-Z"_cp }, // no single-byte capital, not a letter
        { "Ya Mayúsculas"_cp, "YA MAYÚSCULAS"_cp },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UPPER(c.in), c.out) << toUtf8(c.in);
}

TEST(TextOps, Instring)
{
    // Positions count from 1, and an expected 0 means not found. The step is the distance between
    // the positions tried, and a negative one searches towards the front.
    struct Case {
        std::string_view part, text;
        long step, start, expected;
    };
    // In the first case "SISTEMA DE " takes 11 characters, so "DOC" begins at 12. With step 3 in
    // "AXAB" only positions 1 and 4 are tried, and the "AB" at 3 is missed. Going backwards from 6
    // in "ABCABC", the first "A" met is the one at 4. "Ó" is a single byte, so it is found at 5 in
    // "ACCIÓN".
    const Case cases[] = {
        { "DOC", "SISTEMA DE DOCUMENTACION", 1, 1, 12 },
        { "S", "SISTEMA", 1, 1, 1 },
        { "S", "SISTEMA", 1, 2, 3 },
        { "XYZ", "SISTEMA", 1, 1, 0 },
        { "MAS", "SISTEMA", 1, 1, 0 }, // runs past the end
        { "A", "SISTEMA", 1, 7, 7 },   // last position
        { "A", "SISTEMA", 1, 8, 0 },   // past the text
        { "AB", "XABAB", 2, 1, 0 },    // steps 1,3,5 miss the AB at 2
        { "AB", "XABAB", 2, 2, 2 },
        { "AB", "AXAB", 2, 1, 3 },
        { "AB", "AXAB", 3, 1, 0 },
        { "", "ABC", 1, 1, 1 }, // an empty part is at the start
        { "", "ABC", 1, 3, 3 },
        { "", "ABC", 1, 4, 4 }, // just after the text
        { "", "ABC", 1, 5, 0 },
        { "", "", 1, 1, 1 },
        { "ABCD", "ABC", 1, 1, 0 },
        { "C", "ABCABC", -1, 6, 6 }, // backwards
        { "A", "ABCABC", -1, 6, 4 },
        { "Ó"_cp, "ACCIÓN"_cp, 1, 1, 5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(INSTRING(c.part, c.text, c.step, c.start), c.expected)
            << "part=\"" << c.part << "\" text=\"" << c.text << "\" step=" << c.step << " start=" << c.start;
}

TEST(TextOps, NumberPictures)
{
    // A number, the picture that formats it and the text expected.
    struct Case {
        long value;
        std::string_view picture, expected;
    };
    // The digits after N give a minimum width, filled with blanks or, after a leading 0, with
    // zeros. The sign takes one of the places: -5 in "N03" becomes "-05". A longer number is kept
    // whole. Pictures not of this form, such as "X5", "N" or "N3.2", give the plain number.
    const Case cases[] = {
        { 1, "N03", "001" },
        { 18, "N03", "018" },
        { 999, "N03", "999" },
        { 1000, "N03", "1000" }, // never cut
        { 0, "N03", "000" },
        { 7, "@N03", "007" },
        { 7, "n03", "007" },
        { -5, "N03", "-05" },
        { 42, "N5", "   42" },
        { 42, "@N5", "   42" },
        { 123456, "N5", "123456" },
        { 42, "X5", "42" },
        { 42, "N", "42" },
        { 42, "N3.2", "42" },
        { 42, "", "42" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FORMAT(c.value, c.picture), c.expected) << c.value << " " << c.picture;
}
