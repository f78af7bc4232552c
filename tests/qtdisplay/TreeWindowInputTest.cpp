// What the user does in the Qt-drawn tree window reaches the window's thread
// as runtime events with their payload: keys, clicks, text, checks, choices,
// resizing and alerted keys. Also the hand cursor and accessible names.

#include "TreeWindowFixture.h"
#include "support/Waiting.h"

#include "runtime/Event.h"
#include "runtime/Properties.h"
#include "runtime/Trace.h"
#include "treewindow/TreeWindowLayout.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

namespace C = qurvo::Control;
using TreeWindowInput = TreeWindowTest;

// Drives the Qt widgets of the tree window with simulated keys, clicks, wheel steps and resizes,
// and checks the runtime events that reach the test thread, along with what the widgets show when
// the model changes. Most tests follow one path: change the model, redisplay, drain the events
// that the setup caused, act, then read the resulting events. Skipping the drain would let a setup
// event be read as the answer to the action. nextInput takes the very next event, so it also
// proves order, while nextInputOf skips other kinds. The function below counts deliveries in the
// captured trace.
int inputLines()
{
    auto lines = rt::trace::captured();
    return static_cast<int>(
        std::ranges::count_if(lines, [](const std::string& l) { return l.find(" INPUT ") != std::string::npos; }));
}

// Moves down the drawn rows and compares the reported choice with the queue row number. The two
// differ as soon as a closed branch is passed: below row 2 comes row 5, because rows 3 and 4 are
// hidden but still counted.
TEST_F(TreeWindowInput, EnterOnTheTreeAcceptsTheQueueRowHiddenRowsCounted)
{
    setOpen({ 1, 11 }); // root and "Registro" open: Procesos, Consultas closed
    redisplay();
    ASSERT_EQ(visibleRows(), (std::vector<long> { 1, 2, 5, 11, 12, 13, 14, 15, 16 }));
    tree()->setFocus();
    tree()->setCurrentItem(tree()->topLevelItem(0));
    // Focusing the tree and making the root current can deliver events of their own; they are
    // removed before the first Down so that its event is the next one read.
    drainInput();
    rt::trace::startCapture();
    // Clearing after the capture starts makes the count at the end cover only the key presses
    // below.
    rt::trace::clearCaptured();
    const long expected[] = { 2, 5, 11, 12, 13 };
    for (long row : expected) {
        QTest::keyClick(tree(), Qt::Key_Down);
        auto e = nextInput();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->event, rt::EVENT::NewSelection);
        EXPECT_EQ(e->control, C::List1);
        EXPECT_EQ(e->window, id);
        EXPECT_EQ(e->choice, row);
    }
    QTest::keyClick(tree(), Qt::Key_Return);
    auto accepted = nextInput();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->event, rt::EVENT::Accepted);
    EXPECT_EQ(accepted->control, C::List1);
    EXPECT_EQ(accepted->choice, 13); // "Clientes" is queue row 13, though the 6th row drawn
    EXPECT_TRUE(noMoreInput());
    // Five Down keys and one Return make six INPUT lines; a seventh would mean that one key was
    // delivered twice.
    EXPECT_EQ(inputLines(), 6) << "one delivery per action";
    rt::trace::stopCapture();
}

// Checks both the item's own state and the rows drawn. "Registro" has four children, rows 12 to
// 15, so closing it takes the list from nine rows to five: 1, 2, 5, 11 and 16.
TEST_F(TreeWindowInput, LeftRightPlusMinusCloseAndOpenABranch)
{
    setOpen({ 1, 11 });
    redisplay();
    QTreeWidgetItem* registro = tree()->topLevelItem(0)->child(2);
    ASSERT_EQ(registro->text(0), QStringLiteral("Registro"));
    tree()->setFocus();
    tree()->setCurrentItem(registro);
    struct Step {
        Qt::Key key;
        bool open;
    };
    // The steps depend on their order: the branch starts open, and each key reverses what the one
    // before it left, so a key that did nothing would fail its step.
    const Step steps[] = { { Qt::Key_Left, false }, { Qt::Key_Right, true }, { Qt::Key_Minus, false },
        { Qt::Key_Plus, true } };
    for (const Step& s : steps) {
        QTest::keyClick(tree(), s.key);
        EXPECT_EQ(registro->isExpanded(), s.open) << s.key;
        EXPECT_EQ(visibleRows().size(), s.open ? 9u : 5u) << s.key;
    }
}

