// The catalogue: exact texts, a window's own entries over those for
// everywhere, templates with their numbered places, and merging.

#include "classlib/Catalogue.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kTree = "qurvO$qurvo001/P1$WINDOW";

Catalogue english()
{
    Catalogue c;
    c.set("", "Contraer Todo", "Collapse All");
    c.set("", "&Cerrar", "&Close");
    c.set(kTree, "&Cerrar", "&Shut");
    c.set("",
        "M\xF3"
        "dulo %1",
        "Module %1");
    c.set("", "Textos de %1 (clave %2)", "Texts of %1 (key %2)");
    c.set("", "%1 de %2", "%2's %1");
    c.set("", "%1 texto: %2", "%1 text: %2");
    c.set("", "Cien %% de %1", "A hundred %% of %1");
    c.set("", "Sin traducir", "");
    return c;
}

TEST(CatalogueTest, TranslatesTextsExactlyAndWindowsByTheirOwnEntriesFirst)
{
    const Catalogue c = english();
    struct Case {
        const char* context;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        { "", "Contraer Todo", "Collapse All" },
        { "", "Contraer Todo   ", "Collapse All" }, // trailing blanks ignored
        { "", "contraer todo", "contraer todo" },   // matched exactly
        { "", " Contraer Todo", " Contraer Todo" }, // a leading blank is part of the text
        { "", "&Cerrar", "&Close" },
        { kTree, "&Cerrar", "&Shut" },              // the window's own entry wins
        { "OTRA$x/W", "&Cerrar", "&Close" },        // another window has none of its own
        { kTree, "Contraer Todo", "Collapse All" }, // and falls back to everywhere
        { "", "Sin traducir", "Sin traducir" },     // an empty translation translates nothing
        { "", "", "" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.context) + " | " + k.text);
        EXPECT_EQ(c.translate(k.context, k.text), k.shown);
    }
    EXPECT_EQ(c.find("", "Sin traducir"), std::nullopt);
    EXPECT_EQ(c.find(kTree, "&Cerrar"), "&Shut");
}

TEST(CatalogueTest, TemplatesCarryWhatStandsInTheirPlaces)
{
    const Catalogue c = english();
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        { "M\xF3"
          "dulo WIFTA",
            "Module WIFTA" },
        { "M\xF3"
          "dulo  x",
            "Module  x" }, // what fills the place is taken as it is
        { "Textos de Qurvo:TreeApp (clave Qurvo_TreeApp)", "Texts of Qurvo:TreeApp (key Qurvo_TreeApp)" },
        { "Textos de A (clave B) (clave C)", "Texts of A (key B) (clave C)" },               // leftmost first
        { "Ventana de Juan", "Juan's Ventana" },                                             // places reordered
        { "?Button1 texto: Definidos por Usuario", "?Button1 text: Definidos por Usuario" }, // what fills a place stays
        { "Cien % de ti", "A hundred % of ti" },
        { "M\xF3"
          "dulo",
            "M\xF3"
            "dulo" }, // its own text must all be there
        { "Textos X", "Textos X" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(c.translate("", k.text), k.shown);
    }
}

TEST(CatalogueTest, OfTwoTemplatesThatFitTheOneWithMoreOwnTextWins)
{
    Catalogue c;
    c.set("", "%1 de %2", "%2's %1");
    c.set("", "Textos de %1", "Texts of %1");
    EXPECT_EQ(c.translate("", "Textos de Qurvo"), "Texts of Qurvo");
    EXPECT_EQ(c.translate("", "Libro de Ana"), "Ana's Libro");
    // An exact entry wins over any template.
    c.set("", "Textos de Nadie", "Nobody's texts");
    EXPECT_EQ(c.translate("", "Textos de Nadie"), "Nobody's texts");
}

TEST(CatalogueTest, MergingPutsTheOtherOverButAnUntranslatedEntryTakesNothingAway)
{
    Catalogue base = english();
    Catalogue user;
    user.set(kTree, "Contraer Todo", "Fold everything");
    user.set("", "&Cerrar", "");
    user.set("", "Nuevo", "New");
    base.merge(user);
    EXPECT_EQ(base.translate(kTree, "Contraer Todo"), "Fold everything");
    EXPECT_EQ(base.translate("", "Contraer Todo"), "Collapse All");
    EXPECT_EQ(base.translate("", "&Cerrar"), "&Close");
    EXPECT_EQ(base.translate("", "Nuevo"), "New");

    base.erase("", "Nuevo");
    EXPECT_EQ(base.translate("", "Nuevo"), "Nuevo");
    // The templates after an erased entry still translate.
    EXPECT_EQ(base.translate("",
                  "M\xF3"
                  "dulo BENI"),
        "Module BENI");
}

}
