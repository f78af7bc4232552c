// The status-line texts of the search field ("Buscar") and of the exact
// check box ("Exactamente") reach the host through the display's signal,
// since the window has no status line: when the pointer enters a control or
// the focus moves to it, and an empty text when it leaves.

#include "TreeWindowFixture.h"
#include "support/Waiting.h"

#include "runtime/Properties.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

namespace C = qurvo::Control;
using TreeWindowStatusText = TreeWindowTest;

// Sends the event straight to the widget, so the outcome does not depend on where the real pointer
// is. sendEvent returns after the widget has handled it.
void enter(QWidget* w)
{
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

TEST_F(TreeWindowStatusText, PointerAndFocusBringTheControlsTextAndLeavingClearsIt)
{
    // Qt gives a widget the focus only while its window is active, so the focus steps below need
    // this wait.
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
    // The focus starts on a button, so the later move to the search field is a real change of
    // focus.
    widget(C::Button1)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(widget(C::locFind)->statusTip(), QStringLiteral("Buscar"));
    EXPECT_EQ(widget(C::locExact)->statusTip(), QStringLiteral("Exactamente"));

    QSignalSpy spy(&testDisplay(), &qtdisplay::QtDisplay::statusText);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> texts; // signalled by this step, in order
    };
    // The steps build on each other, since focus and pointer position carry over. Leaving the
    // check box brings "Buscar" back because the search field took the focus two steps earlier;
    // the same leave gave an empty text while the button had it. Reordering the steps changes the
    // expected texts.
    const Step steps[] = {
        { "pointer onto the check box", [&] { enter(widget(C::locExact)); }, { "Exactamente" } },
        { "pointer off it", [&] { leave(widget(C::locExact)); }, { "" } },
        { "pointer onto a button, which has no text", [&] { enter(widget(C::Button7)); }, {} },
        { "pointer off the button", [&] { leave(widget(C::Button7)); }, {} },
        { "focus to the search field", [&] { widget(C::locFind)->setFocus(Qt::TabFocusReason); }, { "Buscar" } },
        { "pointer onto the check box meanwhile", [&] { enter(widget(C::locExact)); }, { "Exactamente" } },
        { "pointer off it: the focused field's text again", [&] { leave(widget(C::locExact)); }, { "Buscar" } },
        { "focus to the tree, which has no text", [&] { widget(C::List1)->setFocus(Qt::TabFocusReason); }, { "" } },
        { "focus to the check box", [&] { widget(C::locExact)->setFocus(Qt::TabFocusReason); }, { "Exactamente" } },
        { "focus back to the tree", [&] { widget(C::List1)->setFocus(Qt::TabFocusReason); }, { "" } },
        { "pointer onto the check box again", [&] { enter(widget(C::locExact)); }, { "Exactamente" } },
        { "the window's code hides the window under the pointer",
            [&] {
                // The pointer is still on the check box from the step before and no leave event is
                // sent, so the empty text has to come from the hiding itself.
                window->setProp(0, rt::PROP::Hide, 1);
                redisplay();
            },
            { "" } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        spy.clear();
        step.act();
        QApplication::processEvents();
        std::vector<std::string> texts;
        for (const auto& args : spy) {
            EXPECT_EQ(args.at(0).value<quint64>(), id) << "names the window";
            texts.push_back(args.at(1).toString().toStdString());
        }
        // Comparing the whole list catches a repeated signal as well as a missing one. An empty
        // list means no signal at all, while a list holding "" means one signal that clears the
        // text.
        EXPECT_EQ(texts, step.texts);
    }
}

}
