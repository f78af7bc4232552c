// The frame's own window, driven as a user drives it: keys and clicks on
// the real widgets, on Qt's offscreen platform.

#include "host/HelpMenu.h"
#include "host/HostOptions.h"
#include "host/MainFrame.h"
#include "support/Waiting.h"

#include "classlib/PoFile.h"
#include "runtime/Cp1252.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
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

namespace {

// The keys of the frame and the tree are found where a person looks: F1
// and "Ayuda" › "Teclas" open a window that lists them, the issue's own
// among them, and "Acerca de" names the version. The manual page's KEYS
// section lists the same keys, as the English catalogue names them.
TEST(MainFrame, TheHelpMenuListsTheKeysAndTheVersion)
{
    host::MainFrame frame;
    showActive(frame);
    host::HelpMenu* help = frame.helpMenu();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->menu()->title(), QStringLiteral("A&yuda"));
    EXPECT_EQ(frame.menuBar()->actions().back(), help->menu()->menuAction()) << "Ayuda is the last menu";

    QTest::keyClick(&frame, Qt::Key_F1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return help->keysWindow() && help->keysWindow()->isVisible(); }, rttest::kPatienceMs));
    auto* list = help->keysWindow()->findChild<QTreeWidget*>("keys-list");
    ASSERT_NE(list, nullptr);
    QStringList shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        shown << list->topLevelItem(i)->text(0);
    for (const char* key :
        { "Ctrl+D", "Ctrl+M", "Ctrl+Q", "Alt+F11", "Alt+F12", "Intro", "Izquierda, -", "Derecha, +" })
        EXPECT_TRUE(shown.contains(QString::fromUtf8(key))) << key << " in " << shown.join(" | ").toStdString();
    QTest::keyClick(help->keysWindow(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return help->keysWindow() == nullptr; }, rttest::kPatienceMs));

    // "Acerca de", from the menu as a click would choose it.
    help->menu()->popup(frame.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help->menu(), rttest::kPatienceMs));
    help->menu()->setActiveAction(help->aboutAction());
    QTest::keyClick(help->menu(), Qt::Key_Return);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return help->aboutBox() && help->aboutBox()->isVisible(); }, rttest::kPatienceMs));
    EXPECT_TRUE(help->aboutBox()->text().contains("QURVO, versión " + host::version()))
        << help->aboutBox()->text().toStdString();
    QTest::keyClick(help->aboutBox(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return help->aboutBox() == nullptr; }, rttest::kPatienceMs));

    // The manual page: a tag line of its KEYS section for every key shown.
    QFile page(QURVO_MAN_PAGE);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly | QIODevice::Text)) << QURVO_MAN_PAGE;
    const QString man = QString::fromUtf8(page.readAll());
    const QString keys = man.section(".SH KEYS", 1).section("\n.SH ", 0, 0);
    ASSERT_FALSE(keys.isEmpty()) << "the manual page has no KEYS section";
    auto english = readPoFile(QURVO_TRANSLATIONS "/en.po");
    ASSERT_TRUE(english) << english.error().message;
    for (const host::KeyHelp& k : host::keyHelp()) {
        const std::string named = rt::toUtf8(english->translate({}, rt::fromUtf8(k.keys)));
        EXPECT_TRUE(keys.contains(".TP\n.B " + QString::fromStdString(named) + "\n"))
            << "the manual page's KEYS lack " << named;
    }
    EXPECT_EQ(keys.count(".TP\n"), static_cast<qsizetype>(host::keyHelp().size())) << "and no other key";
}

}
