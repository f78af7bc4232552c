// What the Qt display sends for an immediate entry and for a list's column
// of pictures, from real keys and clicks: every change of the entry, and
// never a text of its own that would undo the keys typed since; a click on
// a picture with its row and column, a double click there as two clicks.

#include "TreeWindowFixture.h"

#include "runtime/EventQueue.h"
#include "runtime/Properties.h"
#include "runtime/Resources.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <array>
#include <tuple>

namespace {

struct Row {
    rt::FixedString<20> TEXTO;
    int32_t PINNED = 0;
    static constexpr auto fields = std::make_tuple(&Row::TEXTO, &Row::PINNED);
};

// A red picture and a blue one, each 4 pixels square.
constexpr std::array<uint32_t, 16> kRed = [] {
    std::array<uint32_t, 16> p {};
    p.fill(0xFFFF0000u);
    return p;
}();
constexpr std::array<uint32_t, 16> kBlue = [] {
    std::array<uint32_t, 16> p {};
    p.fill(0xFF0000FFu);
    return p;
}();
constexpr rt::ImageDecl kOn { "ON_ICO", 4, 4, 0, 0, kRed };
constexpr rt::ImageDecl kOff { "OFF_ICO", 4, 4, 0, 0, kBlue };

constexpr rt::ListColumnDecl kColumns[] = {
    { .heading = "", .width = 12, .field = 2, .image = "ON_ICO", .noImage = "OFF_ICO" },
    { .heading = "Texto", .width = 80, .field = 1 },
};

// clang-format off
constexpr std::array<rt::ControlDecl, 2> kControls = { {
    { .number = 1, .name = "?Typed", .kind = rt::ControlKind::Entry, .at = { 2, 2, 100, 12 }, .binding = 0,
        .immediate = true },
    { .number = 2, .name = "?Rows", .kind = rt::ControlKind::List, .at = { 2, 16, 120, 60 }, .format = "80L(2)",
        .binding = 1, .columns = kColumns },
} };
// clang-format on

constexpr rt::WindowDecl kWindow { .structure = "IMMEDIATE",
    .at = { rt::kDefault, rt::kDefault, 124, 80 },
    .font = { "MS Sans Serif", 8, 400, rt::kNoColour },
    .controls = kControls };
static_assert(rt::wellDeclared(kWindow));
constexpr std::array<const rt::WindowDecl*, 1> kWindows = { &kWindow };
constexpr std::array<const rt::ImageDecl*, 2> kImages = { &kOn, &kOff };
const rt::ResourceDecl kResource { "ImmediatE$test", kWindows, kImages };

class ImmediateEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::registerResource(kResource);
        while (rt::takeEvent()) { }
        for (const char* text : { "Clientes", "Facturas" }) {
            rows.TEXTO = text;
            rows.PINNED = rt::RECORDS(rows) == 1 ? 1 : 0;
            rt::ADD(rows);
        }
        window = rt::Window::open("ImmediatE$test", "IMMEDIATE", { typed.ref(), &rows });
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::processEvents();
        top()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top()));
    }
    void TearDown() override
    {
        window.reset();
        QApplication::processEvents();
        while (rt::takeEvent()) { }
        rt::unregisterResource(kResource);
    }
    QWidget* top() const { return testDisplay().windowWidget(window->id()); }
    QLineEdit* entry() const { return qobject_cast<QLineEdit*>(testDisplay().controlWidget(window->id(), 1)); }
    QTreeWidget* list() const { return qobject_cast<QTreeWidget*>(testDisplay().controlWidget(window->id(), 2)); }

    // What the display delivered so far, each taken by the window's loop.
    std::vector<rt::Event> taken()
    {
        std::vector<rt::Event> out;
        QApplication::processEvents();
        while (rt::pendingEvents() > 0 && window->nextEvent())
            out.push_back(window->event());
        QApplication::processEvents();
        return out;
    }
    QPoint cell(int row, int column) const { return list()->visualRect(list()->model()->index(row, column)).center(); }

    rt::FixedString<8> typed;
    rt::Queue<Row> rows;
    std::unique_ptr<rt::Window> window;
};

TEST_F(ImmediateEntry, EveryKeyIsSentAndNoEchoUndoesTheKeysTypedSince)
{
    entry()->setFocus();
    QTest::keyClicks(entry(), "cli");
    QApplication::processEvents();
    // The window's loop takes the first key's change only: its picture
    // comes back while the field already holds all three.
    ASSERT_TRUE(QTest::qWaitFor([] { return rt::pendingEvents() >= 3; }));
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(window->event().event, rt::EVENT::NewSelection);
    EXPECT_EQ(rt::CLIP(typed.view()), "c");
    QApplication::processEvents();
    EXPECT_EQ(entry()->text(), "cli") << "an echo of \"c\" cut what was typed after it";
    EXPECT_EQ(entry()->cursorPosition(), 3);

    std::vector<std::string> sent;
    for (const rt::Event& e : taken()) {
        ASSERT_EQ(e.event, rt::EVENT::NewSelection);
        sent.push_back(e.text.value_or(""));
    }
    EXPECT_EQ(sent, (std::vector<std::string> { "cl", "cli" }));
    QTest::keyClick(entry(), Qt::Key_Backspace);
    auto back = taken();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(rt::CLIP(typed.view()), "cl");
    EXPECT_EQ(entry()->text(), "cl");

    // A text the window's code gives the field replaces what it shows.
    window->setProp(1, rt::PROP::Text, "fac");
    QApplication::processEvents();
    EXPECT_EQ(entry()->text(), "fac");
    EXPECT_TRUE(taken().empty()) << "and is not sent back";
}

TEST_F(ImmediateEntry, APictureClickedSaysItsRowAndColumnAndADoubleClickThereIsTwoClicks)
{
    ASSERT_EQ(list()->topLevelItemCount(), 2);
    const QImage off = list()->topLevelItem(0)->icon(0).pixmap(4, 4).toImage();
    const QImage on = list()->topLevelItem(1)->icon(0).pixmap(4, 4).toImage();
    ASSERT_FALSE(off.isNull());
    EXPECT_EQ(off.pixelColor(1, 1), QColor(Qt::blue)) << "0: the column's other picture";
    EXPECT_EQ(on.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_TRUE(list()->topLevelItem(0)->text(0).isEmpty()) << "a picture, not the number";

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell(1, 0));
    auto clicked = taken();
    ASSERT_EQ(clicked.size(), 2u);
    EXPECT_EQ(clicked[0].event, rt::EVENT::NewSelection) << "the row becomes current";
    EXPECT_EQ(clicked[1].event, rt::EVENT::Accepted);
    EXPECT_EQ(clicked[1].column, 1);
    EXPECT_EQ(window->choice(2), 2);

    // A person's double click: a click, then the second press that Qt
    // reports as the double click.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell(0, 0));
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, cell(0, 0));
    int accepted = 0;
    for (const rt::Event& e : taken()) {
        if (e.event == rt::EVENT::Accepted) {
            ++accepted;
            EXPECT_EQ(e.column, 1) << "no accept of the row itself";
        }
    }
    EXPECT_EQ(accepted, 2);

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell(1, 1));
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, cell(1, 1));
    auto text = taken();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back().event, rt::EVENT::Accepted);
    EXPECT_EQ(text.back().column, 0) << "a double click on the text accepts the row";
}

}
