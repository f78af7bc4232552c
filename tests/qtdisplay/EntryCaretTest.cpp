// The search field as a person sees it: after a row of the tree is chosen
// its text shows from the start, and stays so through whatever the window's
// code redraws next; while the user types, no redraw moves the caret.

#include "TreeWindowFixture.h"
#include "support/Waiting.h"

#include "runtime/Properties.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

namespace C = qurvo::Control;
using EntryCaret = TreeWindowTest;

struct Redraw {
    const char* what;
    std::function<void(rt::Window&)> act;
};

// What the window's code may do after the field got its text.
const Redraw kRedraws[] = {
    { "the same picture again", [](rt::Window& w) { w.display(); } },
    { "another control disabled", [](rt::Window& w) { w.setProp(C::Button1, rt::PROP::Disable, 1); } },
    { "the window hidden, then shown by the show-tree event",
        [](rt::Window& w) {
            w.setProp(0, rt::PROP::Hide, 1);
            w.setProp(0, rt::PROP::Hide, 0);
            w.display();
        } },
    { "the whole tree opened",
        [](rt::Window& w) {
            w.select(C::List1, 13);
            w.display();
        } },
};

TEST_F(EntryCaret, AChosenRowsTextShowsFromItsStartThroughLaterRedraws)
{
    setOpen({ 1, 11 });
    redisplay();
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    ASSERT_NE(entry, nullptr);
    QTreeWidgetItem* clientes = tree()->topLevelItem(0)->child(2)->child(1);
    ASSERT_EQ(clientes->text(0), QStringLiteral("Clientes"));

    // The user clicks "Clientes"; the window's code copies its text into the field.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(clientes).center());
    ASSERT_TRUE(windowTakes(rt::EVENT::NewSelection, C::List1));
    ASSERT_EQ(window->choice(C::List1), 13);
    find = "Clientes";
    redisplay();
    ASSERT_EQ(entry->text(), QStringLiteral("Clientes"));
    EXPECT_EQ(entry->cursorPosition(), 0) << "the start of the text, \"Cl\", is what the narrow field shows";

    for (const Redraw& r : kRedraws) {
        SCOPED_TRACE(r.what);
        r.act(*window);
        QApplication::processEvents();
        EXPECT_EQ(entry->text(), QStringLiteral("Clientes"));
        EXPECT_EQ(entry->cursorPosition(), 0);
    }
}

TEST_F(EntryCaret, NoRedrawMovesTheCaretOfTheFieldBeingTypedIn)
{
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(entry->hasFocus());
    QTest::keyClicks(entry, QStringLiteral("Clie"));
    QTest::keyClick(entry, Qt::Key_Left);
    QTest::keyClick(entry, Qt::Key_Left);
    ASSERT_EQ(entry->cursorPosition(), 2);
    for (const Redraw& r : kRedraws) {
        SCOPED_TRACE(r.what);
        r.act(*window);
        QApplication::processEvents();
        if (!entry->hasFocus()) {
            top()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
            entry->setFocus();
        }
        EXPECT_EQ(entry->text(), QStringLiteral("Clie"));
        EXPECT_EQ(entry->cursorPosition(), 2);
    }
    // The user goes on typing where the caret is.
    QTest::keyClicks(entry, QStringLiteral("x"));
    EXPECT_EQ(entry->text(), QStringLiteral("Clxie"));
}

}