TEST_F(TreeWindowInput, ClickingARowSelectsAndDoubleClickAccepts)
{
    setOpen({ 1, 2 });
    redisplay();
    // The first child of the root is queue row 2, and its second child is row 4, which is the
    // choice expected from both the click and the double click.
    QTreeWidgetItem* item = tree()->topLevelItem(0)->child(0)->child(1); // "Asistente para Ayudas"
    ASSERT_EQ(item->text(0), QStringLiteral("Asistente para Ayudas"));
    // visualItemRect gives viewport coordinates, so the mouse events must go to the viewport and
    // not to the tree widget itself.
    QPoint at = tree()->visualItemRect(item).center();
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
    auto e = nextInput();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->event, rt::EVENT::NewSelection);
    EXPECT_EQ(e->choice, 4);
    drainInput();
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, at);
    // A double click is made of several mouse events and may report a selection as well, so other
    // kinds are skipped until the acceptance arrives.
    auto accepted = nextInputOf(rt::EVENT::Accepted);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->choice, 4);
}

TEST_F(TreeWindowInput, EntryTakesNoCharacterBeyondThe255th)
{
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    ASSERT_NE(entry, nullptr);
    // The limit equals the capacity of the bound variable, a FixedString of 255, so the entry
    // never holds text that the variable would have to cut.
    EXPECT_EQ(entry->maxLength(), 255);
    entry->setFocus();
    QString typed(300, QLatin1Char('x'));
    // Three characters replace three, so 300 are still typed and the last 45 must be refused. The
    // ñ comes first so that its encoding can be checked: one byte, 0xF1, where UTF-8 would need
    // two and make the text 256 bytes long.
    typed.replace(0, 3, QStringLiteral("ñab"));
    typeText(entry, typed);
    EXPECT_EQ(entry->text().size(), 255);
    QTest::keyClick(entry, Qt::Key_Return);
    auto e = nextInput();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->event, rt::EVENT::Accepted);
    EXPECT_EQ(e->control, C::locFind);
    ASSERT_TRUE(e->text);
    EXPECT_EQ(e->text->size(), 255u) << "Windows-1252, one byte a character";
    EXPECT_EQ(static_cast<unsigned char>((*e->text)[0]), 0xF1u); // ñ
    EXPECT_TRUE(noMoreInput());
}

// No Enter is pressed here: moving the focus to the tree is what must send the text.
TEST_F(TreeWindowInput, EntryEditIsAcceptedWhenFocusLeaves)
{
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    top()->activateWindow();
    // Qt delivers focus changes only within an active window, so without this wait the entry might
    // never notice that it lost the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
    entry->setFocus();
    QTest::keyClicks(entry, QStringLiteral("Cli"));
    tree()->setFocus();
    // The focus change may bring events from the tree too, so the wait names the entry as well as
    // the kind of event.
    auto accepted = nextInputOf(rt::EVENT::Accepted, C::locFind);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->text, std::string("Cli"));
}

TEST_F(TreeWindowInput, EntryShowsTheStartOfItsBoundText)
{
    find = "Variables Generales de Usuario";
    redisplay();
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    EXPECT_EQ(entry->text(), QStringLiteral("Variables Generales de Usuario"));
    // QLineEdit leaves the cursor at the end after setText, which in a narrow entry scrolls the
    // start of a long text out of sight; position 0 keeps the start visible.
    EXPECT_EQ(entry->cursorPosition(), 0);
}

TEST_F(TreeWindowInput, CheckBoxHasNoCaptionAndSendsItsState)
{
    auto* box = qobject_cast<QCheckBox*>(widget(C::locExact));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(box->toolTip(), QStringLiteral("Buscar Exactamente"));
    EXPECT_EQ(box->statusTip(), QStringLiteral("Exactamente"));
    // The bound variable starts at 0, so the first click checks the box and the second clears it.
    for (long expected : { 1L, 0L }) {
        QTest::mouseClick(box, Qt::LeftButton);
        auto e = nextInput();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->event, rt::EVENT::Accepted);
        EXPECT_EQ(e->control, C::locExact);
        EXPECT_EQ(e->checked, expected);
    }
    // The opposite direction: the variable changes, the box follows, and no event may come back,
    // or the window's code would take its own change for a user's click.
    exact = 1;
    redisplay();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(noMoreInput()) << "showing the bound value is not user input";
}

