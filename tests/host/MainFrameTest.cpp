// The frame's own window, driven as a user drives it: keys and clicks on
// the real widgets, on Qt's offscreen platform.

#include "host/MainFrame.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

namespace {

void showActive(QWidget& w)
{
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, rttest::kPatienceMs));
}

// Offscreen, as under some desktop themes, QKeySequence::Quit is empty.
TEST(MainFrame, CtrlQAsksToQuitWhateverTheTheme)
{
    host::MainFrame frame;
    showActive(frame);
    QSignalSpy asked(&frame, &host::MainFrame::closeRequested);
    QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(asked.count(), 1);
    // The session decides when the frame closes.
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.quitAction()->shortcut(), QKeySequence("Ctrl+Q"));
}

TEST(MainFrame, ARefusedTreeIsSaidInABoxOverTheFrame)
{
    host::MainFrame frame;
    showActive(frame);
    frame.tellRefusal("invitado");
    frame.tellRefusal("invitado"); // one box, however often it is said
    QMessageBox* box = frame.refusalBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isModal());
    EXPECT_EQ(box->parentWidget(), &frame);
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->text(),
        QString::fromUtf8("El árbol del Sistema de Documentación no se abrió: el usuario invitado no "
                          "tiene acceso a él."));
    EXPECT_EQ(frame.findChildren<QMessageBox*>().size(), 1);
    // Enter accepts it, as the user would.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.refusalBox() == nullptr; }, rttest::kPatienceMs));
}

}
