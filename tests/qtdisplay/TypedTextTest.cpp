// What the user typed into an entry is in its variable before the window's
// code sees the next event of any control: a mnemonic, an alerted key, the
// wheel over the drop-down or closing the window moves no focus, yet the
// window reads the new text.

#include "TreeWindowFixture.h"
#include "support/Waiting.h"

#include "runtime/Cp1252.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <string>

namespace {

namespace C = qurvo::Control;
using TypedText = TreeWindowTest;

TEST_F(TypedText, EveryEventOfTheWindowFindsTheTypedTextInItsVariable)
{
    window->alert(rt::KEY::AltF12);
    redisplay();
    top()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top(), rttest::kPatienceMs));
    auto* entry = qobject_cast<QLineEdit*>(widget(C::locFind));
    auto* combo = qobject_cast<QComboBox*>(widget(C::List2));
    struct Case {
        const char* what;
        std::function<void()> act;
        int event;
        int control;
    };
    const Case cases[] = {
        { "Alt+E, the mnemonic of \"&Expandir Todo\"", [&] { QTest::keyClick(entry, Qt::Key_E, Qt::AltModifier); },
            rt::EVENT::Accepted, C::Button7 },
        { "Alt+F12, a key the window alerted", [&] { QTest::keyClick(entry, Qt::Key_F12, Qt::AltModifier); },
            rt::EVENT::AlertKey, 0 },
        { "a wheel step over the drop-down",
            [&] {
                QPointF at(combo->width() / 2.0, combo->height() / 2.0);
                QWheelEvent step(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
                QApplication::sendEvent(combo, &step);
            },
            rt::EVENT::NewSelection, C::List2 },
        { "the window's close box", [&] { top()->close(); }, rt::EVENT::CloseWindow, 0 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string typed = "Cli" + std::to_string(++n);
        entry->setFocus();
        entry->selectAll();
        QTest::keyClicks(entry, QString::fromStdString(typed));
        c.act();
        auto e = windowTakes(c.event, c.control);
        ASSERT_TRUE(e);
        EXPECT_EQ(rt::CLIP(find.view()), typed) << "the window's code reads what was typed";
        EXPECT_EQ(entry->text(), QString::fromStdString(typed));
        windowTakesAll();
    }
    EXPECT_TRUE(top()->isVisible()) << "closing is the window's code's to decide";
}

}
