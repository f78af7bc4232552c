#include "MenuFixture.h"

#include "runtime/Cp1252.h"
#include "runtime/EventQueue.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/Trace.h"

#include <optional>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace menutest {
namespace {

using namespace rt::literals;

// The list's place of the found row after a find is the window's, less the
// list's shift, less 1.
constexpr long kWindowPlace = 40;
constexpr long kListShift = 7;

class SearchTreeTest : public MenuTest {
protected:
    // The full tree, collapsed as the window set-up leaves it, with the
    // current row `current` (0: none).
    void prepare(long current, std::string_view user = kEvery)
    {
        build(user, "1");
        openWindow();
        CollapseAll(s.menu);
        rt::SETPROP(qurvo::Control::Window, rt::PROP::FoundRowPlace, kWindowPlace);
        rt::SETPROP(qurvo::Control::List1, rt::PROP::FoundRowShift, kListShift);
        rt::SETPROP(qurvo::Control::List1, rt::PROP::FoundRowPlace, 99);
        rt::SELECT(qurvo::Control::List1, current);
        ASSERT_EQ(rt::CHOICE(qurvo::Control::List1), current);
        display().reset();
        rt::trace::clearCaptured();
    }

    void search(std::string_view cp1252, uint8_t exact)
    {
        s.find = cp1252;
        s.exact = exact;
        SearchTree(s.menu);
    }

    // The one event the search queued, if any; fails when it queued more.
    std::optional<rt::Event> posted()
    {
        auto first = rt::takeEvent();
        EXPECT_FALSE(rt::takeEvent().has_value()) << "more than one event queued";
        return first;
    }

    // `asked`: questions asked before this search, which asks none.
    void expectFound(long row, std::size_t asked = 0)
    {
        EXPECT_EQ(rt::CHOICE(qurvo::Control::List1), row);
        EXPECT_EQ(rt::PROP(qurvo::Control::List1, rt::PROP::FoundRowPlace), kWindowPlace - kListShift - 1);
        EXPECT_EQ(display().questions().size(), asked);
        const auto event = posted();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->event, rt::EVENT::NewSelection);
        EXPECT_EQ(event->control, qurvo::Control::List1);
        EXPECT_EQ(traceLines(" POST 2 control=2").size(), 1u);
    }

    void expectNotFound(long current, std::string_view typed)
    {
        const auto questions = display().questions();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text, "'" + std::string(typed) + "' not found.\r\n\r\nContinue search from beginning?");
        // Answered No by the script (the first button of Yes+No would be Yes).
        EXPECT_EQ(rt::CHOICE(qurvo::Control::List1), current);
        EXPECT_FALSE(rt::takeEvent().has_value());
        EXPECT_EQ(rt::PROP(qurvo::Control::List1, rt::PROP::FoundRowPlace), 99);
    }
};

struct SearchCase {
    const char* name;
    std::string_view find; // Windows-1252
    uint8_t exact;
    long current;
    long found; // 0: nothing found, the question comes
};

const SearchCase kSearches[] = {
    { "ExactPropuestasFromRoot", "propuestas", 1, 1, 6 },
    { "ExactPropuestasFromFirstHit", "propuestas", 1, 6, 15 },
    { "ExactPropuestasFromSecondHit", "propuestas", 1, 15, 0 },
    { "ExactPrefixFindsNothing", "Documenta", 1, 1, 0 },
    { "PartialPrefix", "documenta", 0, 1, 3 },
    { "PartialSistemaSkipsCurrentRow", "sistema", 0, 1, 0 },
    { "AccentsFoldUpper", "DOCUMENTACIÓN"_cp, 0, 1, 3 },
    { "AccentsFoldExact", "documentación"_cp, 1, 2, 3 },
    { "AccentedGroupExact", "ADMINISTRACIÓN"_cp, 1, 1, 16 },
    { "UnaccentedDoesNotMatchAccented", "ADMINISTRACION", 1, 1, 0 },
    { "TrailingBlanksIgnored", "Clientes   ", 1, 1, 13 },
    { "LeadingBlankCounts", " Clientes", 1, 1, 0 },
    { "PartialInsideWord", "ualiza", 0, 0, 9 },
    { "PartialFindsHiddenRows", "usuario", 0, 1, 18 },
    { "NoCurrentRowStartsAtOne", "Sistema de Documentación"_cp, 1, 0, 1 },
    { "NoCurrentRowPartial", "documentaci", 0, 0, 1 },
    { "FromLastRowAsksAtOnce", "Variables", 0, 18, 0 },
    { "SecondAplicaciones", "APLICACIONES", 1, 7, 12 },
    // A blank partial search: INSTRING finds an empty part at the start of
    // any text, so the row after the current one matches.
    { "BlankPartialTakesNextRow", "", 0, 4, 5 },
    { "BlankPartialNoCurrentRow", "   ", 0, 0, 1 },
    { "BlankPartialFromLastRow", "", 0, 18, 0 },
    { "BlankExactMatchesNoText", "", 1, 0, 0 },
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class Searches : public SearchTreeTest, public ::testing::WithParamInterface<SearchCase> { };

TEST_P(Searches, FindsTheNextMatchingRowOrAsks)
{
    const auto& c = GetParam();
    prepare(c.current);
    display().answer(rt::BUTTON::No);
    search(c.find, c.exact);
    if (c.found != 0)
        expectFound(c.found);
    else
        expectNotFound(c.current, rt::CLIP(c.find));
    // The search opens and closes nothing, and leaves the search text alone.
    EXPECT_EQ(levels(), "-1 -2 3 3 -2 3 3 3 3 3 -2 3 3 3 3 -2 3 3");
    EXPECT_EQ(s.find.clipped(), rt::CLIP(c.find));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Searches, ::testing::ValuesIn(kSearches), [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchTreeTest, QuestionTextCaptionIconAndButtons)
{
    prepare(1);
    display().answer(rt::BUTTON::No);
    search("xyz", 0);
    const auto questions = display().questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "'xyz' not found.\r\n\r\nContinue search from beginning?");
    EXPECT_EQ(questions[0].caption, "Search results");
    EXPECT_EQ(questions[0].icon, 32514);
    EXPECT_EQ(questions[0].buttons, 6);
    EXPECT_EQ(questions[0].defaultButton, 0);
    EXPECT_EQ(questions[0].style, 0);
    const auto asked = traceLines(" MESSAGE ");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("\"Search results\""), std::string::npos);
    EXPECT_NE(asked[0].find("buttons=6"), std::string::npos);
}

