#pragma once

// The frame's windows of the accounts on a fresh database with the demo
// users, on each store (an SQLite file, or a database of its own on the
// test process's PostgreSQL server), with helpers that act as a person at
// the desk does: a login of one of the demo users, a row chosen with a
// click, an entry of a menu chosen with the mouse. Refusals do not wait
// here (the setting rechazo_espera_ms is 0), so that the suite stays fast.

#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/TestPassword.h"
#include "support/TestStore.h"
#include "support/Waiting.h"

#include "dolki/Accounts.h"
#include "dolki/Login.h"
#include "raxo/Raxo.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>

#include <fstream>
#include <map>

using testsupport::Store;

class AccountsFixture : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(db.location().empty()) << db.error();
        raxo::setDatabasePath(db.location());
        auto made = dolki::ensureDemoData();
        ASSERT_TRUE(testsupport::succeeded(made));
        std::ifstream file(*made);
        std::string user, password;
        while (file >> user >> password)
            passwords[user] = password;
        ASSERT_EQ(passwords.size(), 3u);
        ASSERT_TRUE(testsupport::succeeded(dolki::changeSetting(dolki::Actor::program(), "rechazo_espera_ms", "0")));
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }
    void TearDown() override
    {
        rt::trace::stopCapture();
        dolki::LOGOFF();
        raxo::setDatabasePath({});
    }

    void logIn(const std::string& user) { ASSERT_TRUE(testsupport::succeeded(dolki::LOGIN(user, passwords[user]))); }

    // What a login with `password` would answer, without logging anybody in.
    static dolki::LoginAttempt::Outcome wouldLogIn(const std::string& user, const std::string& password)
    {
        dolki::LoginAttempt attempt(user, password);
        attempt.check();
        return attempt.outcome();
    }

    // A password the quality rules take.
    static std::string goodPassword() { return testsupport::randomPassword() + "-7Q"; }

    static bool traceHolds(const std::string& part)
    {
        for (const auto& line : rt::trace::captured()) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    static void showActive(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, rttest::kPatienceMs));
    }

    // The entry `action` of the frame's menu bar, opened and chosen with the mouse.
    static void chooseFromMenu(QMainWindow& frame, QAction* action)
    {
        QMenuBar* bar = frame.menuBar();
        QMenu* menu = nullptr;
        for (QAction* top : bar->actions()) {
            if (top->menu() && top->menu()->actions().contains(action))
                menu = top->menu();
        }
        ASSERT_NE(menu, nullptr) << "no menu holds " << action->text().toStdString();
        ASSERT_TRUE(action->isVisible()) << action->text().toStdString() << " is not shown";
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, rttest::kPatienceMs));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Types `text` into `w` key by key; a letter that QTest's own table of
    // keys lacks ("é") goes as the key a keyboard reports for it.
    static void type(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(w, c.toLatin1());
                continue;
            }
            const QChar upper = c.toUpper();
            const int key = upper.unicode() <= 0xff ? upper.unicode() : c.unicode();
            QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(key), QString(c), Qt::NoModifier);
        }
    }

    // Clicks a check box on its box, where a click toggles it.
    static void tick(QCheckBox* box)
    {
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
        ASSERT_NE(box->isChecked(), before) << box->text().toStdString();
    }

    // Clicks the row whose first column reads `text`.
    static void clickRow(QTreeWidget* list, const QString& text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly, 0);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->scrollToItem(found.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
        ASSERT_TRUE(found.front()->isSelected());
    }

    // The texts of the row whose first column reads `text`, empty when none.
    static QStringList row(QTreeWidget* list, const QString& text)
    {
        const auto found = list->findItems(text, Qt::MatchExactly, 0);
        QStringList texts;
        if (found.size() == 1) {
            for (int c = 0; c < list->columnCount(); ++c)
                texts.push_back(found.front()->text(c));
        }
        return texts;
    }

    TempFolder folder;
    testsupport::TestDatabase db { GetParam(), folder };
    std::map<std::string, std::string> passwords;
};
