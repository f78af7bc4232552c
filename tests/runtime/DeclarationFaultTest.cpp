// rt::wellDeclared on planted declarations: each case changes one thing of
// a small window that is well declared, compiles it as a module would, and
// looks for the compile to stop at the assertion's line, naming the fault.

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include <sys/wait.h>

namespace {

// A list, a sheet with one page holding an entry, and a default button,
// in a client area of 100 by 60 units.
const std::array<std::string, 5> kControls = {
    R"d({ .number = 1, .name = "?Lista", .kind = K::List, .at = { 2, 2, 60, 40 }, .format = "60L(2)", .binding = 0 },)d",
    R"d({ .number = 2, .name = "?Hoja", .kind = K::Sheet, .at = { 64, 2, 34, 40 } },)d",
    R"d({ .number = 3, .name = "?Pagina", .kind = K::Tab, .parent = 2 },)d",
    R"d({ .number = 4, .name = "?Texto", .kind = K::Entry, .parent = 3, .at = { 66, 14, 30, 10 }, .picture = "@s20",)d"
    R"d( .binding = 1 },)d",
    R"d({ .number = 5, .name = "?Cerrar", .kind = K::Button, .at = { 2, 44, 40, 14 }, .isDefault = true },)d",
};

// One row of the table, pasted as text into the source that the test compiles, so a name inside it
// carries its own quotes. The control field counts from 0 while declarations number from 1:
// control 4 replaces the one with .number = 5.
struct Planted {
    const char* name;
    int control;        // the control replaced (from 0), -1 none
    const char* text;   // its declaration instead
    const char* window; // more of the window's fields, after its controls
    const char* open;   // the variables its open hands over, empty: as many as bound
    const char* fault;  // the fault named, empty: it compiles
    // Stands last with a default so that rows can leave it out; NoStructure gives {} here instead
    // of a quoted name.
    const char* structure = "\"PLANTED\"";
};

// GoogleTest finds this by argument-dependent lookup and prints a row by its name rather than as
// raw bytes.
void PrintTo(const Planted& c, std::ostream* out) { *out << c.name; }

// WellDeclared is the baseline: if it did not compile, a failure of the other rows would prove
// nothing about their planted faults. PastTheRightEdge starts a 40 wide button at 70, so it ends
// at 110 in a width of 100; BelowTheBottom ends at 60 + 14 = 74 in a height of 60.
// OpenHandsOverTooMany passes 3 where two controls are bound, as 0 and 1.
const Planted kCases[] = {
    { "WellDeclared", -1, "", "", "2", "" },
    { "NoStructure", -1, "", "", "", "theWindowNamesItsStructure", "{}" },
    { "NumbersOutOfOrder", 4, R"d({ .number = 6, .name = "?Cerrar", .kind = K::Button },)d", "", "",
        "controlsAreNumbered1UpInDeclarationOrder" },
    { "NameWithoutQuestionMark", 1, R"d({ .number = 2, .name = "Hoja", .kind = K::Sheet },)d", "", "",
        "everyControlHasANameStartingWithAQuestionMark" },
    { "TwoControlsOfOneName", 4, R"d({ .number = 5, .name = "?Lista", .kind = K::Button },)d", "", "",
        "noTwoControlsShareAName" },
    { "ContainerDeclaredAfter", 2, R"d({ .number = 3, .name = "?Pagina", .kind = K::Tab, .parent = 4 },)d", "", "",
        "aContainerIsDeclaredBeforeItsControls" },
    { "TabOffASheet", 2, R"d({ .number = 3, .name = "?Pagina", .kind = K::Tab },)d", "", "",
        "aTabIsOnASheetAndOnlyATabHoldsControls" },
    { "ControlOnTheSheetItself", 3,
        R"d({ .number = 4, .name = "?Texto", .kind = K::Entry, .parent = 2, .binding = 1 },)d", "", "",
        "aTabIsOnASheetAndOnlyATabHoldsControls" },
    { "PastTheRightEdge", 4, R"d({ .number = 5, .name = "?Cerrar", .kind = K::Button, .at = { 70, 44, 40, 14 } },)d",
        "", "", "everyPlacedControlLiesInsideTheClientArea" },
    { "BelowTheBottom", 4, R"d({ .number = 5, .name = "?Cerrar", .kind = K::Button, .at = { 2, 60, 40, 14 } },)d", "",
        "", "everyPlacedControlLiesInsideTheClientArea" },
    { "BoundButton", 4, R"d({ .number = 5, .name = "?Cerrar", .kind = K::Button, .binding = 2 },)d", "", "",
        "onlyAListAnEntryOrACheckBoxIsBound" },
    { "BindingsOutOfOrder", 3, R"d({ .number = 4, .name = "?Texto", .kind = K::Entry, .parent = 3, .binding = 2 },)d",
        "", "", "boundVariablesAreNumbered0UpInControlOrder" },
    { "OpenHandsOverTooMany", -1, "", "", "3", "theOpenHandsOverAsManyVariablesAsAreBound" },
    { "FormatOnAnEntry", 3,
        R"d({ .number = 4, .name = "?Texto", .kind = K::Entry, .parent = 3, .format = "60L(2)", .binding = 1 },)d", "",
        "", "aListFormatIsForAList" },
    { "UnreadableFormat", 0,
        R"d({ .number = 1, .name = "?Lista", .kind = K::List, .format = "88Q(2)", .binding = 0 },)d", "", "",
        "everyListFormatIsReadable" },
    { "ImmediateButton", 4, R"d({ .number = 5, .name = "?Cerrar", .kind = K::Button, .immediate = true },)d", "", "",
        "onlyAnEntryTellsEveryChange" },
    { "PictureOnAList", 0, R"d({ .number = 1, .name = "?Lista", .kind = K::List, .picture = "@s20", .binding = 0 },)d",
        "", "", "aPictureIsForAnEntry" },
    { "DropRowsOnAList", 0, R"d({ .number = 1, .name = "?Lista", .kind = K::List, .dropRows = 5, .binding = 0 },)d", "",
        "", "dropRowsAreForADropDownList" },
    { "ColumnOfFieldZero", 0,
        R"d({ .number = 1, .name = "?Lista", .kind = K::List, .binding = 0, .columns = kZero },)d", "", "",
        "listColumnsAreForAListAndShowAFieldFrom1" },
    { "SecondDefault", 1, R"d({ .number = 2, .name = "?Hoja", .kind = K::Sheet, .isDefault = true },)d", "", "",
        "theDefaultButtonIsOneButton" },
    { "FocusOnNoControl", -1, "", ".firstFocus = 6,", "", "theFirstFocusIsAControlOfTheWindow" },
    { "LeastSizeAboveTheSize", -1, "", ".minWidth = 101,", "", "theLeastSizeIsNoMoreThanTheDeclaredSize" },
};

class DeclarationFault : public ::testing::TestWithParam<Planted> { };

// The compiler runs as a child process because a failing static_assert in this file would stop the
// test itself from being built.
TEST_P(DeclarationFault, StopsTheCompileAtTheAssertionNamingTheFault)
{
    const Planted& c = GetParam();
    // K and kZero are declared in every source because pasted declarations refer to them;
    // ColumnOfFieldZero is the row that uses kZero.
    std::string source
        = "#include \"runtime/WindowDecl.h\"\n"
          "using K = rt::ControlKind;\n"
          "constexpr rt::ListColumnDecl kZero[] = { { .heading = \"Nombre\", .width = 20, .field = 0 } };\n"
          "constexpr rt::ControlDecl kControls[] = {\n";
    // A control of -1 equals no index, so all five declarations then stay as they are.
    for (std::size_t i = 0; i < kControls.size(); ++i)
        source += "    " + (static_cast<int>(i) == c.control ? std::string(c.text) : kControls[i]) + "\n";
    // The row's extra fields follow the controls because C++20 designated initializers must keep
    // the order of the members. An empty window leaves a trailing comma, which a braced list
    // allows.
    source += "};\n"
              "constexpr rt::WindowDecl kWindow { .structure = "
        + std::string(c.structure) + ", .at = { 0, 0, 100, 60 },\n    .controls = kControls, " + c.window + " };\n";
    const int line = static_cast<int>(std::count(source.begin(), source.end(), '\n')) + 1;
    source += "static_assert(rt::wellDeclared(kWindow" + (*c.open ? ", " + std::string(c.open) : "") + "));\n";

    TempFolder folder;
    writeBytes(folder / "planted.cpp", source);
    // Changing into the folder first lets the compiler be given the bare name planted.cpp, which
    // the search for the line below relies on. With -fsyntax-only static assertions are still
    // evaluated but no object file is written. The 2>&1 must follow the redirection for the error
    // output to reach said.txt.
    const std::string command = std::string("cd '") + folder.path().string()
        + "' && '" QURVO_CXX_COMPILER "' -std=c++20 -fsyntax-only -I'" QURVO_RUNTIME_HEADERS
          "' planted.cpp > said.txt 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, and WEXITSTATUS has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << command;
    const std::string said = readBytes(folder / "said.txt");
    if (*c.fault == '\0') {
        EXPECT_EQ(WEXITSTATUS(status), 0) << source << said;
        return;
    }
    // A nonzero exit alone is weak evidence, since a compiler that cannot be started gives one
    // too; the line and the fault's name tie the failure to the planted assertion.
    EXPECT_NE(WEXITSTATUS(status), 0) << source;
    EXPECT_NE(said.find("planted.cpp:" + std::to_string(line) + ":"), std::string::npos) << source << said;
    EXPECT_NE(said.find(c.fault), std::string::npos) << source << said;
}

// Row names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, DeclarationFault, ::testing::ValuesIn(kCases),
    [](const auto& info) { return std::string(info.param.name); });

}
