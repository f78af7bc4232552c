// The tree window used as a person uses it, through the drawn widgets only,
// with the window's own code on its own thread: branches opened and closed
// by hand, then "Contraer Todo" and "Expandir Todo", a search, and a click
// on a row of a branch opened by hand.

#include "QtTreeSession.h"
#include "support/Waiting.h"

#include "support/MenuLevels.h"
#include "treewindow/TreeWindowLayout.h"

#include "dolki/DolkiAdmin.h"
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"
#include "treewindow/TreeWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace {

namespace C = qurvo::Control;
using qttree::waitFor;

QString qtDisplayTitle(uint64_t window)
{
    QWidget* w = qttree::qtDisplay().windowWidget(window);
    return w ? w->windowTitle() : QString();
}

using testsupport::collapsedBut;
const std::vector<long>& kCollapsed = testsupport::kCollapsedLevels;
const std::vector<long>& kExpanded = testsupport::kExpandedLevels;
const std::vector<long> kRootOpen = { 1, 2, 5, 11, 16 };
const std::vector<long> kRegistroOpen = { 1, 2, 5, 11, 12, 13, 14, 15, 16 };

using TreeUse = qttree::QtTreeTest;

TEST_F(TreeUse, ContraerTodoClosesWhatTheUserOpenedByHand)
{
    openTree({});
    clickArrow(1);
    ASSERT_TRUE(waitFor([&] { return levels() == collapsedBut({ 1 }); })) << "the root's level follows the hand";
    ASSERT_EQ(visibleRows(), kRootOpen);
    QTest::mouseClick(widget(C::Button8), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return visibleRows() == std::vector<long> { 1 }; })) << "the list shows the root alone";
    EXPECT_EQ(levels(), kCollapsed);
}

TEST_F(TreeUse, ExpandirTodoOpensWhatTheUserClosedByHand)
{
    openTree({});
    QTest::mouseClick(widget(C::Button7), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return visibleRows() == testsupport::allMenuRows(); }));
    clickArrow(11);
    ASSERT_TRUE(waitFor([&] {
        return levels() == std::vector<long> { 1, 2, 3, 3, 2, 3, 3, 3, 3, 3, -2, 3, 3, 3, 3, 2, 3, 3 };
    }));
    ASSERT_EQ(visibleRows().size(), 14u);
    QTest::mouseClick(widget(C::Button7), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return visibleRows() == testsupport::allMenuRows(); })) << "\"Registro\" opens again";
    EXPECT_EQ(levels(), kExpanded);
}

TEST_F(TreeUse, ASearchOpensTheBranchOfItsHitAndContraerTodoClosesIt)
{
    openTree({});
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    QTest::mouseClick(entry, Qt::LeftButton);
    QTest::keyClicks(entry, QStringLiteral("Clientes"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] {
        return tree()->currentItem() == item(13) && levels() == collapsedBut({ 1, 11 });
    })) << "the hit is shown and its branch is open in QPRC too";
    EXPECT_EQ(visibleRows(), kRegistroOpen);
    QTest::mouseClick(widget(C::Button8), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return visibleRows() == std::vector<long> { 1 }; }));
    EXPECT_EQ(levels(), kCollapsed);
}

// The tree window opens with the focus on the tree list, so that the first
// Enter after the login starts nothing ("Definidos por Usuario" is only a
// Tab away), and whichever control has the focus is marked, however it got
// it: the tree list, and a button focused by the mouse.
TEST_F(TreeUse, OpensWithTheFocusOnTheTreeListAndTheFocusIsAlwaysMarked)
{
    openTree({});
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == tree(); }))
        << "the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(otherWindows().empty()) << "the first Enter started a procedure";

    const QImage listFocused = tree()->grab().toImage();
    auto* collapse = widget(C::Button8);
    const QImage buttonPlain = collapse->grab().toImage();
    collapse->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return collapse->hasFocus(); }));
    EXPECT_NE(collapse->grab().toImage(), buttonPlain) << "a button focused by the mouse shows no focus";
    EXPECT_NE(tree()->grab().toImage(), listFocused) << "the focused tree list looked as when it is not";

    // With a current row too.
    clickRow(1);
    ASSERT_TRUE(waitFor([&] { return tree()->currentItem() == item(1) && tree()->hasFocus(); }));
    settle();
    const QImage rowFocused = tree()->grab().toImage();
    collapse->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitFor([&] { return collapse->hasFocus(); }));
    EXPECT_NE(tree()->grab().toImage(), rowFocused) << "the focused tree list with a current row";
}