// Choosing a row of the drop-down accepts it; moving over the rows of the
// closed list is only a new selection, so that arrows and the wheel start
// nothing by accident.
TEST_F(TreeWindowInput, TheDropDownAcceptsOnlyARowChosenInIt)
{
    auto* combo = qobject_cast<QComboBox*>(widget(C::List2));
    ASSERT_NE(combo, nullptr);
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
    // Qt counts wheel rotation in eighths of a degree, and 120 is one notch. The minus sign makes
    // a positive step move down the list, so wheel(1) goes from row 12 to row 13.
    auto wheel = [combo](int steps) {
        QPointF at(combo->width() / 2.0, combo->height() / 2.0);
        QWheelEvent e(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &e);
    };
    // A click opens the list, and so does Alt+Down from the keyboard (the
    // list then takes a click at once, not only after a double-click's time).
    auto openList = [combo](bool byMouse) {
        if (byMouse)
            QTest::mouseClick(combo, Qt::LeftButton);
        else
            QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        // Lets Qt finish showing the popup before its view is checked or receives input.
        QApplication::processEvents();
        ASSERT_TRUE(combo->view()->isVisible());
    };
    // Takes a zero-based model index, while events carry one-based queue rows: index 4 is reported
    // as choice 5.
    auto rowOfOpenList = [combo](
                             int index) { return combo->view()->visualRect(combo->model()->index(index, 0)).center(); };
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::pair<int, long>> events; // event, choice
    };
    // Each case starts with row 12 selected, so Down gives 13, Up gives 11, and Enter on the
    // closed list accepts 12 itself. An empty event list means that the action must send nothing.
    const Case cases[] = {
        { "Down on the closed list", [&] { QTest::keyClick(combo, Qt::Key_Down); },
            { { rt::EVENT::NewSelection, 13 } } },
        { "Down twice",
            [&] {
                QTest::keyClick(combo, Qt::Key_Down);
                // The second Down reports 14 because the combo box moves on by itself, without
                // waiting for the window to take the first event.
                QTest::keyClick(combo, Qt::Key_Down);
            },
            { { rt::EVENT::NewSelection, 13 }, { rt::EVENT::NewSelection, 14 } } },
        { "Up on the closed list", [&] { QTest::keyClick(combo, Qt::Key_Up); }, { { rt::EVENT::NewSelection, 11 } } },
        { "a wheel step over the closed list", [&] { wheel(1); }, { { rt::EVENT::NewSelection, 13 } } },
        { "Enter on the closed list", [&] { QTest::keyClick(combo, Qt::Key_Return); },
            { { rt::EVENT::Accepted, 12 } } },
        { "a click on a row of the open list",
            [&] {
                openList(false);
                QTest::mouseClick(combo->view()->viewport(), Qt::LeftButton, {}, rowOfOpenList(4));
            },
            { { rt::EVENT::Accepted, 5 } } },
        { "Down and Enter in the open list",
            [&] {
                openList(true);
                // In the open list, Down only moves the highlight and sends nothing; the single
                // event comes from Enter, with the highlighted row.
                QTest::keyClick(combo->view(), Qt::Key_Down);
                QTest::keyClick(combo->view(), Qt::Key_Return);
            },
            { { rt::EVENT::Accepted, 13 } } },
        { "Escape on the open list",
            [&] {
                openList(true);
                QTest::keyClick(combo->view(), Qt::Key_Escape);
            },
            {} },
        { "Down on the closed list once the open one has gone", [&] { QTest::keyClick(combo, Qt::Key_Down); },
            { { rt::EVENT::NewSelection, 13 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The display shows what the model says; the model did not take the
        // last case's events.
        window->select(C::List2, 0);
        // Passing through 0 makes 12 a new selection even when the model already holds it; the
        // check after redisplay confirms that the combo box is back at index 11, which is row 12.
        window->select(C::List2, 12);
        redisplay();
        ASSERT_EQ(combo->currentIndex(), 11);
        combo->setFocus();
        drainInput();
        c.act();
        // Events are read without skipping, so an extra NewSelection before an Accepted fails the
        // case, and noMoreInput catches one after it.
        for (auto [event, choice] : c.events) {
            auto e = nextInput();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->event, event);
            EXPECT_EQ(e->control, C::List2);
            EXPECT_EQ(e->choice, choice);
        }
        EXPECT_TRUE(noMoreInput());
        EXPECT_FALSE(combo->view()->isVisible());
    }
}

// Covers both ways to press a button. The mnemonic is sent to the tree, not to the button, to show
// that it works wherever the focus is in the window.
TEST_F(TreeWindowInput, ButtonsAndTheMnemonicAccept)
{
    top()->activateWindow();
    // Qt matches shortcuts only in the active window, so Alt+E would go unanswered before
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
    auto* expand = qobject_cast<QPushButton*>(widget(C::Button7));
    EXPECT_EQ(expand->text(), QStringLiteral("&Expandir Todo"));
    tree()->setFocus();
    drainInput();
    // Qt derives this shortcut from the ampersand before the E in the caption.
    EXPECT_EQ(expand->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));
    QTest::keyClick(tree(), Qt::Key_E, Qt::AltModifier);
    auto e = nextInput();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->event, rt::EVENT::Accepted);
    EXPECT_EQ(e->control, C::Button7);
    for (int control : { C::Button1, C::Button4, C::Button8 }) {
        QTest::mouseClick(widget(control), Qt::LeftButton);
        auto click = nextInput();
        ASSERT_TRUE(click);
        EXPECT_EQ(click->event, rt::EVENT::Accepted);
        EXPECT_EQ(click->control, control);
    }
}

