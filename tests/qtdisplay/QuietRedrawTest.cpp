// Drawing what the window's code set is never taken for the user's doing:
// showing the tree window, redrawing it with new rows, levels, choices,
// texts and checks, hiding and showing it again send no event back. Only
// what the user does reaches the window's thread.

#include "TreeWindowFixture.h"
#include "support/Waiting.h"

#include "runtime/EventQueue.h"
#include "runtime/Properties.h"
#include "runtime/Trace.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace {

namespace C = qurvo::Control;

std::vector<std::string> inputLines()
{
    std::vector<std::string> out;
    for (const std::string& line : rt::trace::captured()) {
        if (line.find(" INPUT ") != std::string::npos)
            out.push_back(line);
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// The window is opened here rather than by the shared fixture, whose set-up
// throws away whatever input the first showing produced.
class QtQuietRedraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::trace::startCapture();
        rt::trace::clearCaptured();
        fillMenu(qprc);
        window = rt::Window::open(qurvo::kTreeResource, qurvo::kTreeStructure, { &qprc, &exact, find.ref(), &qprc });
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        window.reset();
        QApplication::processEvents();
        while (rt::takeEvent()) { }
        rt::trace::stopCapture();
    }

    QWidget* top() const { return testDisplay().windowWidget(window->id()); }
    QWidget* widget(int control) const { return testDisplay().controlWidget(window->id(), control); }
    QTreeWidget* tree() const { return qobject_cast<QTreeWidget*>(widget(C::List1)); }

    void showActive()
    {
        window->show();
        QApplication::processEvents();
        ASSERT_NE(top(), nullptr);
        top()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
        QApplication::processEvents();
    }

    // Lets every queued and posted Qt event run, then tells whether any
    // input was delivered to this thread's queue or written to the journal.
    ::testing::AssertionResult nothingSent()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QApplication::processEvents();
        }
        auto lines = inputLines();
        std::size_t queued = rt::pendingEvents();
        // Each check starts afresh, so that one fault is reported once.
        rt::trace::clearCaptured();
        while (rt::takeEvent()) { }
        if (!lines.empty() || queued != 0)
            return ::testing::AssertionFailure() << queued << " event(s) queued:\n" << joined(lines);
        return ::testing::AssertionSuccess();
    }

    QPRCQueue qprc;
    uint8_t exact = 0;
    rt::FixedString<255> find;
    std::unique_ptr<rt::Window> window;
};

TEST_F(QtQuietRedraw, ShowingAndRedrawingSendNoInputAndTheUsersClickStillDoes)
{
    // The security answers disable the first button before the window is
    // shown, as the set-up does: the tree list is then the first control
    // that takes the focus.
    window->setProp(C::Button1, rt::PROP::Disable, 1);
    showActive();
    ASSERT_EQ(QApplication::focusWidget(), tree()) << "the case this test is about: the tree takes the focus";
    EXPECT_TRUE(nothingSent()) << "showing the window";
    EXPECT_EQ(tree()->currentItem(), nullptr) << "no row is current until the code or the user picks one";

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        { "the same picture again", [] {} },
        { "every branch opened",
            [&] {
                for (long r = 1; r <= rt::RECORDS(qprc); ++r) {
                    rt::GET(qprc, r);
                    qprc.LEVEL = std::abs(qprc.LEVEL);
                    rt::PUT(qprc);
                }
            } },
        { "a row chosen in the tree", [&] { window->select(C::List1, 13); } },
        { "a row chosen in the drop-down", [&] { window->select(C::List2, 5); } },
        { "the entry and the check box set",
            [&] {
                find = "Clientes";
                exact = 1;
            } },
        { "rows added, none chosen",
            [&] {
                qprc.TEXTO = "Extra";
                qprc.LEVEL = 3;
                rt::ADD(qprc);
                window->select(C::List1, 0);
                window->select(C::List2, 0);
            } },
        { "the window hidden", [&] { window->setProp(0, rt::PROP::Hide, 1); } },
        { "the window shown again", [&] { window->setProp(0, rt::PROP::Hide, 0); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        window->display();
        QApplication::processEvents();
        if (!top()->isHidden()) {
            top()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
        }
        EXPECT_TRUE(nothingSent());
    }
    EXPECT_EQ(tree()->currentItem(), nullptr) << "the view follows the model's choice, none";

    // The user's click is still sent, once.
    QTreeWidgetItem* clientes = tree()->topLevelItem(0)->child(2)->child(1);
    ASSERT_EQ(clientes->text(0), QStringLiteral("Clientes"));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(clientes).center());
    QApplication::processEvents();
    auto lines = inputLines();
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NE(lines[0].find("INPUT 2 control=2 "), std::string::npos) << lines[0];
    // The window takes it as its code would, so that its model holds row 13.
    ASSERT_TRUE(window->nextEvent());
    EXPECT_EQ(window->event().event, rt::EVENT::NewSelection);
    EXPECT_EQ(window->event().choice, 13);
    EXPECT_EQ(window->choice(C::List1), 13);
    rt::trace::clearCaptured();

    // Moving into the list with the keyboard, the user picks a row with a key.
    window->select(C::List1, 0);
    window->display();
    QApplication::processEvents();
    ASSERT_EQ(tree()->currentItem(), nullptr);
    widget(C::locFind)->setFocus(Qt::TabFocusReason);
    tree()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(nothingSent()) << "taking the focus chooses no row";
    QTest::keyClick(tree(), Qt::Key_Down);
    auto e = rt::takeEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->event, rt::EVENT::NewSelection);
    EXPECT_EQ(e->choice, 1);
}

// Text the user has typed but not yet sent stays in the entry when the
// window's code hides the window; it is sent when the user accepts it.
TEST_F(QtQuietRedraw, HidingTheWindowDoesNotSendTheTextBeingTyped)
{
    showActive();
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    ASSERT_NE(entry, nullptr);
    entry->setFocus();
    ASSERT_TRUE(entry->hasFocus());
    QTest::keyClicks(entry, QStringLiteral("Cli"));
    EXPECT_TRUE(nothingSent()) << "typing alone";
    window->setProp(0, rt::PROP::Hide, 1);
    window->display();
    EXPECT_TRUE(nothingSent()) << "the window's code hid the window";
    window->setProp(0, rt::PROP::Hide, 0);
    window->display();
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
    EXPECT_TRUE(nothingSent()) << "the window's code showed it again";
    EXPECT_EQ(entry->text(), QStringLiteral("Cli"));
    entry->setFocus();
    QTest::keyClick(entry, Qt::Key_Return);
    QApplication::processEvents();
    auto e = rt::takeEvent();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->event, rt::EVENT::Accepted);
    EXPECT_EQ(e->control, C::locFind);
    EXPECT_EQ(e->text, std::string("Cli"));
}

}