// Only a row with a branch folds: '-', '+' and Left on a leaf leave every
// level as it was, and Left moves to the leaf's parent, as in any tree; Left
// on the parent then folds its branch.
TEST_F(TreeUse, KeysOnALeafFoldNothingAndLeftGoesToItsParent)
{
    openTree({});
    QTest::mouseClick(widget(C::Button7), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return visibleRows() == testsupport::allMenuRows(); }));
    // "Clientes" of "Registro": a leaf.
    clickRow(13);
    ASSERT_TRUE(waitFor([&] { return tree()->currentItem() == item(13); }));
    for (Qt::Key key : { Qt::Key_Minus, Qt::Key_Plus, Qt::Key_Minus }) {
        QTest::keyClick(tree(), key);
        settle();
        EXPECT_EQ(levels(), kExpanded) << "a leaf's level after key " << key;
        EXPECT_EQ(tree()->currentItem(), item(13));
    }
    QTest::keyClick(tree(), Qt::Key_Left);
    EXPECT_TRUE(waitFor([&] { return tree()->currentItem() == item(11); })) << "the first Left goes to \"Registro\"";
    settle();
    EXPECT_EQ(levels(), kExpanded) << "and folds nothing";
    QTest::keyClick(tree(), Qt::Key_Left);
    EXPECT_TRUE(waitFor([&] {
        return levels() == std::vector<long> { 1, 2, 3, 3, 2, 3, 3, 3, 3, 3, -2, 3, 3, 3, 3, 2, 3, 3 };
    })) << "Left on the parent folds its branch";
}

TEST_F(TreeUse, AHandOpenedBranchStaysOpenAfterAClickOnOneOfItsRows)
{
    openTree({});
    clickArrow(1);
    clickArrow(11);
    ASSERT_TRUE(waitFor([&] { return levels() == collapsedBut({ 1, 11 }); }));
    // "Aplicaciones" of "Registro" starts nothing of its own in the tree: a
    // click copies its text into the search field and redraws.
    clickRow(12);
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    ASSERT_TRUE(waitFor([&] { return entry->text() == QStringLiteral("Aplicaciones"); }));
    settle();
    EXPECT_EQ(visibleRows(), kRegistroOpen);
    EXPECT_EQ(levels(), collapsedBut({ 1, 11 }));
    // The group row itself accepted: nothing starts, the row is selected again and redrawn.
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item(11)).center());
    ASSERT_TRUE(waitFor([&] { return entry->text() == QStringLiteral("Registro"); }));
    settle();
    EXPECT_EQ(visibleRows(), kRegistroOpen);
    EXPECT_EQ(levels(), collapsedBut({ 1, 11 }));
    EXPECT_TRUE(otherWindows().empty()) << "a group row starts nothing";
    // "Clientes" accepted: its procedure starts in a window of its own, and
    // the tree, redrawn, keeps the branch open.
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item(13)).center());
    ASSERT_TRUE(waitFor([&] { return otherWindows().size() == 1; })) << "the procedure's window opened";
    settle();
    EXPECT_EQ(visibleRows(), kRegistroOpen);
    EXPECT_EQ(levels(), collapsedBut({ 1, 11 }));
    EXPECT_EQ(tree()->currentItem(), item(13));
}

