// The login window checks the password on a thread of its own: it goes on
// answering meanwhile, takes no second attempt, and a window left before
// the check is done logs nobody in. Driven with keys and clicks on the real
// widgets, on a database of its own.

#include "host/LoginDialog.h"
#include "host/PasswordCheck.h"
#include "support/Waiting.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"
#include "support/TempFolder.h"
#include "support/TestPassword.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kPatienceMs = 30000;

class LoginWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        raxo::setDatabasePath(folder / "qurvo.db");
        ASSERT_TRUE(dolki::addUser("prueba", "PRU", { 1, 0, 0, 1 }, password).ok());
        WAM::Usuario.set("nadie");
        dialog = std::make_unique<host::LoginDialog>("prueba", QString());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), rttest::kPatienceMs));
    }
    void TearDown() override
    {
        dialog.reset();
        raxo::setDatabasePath({});
    }

    void typePassword(const std::string& typed)
    {
        dialog->passwordField()->setFocus();
        QTest::keyClicks(dialog->passwordField(), QString::fromStdString(typed));
    }

    TempFolder folder;
    const std::string password = testsupport::randomPassword();
    std::unique_ptr<host::LoginDialog> dialog;
};

TEST_F(LoginWindow, AnswersWhileThePasswordIsChecked)
{
    QSignalSpy in(dialog.get(), &host::LoginDialog::loggedIn);
    typePassword(password);
    QTest::keyClick(dialog->passwordField(), Qt::Key_Return);

    // Back from the key at once: the check goes on elsewhere.
    ASSERT_TRUE(dialog->checking());
    EXPECT_EQ(in.count(), 0);
    EXPECT_FALSE(dialog->enterButton()->isEnabled()) << "no second attempt meanwhile";
    EXPECT_TRUE(dialog->passwordField()->isReadOnly());
    EXPECT_TRUE(dialog->passwordField()->text().isEmpty()) << "the password is not kept in the field";
    EXPECT_TRUE(dialog->quitButton()->isEnabled()) << "the user may still leave";
    QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    EXPECT_EQ(WAM::Usuario.get(), "nadie");

    // The window's thread goes on turning its loop while the check runs.
    bool ticked = false;
    QTimer::singleShot(0, dialog.get(), [&] { ticked = dialog->checking(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return in.count() == 1; }, kPatienceMs));
    EXPECT_TRUE(ticked);
    EXPECT_EQ(in.at(0).at(0).toString(), QStringLiteral("prueba"));
    EXPECT_EQ(WAM::Usuario.get(), "prueba");
    EXPECT_EQ(WAM::Grupo.get(), "PRU ");
    EXPECT_FALSE(dialog->checking());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(LoginWindow, AWrongPasswordIsRefusedOnceItIsChecked)
{
    QSignalSpy refused(dialog.get(), &host::LoginDialog::refused);
    typePassword("no-" + password);
    QTest::mouseClick(dialog->enterButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog->checking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, kPatienceMs));
    EXPECT_EQ(dialog->refusal(), QString::fromUtf8("Usuario o contraseña incorrectos."));
    EXPECT_TRUE(dialog->enterButton()->isEnabled());
    EXPECT_FALSE(dialog->passwordField()->isReadOnly());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(WAM::Usuario.get(), "nadie");
}

// With a password file the check starts before the window is made; the
// window shows it as one typed into it.
TEST_F(LoginWindow, ShowsACheckStartedBeforeIt)
{
    host::LoginDialog late("", QString());
    QSignalSpy in(&late, &host::LoginDialog::loggedIn);
    late.await(std::make_unique<host::PasswordCheck>("prueba", password));
    late.show();
    EXPECT_TRUE(late.checking());
    EXPECT_EQ(late.userField()->text(), QStringLiteral("prueba"));
    EXPECT_TRUE(late.passwordField()->text().isEmpty());
    EXPECT_FALSE(late.enterButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return in.count() == 1; }, kPatienceMs));
    EXPECT_EQ(WAM::Usuario.get(), "prueba");
    EXPECT_FALSE(late.isVisible());
}

TEST_F(LoginWindow, LeftWhileCheckingLogsNobodyIn)
{
    QSignalSpy in(dialog.get(), &host::LoginDialog::loggedIn);
    QSignalSpy left(dialog.get(), &QDialog::rejected);
    typePassword(password);
    QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(dialog->checking());
    QTest::mouseClick(dialog->quitButton(), Qt::LeftButton);
    EXPECT_EQ(left.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->checking(); }, kPatienceMs));
    QApplication::processEvents();
    EXPECT_EQ(in.count(), 0);
    EXPECT_EQ(WAM::Usuario.get(), "nadie");
}

}

namespace {

// Enter in the user field goes on to the password while that is still
// empty, as a person filling in the form from the top expects; with a
// password typed it logs in, from either field.
TEST_F(LoginWindow, EnterInTheUserFieldWithNoPasswordMovesToThePassword)
{
    QSignalSpy started(dialog.get(), &host::LoginDialog::checkStarted);
    QLineEdit* user = dialog->userField();
    user->setFocus();
    user->selectAll();
    QTest::keyClicks(user, "prueba");
    QTest::keyClick(user, Qt::Key_Return);
    // The window's default button is pressed a moment after the key, if at all.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return started.count() > 0 || QApplication::focusWidget() == dialog->passwordField(); }, kPatienceMs));
    EXPECT_EQ(started.count(), 0) << "no log-in tried with an empty password";
    EXPECT_FALSE(dialog->checking());
    EXPECT_TRUE(dialog->refusal().isEmpty()) << dialog->refusal().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), dialog->passwordField());

    QTest::keyClicks(dialog->passwordField(), QString::fromStdString(password));
    user->setFocus();
    QSignalSpy in(dialog.get(), &host::LoginDialog::loggedIn);
    QTest::keyClick(user, Qt::Key_Enter);
    EXPECT_EQ(started.count(), 1) << "with a password, Enter in the user field logs in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return in.count() == 1; }, kPatienceMs));
}

}
