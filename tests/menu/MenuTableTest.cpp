#include "MenuFixture.h"

#include "menu/MenuTable.h"

#include "runtime/ErrorCode.h"
#include "runtime/Queue.h"

#include <string>
#include <vector>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace menutest {
namespace {

using namespace rt::literals;

// Texts are UTF-8 here, while the queue holds Windows-1252, so a text is compared through
// toUtf8().
struct ExpectedRow {
    std::string_view text; // UTF-8
    int32_t level;
    std::string_view stored;
};

// The whole menu as the tree must hold it without the rights filter.
constexpr ExpectedRow kFullTree[] = {
    { "Sistema de Documentación", -1, "SISDOCUM" },
    { "Procesos", 2, "?PROCESOS" },
    { "Documentación", 3, "BENI:BRWDCM" },
    { "Asistente para Ayudas", 3, "YOD:BRWTHY" },
    { "Consultas", 2, "?CONSULTAS" },
    { "Propuestas", 3, "KESUF:SLCPPT" },
    { "Aplicaciones", 3, "LONAW:SLCAPL" },
    { "Modificaciones", 3, "LONAW:SLCMDF" },
    { "Actualizaciones", 3, "LONAW:SLCMTZ" },
    { "Empleados", 3, "ZEP:SLCEMP" },
    { "Registro", 2, "?REGISTRO" },
    { "Aplicaciones", 3, "LONAW:BRWAPL" },
    { "Clientes", 3, "WIFTA:BRWPRO" },
    { "Funcionarios", 3, "NOPSY:BRWFUN" },
    { "Propuestas", 3, "KESUF:BRWPPT" },
    { "Administración", 2, "?ADMINISTRACION" },
    { "Instalación de Archivos", 3, "HEVUT:BRWARH" },
    { "Variables Generales de Usuario", 3, "HEVUT:BRWVSV" },
};

using MenuTableTest = MenuTest;

TEST_F(MenuTableTest, FullTreeHoldsEveryRowOfTheTableInOrder)
{
    build(kEvery, "0");
    ASSERT_EQ(rt::RECORDS(s.QPRC), 18);
    for (long i = 1; i <= 18; ++i) {
        SCOPED_TRACE(i);
        const auto& row = s.QPRC.row(i);
        // Queue rows count from 1, the array from 0.
        const auto& want = kFullTree[i - 1];
        EXPECT_EQ(row.TEXTO.toUtf8(), want.text);
        EXPECT_EQ(row.LEVEL, want.level);
        EXPECT_EQ(row.PROCEDIMIENTO.clipped(), want.stored);
        // view() keeps the padding: 5 characters and 25 blanks fill the 30 of the field. clipped()
        // drops it.
        EXPECT_EQ(row.PROCESO.view(), std::string("Qurvo") + std::string(25, ' '));
        // Written once before the first row and never upper-cased.
        EXPECT_EQ(row.MODULO.clipped(), "SisDocum");
        EXPECT_EQ(row.ICONO, 0);
        EXPECT_EQ(row.BOTON, 0);
    }
}

// The names the procedures are stored, exported and started under are the
// table's, upper-cased when it is compiled.
TEST(MenuTableNames, AreTheStoredNamesOfTheRowsAndOfTheProcedureRows)
{
    ASSERT_EQ(kStoredNames.size(), std::size(kFullTree));
    std::vector<std::string_view> procedures;
    for (std::size_t i = 0; i < kStoredNames.size(); ++i) {
        EXPECT_EQ(kStoredNames[i].view(), kFullTree[i].stored);
        EXPECT_EQ(std::string_view(kStoredNames[i].c_str()), kFullTree[i].stored) << "ends with a NUL";
        if (MenuTable[i].kind == MenuTableRow::Kind::Procedure)
            procedures.push_back(kFullTree[i].stored);
    }
    ASSERT_EQ(kExportNames.size(), procedures.size());
    for (std::size_t i = 0; i < procedures.size(); ++i)
        EXPECT_EQ(kExportNames[i].view(), procedures[i]);
}

// `text` must not be longer than `length`, since the difference is unsigned and would wrap.
// "BENI:BRWDCM" has 11 characters, so a length of 255 adds 244 blanks.
std::string padded(std::string_view text, std::size_t length)
{
    return std::string(text) + std::string(length - text.size(), ' ');
}

// A built row as the tree list reads it: by field number, through the queue's
// generic interface. Fields 1 to 7 are what the list draws (text, four
// colours, icon, level), field 10 the key of the lookup by procedure.
TEST_F(MenuTableTest, TheTreeListReadsEachFieldByItsNumber)
{
    build(kEvery, "0");
    const rt::QueueBase& list = s.QPRC;
    ASSERT_EQ(list.fieldCount(), 12u);
    const auto& row = s.QPRC.row(3);
    struct Field {
        std::size_t field;
        bool isText;
        std::string text; // full length, Windows-1252
        long value = 0;
    };
    // The colours come from the row itself: this checks which field number leads to which member,
    // while the colour values are tested with BuildTree().
    const Field expected[] = {
        { 1, true, padded("Documentación"_cp, 100) },
        { 2, false, {}, row.NORMALFG },
        { 3, false, {}, row.NORMALBG },
        { 4, false, {}, row.SELECTEDFG },
        { 5, false, {}, row.SELECTEDBG },
        { 6, false, {}, 0 },
        { 7, false, {}, 3 },
        { 8, false, {}, 0 },
        { 9, true, "003" },
        { 10, true, padded("BENI:BRWDCM", 255) },
        { 11, true, padded("Qurvo", 30) },
        { 12, true, padded("SisDocum", 30) },
    };
    for (const auto& want : expected) {
        SCOPED_TRACE(want.field);
        const rt::FieldValue got = list.field(3, want.field);
        EXPECT_EQ(got.isText, want.isText);
        if (want.isText)
            EXPECT_EQ(got.text, want.text);
        else
            EXPECT_EQ(got.number, want.value);
    }
    // The root starts collapsed, which the list sees in field 7.
    EXPECT_EQ(list.field(1, 7).number, -1);
    // Folding a branch writes the level in place, as the tree list does.
    ASSERT_TRUE(s.QPRC.setNumber(2, 7, -2));
    // Read back through the record, to show that both ways reach the same value.
    EXPECT_EQ(s.QPRC.row(2).LEVEL, -2);
    EXPECT_FALSE(s.QPRC.setNumber(2, 1, 5)) << "the text is no number";
}

TEST_F(MenuTableTest, TextsAreWindows1252)
{
    build(kEvery, "0");
    const auto& documentacion = s.QPRC.row(3).TEXTO;
    // There are 13 characters of one byte each; UTF-8 would need 14, as the accented letter at
    // index 11 takes two.
    EXPECT_EQ(documentacion.clipped().size(), 13u);
    EXPECT_EQ(static_cast<unsigned char>(documentacion[11]), 0xF3);
    EXPECT_EQ(s.QPRC.row(16).TEXTO.clipped(), "Administración"_cp);
    // The group's name has no accent, unlike its text.
    EXPECT_EQ(s.QPRC.row(16).PROCEDIMIENTO.clipped(), "?ADMINISTRACION");
}

// Texts repeat across groups, as "Propuestas" does in rows 6 and 15, so a lookup goes by the
// procedure name.
TEST_F(MenuTableTest, ProcedureNamesAreUniqueTextsAreNot)
{
    build(kEvery, "0");
    for (long i = 1; i <= 18; ++i) {
        for (long j = i + 1; j <= 18; ++j)
            EXPECT_FALSE(s.QPRC.row(i).PROCEDIMIENTO == s.QPRC.row(j).PROCEDIMIENTO) << i << " " << j;
    }
    EXPECT_TRUE(s.QPRC.row(6).TEXTO == s.QPRC.row(15).TEXTO);
    EXPECT_TRUE(s.QPRC.row(7).TEXTO == s.QPRC.row(12).TEXTO);
}

TEST_F(MenuTableTest, LookupByKeyFindsTheRegistroRow)
{
    build(kEvery, "0");
    // Row 7 has the same text under another procedure; the key must lead to row 12.
    s.QPRC.PROCEDIMIENTO = "LONAW:BRWAPL";
    ASSERT_TRUE(rt::GET(s.QPRC, &QPRCRecord::PROCEDIMIENTO));
    EXPECT_EQ(rt::ERRORCODE(), 0);
    EXPECT_EQ(rt::POINTER(s.QPRC), 12);
    EXPECT_EQ(s.QPRC.TEXTO.clipped(), "Aplicaciones");
    EXPECT_EQ(s.QPRC.ORDEN.view(), "012");
}

TEST_F(MenuTableTest, LookupByKeyFailsWhenTheFilterLeftTheRowOut)
{
    build(kTwo, "1");
    ASSERT_EQ(rt::RECORDS(s.QPRC), 7);
    // Gives the pointer a known place, so the last check can show that the failed lookup does not
    // move it.
    rt::GET(s.QPRC, 1);
    s.QPRC.PROCEDIMIENTO = "LONAW:BRWAPL";
    EXPECT_FALSE(rt::GET(s.QPRC, &QPRCRecord::PROCEDIMIENTO));
    EXPECT_NE(rt::ERRORCODE(), 0);
    EXPECT_EQ(rt::POINTER(s.QPRC), 1);
}

TEST_F(MenuTableTest, ReadingPastTheLastRowFails)
{
    build(kEvery, "0");
    EXPECT_TRUE(rt::GET(s.QPRC, 18));
    EXPECT_EQ(rt::ERRORCODE(), 0);
    EXPECT_FALSE(rt::GET(s.QPRC, 19));
    EXPECT_NE(rt::ERRORCODE(), 0);
}

}
}