// With the exact box ticked, a row chosen in the drop-down starts its
// procedure; moving over the closed list with the arrows or the wheel
// starts nothing.
TEST_F(TreeUse, TheDropDownStartsOnlyTheRowChosenInIt)
{
    openTree({});
    QTest::mouseClick(widget(C::locExact), Qt::LeftButton);
    auto* combo = qobject_cast<QComboBox*>(widget(C::List2));
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    QPointF at(combo->width() / 2.0, combo->height() / 2.0);
    QWheelEvent step(
        at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &step);
    ASSERT_EQ(combo->currentIndex(), 2) << "the third row, \"Documentación\"";
    ASSERT_TRUE(waitFor([&] {
        auto snap = qttree::lastSnapshot(window);
        return snap && snap->controls.at(C::List2 - 1).choice == 3;
    })) << "the window knows the new selection";
    settle();
    EXPECT_TRUE(otherWindows().empty()) << "nothing started";
    EXPECT_EQ(rt::runningThreads(), std::vector<long> { thread });
    EXPECT_EQ(visibleRows(), std::vector<long> { 1 }) << "nor was the tree opened at the row";

    QTest::keyClick(combo, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return otherWindows().size() == 1; })) << "Enter starts the chosen row";
    EXPECT_EQ(qtDisplayTitle(otherWindows().front()), QStringLiteral("BENI:BrwDCM"));
    EXPECT_EQ(tree()->currentItem(), item(3));
}

// The search field shows the start of a chosen row's text, also once the
// tree has been hidden and brought back by the show-tree event.
TEST_F(TreeUse, TheSearchFieldShowsTheStartOfTheChosenRowsText)
{
    openTree({});
    QTest::mouseClick(widget(C::Button7), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return visibleRows() == testsupport::allMenuRows(); }));
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    clickRow(13);
    ASSERT_TRUE(waitFor([&] { return entry->text() == QStringLiteral("Clientes"); }));
    settle();
    EXPECT_EQ(entry->cursorPosition(), 0) << "\"Cl\", not \"es\"";
    QTest::mouseClick(widget(C::Button4), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return top()->isHidden(); })) << "the hide button hides the tree";
    ASSERT_TRUE(rt::POST(qurvo::kShowTreeEvent, 0, thread));
    ASSERT_TRUE(waitFor([&] { return top()->isVisible(); })) << "the frame's show-tree event brings it back";
    settle();
    EXPECT_EQ(entry->text(), QStringLiteral("Clientes"));
    EXPECT_EQ(entry->cursorPosition(), 0);
}

// Dragged to any size, the tree list keeps 4 units at the right and 3 below,
// as the window opened with; back at that size it is where it was.
// Made as small as the person can, the window still shows every control
// whole, and the menu a few rows.
TEST_F(TreeUse, TheWindowCannotBeMadeSoSmallThatItsControlsAreCut)
{
    openTree({});
    top()->resize(40, 40);
    settle();
    const QRect client = top()->rect();
    for (int c : { C::Button1, C::Sheet1, C::locExact, C::locFind, C::List2, C::Button7, C::Button4, C::Button8 }) {
        QWidget* w = widget(c);
        const QRect at(w->mapTo(top(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(client.contains(at)) << "control " << c << " cut off: " << at.x() << "," << at.y() << " "
                                         << at.width() << "x" << at.height() << " in " << client.width() << "x"
                                         << client.height();
    }
    EXPECT_GE(tree()->viewport()->height(), 4 * tree()->fontMetrics().height()) << "the menu keeps some rows";
}

// Procedures started one after another open their windows in a cascade
// over the frame, each a step lower and to the right of the last, instead
// of one over the other.
TEST_F(TreeUse, ProcedureWindowsOpenedOneAfterAnotherCascade)
{
    openTree({});
    QTest::mouseClick(widget(C::Button7), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return visibleRows() == testsupport::allMenuRows(); }));
    std::vector<QPoint> at;
    for (long row : { 13L, 14L, 15L }) {
        const std::size_t before = otherWindows().size();
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item(row)).center());
        ASSERT_TRUE(waitFor([&] { return otherWindows().size() == before + 1; })) << "row " << row << " started";
        QWidget* shown = qttree::qtDisplay().windowWidget(otherWindows().back());
        ASSERT_TRUE(waitFor([&] { return shown->isVisible(); }));
        at.push_back(shown->pos());
    }
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_GT(at[i].x(), at[i - 1].x()) << "window " << i;
        EXPECT_GT(at[i].y(), at[i - 1].y()) << "window " << i;
    }
}

