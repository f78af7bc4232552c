/*
 * Checks the reader of list column formats with two tables: texts it must take apart into width,
 * alignment, indent, modifiers, tooltip and picture, and texts it must refuse with an exact
 * message. Each row goes through parseListFormat and also through listFormatReadable, so the two
 * must agree on what is valid. The assertions at the top show that the second one works at compile
 * time as well.
 */
#include "runtime/ListFormat.h"

#include <gtest/gtest.h>

namespace {

// Being static_asserts, these stop the build if the check can no longer run at compile time or
// changes its answer.
static_assert(rt::listFormatReadable("88L(2)*ITQ'Nombre del Procedimiento'"));
static_assert(rt::listFormatReadable("400L(2)|M@s100@"));
static_assert(!rt::listFormatReadable("88X"));

// One text and the parts expected from it. The rows are filled by position, so the five flags must
// keep this order. A field number of 0 stands for a modifier that is absent.
struct Readable {
    const char* text;
    int width;
    char align;
    int indent;
    bool colours, icon, tree, border, resizable;
    const char* tooltip;
    const char* picture;
    int colourField, iconField, levelField;
};

// The text is field 1 and modifiers take the next ones as they come. The star takes four, so in
// "*IT" it starts at 2, the icon is 6 and the level 7. In "TI*" they are 2, 3 and 4. A doubled
// quote inside a tooltip stands for one quote.
const Readable kReadable[] = {
    { "88L(2)*ITQ'Nombre del Procedimiento'", 88, 'L', 2, true, true, true, false, false, "Nombre del Procedimiento",
        "", 2, 6, 7 },
    { "400L(2)|M@s100@", 400, 'L', 2, false, false, false, true, true, "", "s100", 0, 0, 0 },
    { "10R", 10, 'R', 0, false, false, false, false, false, "", "", 0, 0, 0 },
    { "5C(0)", 5, 'C', 0, false, false, false, false, false, "", "", 0, 0, 0 },
    { "30D(12)@n-10.2@", 30, 'D', 12, false, false, false, false, false, "", "n-10.2", 0, 0, 0 },
    // Modifiers take their fields in the order they are written.
    { "20LTI*", 20, 'L', 0, true, true, true, false, false, "", "", 4, 3, 2 },
    { "20LIT", 20, 'L', 0, false, true, true, false, false, "", "", 0, 2, 3 },
    { "20LQ'It''s'", 20, 'L', 0, false, false, false, false, false, "It's", "", 0, 0, 0 },
};

TEST(ListFormat, ReadsEveryPartOfATable)
{
    for (const Readable& r : kReadable) {
        // Names the row in the output of any check that fails inside the loop.
        SCOPED_TRACE(r.text);
        auto result = rt::parseListFormat(r.text);
        // Stops at a text that was refused, since its format would have no meaning for the checks
        // below.
        ASSERT_TRUE(result.ok()) << result.error;
        const rt::ListFormat& f = result.format;
        EXPECT_EQ(f.width, r.width);
        EXPECT_EQ(f.align, r.align);
        EXPECT_EQ(f.indent, r.indent);
        EXPECT_EQ(f.colours, r.colours);
        EXPECT_EQ(f.icon, r.icon);
        EXPECT_EQ(f.tree, r.tree);
        EXPECT_EQ(f.rightBorder, r.border);
        EXPECT_EQ(f.resizable, r.resizable);
        EXPECT_EQ(f.tooltip, r.tooltip);
        EXPECT_EQ(f.picture, r.picture);
        // Holds for every row, whatever modifiers follow.
        EXPECT_EQ(f.textField, 1);
        EXPECT_EQ(f.colourField, r.colourField);
        EXPECT_EQ(f.iconField, r.iconField);
        EXPECT_EQ(f.levelField, r.levelField);
        EXPECT_TRUE(rt::listFormatReadable(r.text));
    }
}

struct Unreadable {
    const char* text;
    const char* error;
};

// Positions count from 1, and the end of the text is one past its last character: 3 for "88". A
// part left open is reported where it begins, as with the @ at 10 in "400L(2)|M@s100". A width
// that is too large is reported at its first digit.
const Unreadable kUnreadable[] = {
    { "", "list format \"\": expected the column width (digits) at position 1 (end of the text)" },
    { "L(2)", "list format \"L(2)\": expected the column width (digits) at position 1 ('L')" },
    { "88X(2)", "list format \"88X(2)\": expected an alignment letter L, R, C or D at position 3 ('X')" },
    { "88", "list format \"88\": expected an alignment letter L, R, C or D at position 3 (end of the text)" },
    { "88L(2", "list format \"88L(2\": expected an indent: digits between ( and ) at position 4 ('(')" },
    { "88L()", "list format \"88L()\": expected an indent: digits between ( and ) at position 4 ('(')" },
    { "88L(2)*IX", "list format \"88L(2)*IX\": unknown modifier at position 9 ('X')" },
    { "88L(2)**", "list format \"88L(2)**\": modifier given twice at position 8 ('*')" },
    { "88L(2)Q'abc", "list format \"88L(2)Q'abc\": expected a tooltip in quotes after Q at position 7 ('Q')" },
    { "88L(2)Qabc", "list format \"88L(2)Qabc\": expected a tooltip in quotes after Q at position 7 ('Q')" },
    { "400L(2)|M@s100", "list format \"400L(2)|M@s100\": picture without its closing @ at position 10 ('@')" },
    { "400L@@", "list format \"400L@@\": empty picture at position 5 ('@')" },
    { "9999999L", "list format \"9999999L\": the column width is too large at position 1 ('9')" },
};

TEST(ListFormat, NamesTheFormatAndThePositionOfWhatItCannotRead)
{
    for (const Unreadable& u : kUnreadable) {
        SCOPED_TRACE(u.text);
        auto result = rt::parseListFormat(u.text);
        EXPECT_FALSE(result.ok());
        // The whole message is compared, so a change of wording in the parser has to be made in
        // this table as well.
        EXPECT_EQ(result.error, u.error);
        EXPECT_FALSE(rt::listFormatReadable(u.text));
    }
}

}
