// An immediate entry tells its window of every change the user makes, and a
// list's column of pictures says which row's picture was clicked: both come
// to the window's thread as events whose payload is stored first, as every
// user event's is.

#include "runtime/EventQueue.h"
#include "runtime/FixedString.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Queue.h"
#include "runtime/Resources.h"
#include "runtime/Window.h"

#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

namespace {

// The order of the tuple numbers the fields from 1, which is what the column declarations use:
// field 1 is TEXTO and field 2 is PINNED.
struct Row {
    rt::FixedString<20> TEXTO;
    int32_t PINNED = 0;
    static constexpr auto fields = std::make_tuple(&Row::TEXTO, &Row::PINNED);
};

// The first column shows field 2 as one of two pictures, so its cells carry the number 0 or 1; the
// second shows field 1 as text. The order on screen therefore differs from the order in Row.
constexpr rt::ListColumnDecl kColumns[] = {
    { .heading = "", .width = 10, .field = 2, .image = "ON_ICO", .noImage = "OFF_ICO" },
    { .heading = "Texto", .width = 80, .field = 1 },
};

// clang-format off
constexpr std::array<rt::ControlDecl, 3> kControls = { {
    { .number = 1, .name = "?Typed", .kind = rt::ControlKind::Entry, .at = { 2, 2, 80, 10 }, .binding = 0,
        .immediate = true },
    { .number = 2, .name = "?Plain", .kind = rt::ControlKind::Entry, .at = { 2, 14, 80, 10 }, .binding = 1 },
    { .number = 3, .name = "?Rows", .kind = rt::ControlKind::List, .at = { 2, 26, 100, 60 }, .format = "80L(2)",
        .binding = 2, .columns = kColumns },
} };
// clang-format on

constexpr rt::WindowDecl kWindow {
    .structure = "CHANGES", .at = { rt::kDefault, rt::kDefault, 110, 90 }, .controls = kControls
};
// A mistake in the declaration stops the build before any test can run.
static_assert(rt::wellDeclared(kWindow));
constexpr std::array<const rt::WindowDecl*, 1> kWindows = { &kWindow };
const rt::ResourceDecl kResource { "ChangeS$test", kWindows, {} };

// Opens a window with an immediate entry, an ordinary entry and a list of two rows, and lets each
// test act as the user through the headless display. The window is bound to the fixture's own
// members, which have to outlive it.
class WindowChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The display and the resource must be in place before open, which looks the window up by
        // resource and structure name.
        rt::setDisplay(&display);
        rt::registerResource(kResource);
        for (const char* text : { "Clientes", "Facturas" }) {
            rows.TEXTO = text;
            // RECORDS is read before the ADD, so the first row gets 0 and the second gets 1, one
            // row for each picture.
            rows.PINNED = rt::RECORDS(rows) == 1 ? 1 : 0;
            rt::ADD(rows);
        }
        // The position in this list is the binding number of the declarations: 0 is typed, 1 is
        // plain, 2 is the queue.
        window = rt::Window::open("ChangeS$test", "CHANGES", { typed.ref(), plain.ref(), &rows });
        ASSERT_NE(window, nullptr);
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while its display and resource are still registered.
        window.reset();
        rt::unregisterResource(kResource);
        rt::setDisplay(nullptr);
        // The queue belongs to the thread, not to the window, so events left here would reach the
        // next test.
        while (rt::takeEvent()) { }
    }
    // The next event of the window, once the display has delivered it.
    const rt::Event& next()
    {
        // EXPECT and not ASSERT, since gtest's fatal checks can only return from a void function.
        EXPECT_TRUE(rttest::waitUntil([] { return rt::pendingEvents() > 0; }, rttest::Deadline()));
        EXPECT_TRUE(window->nextEvent());
        return window->event();
    }
    // value() throws when the display has no snapshot of this window, which fails the test.
    rt::WindowSnapshot last() { return display.lastSnapshot(window->id()).value(); }

    rt::HeadlessDisplay display;
    rt::FixedString<8> typed;
    rt::FixedString<8> plain;
    rt::Queue<Row> rows;
    std::unique_ptr<rt::Window> window;
};

TEST_F(WindowChanges, AnImmediateEntrysEveryChangeIsANewSelectionWithItsText)
{
    const rt::WindowSnapshot first = last();
    EXPECT_TRUE(first.controls[0].immediate);
    EXPECT_FALSE(first.controls[1].immediate) << "an entry hands its text over when accepted, as before";
    // The last text goes back to an earlier one, so a deletion has to be reported like an
    // addition. CLIP takes off the blanks that pad the 8-character field.
    for (const char* text : { "c", "cl", "c" }) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(display.change(window->id(), 1, text));
        const rt::Event& e = next();
        EXPECT_EQ(e.event, rt::EVENT::NewSelection);
        EXPECT_EQ(e.control, 1);
        EXPECT_EQ(rt::CLIP(typed.view()), text) << "stored before the window's code sees the event";
        EXPECT_EQ(last().controls[0].value, text) << "and drawn";
    }
    // Text typed into the other entry meanwhile rides on the change, as on any event.
    display.type(window->id(), 2, "fac");
    // The typing alone is not waited for: one event brings both texts, and both variables are
    // checked after a single next().
    ASSERT_TRUE(display.change(window->id(), 1, "cli"));
    next();
    EXPECT_EQ(rt::CLIP(plain.view()), "fac");
    EXPECT_EQ(rt::CLIP(typed.view()), "cli");
}

TEST_F(WindowChanges, AClickOnAPictureSaysItsRowAndColumn)
{
    const rt::ControlSnapshot list = last().controls[2];
    ASSERT_EQ(list.columns.size(), 2u);
    EXPECT_EQ(list.columns[0].image, "ON_ICO");
    EXPECT_EQ(list.columns[0].noImage, "OFF_ICO");
    EXPECT_TRUE(list.columns[1].image.empty()) << "a column of text";
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].cells, (std::vector<std::string> { "0", "Clientes" })) << "the number picks the picture";
    EXPECT_EQ(list.rows[1].cells, (std::vector<std::string> { "1", "Facturas" }));

    // The arguments after the window are control 3, row 2 and column 1, with rows and columns
    // counted from 1.
    ASSERT_TRUE(display.clickCell(window->id(), 3, 2, 1));
    const rt::Event& e = next();
    EXPECT_EQ(e.event, rt::EVENT::Accepted);
    EXPECT_EQ(e.column, 1);
    EXPECT_EQ(window->choice(3), 2) << "the row clicked is the current one";
    // The same list accepted without a click on a cell gives the same kind of event, so column 0
    // is what tells the two apart.
    ASSERT_TRUE(display.accept(window->id(), 3));
    EXPECT_EQ(next().column, 0) << "Enter on the row is no click on a picture";
}

}
