#include "classlib/FuzzyClass.h"
#include "classlib/TranslatorClass.h"

#include "runtime/Cp1252.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace rt::literals;

namespace {

TEST(FuzzyClassTest, KeepsItsOptionsAndTracesItsCalls)
{
    rt::trace::clearCaptured();
    rt::trace::startCapture();
    FuzzyClass fuzzy;
    EXPECT_FALSE(fuzzy.isInitialised());
    fuzzy.Init();
    fuzzy.SetOption(1, 1);
    fuzzy.SetOption(2, 0);
    fuzzy.SetOption(200, 9); // out of range: ignored
    EXPECT_TRUE(fuzzy.isInitialised());
    EXPECT_EQ(fuzzy.option(1), 1);
    EXPECT_EQ(fuzzy.option(2), 0);
    EXPECT_EQ(fuzzy.option(200), 0);
    fuzzy.Kill();
    EXPECT_FALSE(fuzzy.isInitialised());
    EXPECT_EQ(fuzzy.option(1), 1); // options outlive Kill
    rt::trace::stopCapture();
    std::vector<std::string> calls;
    for (const auto& line : rt::trace::captured()) {
        if (line.find("CALL FuzzyClass.") != std::string::npos)
            calls.push_back(line.substr(line.find("FuzzyClass.")));
    }
    EXPECT_EQ(calls, (std::vector<std::string> { "FuzzyClass.Init", "FuzzyClass.SetOption option=1 value=1",
                         "FuzzyClass.SetOption option=2 value=0", "FuzzyClass.SetOption option=200 value=9",
                         "FuzzyClass.Kill" }));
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
