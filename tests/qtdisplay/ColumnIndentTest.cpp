// A list column's alignment letter and indent decide where the row text
// starts: three small windows that differ only in their column format.

#include "TreeWindowFixture.h"

#include "runtime/Resources.h"

#include <QApplication>
#include <QTreeWidget>

#include <array>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

// Declares three windows at compile time that differ only in the list's format string, then opens
// each over the same one-row queue and measures where the dark pixels of that row begin and end.
// The window declarations hold spans and pointers to the constants before them, so all of these
// stay at namespace scope and outlive every open window. The flush window is the yardstick: the
// indented one is judged by its distance from it, which cancels the margin the style adds.
constexpr rt::ControlDecl list(std::string_view format)
{
    rt::ControlDecl c;
    c.number = 1;
    c.name = "?List";
    c.kind = rt::ControlKind::List;
    c.at = { 2, 2, 120, 40 };
    c.background = 0x00FFFFFF;
    c.format = format;
    c.binding = 0;
    return c;
}

constexpr std::array<rt::ControlDecl, 1> kFlush = { list("80L(0)") };
constexpr std::array<rt::ControlDecl, 1> kIndented = { list("80L(12)") };
constexpr std::array<rt::ControlDecl, 1> kRight = { list("80R(12)") };

constexpr rt::WindowDecl window(std::string_view structure, std::span<const rt::ControlDecl> controls)
{
    rt::WindowDecl w;
    w.structure = structure;
    w.at = { rt::kDefault, rt::kDefault, 124, 44 };
    w.font = { "MS Sans Serif", 8, 400, rt::kNoColour };
    w.controls = controls;
    return w;
}

constexpr rt::WindowDecl kFlushWindow = window("FLUSH", kFlush);
constexpr rt::WindowDecl kIndentedWindow = window("INDENTED", kIndented);
constexpr rt::WindowDecl kRightWindow = window("RIGHT", kRight);
constexpr std::array<const rt::WindowDecl*, 3> kWindows = { &kFlushWindow, &kIndentedWindow, &kRightWindow };
static_assert(rt::wellDeclared(kWindows));
const rt::ResourceDecl kResource { "ColumN$test", kWindows, {} };

// The leftmost and rightmost dark pixel columns of the first row.
std::pair<int, int> textSpan(std::string_view structure, QPRCQueue& q, int& indentPixels)
{
    auto w = rt::Window::open("ColumN$test", structure, { &q });
    if (!w)
        return { -1, -1 };
    w->show();
    QApplication::processEvents();
    auto* tree = qobject_cast<QTreeWidget*>(testDisplay().controlWidget(w->id(), 1));
    // Format units are quarters of the average character width, so an indent of 12 is three
    // characters: at 6 pixels a character, 12 * 6 / 4 = 18 pixels.
    indentPixels = static_cast<int>(std::lround(12 * QFontMetrics(tree->font()).averageCharWidth() / 4.0));
    QImage picture = tree->viewport()->grab().toImage();
    QRect row = tree->visualItemRect(tree->topLevelItem(0));
    int left = -1, right = -1;
    // Going column by column makes the first dark pixel the leftmost one and the last dark pixel
    // the rightmost.
    for (int x = row.left(); x <= row.right(); ++x)
        for (int y = row.top(); y <= row.bottom(); ++y)
            if (qGray(picture.pixel(x, y)) < 128) {
                if (left < 0)
                    left = x;
                right = x;
            }
    // The second value is measured from the row's right edge: text that ends 20 pixels short of it
    // gives -20.
    return { left, right - row.right() };
}

TEST(QtListColumn, IndentAndAlignmentPlaceTheText)
{
    rt::registerResource(kResource);
    QPRCQueue q;
    q.TEXTO = "Consultas";
    rt::ADD(q);
    int indent = 0;
    auto flush = textSpan("FLUSH", q, indent);
    auto indented = textSpan("INDENTED", q, indent);
    auto right = textSpan("RIGHT", q, indent);
    // This comes before the assertions because a failed ASSERT leaves the test at once, and the
    // resource would stay registered for later tests.
    rt::unregisterResource(kResource);
    ASSERT_GE(flush.first, 0);
    ASSERT_GT(indent, 0);
    EXPECT_NEAR(indented.first - flush.first, indent, 1);
    // Right-aligned: the text ends the indent (and the style's margin) before the edge.
    EXPECT_LE(right.second, -indent);
    // With an indent of 18 pixels, the two bounds accept an end from -29 to -18, which leaves up
    // to 11 pixels for the style's margin.
    EXPECT_GT(right.second, -indent - 12);
}

}