// A key must be alerted and the window redisplayed before the display forwards it. Both alerted
// keys are pressed while the tree has the focus, and each must arrive with its own runtime code.
TEST_F(TreeWindowInput, AlertedKeysArriveWithTheRuntimeKeyCode)
{
    window->alert(rt::KEY::AltF11);
    window->alert(rt::KEY::AltF12);
    redisplay();
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
    tree()->setFocus();
    drainInput();
    for (auto [key, code] :
        { std::pair { Qt::Key_F11, rt::KEY::AltF11 }, std::pair { Qt::Key_F12, rt::KEY::AltF12 } }) {
        QTest::keyClick(tree(), key, Qt::AltModifier);
        auto e = nextInput();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->event, rt::EVENT::AlertKey);
        EXPECT_EQ(e->keycode, code);
    }
    // Alt+F10 differs from the alerted keys only in its number, so this shows that the display
    // filters by the exact key and not by the Alt modifier.
    QTest::keyClick(tree(), Qt::Key_F10, Qt::AltModifier);
    EXPECT_TRUE(noMoreInput()) << "a key that is not alerted is not sent";
}

TEST_F(TreeWindowInput, UserResizeSendsTheNewSizeInDialogUnits)
{
    // The size is converted to pixels here and must come back as the same dialog units, 240 by
    // 400, so rounding in the display may not lose a unit.
    top()->resize(px(240), py(400));
    auto e = nextInput();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->event, rt::EVENT::Sized);
    ASSERT_TRUE(e->size);
    EXPECT_EQ(e->size->width, 240);
    EXPECT_EQ(e->size->height, 400);
    // The window's code answers by sizing the tree list; the display follows.
    drainInput();
    // The list grows by as much as the window did: width 214 to 240 adds 26, taking 206 to 232,
    // and height 361 to 400 adds 39, taking 297 to 336.
    window->setPosition(C::List1, { 4, 61, 232, 336 });
    redisplay();
    EXPECT_EQ(tree()->geometry(), pixels(4, 61, 232, 336));
    EXPECT_EQ(widget(C::Button1)->geometry(), pixels(3, 46, 207, 14)) << "the rest keeps its place";
}

TEST_F(TreeWindowInput, HidingAndShowingKeepsValuesAndSelection)
{
    setOpen({ 1, 11 });
    find = "Clientes";
    window->select(C::List1, 13);
    redisplay();
    // Control number 0 addresses the window itself, so the property hides the whole window.
    window->setProp(0, rt::PROP::Hide, 1);
    redisplay();
    EXPECT_FALSE(top()->isVisible());
    window->setProp(0, rt::PROP::Hide, 0);
    redisplay();
    EXPECT_TRUE(top()->isVisible());
    EXPECT_EQ(tree()->currentItem()->text(0), QStringLiteral("Clientes"));
    EXPECT_EQ(qobject_cast<QLineEdit*>(widget(C::locFind))->text(), QStringLiteral("Clientes"));
}

TEST_F(TreeWindowInput, DisabledAndHiddenControlsFollowTheirProperties)
{
    window->setProp(C::Button1, rt::PROP::Disable, 1);
    window->setProp(C::Button7, rt::PROP::Hide, 1);
    redisplay();
    EXPECT_FALSE(widget(C::Button1)->isEnabled());
    EXPECT_FALSE(widget(C::Button7)->isVisible());
    // A button that was not touched must stay visible, so that hiding one control does not affect
    // its neighbours.
    EXPECT_TRUE(widget(C::Button8)->isVisible());
}

