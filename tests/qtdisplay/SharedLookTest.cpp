// Windows drawn alike share what they are drawn with. Every widget of a
// window, those inside the controls included, is drawn with the display's
// style (a drop-down's pop-up too, made when it first opens); a control
// that declares no colours or font has none of its own and shows its
// window's; and a second window with the same colours hands the style the
// same palettes as the first, so that what the style drew and cached for
// the first is found again rather than drawn and cached anew.

#include "TreeWindowFixture.h"

#include "treewindow/TreeWindowLayout.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidget>

#include <map>

namespace {

namespace C = qurvo::Control;

class SharedLook : public TreeWindowTest {
protected:
    // The palette the display's style is handed for `widget`'s own.
    static QPalette handed(const QWidget* widget)
    {
        QPalette kept;
        const bool called = QMetaObject::invokeMethod(widget->style(), "keptPalette", Qt::DirectConnection,
            Q_RETURN_ARG(QPalette, kept), Q_ARG(QPalette, widget->palette()));
        EXPECT_TRUE(called) << "the widget is drawn with the display's style";
        return kept;
    }

    std::map<int, qint64> keys(bool handedToTheStyle) const
    {
        std::map<int, qint64> out;
        for (int c = 1; c <= C::Count; ++c)
            out[c] = (handedToTheStyle ? handed(widget(c)) : widget(c)->palette()).cacheKey();
        return out;
    }

    void reopen()
    {
        window.reset();
        QApplication::processEvents();
        drainInput();
        TreeWindowTest::SetUp();
        top()->grab();
    }
};

TEST_F(SharedLook, EveryWidgetOfTheWindowIsDrawnWithTheDisplaysStyle)
{
    QStyle* style = top()->style();
    ASSERT_NE(style, QApplication::style());
    EXPECT_STREQ(style->metaObject()->className(), "qtdisplay::DisplayStyle");
    const auto inside = top()->findChildren<QWidget*>();
    ASSERT_GT(inside.size(), C::Count) << "the controls and the widgets they are made of";
    for (const QWidget* w : inside)
        EXPECT_EQ(w->style(), style) << w->metaObject()->className() << " " << w->objectName().toStdString();
    reopen();
    EXPECT_EQ(top()->style(), style) << "one style for every window";
}

TEST_F(SharedLook, ControlsWithoutColoursOrAFontOfTheirOwnShowTheirWindows)
{
    for (int c : { C::Button1, C::Sheet1, C::locExact, C::Button7, C::Button4, C::Button8 }) {
        EXPECT_FALSE(widget(c)->testAttribute(Qt::WA_SetPalette)) << "control " << c;
        EXPECT_EQ(widget(c)->palette().color(QPalette::Window), top()->palette().color(QPalette::Window))
            << "control " << c << " shows the window's background";
    }
    for (int c : { C::List1, C::locFind, C::List2 }) {
        EXPECT_TRUE(widget(c)->testAttribute(Qt::WA_SetPalette)) << "control " << c << " declares white";
        EXPECT_EQ(widget(c)->palette().color(QPalette::Base), QColor(Qt::white)) << "control " << c;
    }
    for (int c = 1; c <= C::Count; ++c) {
        if (c == C::List1 || c == C::Tab1)
            continue;
        EXPECT_FALSE(widget(c)->testAttribute(Qt::WA_SetFont)) << "control " << c;
        EXPECT_EQ(widget(c)->font(), top()->font()) << "control " << c;
    }
    EXPECT_TRUE(tree()->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(tree()->font().weight(), QFont::Bold) << "the tree declares a bold face";
}

TEST_F(SharedLook, ASecondWindowHandsTheStyleTheSamePalettesAsTheFirst)
{
    top()->grab();
    const auto ownFirst = keys(false);
    const auto handedFirst = keys(true);
    auto icon = [this] { return qobject_cast<QAbstractButton*>(widget(C::Button4))->icon().cacheKey(); };
    const qint64 iconFirst = icon();
    reopen();
    const auto ownSecond = keys(false);
    EXPECT_EQ(keys(true), handedFirst);
    EXPECT_EQ(icon(), iconFirst) << "the same image gives the same icon, whose pictures Qt caches by it";
    testDisplay().prepare();
    reopen();
    EXPECT_EQ(keys(true), handedFirst) << "readied ahead of time, the windows are drawn alike";
    EXPECT_EQ(icon(), iconFirst);
    int renewed = 0;
    for (int c = 1; c <= C::Count; ++c)
        renewed += ownFirst.at(c) != ownSecond.at(c);
    EXPECT_GT(renewed, 0) << "the case: Qt gives the widgets of a new window palettes of their own";
}

TEST_F(SharedLook, TheDropDownOpensAsAListOfItsDeclaredRows)
{
    auto* combo = qobject_cast<QComboBox*>(widget(C::List2));
    ASSERT_NE(combo, nullptr);
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    EXPECT_EQ(combo->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, combo), 0)
        << "a list below the field, of at most the declared rows, not a menu over it";
    EXPECT_EQ(combo->maxVisibleItems(), 35);

    EXPECT_TRUE(combo->findChildren<QAbstractItemView*>().isEmpty()) << "no pop-up until it first opens";
    combo->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(combo->view()->isVisible());
    EXPECT_EQ(combo->view()->style(), combo->style()) << "the pop-up is drawn as the drop-down is";
    EXPECT_EQ(combo->view()->window()->style(), combo->style());
    combo->hidePopup();
}

}
