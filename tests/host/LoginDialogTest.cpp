// The login window checks the password on a thread of its own: it goes on
// answering meanwhile, takes no second attempt, and a window left before
// the check is done logs nobody in. Driven with keys and clicks on the real
// widgets, on a database of its own.

#include "AccountsFixture.h"

#include "host/LoginDialog.h"
#include "host/PasswordCheck.h"
#include "support/Waiting.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"
#include "support/TempFolder.h"
#include "support/TestPassword.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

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

// Reopened after a log-off, for the next person: a refusal's message and
// the password are gone, the last name stays, and the note naming the
// one-time passwords' file goes once the file is gone.
TEST_F(LoginWindow, ReopenedForTheNextPersonKeepsNothingButTheName)
{
    const std::string file = folder / "admin-password.txt";
    std::ofstream(file) << "admin x\n";
    dialog = std::make_unique<host::LoginDialog>("prueba", QString::fromStdString(file));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), rttest::kPatienceMs));
    auto* note = dialog->findChild<QLabel*>("passwords-file");
    ASSERT_NE(note, nullptr);
    // Enter with no name: the window says so at once.
    dialog->userField()->clear();
    typePassword("half-typed");
    QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    ASSERT_FALSE(dialog->refusal().isEmpty());
    QTest::keyClicks(dialog->userField(), "prueba");
    typePassword("half-typed");
    dialog->hide();

    dialog->reopen();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->refusal().isEmpty()) << dialog->refusal().toStdString();
    EXPECT_TRUE(dialog->passwordField()->text().isEmpty());
    EXPECT_EQ(dialog->user(), "prueba");
    EXPECT_EQ(dialog->focusWidget(), dialog->passwordField());
    EXPECT_TRUE(note->isVisible()) << "the file is still there";

    dialog->hide();
    std::filesystem::remove(file);
    dialog->reopen();
    EXPECT_FALSE(note->isVisible());
}

// A new user's first login: the password an administrator was given is
// right, and the same window then asks for a new one, twice; a password
// the rules refuse is refused with the rule, and only a good one logs the
// person in, who can then log in with it alone.
class ForcedChange : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        if (HasFatalFailure())
            return;
        logIn("admin");
        auto made = dolki::createUser(dolki::Actor::person(), "ana", "CON", "Ana Pérez");
        ASSERT_TRUE(testsupport::succeeded(made));
        oneTime = *made;
        dolki::LOGOFF();
        WAM::Usuario.set("nadie");
        dialog = std::make_unique<host::LoginDialog>("ana", QString());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), rttest::kPatienceMs));
    }
    void TearDown() override
    {
        dialog.reset();
        AccountsFixture::TearDown();
    }

    // Types into the field that has the focus, as the person would.
    void typeInto(QLineEdit* field, const std::string& text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, QString::fromStdString(text));
    }
    // The two new passwords, and Enter; waits until the window has answered.
    void choose(const std::string& fresh, const std::string& again)
    {
        ASSERT_TRUE(dialog->choosingPassword());
        const int asked = asks->count(), in = logins->count();
        typeInto(dialog->newPasswordField(), fresh);
        typeInto(dialog->repeatField(), again);
        QTest::keyClick(dialog->repeatField(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return asks->count() > asked || logins->count() > in; }, kPatienceMs));
    }

    std::string oneTime;
    std::unique_ptr<host::LoginDialog> dialog;
    std::unique_ptr<QSignalSpy> logins, asks;
};

TEST_P(ForcedChange, ANewUserChoosesAPasswordBeforeTheLogin)
{
    logins = std::make_unique<QSignalSpy>(dialog.get(), &host::LoginDialog::loggedIn);
    asks = std::make_unique<QSignalSpy>(dialog.get(), &host::LoginDialog::newPasswordAsked);
    QSignalSpy refusals(dialog.get(), &host::LoginDialog::refused);
    typeInto(dialog->passwordField(), oneTime);
    QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asks->count() == 1; }, kPatienceMs));
    EXPECT_EQ(dialog->refusal(), QString::fromUtf8("Debe elegir una contraseña nueva antes de entrar."));
    EXPECT_TRUE(dialog->choosingPassword());
    EXPECT_TRUE(dialog->newPasswordField()->isVisible());
    EXPECT_TRUE(dialog->repeatField()->isVisible());
    EXPECT_FALSE(dialog->passwordField()->isVisible());
    EXPECT_TRUE(dialog->userField()->isReadOnly()) << "the new password is the same person's";
    EXPECT_EQ(WAM::Usuario.get(), "nadie") << "nobody is in before the new password";

    struct Case {
        const char* what;
        std::string fresh, again;
        const char* said;
    };
    const std::string good = goodPassword();
    const Case refused[] = {
        { "the login name", "ana", "ana", "La contraseña no vale: es el nombre de usuario." },
        { "the one-time password", oneTime, oneTime, "La contraseña no vale: es la contraseña actual." },
        { "too short", "Xq7!", "Xq7!", "La contraseña no vale: es demasiado corta" },
        { "two that differ", good, good + "x", "Las dos contraseñas nuevas no coinciden." },
    };
    for (const Case& c : refused) {
        choose(c.fresh, c.again);
        EXPECT_TRUE(dialog->refusal().startsWith(QString::fromUtf8(c.said)))
            << c.what << ": " << dialog->refusal().toStdString();
        EXPECT_TRUE(dialog->choosingPassword()) << c.what;
        EXPECT_TRUE(dialog->newPasswordField()->text().isEmpty()) << c.what;
        EXPECT_EQ(logins->count(), 0) << c.what;
        EXPECT_EQ(WAM::Usuario.get(), "nadie") << c.what;
    }

    choose(good, good);
    ASSERT_EQ(logins->count(), 1);
    EXPECT_EQ(logins->at(0).at(0).toString(), QStringLiteral("ana"));
    EXPECT_EQ(WAM::Usuario.get(), "ana");
    EXPECT_EQ(WAM::Grupo.get(), "CON ");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(refusals.count(), 0) << "nothing was refused but the new passwords";
    EXPECT_TRUE(traceHolds("CALL DOLKI:LOGIN user=\"ana\" -> 1"));
    for (const auto& line : rt::trace::captured()) {
        EXPECT_EQ(line.find(oneTime), std::string::npos) << line;
        EXPECT_EQ(line.find(good), std::string::npos) << line;
    }

    // The new password alone opens the account now.
    dolki::LOGOFF();
    EXPECT_EQ(wouldLogIn("ana", good), dolki::LoginAttempt::Outcome::Accepted);
    EXPECT_EQ(wouldLogIn("ana", oneTime), dolki::LoginAttempt::Outcome::Refused);
}

INSTANTIATE_TEST_SUITE_P(Stores, ForcedChange, testsupport::kBothStores, testsupport::storeName);

}
