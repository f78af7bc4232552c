/*
 * Checks how registered resources are looked up and when opening a window is refused. Resources
 * register tables of window and image declarations, which are then found by name. Window::open
 * fails with a null window, an error code and a trace line that says why. Trace capture has to be
 * on during the open, as the tests look for the reason among the captured lines.
 */
#include "support/TestWindow.h"

#include "runtime/ErrorCode.h"
#include "runtime/Resources.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// Looks for a part of a line, since a captured line may hold more than the message, such as the
// thread number.
bool tracedContaining(const std::string& part)
{
    auto lines = rt::trace::captured();
    return std::ranges::any_of(lines, [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

TEST(Resources, WindowsAreFoundByNameWhateverTheLetterCase)
{
    testwin::registerTestResource();
    const rt::WindowDecl* exact = rt::findWindow("TesT$test001", "W1$WINDOW");
    ASSERT_NE(exact, nullptr);
    EXPECT_EQ(exact->structure, "W1$WINDOW");
    // The same pointer must come back: letter case is ignored in both the resource name and the
    // window name.
    EXPECT_EQ(rt::findWindow("test$TEST001", "w1$window"), exact);
    // Both names have to match; a known resource with an unknown window gives null, and so does
    // the reverse.
    EXPECT_EQ(rt::findWindow("TesT$test001", "W2$WINDOW"), nullptr);
    EXPECT_EQ(rt::findWindow("Other$res", "W1$WINDOW"), nullptr);
}

TEST(Resources, ImagesAreFoundByNameAndWithdrawnWithTheirResource)
{
    static constexpr std::array<uint32_t, 4> pixels { 0, 0xFF000000, 0xFFFFFFFF, 0 };
    // These declarations refer to one another by address, which constant initialization allows
    // only for objects with static storage.
    static constexpr rt::ImageDecl image { "MANO_TEST", 2, 2, 1, 0, pixels };
    static constexpr std::array<const rt::ImageDecl*, 1> images { &image };
    static constexpr rt::ResourceDecl resource { "img$res", {}, images };
    rt::registerResource(resource);
    const rt::ImageDecl* found = rt::findImage("mano_test");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->width, 2);
    EXPECT_EQ(found->argb[1], 0xFF000000u);
    // Besides the letter case, the dot is taken as the underscore, so "Mano.Test" finds
    // "MANO_TEST".
    EXPECT_EQ(rt::findImage("Mano.Test"), found) << "by the file name a control gives";
    // The whole name has to match; a beginning of it is not enough.
    EXPECT_EQ(rt::findImage("MANO_TES"), nullptr);
    rt::unregisterResource(resource);
    EXPECT_EQ(rt::findImage("MANO_TEST"), nullptr);
}

TEST(Resources, OpeningAnUnknownWindowFailsClearly)
{
    rt::trace::startCapture();
    // Drops lines captured earlier, so that the match below can only come from this open.
    rt::trace::clearCaptured();
    testwin::Bound bound;
    auto w = rt::Window::open("TesT$test001", "NOPE$WINDOW", bound.bindings());
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(rt::ERRORCODE(), rt::WindowErrors::NotFound);
    EXPECT_TRUE(tracedContaining(
        "ERROR Window.open resource=\"TesT$test001\" structure=\"NOPE$WINDOW\": no such window is registered"));
    rt::trace::stopCapture();
}

TEST(Resources, BindingsThatDoNotFitTheControlsAreRefused)
{
    testwin::registerTestResource();
    testwin::Bound bound;
    // One refused list of variables: a label for failure messages, the variables in their order,
    // and the part of the trace line expected.
    struct Case {
        const char* what;
        std::vector<rt::Binding> bindings;
        const char* error;
    };
    uint8_t byte = 0;
    // A list of the right shape has four variables: a queue, a byte, a text and a queue. Each case
    // spoils one thing. With only two given, control 6 asks for variable 3 and is refused; with
    // five, the last one belongs to no control. The cast gives the null pointer the queue type, so
    // that case tests a missing queue, not a wrong kind.
    const Case cases[] = {
        { "too few", { &bound.rows, &bound.exact }, "control 6 ?loc:find: bound to variable 3 of 2 given" },
        { "a byte for a list", { &byte, &bound.exact, bound.find.ref(), &bound.rows },
            "control 2 ?List1: variable 1 is missing or of the wrong kind" },
        { "a string for a check box", { &bound.rows, bound.find.ref(), bound.find.ref(), &bound.rows },
            "control 5 ?loc:exact: variable 2 is missing or of the wrong kind" },
        { "a null queue", { static_cast<rt::QueueBase*>(nullptr), &bound.exact, bound.find.ref(), &bound.rows },
            "control 2 ?List1: variable 1 is missing or of the wrong kind" },
        { "one too many", { &bound.rows, &bound.exact, bound.find.ref(), &bound.rows, &byte },
            "variable 5 is bound to no control" },
    };
    rt::trace::startCapture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case because two of them expect the same message, and a line left from
        // the first would satisfy the second.
        rt::trace::clearCaptured();
        auto w = rt::Window::open(testwin::kResource, testwin::kStructure, c.bindings);
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(rt::ERRORCODE(), rt::WindowErrors::BadDeclaration);
        EXPECT_TRUE(tracedContaining(c.error)) << c.error;
    }
    rt::trace::stopCapture();
    // The variables were not touched.
    EXPECT_EQ(bound.rows.records(), 0u);
    // A refused open must leave the bound variables as they were, even when some of them would
    // have fitted.
    EXPECT_TRUE(bound.find.isBlank());
    EXPECT_EQ(bound.exact, 0);
}

TEST(Resources, AnUnreadableListFormatKeepsTheWindowFromOpening)
{
    // The width 88 is read, but "Q" stands where the format needs an alignment letter, so the
    // format cannot be parsed.
    static constexpr std::array<rt::ControlDecl, 1> controls { rt::ControlDecl { 1, "?List1", rt::ControlKind::List, 0,
        { 1, 1, 10, 10 }, {}, {}, -1, -1, {}, {}, {}, {}, "88Q(2)", {}, 0, -1 } };
    static constexpr rt::WindowDecl window { "BAD$WINDOW", { 0, 0, 50, 50 }, "", {}, -1, controls };
    static constexpr std::array<const rt::WindowDecl*, 1> windows { &window };
    static constexpr rt::ResourceDecl resource { "bad$res", windows, {} };
    rt::registerResource(resource);
    rt::trace::startCapture();
    rt::trace::clearCaptured();
    // The lower-case name still finds "BAD$WINDOW", so the failure comes from the declaration and
    // not from the lookup.
    auto w = rt::Window::open("bad$res", "bad$window", {});
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(rt::ERRORCODE(), rt::WindowErrors::BadDeclaration);
    EXPECT_TRUE(tracedContaining("control 1 ?List1: list format \"88Q(2)\": expected an alignment letter"));
    rt::trace::stopCapture();
    // Withdrawn so that later tests do not find this resource.
    rt::unregisterResource(resource);
}

}