TEST_F(TreeWindowInput, TreeListShowsTheHandWithItsHotSpot)
{
    QCursor hand = tree()->viewport()->cursor();
    EXPECT_EQ(hand.shape(), Qt::BitmapCursor);
    EXPECT_EQ(hand.hotSpot(), QPoint(13, 3));
    QImage picture = hand.pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(32, 32));
    // The hot spot must be an opaque black pixel of the hand with a transparent one directly above
    // it, which ties the point that clicks to an upper edge of the drawing.
    EXPECT_EQ(picture.pixel(13, 3), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(picture.pixel(13, 2)), 0);
    EXPECT_EQ(top()->cursor().shape(), Qt::ArrowCursor) << "elsewhere the standard pointer";
    EXPECT_EQ(tree()->toolTip(), QStringLiteral("Nombre del Procedimiento"));
    EXPECT_EQ(tree()->topLevelItem(0)->toolTip(0), QStringLiteral("Nombre del Procedimiento"));
}

TEST_F(TreeWindowInput, EveryControlHasAnAccessibleName)
{
    struct Named {
        int control;
        const char* name;
    };
    const Named names[] = {
        { C::Button1, "Definidos por Usuario" },
        { C::List1, "Nombre del Procedimiento" },
        { C::Sheet1, "Búsqueda" },
        { C::locExact, "Buscar Exactamente" },
        { C::locFind, "Buscar" },
        { C::List2, "Lista de procedimientos" },
        { C::Button7, "Expandir Todo" },
        { C::Button4, "Ocultar árbol" },
        { C::Button8, "Contraer Todo" },
    };
    for (const Named& n : names) {
        SCOPED_TRACE(n.name);
        // Qt owns the returned interface, so it must not be deleted here.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget(n.control));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(n.name));
    }
    // The window, untitled as it opens, is named for screen readers too.
    ASSERT_TRUE(top()->windowTitle().trimmed().isEmpty());
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(top());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8("Sistema de Documentación"));
}

// Follows Qt's focus chain from the first control and keeps only the window's own controls, since
// the chain also holds inner widgets.
TEST_F(TreeWindowInput, TabOrderIsTheControlOrder)
{
    std::vector<QWidget*> ours;
    for (int c : { C::Button1, C::List1, C::locExact, C::locFind, C::List2, C::Button7, C::Button4, C::Button8 })
        ours.push_back(widget(c));
    std::vector<QWidget*> chain;
    QWidget* at = ours.front();
    // The chain is a ring, so a walk that misses a control would never end; after 200 steps the
    // shorter result simply fails the comparison.
    for (int guard = 0; guard < 200 && chain.size() < ours.size(); ++guard) {
        if (std::ranges::find(ours, at) != ours.end() && std::ranges::find(chain, at) == chain.end())
            chain.push_back(at);
        at = at->nextInFocusChain();
    }
    EXPECT_EQ(chain, ours);
}

TEST_F(TreeWindowInput, UserClosingAsksTheWindowsThread)
{
    // Closing from the user's side only sends a request. The widget goes away when the window
    // itself is closed below, and then the display must no longer know its id.
    top()->close();
    auto e = nextInput();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->event, rt::EVENT::CloseWindow);
    EXPECT_TRUE(top()->isVisible()) << "the window's code decides";
    window->close();
    QApplication::processEvents();
    EXPECT_EQ(testDisplay().windowWidget(id), nullptr);
    auto open = testDisplay().windows();
    EXPECT_TRUE(std::ranges::find(open, id) == open.end());
}

}

namespace {

using TreeWindowInputRace = TreeWindowTest;

// A snapshot that the window's code sends for some other reason does not
// undo what the user is in the middle of.
TEST_F(TreeWindowInputRace, UnrelatedRedrawKeepsTheUsersTextAndSelection)
{
    setOpen({ 1 });
    redisplay();
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    entry->setFocus();
    typeText(entry, QStringLiteral("Cli"));
    tree()->setCurrentItem(tree()->topLevelItem(0)->child(1)); // "Consultas", queue row 5
    drainInput();
    // This changes nothing about the entry or the list. Seeing the button disabled proves that the
    // new snapshot was shown, so the checks that follow are not passing on the old picture.
    window->setProp(C::Button1, rt::PROP::Disable, 1);
    redisplay();
    EXPECT_FALSE(widget(C::Button1)->isEnabled());
    EXPECT_EQ(entry->text(), QStringLiteral("Cli"));
    EXPECT_EQ(tree()->currentItem()->text(0), QStringLiteral("Consultas"));
    // A value the window's code does change replaces the text.
    find = "Registro";
    window->select(C::List1, 11);
    redisplay();
    EXPECT_EQ(entry->text(), QStringLiteral("Registro"));
    EXPECT_EQ(tree()->currentItem()->text(0), QStringLiteral("Registro"));
}

}
