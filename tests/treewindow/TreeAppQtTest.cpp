// The tree window as a person sees it: TreeApp on its own thread, drawn by
// the Qt display (offscreen), with the security answers of a real database.
// After the set-up the tree shows the root alone, closed, and the buttons
// the answers name are disabled or gone; the user's click on "&Expandir
// Todo" opens the whole tree.

#include "QtTreeSession.h"
#include "support/Succeeded.h"
#include "support/TestPassword.h"

#include "treewindow/TreeApp.h"
#include "treewindow/TreeWindowLayout.h"

#include "module/ModuleServices.h"
#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"
#include "classlib/ErrorClass.h"
#include "qtdisplay/QtDisplay.h"
#include "runtime/Cp1252.h"
#include "runtime/EventQueue.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace C = qurvo::Control;
using qttree::kWaitMs;

void runTree() { TreeApp(); }

// Notifications for thread 1 (this, the GUI thread) are thrown away as they come.
void drainHost()
{
    while (rt::takeEvent()) { }
}

TEST(TreeAppOnQt, SetUpShowsTheCollapsedRootAndTheSecuredButtons)
{
    qtdisplay::QtDisplay* g_display = &qttree::qtDisplay();
    const std::string app = "TWQT";
    ASSERT_TRUE(testsupport::succeeded(dolki::addUser("twqt", "QTG", { 1, 0, 0, 0 }, testsupport::randomPassword())));
    ASSERT_TRUE(testsupport::succeeded(dolki::grant("twqt", app, "Qurvo:TreeApp", true)));
    for (const char* procedure : { "BENI:BRWDCM", "WIFTA:BRWPRO", "KESUF:SLCPPT" })
        ASSERT_TRUE(testsupport::succeeded(dolki::grant("twqt", app, procedure, true)));
    ASSERT_TRUE(testsupport::succeeded(dolki::setProcedureFlag(app, "Qurvo:TreeApp", "1")));
    ASSERT_TRUE(testsupport::succeeded(dolki::setControlAnswer(app, "Qurvo:TreeApp", "?Button1", "QTG", "1D")));
    ASSERT_TRUE(testsupport::succeeded(dolki::setControlAnswer(app, "Qurvo:TreeApp", "?Button4", "QTG", "1 ")));
    ASSERT_TRUE(testsupport::succeeded(
        dolki::setControlAnswer(app, "Qurvo:TreeApp", "?Button7", "QTG", "2D"))); // request 0: untouched
    WAM::Usuario.set("twqt");
    WAM::Aplicacion.set(app);
    WAM::Grupo.set("QTG");
    WAM::Proceso.set("");
    WAM::OcultaArbol.set("0");
    WAM::A_Adi.set(1);
    GLO::Boton.set(std::string(100, ' '));
    GLO::Boton.setElement(81, 'S');

    QSignalSpy shown(g_display, &qtdisplay::QtDisplay::windowShown);
    QSignalSpy closed(g_display, &qtdisplay::QtDisplay::windowClosed);
    const long thread = rt::START("QURVO:TREEAPP", runTree, 25000);
    ASSERT_GT(thread, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() >= 1; }, kWaitMs));
    const uint64_t window = shown.at(0).at(0).value<quint64>();
    ASSERT_EQ(shown.at(0).at(1).toString(), QStringLiteral("P1$WINDOW"));

    auto* button1 = qobject_cast<QPushButton*>(g_display->controlWidget(window, C::Button1));
    auto* button4 = qobject_cast<QPushButton*>(g_display->controlWidget(window, C::Button4));
    auto* button7 = qobject_cast<QPushButton*>(g_display->controlWidget(window, C::Button7));
    auto* button8 = qobject_cast<QPushButton*>(g_display->controlWidget(window, C::Button8));
    auto* tree = qobject_cast<QTreeWidget*>(g_display->controlWidget(window, C::List1));
    QWidget* top = g_display->windowWidget(window);
    ASSERT_TRUE(button1 && button4 && button7 && button8 && tree && top);

    // The set-up ends with the security pass: wait until it is drawn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button1->isEnabled() && button4->isHidden(); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItemCount() == 1; }, kWaitMs));
    EXPECT_EQ(top->windowTitle(), QString::fromUtf8("Sistema de Documentación"));
    EXPECT_TRUE(button1->isVisible()) << "disabled, still shown";
    EXPECT_FALSE(button4->isVisible());
    EXPECT_TRUE(button7->isEnabled() && button7->isVisible());
    EXPECT_TRUE(button8->isEnabled() && button8->isVisible());
    EXPECT_TRUE(g_display->controlWidget(window, C::locFind)->isVisible());

    // Root, Procesos (Documentación), Consultas (Propuestas), Registro (Clientes), Administración.
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QString::fromUtf8("Sistema de Documentación"));
    EXPECT_FALSE(root->isExpanded()) << "the tree opens collapsed";
    EXPECT_EQ(root->childCount(), 4);

    QDir().mkpath("pictures");
    const QImage collapsed = top->grab().toImage();
    collapsed.save("pictures/treeapp-collapsed.png");
    // Left of the tree list (which starts 4 units in) lies the window's own background.
    EXPECT_EQ(collapsed.pixelColor(1, collapsed.height() / 2), QColor(175, 200, 226));

    // The user opens the whole tree with the button.
    QTest::mouseClick(button7, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->topLevelItem(0)->isExpanded(); }, kWaitMs));
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->childCount() > 0) {
            EXPECT_TRUE(root->child(i)->isExpanded()) << root->child(i)->text(0).toStdString();
        }
    }
    top->grab().save("pictures/treeapp-expanded.png");

    rt::Event close;
    close.event = rt::EVENT::CloseWindow;
    ASSERT_TRUE(rt::deliverInput(window, close));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rt::isRunning(thread); }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed.count() >= 1; }, kWaitMs)) << "the window leaves the screen";
    EXPECT_EQ(g_display->windowWidget(window), nullptr);
    drainHost();
}

}
