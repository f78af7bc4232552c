/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 in both directions, with glibc's
 * iconv as the independent reference. The bytes iconv leaves undefined are tested on their own, as
 * is input that has no byte or is not valid UTF-8. The last tests cover literals converted at
 * compile time and fixed-length fields, which count converted bytes and not those of the UTF-8
 * input.
 */
#include "runtime/Cp1252.h"
#include "runtime/FixedString.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>

using namespace rt;

namespace {

// The UTF-8 that glibc's iconv gives for one Windows-1252 byte, or nothing
// when iconv calls the byte undefined.
std::optional<std::string> iconvUtf8(unsigned char byte)
{
    iconv_t cd = iconv_open("UTF-8", "CP1252");
    // If the converter cannot be opened, every byte comes back as nothing, and the count of 251 in
    // the comparison fails instead of the test passing with nothing compared.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in[1] = { static_cast<char>(byte) };
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    // iconv moves outp past the last byte it writes, so the range from out to outp is exactly the
    // result.
    size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return std::nullopt;
    return std::string(out, outp);
}

}

TEST(Cp1252, EveryDefinedByteAgreesWithIconv)
{
    int compared = 0;
    for (int b = 0; b < 256; ++b) {
        auto expected = iconvUtf8(static_cast<unsigned char>(b));
        if (!expected)
            continue;
        ++compared;
        std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(toUtf8(byte), *expected) << "byte 0x" << std::hex << b;
        EXPECT_EQ(fromUtf8(*expected), byte) << "byte 0x" << std::hex << b;
    }
    // glibc leaves exactly the five holes of the code page undefined.
    EXPECT_EQ(compared, 251);
}

TEST(Cp1252, UndefinedBytesMapToTheirC1Controls)
{
    for (unsigned char b : { 0x81, 0x8D, 0x8F, 0x90, 0x9D }) {
        EXPECT_FALSE(iconvUtf8(b).has_value()) << "iconv defines 0x" << std::hex << int(b);
        EXPECT_EQ(cp1252ToUnicode(b), char32_t(b));
        EXPECT_EQ(unicodeToCp1252(char32_t(b)), int(b));
        std::string byte(1, static_cast<char>(b));
        std::string utf8 = toUtf8(byte);
        // A code point from 80 to 9F takes two bytes in UTF-8, C2 and then the value itself:
        // U+0081 becomes C2 81.
        EXPECT_EQ(utf8, std::string({ char(0xC2), char(b) }));
        EXPECT_EQ(fromUtf8(utf8), byte);
    }
}

TEST(Cp1252, KnownCharactersOfTheHighRange)
{
    struct Case {
        unsigned char byte;
        char32_t cp;
    };
    // Between 80 and 9F the byte and the code point differ, as with 80 and U+20AC. From A0 on they
    // are the same number.
    const Case cases[] = { { 0x80, 0x20AC }, { 0x8A, 0x0160 }, { 0x9F, 0x0178 }, { 0xF3, 0x00F3 }, { 0xD1, 0x00D1 },
        { 0xA0, 0x00A0 } };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252ToUnicode(c.byte), c.cp);
        EXPECT_EQ(unicodeToCp1252(c.cp), int(c.byte));
    }
}

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    std::string all;
    // The zero byte is among them, so the conversion must go by the length of the string and not
    // stop at a terminator.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(fromUtf8(toUtf8(all)), all);
}

TEST(Cp1252, CharactersWithoutAByteBecomeQuestionMarks)
{
    struct Case {
        const char* utf8;
        std::string_view expected;
    };
    const Case cases[] = {
        { "Documentación", "Documentaci\xF3n" }, { "a\u4E2Db", "a?b" }, // CJK: no byte
        { "x\U0001F600y", "x?y" },                                      // four-byte sequence
        { "\xC3", "?" },                                                // cut sequence
        { "a\xFF"
          "b",
            "a?b" },                // byte that never starts UTF-8
        { "\xC0\xAF", "??" },       // overlong '/'
        { "\xED\xA0\x80", "???" },  // surrogate
        { "\xE2\x82\xAC", "\x80" }, // euro sign
    };
    for (const auto& c : cases)
        EXPECT_EQ(fromUtf8(c.utf8), c.expected) << c.utf8;
}

TEST(Cp1252, LiteralsBecomeBytesAtCompileTime)
{
    constexpr auto text = "Sistema de Documentación"_cp;
    // The source literal has 25 bytes in UTF-8, but ó shrinks to one, which leaves 24 and puts it
    // at index 22.
    static_assert(text.size() == 24);
    static_assert(text[22] == '\xF3');
    EXPECT_EQ(toUtf8(text), "Sistema de Documentación");
}

TEST(FixedStringEdges, Utf8InputIsConvertedAndCutAtTheFieldLength)
{
    // Six characters in seven UTF-8 bytes. Conversion comes before the cut, so five whole
    // characters remain and ñ is not split.
    auto f = FixedString<5>::fromUtf8("añadir");
    EXPECT_EQ(f.view(),
        std::string_view("a\xF1"
                         "adi"));
    EXPECT_EQ(f.toUtf8(), "añadi");

    // Three characters become three bytes, the last one a question mark, and three blanks fill the
    // field. toUtf8 leaves those blanks out.
    auto g = FixedString<6>::fromUtf8("a€\u4E2D");
    EXPECT_EQ(g.view(), std::string_view("a\x80?   "));
    EXPECT_EQ(g.toUtf8(), "a€?");
}
