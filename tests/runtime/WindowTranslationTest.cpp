// A window with a translation: the display reads its texts translated, the
// window's code and the trace keep the system's own, and what the user types
// back in the shown language is the system's text again.

#include "support/TestWindow.h"

#include "runtime/EventQueue.h"
#include "runtime/Message.h"
#include "runtime/Properties.h"
#include "runtime/Trace.h"
#include "runtime/Translation.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using testwin::Ctl::Button;
using testwin::Ctl::Check;
using testwin::Ctl::Drop;
using testwin::Ctl::Entry;
using testwin::Ctl::Tree;

// A translation backed by an exact, case-sensitive table. A text it does not hold comes back
// unchanged, so callers get something to show in either case.
class Dictionary : public rt::Translation {
public:
    explicit Dictionary(std::map<std::string, std::string, std::less<>> words)
        : m_words(std::move(words))
    {
    }
    std::string shown(std::string_view text) const override
    {
        auto it = m_words.find(text);
        return it == m_words.end() ? std::string(text) : it->second;
    }

private:
    // The transparent std::less<> lets shown look up a string_view without first building a
    // std::string.
    std::map<std::string, std::string, std::less<>> m_words;
};

std::shared_ptr<const rt::Translation> english()
{
    // "Cuatro", a row of the fixture, is left out on purpose: it is the text the tests use for a
    // row with no translation.
    return std::make_shared<Dictionary>(std::map<std::string, std::string, std::less<>> { { "Definidos", "Defined" },
        { "Nombre", "Name" }, { "Buscar Exactamente", "Exact search" }, { "Uno", "One" }, { "Dos", "Two" },
        { "Tres", "Three" }, { "Ventana", "Window" }, { "Pregunta", "Question" }, { "Sigue", "Go on" } });
}

void drain()
{
    // Takes events until none is left, so that one test's leftovers are not taken for the event
    // the next test waits for.
    while (rt::takeEvent()) { }
}

class WindowTranslation : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::setDisplay(&display);
        drain();
        bound.addRow("Uno", 1);
        bound.addRow("Dos", 2);
        bound.addRow("Cuatro", 2);
        window = testwin::openTestWindow(bound);
        ASSERT_NE(window, nullptr);
        window->setProp(0, rt::PROP::Text, "Ventana");
    }
    void TearDown() override
    {
        // The window goes while its display is still set. Only then is the pointer withdrawn,
        // because the display is a member and dies with the fixture.
        window.reset();
        rt::setDisplay(nullptr);
        drain();
    }

    // Throws when the window has no snapshot yet, so a test must show the window first.
    rt::WindowSnapshot last() { return display.lastSnapshot(window->id()).value(); }
    // Controls are numbered from 1 and the vector from 0: control 3 is at index 2. A number
    // outside the window throws.
    static const rt::ControlSnapshot& control(const rt::WindowSnapshot& s, int n) { return s.controls.at(n - 1); }

    // Types `text` into the entry as the user, from the display's side.
    void typeIntoEntry(std::string_view text)
    {
        bool delivered = false;
        // The user is a thread of its own. The join comes before `delivered` is read, and the text
        // is stored only once this thread takes the resulting event with nextEvent.
        std::thread user([&] { delivered = display.enterText(window->id(), Entry, text); });
        user.join();
        ASSERT_TRUE(delivered);
        ASSERT_TRUE(testwin::waitPending(1));
        ASSERT_TRUE(window->nextEvent());
    }

    rt::HeadlessDisplay display;
    testwin::Bound bound;
    std::unique_ptr<rt::Window> window;
};

