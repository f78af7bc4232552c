#include "classlib/FuzzyClass.h"
#include "classlib/TranslatorClass.h"

#include "runtime/Cp1252.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace rt::literals;

namespace {

// What the module frame's calls leave behind (their order is the module
// tests' business, read from the trace): the options in force, through
// Init and Kill, and nothing changed by an option the matcher does not have.
TEST(FuzzyClassTest, OptionsHoldThroughInitAndKillAndOnlyTheirOwn)
{
    FuzzyClass fuzzy;
    EXPECT_FALSE(fuzzy.isInitialised());
    for (uint8_t option = 0; option < 8; ++option)
        fuzzy.SetOption(option, static_cast<uint8_t>(10 + option));
    fuzzy.SetOption(1, 1);
    fuzzy.SetOption(2, 0);
    fuzzy.Init();
    EXPECT_TRUE(fuzzy.isInitialised());
    EXPECT_EQ(fuzzy.option(1), 1) << "Init keeps what was set before it";
    // Options past the last are ignored and change no other.
    fuzzy.SetOption(8, 99);
    fuzzy.SetOption(200, 99);
    EXPECT_EQ(fuzzy.option(8), 0);
    EXPECT_EQ(fuzzy.option(200), 0);
    for (uint8_t option = 3; option < 8; ++option)
        EXPECT_EQ(fuzzy.option(option), 10 + option) << int(option);
    fuzzy.Kill();
    EXPECT_FALSE(fuzzy.isInitialised());
    // After Kill the matcher still ignores case (option 1) and still wants
    // the words in order (option 2 is 0).
    EXPECT_EQ(fuzzy.Match("clientes", "CLIENTES"), 100);
    EXPECT_EQ(fuzzy.Match("archivos instalaci\xF3n", "Instalaci\xF3n de Archivos"), 0);
    fuzzy.SetOption(2, 1);
    EXPECT_EQ(fuzzy.Match("archivos instalaci\xF3n", "Instalaci\xF3n de Archivos"), 50);
}

TEST(FuzzyClassTest, MatchFollowsTheOptions)
{
    struct Case {
        uint8_t ignoreCase, anyOrder;
        std::string_view query, text;
        int score;
    };
    const Case cases[] = {
        { 0, 0, "Clientes", "Clientes", 100 },
        { 0, 0, "clientes", "Clientes", 0 },
        { 1, 0, "clientes", "CLIENTES   ", 100 },
        { 1, 0, "instalaci\xF3n", "Instalaci\xD3n de Archivos", 90 },
        { 1, 0, "archivos", "Instalaci\xF3n de Archivos", 70 },
        { 1, 0, "archivos instalaci\xF3n", "Instalaci\xF3n de Archivos", 0 },
        { 1, 1, "archivos instalaci\xF3n", "Instalaci\xF3n de Archivos", 50 },
        { 1, 1, "archivos usuario", "Instalaci\xF3n de Archivos", 0 },
        { 1, 1, "", "Clientes", 0 },
    };
    for (const auto& c : cases) {
        FuzzyClass fuzzy;
        fuzzy.SetOption(1, c.ignoreCase);
        fuzzy.SetOption(2, c.anyOrder);
        EXPECT_EQ(fuzzy.Match(c.query, c.text), c.score) << rt::toUtf8(c.query) << " / " << rt::toUtf8(c.text);
    }
}

TEST(TranslatorClassTest, TranslatesWhatItWasGivenAndNothingElse)
{
    TranslatorClass translator;
    translator.Init();
    EXPECT_TRUE(translator.isInitialised());
    EXPECT_EQ(translator.Translate("Buscar"), "Buscar");
    translator.AddTranslation("Documentaci\xF3n", "Documentation");
    EXPECT_EQ(translator.Translate("Documentaci\xF3n   "), "Documentation");
    EXPECT_EQ(translator.Translate("documentaci\xF3n"), "documentaci\xF3n");
    EXPECT_EQ(translator.translationCount(), 1u);
    translator.Kill();
    EXPECT_FALSE(translator.isInitialised());
    EXPECT_EQ(translator.Translate("Documentaci\xF3n"), "Documentaci\xF3n");
}

}