TEST_F(SearchTreeTest, QuestionShowsTheTextAsTyped)
{
    prepare(18);
    display().answer(rt::BUTTON::No);
    search("Propuestas "_cp, 0);
    ASSERT_EQ(display().questions().size(), 1u);
    EXPECT_EQ(display().questions()[0].text, "'Propuestas' not found.\r\n\r\nContinue search from beginning?");
}

TEST_F(SearchTreeTest, YesStartsAgainFromRowOneAndFindsIt)
{
    prepare(1);
    display().answer(rt::BUTTON::Yes);
    search("sistema", 0);

    ASSERT_EQ(display().questions().size(), 1u);
    EXPECT_EQ(rt::CHOICE(qurvo::Control::List1), 1);
    const auto again = posted();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->event, rt::EVENT::Accepted);
    EXPECT_EQ(again->control, qurvo::Control::locFind);

    // What the search field's accepted handling does with the posted event.
    rt::trace::clearCaptured();
    SearchTree(s.menu);
    expectFound(1, 1);

    // Any later search begins after the current row again.
    display().answer(rt::BUTTON::No);
    search("sistema", 0);
    EXPECT_EQ(display().questions().size(), 2u);
    EXPECT_EQ(rt::CHOICE(qurvo::Control::List1), 1);
}

TEST_F(SearchTreeTest, YesWithNothingFromTheTopAsksAgain)
{
    prepare(5);
    display().answer(rt::BUTTON::Yes);
    display().answer(rt::BUTTON::No);
    search("xyz", 1);
    ASSERT_TRUE(posted());
    EXPECT_EQ(rt::CHOICE(qurvo::Control::List1), 1);

    SearchTree(s.menu);
    ASSERT_EQ(display().questions().size(), 2u);
    EXPECT_EQ(display().questions()[1].text, "'xyz' not found.\r\n\r\nContinue search from beginning?");
    EXPECT_EQ(rt::CHOICE(qurvo::Control::List1), 1);
    EXPECT_FALSE(rt::takeEvent().has_value());
}

TEST_F(SearchTreeTest, NoLeavesEverythingAsItWas)
{
    prepare(7);
    display().answer(rt::BUTTON::No);
    s.row = 3;
    search("nada", 0);
    EXPECT_EQ(rt::CHOICE(qurvo::Control::List1), 7);
    EXPECT_EQ(s.row, 3);
    EXPECT_EQ(s.find.clipped(), "nada");
    EXPECT_FALSE(rt::takeEvent().has_value());
}

// After a find, the new-selection handling copies the row's text into
// loc:find; searching again then looks for the whole text after that row.
TEST_F(SearchTreeTest, RepeatedSearchWalksTheMatches)
{
    prepare(0);
    display().answer(rt::BUTTON::No);
    long expected[] = { 7, 12, 0 };
    for (long want : expected) {
        rt::trace::clearCaptured();
        search("Aplicaciones", 0);
        if (want != 0) {
            expectFound(want);
            continue;
        }
        EXPECT_EQ(display().questions().size(), 1u);
        EXPECT_EQ(rt::CHOICE(qurvo::Control::List1), 12);
    }
}

TEST_F(SearchTreeTest, FilteredTreeNumbersRowsByQueuePosition)
{
    prepare(0, kTwo);
    display().answer(rt::BUTTON::No);
    search("clientes", 1);
    expectFound(6);
}

}
}