TEST_F(WindowTranslation, TheDisplayReadsTheTextsTranslatedTheModelKeepsItsOwn)
{
    window->setTranslation(english());
    bound.find = "Dos";
    window->show();
    const rt::WindowSnapshot s = last();
    EXPECT_EQ(s.title, "Window");
    EXPECT_EQ(control(s, Button).text, "Defined");
    EXPECT_EQ(control(s, Check).tooltip, "Exact search");
    EXPECT_EQ(control(s, Tree).format.tooltip, "Name");
    ASSERT_EQ(control(s, Tree).rows.size(), 3u);
    EXPECT_EQ(control(s, Tree).rows[0].text, "One");
    EXPECT_EQ(control(s, Tree).rows[1].text, "Two");
    EXPECT_EQ(control(s, Tree).rows[2].text, "Cuatro") << "a text with no translation stays";
    // The drop list's picture (s4) cuts what is shown, after the translation.
    EXPECT_EQ(control(s, Drop).rows[0].text, "One");
    // "Cuatro" has no translation and is cut to four characters, while "One" fits whole.
    EXPECT_EQ(control(s, Drop).rows[2].text, "Cuat");
    EXPECT_EQ(control(s, Entry).value, "Two");

    // What the window's code reads is the system's own.
    EXPECT_EQ(window->propText(0, rt::PROP::Text), "Ventana");
    EXPECT_EQ(window->propText(Button, rt::PROP::Text), "Definidos");
    EXPECT_EQ(window->propText(Entry, rt::PROP::Text), "Dos");
    // Fetching row 2 again shows that the rows behind the list were not overwritten with their
    // translations.
    rt::GET(bound.rows, 2);
    EXPECT_EQ(bound.rows.TEXTO.clipped(), "Dos");
}

TEST_F(WindowTranslation, WithoutOneTheDisplayReadsTheSystemsTexts)
{
    window->show();
    const rt::WindowSnapshot s = last();
    EXPECT_EQ(s.title, "Ventana");
    EXPECT_EQ(control(s, Button).text, "Definidos");
    EXPECT_EQ(control(s, Tree).rows[0].text, "Uno");
    EXPECT_EQ(window->translation(), nullptr);
}

TEST_F(WindowTranslation, GivenAfterTheWindowIsShownItRedrawsIt)
{
    window->show();
    const std::size_t before = display.snapshotCount(window->id());
    window->setTranslation(english());
    // Exactly one new snapshot, though the test itself asks for no redraw.
    EXPECT_EQ(display.snapshotCount(window->id()), before + 1);
    EXPECT_EQ(last().title, "Window");
}

// Only the value the entry showed, sent back as it was, is the system's
// text again; whatever the user typed is kept as typed, even when it reads
// like a row's shown text: a search quotes it, a translation saves it.
TEST_F(WindowTranslation, TextTypedInTheShownLanguageIsStoredAsTyped)
{
    window->setTranslation(english());
    window->show();
    struct Case {
        const char* typed;
        const char* stored;
        const char* why;
    };
    const Case cases[] = {
        { "Two", "Two  ", "a row's shown text is the user's own" },
        { "tHREE", "tHREE", "no row of the window shows it" },
        { "one", "one  ", "case aside neither" },
        { "Dos", "Dos  ", "the system's own text" },
        { "Cuatr", "Cuatr", "a row with no translation is typed as it is" },
        { "Name", "Name ", "a text that is no row stays as typed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        typeIntoEntry(c.typed);
        EXPECT_EQ(bound.find.view(), c.stored);
    }

    // The value shown, sent back unchanged, keeps the value it was shown for,
    // even when another text has the same translation.
    bound.find = "Dos";
    window->display();
    typeIntoEntry("Two");
    EXPECT_EQ(bound.find.view(), "Dos  ");
}

TEST_F(WindowTranslation, AQuestionAskedFromTheWindowSpeaksItsLanguageTheTraceKeepsTheSystemsText)
{
    window->setTranslation(english());
    window->show();
    rt::trace::clearCaptured();
    rt::trace::startCapture();
    display.answer(rt::BUTTON::Ok);
    rt::MESSAGE("Sigue", "Pregunta");
    // Capture ends before the second question, so the search below sees only what the first one
    // traced.
    rt::trace::stopCapture();
    ASSERT_EQ(display.questions().size(), 1u);
    EXPECT_EQ(display.questions()[0].text, "Go on");
    EXPECT_EQ(display.questions()[0].caption, "Question");
    bool traced = false;
    // The text is looked for inside each line, since a trace line also carries other things, such
    // as the thread's number.
    for (const std::string& line : rt::trace::captured())
        traced = traced || line.find("MESSAGE \"Sigue\" caption=\"Pregunta\"") != std::string::npos;
    EXPECT_TRUE(traced);

    // From a thread with no window nothing is translated.
    std::thread other([] { rt::MESSAGE("Sigue", "Pregunta"); });
    // The display keeps its questions in order, so after the join the untranslated one is the
    // second, at index 1.
    other.join();
    ASSERT_EQ(display.questions().size(), 2u);
    EXPECT_EQ(display.questions()[1].text, "Sigue");
}

}
