/*
 * Checks how MESSAGE puts a question to the installed display and returns its answer. The fixture
 * installs a headless display, which records each request and replies with the answers queued
 * beforehand, and captures the trace, where each question is one line with its result. Answers
 * have to be queued before the call that is to use them. The last test covers the display used
 * when none is installed.
 */
#include "runtime/HeadlessDisplay.h"
#include "runtime/Message.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

class Message : public ::testing::Test {
protected:
    void SetUp() override
    {
        // gtest builds a new fixture for each test, so the display starts with no answers queued
        // and no questions recorded.
        rt::setDisplay(&display);
        rt::trace::startCapture();
        rt::trace::clearCaptured();
    }
    void TearDown() override
    {
        rt::trace::stopCapture();
        // The display is a member of the fixture and is about to be destroyed, so the runtime must
        // let go of it first.
        rt::setDisplay(nullptr);
    }
    std::vector<std::string> messageLines()
    {
        std::vector<std::string> out;
        for (const auto& l : rt::trace::captured()) {
            // Other calls are traced too, such as the start of a thread. Keeping only these lines
            // lets the tests count questions.
            if (l.find(" MESSAGE ") != std::string::npos)
                out.push_back(l);
        }
        return out;
    }
    rt::HeadlessDisplay display;
};

TEST_F(Message, AsksTheDisplayWithLinesAndReturnsTheScriptedAnswer)
{
    display.answer(rt::BUTTON::Cancel);
    // Each bar in the text becomes a line break for the display, while the trace keeps the text as
    // it was given.
    int answer = rt::MESSAGE("Define Seguridad en qurvO| para el Procedimiento :| ? Qurvo:TreeApp", "QURVO VERSION 7.1",
        rt::ICON::Exclamation, rt::BUTTON::Yes + rt::BUTTON::Cancel, rt::BUTTON::Cancel, 2);
    EXPECT_EQ(answer, rt::BUTTON::Cancel);

    auto questions = display.questions();
    ASSERT_EQ(questions.size(), 1u);
    const rt::MessageRequest& q = questions[0];
    EXPECT_EQ(q.text, "Define Seguridad en qurvO\n para el Procedimiento :\n ? Qurvo:TreeApp");
    EXPECT_EQ(q.caption, "QURVO VERSION 7.1");
    EXPECT_EQ(q.icon, 32515);
    // The buttons add up to one number, 2 for Yes and 64 for Cancel.
    EXPECT_EQ(q.buttons, 66);
    EXPECT_EQ(q.defaultButton, 64);
    EXPECT_EQ(q.style, 2);
    EXPECT_EQ(q.thread, rt::THREAD());

    EXPECT_EQ(messageLines(),
        std::vector<std::string> { std::to_string(rt::THREAD())
            + " MESSAGE \"Define Seguridad en qurvO| para el Procedimiento :| ? Qurvo:TreeApp\""
              " caption=\"QURVO VERSION 7.1\" icon=32515 buttons=66 -> 64" });
}

TEST_F(Message, WithNothingScriptedTheFirstButtonAnswers)
{
    struct Case {
        int buttons;
        int answer;
    };
    // The buttons arrive as a sum, so the order in which they are written is lost: Retry + Ignore
    // + Abort is still answered with Abort. A sum of 0 counts as Ok.
    const Case cases[] = {
        { rt::BUTTON::Yes + rt::BUTTON::Cancel, rt::BUTTON::Yes },
        { rt::BUTTON::Yes + rt::BUTTON::No, rt::BUTTON::Yes },
        { rt::BUTTON::Cancel, rt::BUTTON::Cancel },
        { rt::BUTTON::Ok + rt::BUTTON::Cancel, rt::BUTTON::Ok },
        { rt::BUTTON::Retry + rt::BUTTON::Ignore + rt::BUTTON::Abort, rt::BUTTON::Abort },
        { 0, rt::BUTTON::Ok },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(rt::MESSAGE("Pregunta", {}, rt::ICON::Question, c.buttons), c.answer);
    }
    EXPECT_EQ(display.questions().size(), std::size(cases));
}

TEST_F(Message, ScriptedAnswersAreTakenInOrder)
{
    display.answer(rt::BUTTON::No);
    display.answer(rt::BUTTON::Yes);
    const int buttons = rt::BUTTON::Yes + rt::BUTTON::No + rt::BUTTON::Cancel;
    EXPECT_EQ(rt::MESSAGE("uno", "c", rt::ICON::Question, buttons), rt::BUTTON::No);
    EXPECT_EQ(rt::MESSAGE("dos", "c", rt::ICON::Question, buttons), rt::BUTTON::Yes);
    // Both queued answers are used up by now, so the rule of the first button applies again and
    // gives Yes.
    EXPECT_EQ(rt::MESSAGE("tres", "c", rt::ICON::Question, buttons), rt::BUTTON::Yes);
    auto lines = messageLines();
    ASSERT_EQ(lines.size(), 3u);
    // 70 is 2 + 4 + 64, and the number after the arrow is the answer: 4 for No, and 2 for Yes in
    // the third line.
    EXPECT_NE(lines[0].find("\"uno\" caption=\"c\" icon=32514 buttons=70 -> 4"), std::string::npos) << lines[0];
    EXPECT_NE(lines[2].find("\"tres\" caption=\"c\" icon=32514 buttons=70 -> 2"), std::string::npos) << lines[2];
}

// Set on the asking thread and read on the test's, after the wait for its end.
std::atomic<int> g_answer { 0 };

void askingThread() { g_answer = rt::MESSAGE("desde otro hilo", "Hilo", rt::ICON::Asterisk, rt::BUTTON::Ok); }

TEST_F(Message, AStartedThreadAsksAndItsNumberIsRecorded)
{
    display.answer(rt::BUTTON::Ok);
    long thread = rt::START("TEST:ASK", askingThread, 0);
    ASSERT_TRUE(rt::waitForThread(thread, std::chrono::seconds(20)));
    EXPECT_EQ(g_answer.load(), rt::BUTTON::Ok);
    auto questions = display.questions();
    ASSERT_EQ(questions.size(), 1u);
    // The request carries the number of the thread that asked, not of the one that installed the
    // display.
    EXPECT_EQ(questions[0].thread, thread);
    auto lines = messageLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0], std::to_string(thread) + " MESSAGE \"desde otro hilo\" caption=\"Hilo\" icon=32516 buttons=1 -> 1");
}

TEST(DefaultDisplay, IsTheHeadlessOneWhenNoneIsInstalled)
{
    rt::setDisplay(nullptr);
    // The cast gives null for any other kind of display, which the next line turns into a clear
    // failure.
    auto* headless = dynamic_cast<rt::HeadlessDisplay*>(&rt::currentDisplay());
    ASSERT_NE(headless, nullptr);
    // This display is not the fixture's and may already hold questions, so only the increase by
    // one is checked.
    std::size_t before = headless->questions().size();
    EXPECT_EQ(rt::MESSAGE("sin pantalla", {}, rt::ICON::Hand, rt::BUTTON::Yes + rt::BUTTON::No), rt::BUTTON::Yes);
    EXPECT_EQ(headless->questions().size(), before + 1);

    rt::HeadlessDisplay installed;
    rt::setDisplay(&installed);
    EXPECT_EQ(&rt::currentDisplay(), &installed);
    // The installed display is a local, so it is taken off before it goes out of scope.
    rt::setDisplay(nullptr);
}

}
