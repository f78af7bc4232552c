// The session's start and end on thread 1, on a database of its own (both
// stores), driven with keys on the real login window. What can wait is made
// behind the password check: nothing delays the login window's first paint.
// A session left while a refused password is waited out keeps that attempt,
// once: once the session is gone, nothing of it is still on its way to the
// store, so that the program may then leave at once.

#include "host/HostSession.h"
#include "host/LauncherLibrary.h"
#include "host/LoginDialog.h"
#include "support/TestPassword.h"
#include "support/TestStore.h"
#include "support/Waiting.h"

#include "classlib/INIClass.h"
#include "dolki/Accounts.h"
#include "dolki/DolkiAdmin.h"
#include "qtdisplay/QtDisplay.h"
#include "raxo/Raxo.h"
#include "runtime/Display.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <memory>

#include <sys/stat.h>

namespace {

// Counts the paints of one widget, and says whether the session had its
// frame at the first.
class Paints : public QObject {
public:
    Paints(QWidget* widget, const host::HostSession& session)
        : m_session(session)
    {
        widget->installEventFilter(this);
    }
    int count = 0;
    bool frameAtFirst = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && count++ == 0)
            frameAtFirst = m_session.frame() != nullptr;
        return false;
    }

private:
    const host::HostSession& m_session;
};

class HostSessionStart : public ::testing::TestWithParam<testsupport::Store> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(database.location().empty()) << database.error();
        raxo::setDatabasePath(database.location());
        ASSERT_TRUE(dolki::addUser("prueba", "PRU", { 1, 0, 0, 1 }, password).ok());
        options.user = "prueba";
        rt::setDisplay(&display);
        session = std::make_unique<host::HostSession>(
            options, launcher, display, ini, host::SaveSettings::No, QString());
    }
    void TearDown() override
    {
        session.reset();
        rt::setDisplay(nullptr);
        raxo::setDatabasePath({});
    }

    std::string loginsOf(const std::string& name) const
    {
        return database.value("SELECT count(*) FROM dolki_logins WHERE name = '" + name + "'");
    }

    TempFolder folder;
    testsupport::TestDatabase database { GetParam(), folder };
    const std::string password = testsupport::randomPassword();
    host::HostOptions options;
    host::LauncherLibrary launcher; // never opened: no tree is asked for
    qtdisplay::QtDisplay display;
    INIClass ini;
    std::unique_ptr<host::HostSession> session;
};

TEST_P(HostSessionStart, TheFrameIsMadeBehindThePasswordCheckNeverBeforeTheLoginIsPainted)
{
    session->start();
    host::LoginDialog* login = session->login();
    ASSERT_NE(login, nullptr);
    Paints paints(login, *session);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login, rttest::kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, rttest::kPatienceMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(session->frame(), nullptr) << "nothing is being checked yet: the frame can wait";

    // A wrong password: its refusal comes no sooner than a second after the
    // check began, while the frame is made.
    login->passwordField()->setFocus();
    QTest::keyClicks(login->passwordField(), "not-" + QString::fromStdString(password));
    QTest::keyClick(login->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(login->checking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->frame() || !login->checking(); }, rttest::kPatienceMs));
    EXPECT_NE(session->frame(), nullptr);
    EXPECT_TRUE(login->checking()) << "the frame was made only once the check was over";
    EXPECT_FALSE(session->frame()->isVisible()) << "hidden until the user is in";

    QSignalSpy refused(session.get(), &host::HostSession::loginRefused);
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.count() == 1; }, rttest::kPatienceMs));
    EXPECT_FALSE(session->loggedIn());
    EXPECT_FALSE(session->frame()->isVisible());
}

// The password of a password file goes to be checked before the login window
// is made; the frame still waits for the window's first paint.
TEST_P(HostSessionStart, ACheckBegunBeforeTheLoginLetsItPaintFirst)
{
    options.passwordFile = QString::fromStdString(folder / "passwords");
    {
        std::ofstream out(options.passwordFile.toStdString());
        out << "prueba not-" << password << "\n";
    }
    ASSERT_EQ(::chmod(options.passwordFile.toLocal8Bit().constData(), 0600), 0);
    session = std::make_unique<host::HostSession>(options, launcher, display, ini, host::SaveSettings::No, QString());
    bool found = false;
    session->start("prueba", &found);
    ASSERT_TRUE(found);
    host::LoginDialog* login = session->login();
    ASSERT_TRUE(login->checking());
    Paints paints(login, *session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->frame() || !login->checking(); }, rttest::kPatienceMs));
    EXPECT_GT(paints.count, 0) << "the frame was made before the login window was painted";
    EXPECT_FALSE(paints.frameAtFirst);
    EXPECT_NE(session->frame(), nullptr);
    EXPECT_TRUE(login->checking()) << "the frame was made only once the check was over";
}

// A refusal is recorded, then waited out (no sooner than a second after the
// attempt began): the session is left in that wait.
TEST_P(HostSessionStart, ASessionLeftWhileARefusalIsWaitedOutKeepsItsAttemptOnce)
{
    // Long enough that a loaded machine quits within it.
    ASSERT_TRUE(dolki::changeSetting(dolki::Actor::program(), "rechazo_espera_ms", "2000").ok());
    session->start();
    host::LoginDialog* login = session->login();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(login, rttest::kPatienceMs));
    login->passwordField()->setFocus();
    QTest::keyClicks(login->passwordField(), "not-" + QString::fromStdString(password));
    QTest::keyClick(login->passwordField(), Qt::Key_Return);
    ASSERT_TRUE(login->checking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loginsOf("prueba") == "1"; }, rttest::kPatienceMs));
    ASSERT_TRUE(login->checking()) << "the refusal came before its wait was over";

    QSignalSpy finished(session.get(), &host::HostSession::finished);
    QTest::mouseClick(login->quitButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, rttest::kPatienceMs));
    EXPECT_TRUE(session->ended());
    EXPECT_FALSE(session->loggedIn());

    // The session gone, the attempt is in the history, once.
    session.reset();
    EXPECT_EQ(loginsOf("prueba"), "1");
}

INSTANTIATE_TEST_SUITE_P(Stores, HostSessionStart, testsupport::kBothStores, testsupport::storeName);

}
