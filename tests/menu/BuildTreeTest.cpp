/*
 * Checks which rows BuildTree puts in the menu queue, with their order, ordinals, signed levels
 * and colours, when the rights filter is on and when it is off. Tests fill the queue through the
 * fixture's build(), which empties it first, then read the rows and the captured trace of the
 * questions put to DOLKI. The two tests about a queue that already holds rows call BuildTree
 * directly. The last tests give ColorRow a bare record, without a tree.
 */
#include "MenuFixture.h"

#include "menu/MenuTable.h"

#include "runtime/TextOps.h"

#include <string>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace menutest {
namespace {

using BuildTreeTest = MenuTest;

// Joins every row's ORDEN with single blanks, counting from 1 as queue rows do: three rows give
// "001 002 003", an empty queue an empty string.
std::string ordinals(const QPRCQueue& q)
{
    std::string out;
    for (long i = 1; i <= rt::RECORDS(q); ++i)
        out += std::string(i > 1 ? " " : "") + std::string(q.row(i).ORDEN.view());
    return out;
}

// With the filter off, nobody is asked and every row appears: even a user
// DOLKI refuses everything sees the whole menu.
class FilterOff : public BuildTreeTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(FilterOff, EighteenRowsAndNoSecurityCall)
{
    build(kNobody, GetParam());
    EXPECT_EQ(rt::RECORDS(s.QPRC), 18);
    EXPECT_EQ(ordinals(s.QPRC), "001 002 003 004 005 006 007 008 009 010 011 012 013 014 015 016 017 018");
    EXPECT_EQ(levels(), "-1 2 3 3 2 3 3 3 3 3 2 3 3 3 3 2 3 3");
    EXPECT_TRUE(traceLines("O_VERIFI").empty());
}

// The other tests turn the filter on with "1"; a blank, "0", a letter or another digit must leave
// it off.
INSTANTIATE_TEST_SUITE_P(Flags, FilterOff, ::testing::Values(" ", "0", "S", "x", "2"));

TEST_F(BuildTreeTest, EveryProcedureRefusedLeavesRootAndGroups)
{
    build(kNobody, "1");
    EXPECT_EQ(texts(),
        (std::vector<std::string> {
            "Sistema de Documentación", "Procesos", "Consultas", "Registro", "Administración" }));
    EXPECT_EQ(ordinals(s.QPRC), "001 002 003 004 005");
    EXPECT_EQ(levels(), "-1 2 2 2 2");
    // The root and the four groups are not asked about: 18 rows in the table less those 5 leave 13
    // procedures, one call each.
    EXPECT_EQ(traceLines("CALL DOLKI:O_VERIFI").size(), 13u);
}

TEST_F(BuildTreeTest, TwoProceduresAllowed)
{
    build(kTwo, "1");
    EXPECT_EQ(texts(),
        (std::vector<std::string> { "Sistema de Documentación", "Procesos", "Documentación", "Consultas", "Registro",
            "Clientes", "Administración" }));
    // Ordinals count the rows that made it, not their place in the table.
    EXPECT_EQ(ordinals(s.QPRC), "001 002 003 004 005 006 007");
    // Clientes is row 13 of the full menu but row 6 here, after the root, three groups and the
    // other allowed procedure.
    EXPECT_EQ(s.QPRC.row(6).PROCEDIMIENTO.clipped(), "WIFTA:BRWPRO");
    EXPECT_EQ(levels(), "-1 2 3 2 2 3 2");
}

TEST_F(BuildTreeTest, EveryProcedureAllowedWithTheFilterOn)
{
    build(kEvery, "1");
    EXPECT_EQ(rt::RECORDS(s.QPRC), 18);
    EXPECT_EQ(s.QPRC.row(18).ORDEN.view(), "018");
}

TEST_F(BuildTreeTest, SecurityModuleReceivesPaddedNamesInTableOrder)
{
    WAM::Aplicacion.set("SISDOC");
    build(kTwo, "1");
    const auto calls = traceLines("CALL DOLKI:O_VERIFI");
    // Call i is compared with export name i below, which proves the order too; the sizes must
    // agree first, or the index could run past kExportNames.
    ASSERT_EQ(calls.size(), kExportNames.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i]);
        const std::string name(kExportNames[i].view());
        EXPECT_NE(calls[i].find("user=\"dos\" "), std::string::npos);
        EXPECT_NE(calls[i].find("app=\"SISDOC\"[12]"), std::string::npos);
        EXPECT_NE(calls[i].find("proc=\"" + name + "\"[255]"), std::string::npos);
        const bool allowed = name == "BENI:BRWDCM" || name == "WIFTA:BRWPRO";
        EXPECT_NE(calls[i].find(allowed ? "-> 1" : "-> 0"), std::string::npos);
    }
}

