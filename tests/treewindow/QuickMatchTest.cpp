// The quick launcher's matching on its own: every accented letter of the
// code page folds to its plain small letter, and where a word is found
// decides the rank, as the launcher's list shows it (QuickLaunchQtTest).

#include "treewindow/QuickMatch.h"

#include "runtime/Cp1252.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using namespace rt::literals;
using qurvo::foldedText;
using qurvo::QuickCandidate;
using qurvo::QuickRank;

TEST(QuickMatch, CaseAndAccentsFoldAway)
{
    EXPECT_EQ(foldedText("ÀÁÂÃÄÅàáâãäå"_cp), "aaaaaaaaaaaa");
    EXPECT_EQ(foldedText("ÈÉÊËèéêëÌÍÎÏìíîï"_cp), "eeeeeeeeiiiiiiii");
    EXPECT_EQ(foldedText("ÒÓÔÕÖØòóôõöøÙÚÛÜùúûü"_cp), "oooooooooooouuuuuuuu");
    EXPECT_EQ(foldedText("ÑñÇçÝýÿŸŠšŽž"_cp), "nnccyyyysszz");
    EXPECT_EQ(foldedText("Documentación Beni:BrwDCM"_cp), "documentacion beni:brwdcm");
    // Not letters, or letters without a plain form here: as they are.
    EXPECT_EQ(foldedText("× ÷ ß › 9"_cp), "× ÷ ß › 9"_cp);
}

TEST(QuickMatch, WhereAWordIsFoundRanksTheRow)
{
    const QuickCandidate aplicaciones { "Aplicaciones", "Consultas", "Lonaw:SlcAPL" };
    struct Case {
        std::string_view typed;
        std::optional<QuickRank> rank;
    };
    const Case cases[] = {
        { "apli", QuickRank { 0, 0 } },       // the start of the row's text
        { "CONS", QuickRank { 0, 1 } },       // the start of its group
        { "lonaw:slc", QuickRank { 0, 2 } },  // the start of its code
        { "slc", QuickRank { 1, 2 } },        // a word of the code, after ':'
        { "cacion", QuickRank { 2, 0 } },     // inside a word
        { "apl sultas", QuickRank { 2, 0 } }, // the worse word counts, the first word's place
        { "cons apl", QuickRank { 0, 1 } },   // both at a start; the first was in the group
        { "apl registro", std::nullopt },     // one word found nowhere
        { "", std::nullopt },                 // nothing to look for
        { " - ›"_cp, std::nullopt },          // marks only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        const auto rank = qurvo::rankOf(aplicaciones, c.typed);
        ASSERT_EQ(rank.has_value(), c.rank.has_value());
        if (rank) {
            EXPECT_EQ(rank->place, c.rank->place);
            EXPECT_EQ(rank->field, c.rank->field);
        }
    }
    EXPECT_FALSE(qurvo::hasWords(" - "));
    EXPECT_TRUE(qurvo::hasWords(" a "));
}

}