TEST_F(TreeUse, ResizingKeepsTheTreeListsMargins)
{
    openTree({});
    const QRect opened = tree()->geometry();
    const QSize size = top()->size();
    QFontMetrics metrics(top()->font());
    const double unitX = metrics.averageCharWidth() / 4.0;
    const double unitY = metrics.height() / 8.0;
    ASSERT_NEAR(size.width() - opened.right() - 1, 4 * unitX, 1.0) << "as declared";
    ASSERT_NEAR(size.height() - opened.bottom() - 1, 3 * unitY, 1.0) << "as declared";
    const QSize sizes[] = { size + QSize(150, 120), size - QSize(60, 200), size + QSize(7, 5), size };
    for (QSize wanted : sizes) {
        SCOPED_TRACE(std::to_string(wanted.width()) + "x" + std::to_string(wanted.height()));
        // Each size differs from the one before in both directions, so the
        // window's size in a snapshot tells the one drawn after this resize
        // from those before it, whose list fits their own size too.
        const rt::Rect before = qttree::lastSnapshot(window)->at;
        top()->resize(wanted);
        ASSERT_TRUE(waitFor([&] {
            auto snap = qttree::lastSnapshot(window);
            if (!snap || snap->at.width == before.width || snap->at.height == before.height)
                return false;
            const rt::Rect list = snap->controls.at(C::List1 - 1).at;
            return list.width == snap->at.width - 4 - list.x && list.height == snap->at.height - 3 - list.y;
        })) << "the window's code sized the list to the new client area";
        settle();
        const QRect list = tree()->geometry();
        EXPECT_EQ(list.topLeft(), opened.topLeft());
        EXPECT_NEAR(top()->width() - list.right() - 1, 4 * unitX, unitX + 1) << "4 units at the right";
        EXPECT_NEAR(top()->height() - list.bottom() - 1, 3 * unitY, unitY + 1) << "3 units below";
    }
    EXPECT_EQ(tree()->geometry(), opened) << "at the size it opened with, the list is where it was";
}

// Alt+F12, the security definition of the window: an answer typed into
// "Respuesta" is saved by Alt+G, the mnemonic of "&Guardar", which moves no
// focus, and by Enter in "Respuesta".
TEST_F(TreeUse, TheTypedAnswerIsWhatTheSecurityWindowSaves)
{
    openTree({ .wam045 = true });
    QObject::connect(&qttree::qtDisplay(), &qtdisplay::QtDisplay::questionShown, top(), [](QMessageBox* box) {
        QTimer::singleShot(0, box, [box] { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
    });
    tree()->setFocus();
    QTest::keyClick(tree(), Qt::Key_F12, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return otherWindows().size() == 1; })) << "the question answered Yes opens WAM045";
    const uint64_t security = otherWindows().front();
    QWidget* dialog = qttree::qtDisplay().windowWidget(security);
    auto* controls = qobject_cast<QTreeWidget*>(qttree::qtDisplay().controlWidget(security, 2));
    auto* answer = qobject_cast<QLineEdit*>(qttree::qtDisplay().controlWidget(security, 6));
    ASSERT_TRUE(dialog && controls && answer);
    ASSERT_TRUE(waitFor([&] { return controls->topLevelItemCount() == 5; }));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, rttest::kPatienceMs));
    QTreeWidgetItem* button7 = controls->topLevelItem(2);
    ASSERT_TRUE(button7->text(0).startsWith(QStringLiteral("?Button7")));
    // Real columns under their headings, not blanks in a proportional font:
    // the control, its label as the tree shows it, the group, the answer,
    // who changed it last.
    ASSERT_EQ(controls->columnCount(), 5);
    EXPECT_FALSE(controls->isHeaderHidden());
    QStringList headings;
    for (int i = 0; i < controls->columnCount(); ++i)
        headings << controls->headerItem()->text(i);
    EXPECT_EQ(headings, (QStringList { "Control", "Etiqueta", "Grupo", "Respuesta", "Último cambio" }));
    EXPECT_EQ(button7->text(0), QStringLiteral("?Button7"));
    EXPECT_EQ(button7->text(1), QStringLiteral("Expandir Todo"));
    EXPECT_EQ(button7->text(2), QStringLiteral("QTG"));
    EXPECT_EQ(button7->text(3), QStringLiteral("sin respuesta"));
    for (int column = 1; column < 4; ++column) {
        const int left = controls->visualRect(controls->model()->index(0, column)).left();
        for (int row = 1; row < controls->topLevelItemCount(); ++row)
            EXPECT_EQ(controls->visualRect(controls->model()->index(row, column)).left(), left) << "column " << column;
        EXPECT_GT(left, controls->visualRect(controls->model()->index(0, column - 1)).left());
    }
    QTest::mouseClick(controls->viewport(), Qt::LeftButton, {}, controls->visualItemRect(button7).center());
    auto saved = [&] {
        return dolki::controlAnswer(app, "Qurvo:TreeApp", "?Button7", "QTG").value_or(std::nullopt).value_or("none");
    };

    QTest::mouseClick(answer, Qt::LeftButton);
    QTest::keyClicks(answer, QStringLiteral("1D"));
    QTest::keyClick(answer, Qt::Key_G, Qt::AltModifier);
    EXPECT_TRUE(waitFor([&] { return saved() == "1D"; })) << "Alt+G saved " << saved();

    answer->selectAll();
    QTest::keyClicks(answer, QStringLiteral("2D"));
    QTest::keyClick(answer, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return saved() == "2D"; })) << "Enter saved " << saved();
}