// Appending: the window empties QPRC itself; a second build without FREE adds
// a second copy, numbered on from the first.
TEST_F(BuildTreeTest, BuildAppendsToWhatTheQueueHolds)
{
    // This leaves five rows, the root and its groups; the direct call below adds five more, so the
    // second root is row 6 and the last ordinal 010.
    build(kNobody, "1");
    WAM::Usuario.set(kNobody);
    BuildTree(s.menu);
    EXPECT_EQ(rt::RECORDS(s.QPRC), 10);
    EXPECT_EQ(s.QPRC.row(10).ORDEN.view(), "010");
    EXPECT_EQ(s.QPRC.row(6).TEXTO.toUtf8(), "Sistema de Documentación");
}

// A row without a level gets 2, and its colours from that level.
TEST_F(BuildTreeTest, RowWithoutLevelBecomesAGroup)
{
    // build() would FREE this row, so the test sets user and flag itself and calls BuildTree
    // directly.
    s.QPRC.TEXTO = "Suelta";
    s.QPRC.LEVEL = 0;
    rt::ADD(s.QPRC);
    WAM::Usuario.set(kNobody);
    s.secProc = "1";
    BuildTree(s.menu);
    ASSERT_EQ(rt::RECORDS(s.QPRC), 6);
    EXPECT_EQ(s.QPRC.row(1).LEVEL, 2);
    EXPECT_EQ(s.QPRC.row(1).NORMALFG, 0x00FF00FF);
    EXPECT_EQ(s.QPRC.row(1).ORDEN.view(), "001");
    EXPECT_EQ(s.QPRC.row(2).ORDEN.view(), "002");
    EXPECT_EQ(levels(), "2 -1 2 2 2 2");
}

struct Colours {
    int32_t normalFg, normalBg, selectedFg, selectedBg;
    friend bool operator==(const Colours&, const Colours&) = default;
};

Colours coloursOf(const QPRCRecord& r) { return { r.NORMALFG, r.NORMALBG, r.SELECTEDFG, r.SELECTEDBG }; }

void PrintTo(const Colours& c, std::ostream* os)
{
    *os << std::hex << "{" << c.normalFg << "," << c.normalBg << "," << c.selectedFg << "," << c.selectedBg << "}";
}

// The expected colours at -1, and also at every level tried below that is not 1, 2 or 3.
constexpr Colours kRoot { -1, -1, 0x000000, 0x00FFFF };
constexpr Colours kGroup { 0xFF00FF, -1, 0xFF00FF, 0x00FFFF };
constexpr Colours kProcedure { 0x000080, -1, 0x000080, 0x00FFFF };

TEST_F(BuildTreeTest, ColoursOfRootGroupsAndProceduresStayAfterExpandAll)
{
    build(kEvery, "0");
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (long i = 1; i <= 18; ++i) {
            const auto& row = s.QPRC.row(i);
            // ExpandAll turns the root's -1 into 1; the absolute value keeps the expected colours
            // the same in both checks.
            const int depth = row.LEVEL < 0 ? -row.LEVEL : row.LEVEL;
            const Colours want = depth == 1 ? kRoot : depth == 2 ? kGroup : kProcedure;
            EXPECT_EQ(coloursOf(row), want) << "row " << i;
        }
    };
    check("after the build");
    ExpandAll(s.menu);
    // Had the level not changed, the second check would only repeat the first.
    ASSERT_EQ(s.QPRC.row(1).LEVEL, 1);
    // The root was coloured at -1; level 1 would be red, but colours are never recomputed.
    check("after ExpandAll");
}

struct ColourCase {
    int32_t level;
    Colours want;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << "level " << c.level; }

class ColorRowTable : public ::testing::TestWithParam<ColourCase> { };

TEST_P(ColorRowTable, KeyedByTheSignedLevel)
{
    QPRCRecord record;
    // None of the expected sets contains this value, so a colour that ColorRow left unwritten
    // would show.
    record.NORMALFG = record.NORMALBG = record.SELECTEDFG = record.SELECTEDBG = 0x123456;
    record.LEVEL = GetParam().level;
    ColorRow(record);
    EXPECT_EQ(coloursOf(record), GetParam().want);
    EXPECT_EQ(record.LEVEL, GetParam().level);
}

// The sign matters: -2 and -3 get the root's colours, not those of 2 and 3, and level 1 has a set
// of its own.
INSTANTIATE_TEST_SUITE_P(Levels, ColorRowTable,
    ::testing::Values(ColourCase { 1, { 0x0000FF, -1, 0x0000FF, 0x00FFFF } }, ColourCase { 2, kGroup },
        ColourCase { 3, kProcedure }, ColourCase { -1, kRoot }, ColourCase { -2, kRoot }, ColourCase { -3, kRoot },
        ColourCase { 0, kRoot }, ColourCase { 4, kRoot }));

}
}