// The small windows the tree opens (a procedure's, Alt+F11's, Alt+F12's)
// stay above the window they belong to, close on Esc, and Enter presses
// their default button ("&Cerrar" of a procedure's and Alt+F11's windows).
TEST_F(TreeUse, SmallWindowsStayAboveTheirOwnerAndAnswerEscAndEnter)
{
    openTree({ .wam045 = true });
    QObject::connect(&qttree::qtDisplay(), &qtdisplay::QtDisplay::questionShown, top(), [](QMessageBox* box) {
        QTimer::singleShot(0, box, [box] { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); });
    });
    QTest::mouseClick(widget(C::Button7), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return visibleRows() == testsupport::allMenuRows(); }));
    struct Case {
        const char* what;
        std::function<void()> open;
        bool ownedByTheTree; // else by the frame
        Qt::Key key;
    };
    const Case cases[] = {
        { "\"Clientes\" started, Enter",
            [&] {
                QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item(13)).center());
            },
            false, Qt::Key_Return },
        { "\"Clientes\" started, Esc",
            [&] {
                QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualItemRect(item(13)).center());
            },
            false, Qt::Key_Escape },
        { "Alt+F11, Enter", [&] { QTest::keyClick(tree(), Qt::Key_F11, Qt::AltModifier); }, true, Qt::Key_Return },
        { "Alt+F11, Esc", [&] { QTest::keyClick(tree(), Qt::Key_F11, Qt::AltModifier); }, true, Qt::Key_Escape },
        { "Alt+F12, Esc", [&] { QTest::keyClick(tree(), Qt::Key_F12, Qt::AltModifier); }, true, Qt::Key_Escape },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        top()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
        tree()->setFocus();
        c.open();
        ASSERT_TRUE(waitFor([&] { return otherWindows().size() == 1; })) << "the small window opened";
        QWidget* small = qttree::qtDisplay().windowWidget(otherWindows().front());
        ASSERT_NE(small, nullptr);
        QWidget* owner = c.ownedByTheTree ? top() : qttree::frame();
        EXPECT_EQ(small->parentWidget(), owner);
        ASSERT_TRUE(waitFor([&] { return small->isVisible() && small->windowHandle(); }));
        EXPECT_EQ(small->windowHandle()->transientParent(), owner->windowHandle())
            << "the window manager keeps it above";
        small->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(small, rttest::kPatienceMs));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : small, c.key);
        EXPECT_TRUE(waitFor([&] { return otherWindows().empty(); })) << "the key closed it";
        EXPECT_TRUE(waitFor([&] { return rt::runningThreads() == std::vector<long> { thread }; }))
            << "its procedure ended, the tree goes on";
    }
}

}
