// The frame's entries of the account: "Cambiar contraseña…" for everyone,
// "Usuarios y permisos…" for those who administer, each opened from the
// frame's menu with the mouse and driven with keys and clicks.

#include "AccountsFixture.h"

#include "host/AccountWindows.h"
#include "host/AdminWindow.h"
#include "host/ChangePasswordDialog.h"
#include "host/MainFrame.h"
#include "host/UsersTab.h"

#include "dolki/Audit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

using Outcome = dolki::LoginAttempt::Outcome;

// Drives the frame's two account entries from a logged-in user to what the stored data say
// afterwards. A test first calls openFrame, which logs in, builds the frame with its
// AccountWindows and waits for the module's answer; only then are the menu entries in their final
// state. The test then opens a window, takes it from accounts and works it with mouse and keys.
// Windows answer later than the click, so each check follows a bounded wait. The base fixture
// supplies the fresh database, the demo passwords and the trace capture.
class AccountWindowsTest : public AccountsFixture {
protected:
    // The frame of `user`, logged in, once the module has said whether the user administers.
    void openFrame(const std::string& user)
    {
        logIn(user);
        frame = std::make_unique<host::MainFrame>();
        accounts = new host::AccountWindows(frame.get(), QString::fromStdString(user), "SISDOC");
        showActive(*frame);
        // Visibility of the administration entry means nothing before this answer: a test that
        // expects it hidden could otherwise pass merely because the answer was still to come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return accounts->asked(); }, rttest::kPatienceMs));
    }
    void TearDown() override
    {
        // The frame goes first, while the session and the database path still stand; the base
        // TearDown then logs off and clears the path.
        frame.reset();
        AccountsFixture::TearDown();
    }

    std::unique_ptr<host::MainFrame> frame;
    // Set by openFrame and not deleted here; not to be used once TearDown has reset the frame.
    host::AccountWindows* accounts = nullptr;
};

using FrameChangesOwnPassword = AccountWindowsTest;

TEST_P(FrameChangesOwnPassword, WithTheCurrentOneAndTheNewOneTwice)
{
    openFrame("consultas");
    chooseFromMenu(*frame, frame->changePasswordAction());
    host::ChangePasswordDialog* dialog = accounts->passwordWindow();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, rttest::kPatienceMs));
    QSignalSpy answered(dialog, &host::CallDialog::answered);

    const std::string old = passwords["consultas"], fresh = goodPassword();
    auto submit = [&](const std::string& current, const std::string& a, const std::string& b) {
        for (auto [field, text] : { std::pair { dialog->currentField(), current }, std::pair { dialog->newField(), a },
                 std::pair { dialog->repeatField(), b } }) {
            // The click gives the field the keyboard. keyClicks adds to the text already there, so
            // every round relies on the previous answer having left the three fields empty.
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, QString::fromStdString(text));
        }
        // Counted before the click, so an answer that arrives during the click itself is noticed
        // as well as a later one.
        const int before = answered.count();
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered.count() > before; }, rttest::kPatienceMs));
    };
    struct Case {
        const char* what;
        std::string current, fresh, again;
        const char* said;
    };
    // Each case breaks one condition and keeps the others good. In the first, fresh is acceptable
    // and repeated correctly, so only the current password can cause the refusal; in the last,
    // only the added "x" differs.
    const Case refused[] = {
        { "a wrong current password", "no-" + old, fresh, fresh, "La contraseña actual no es correcta." },
        { "the login name", old, "consultas", "consultas", "La contraseña no vale: es el nombre de usuario." },
        { "the current one again", old, old, old, "La contraseña no vale: es la contraseña actual." },
        { "two that differ", old, fresh, fresh + "x", "Las dos contraseñas nuevas no coinciden." },
    };
    for (const Case& c : refused) {
        submit(c.current, c.fresh, c.again);
        EXPECT_EQ(dialog->message(), QString::fromUtf8(c.said)) << c.what;
        EXPECT_TRUE(dialog->isVisible()) << c.what;
        EXPECT_TRUE(dialog->currentField()->text().isEmpty()) << c.what << ": no password stays in a field";
        // A refusal must leave the stored password as it was; wouldLogIn checks this without
        // logging anybody in.
        EXPECT_EQ(wouldLogIn("consultas", old), Outcome::Accepted) << c.what;
    }

    submit(old, fresh, fresh);
    // The answer can come before the window is gone, hence a second wait. From here on dialog must
    // not be used.
    ASSERT_TRUE(QTest::qWaitFor([&] { return accounts->passwordWindow() == nullptr; }, rttest::kPatienceMs));
    EXPECT_EQ(frame->status(), QString::fromUtf8("Contraseña cambiada"));
    EXPECT_EQ(wouldLogIn("consultas", fresh), Outcome::Accepted);
    EXPECT_EQ(wouldLogIn("consultas", old), Outcome::Refused);
    // Its record in the trail says who, never the password.
    auto records = dolki::auditTrail(dolki::Actor::tool("prueba"), dolki::AuditFilter { "", "", "", "clave.cambiar" });
    ASSERT_TRUE(testsupport::succeeded(records));
    // Exactly one: the four refused attempts must not be recorded as changes.
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().user, "consultas");
    EXPECT_EQ(records->front().after.find(fresh), std::string::npos);
    // Capture has run since SetUp, so the refused attempts are covered too; fresh + "x" would also
    // be found, as it contains fresh.
    for (const auto& line : rt::trace::captured())
        EXPECT_EQ(line.find(fresh), std::string::npos) << line;
}

using AdministrationEntry = AccountWindowsTest;

TEST_P(AdministrationEntry, IsShownToAdminAndOpensTheUsers)
{
    openFrame("admin");
    ASSERT_TRUE(frame->administerAction()->isVisible());
    chooseFromMenu(*frame, frame->administerAction());
    host::AdminWindow* window = accounts->adminWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, rttest::kPatienceMs));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Usuarios y permisos"));
    QStringList tabs;
    for (int i = 0; i < window->tabs()->count(); ++i)
        tabs.push_back(window->tabs()->tabText(i));
    EXPECT_EQ(tabs, (QStringList { "Usuarios", "Permisos", QString::fromUtf8("Auditoría"), "Accesos" }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->users()->busy(); }, rttest::kPatienceMs));
    // The three demo users whose passwords SetUp read.
    EXPECT_EQ(window->users()->list()->topLevelItemCount(), 3);
    // Columns 2 and 3, counted from 0. A missing row gives an empty list, which fails the
    // comparison.
    EXPECT_EQ(row(window->users()->list(), "consultas").mid(2, 2), (QStringList { "CON", "activo" }));
    EXPECT_EQ(window->parentWidget(), frame.get()) << "over the frame";
}

// Hidden from a person who does not administer; and should the window be
// opened all the same, the security module refuses every tab its data.
TEST_P(AdministrationEntry, IsRefusedToConsultas)
{
    openFrame("consultas");
    EXPECT_FALSE(frame->administerAction()->isVisible());
    // Called directly, because chooseFromMenu insists on a visible entry.
    accounts->administer();
    host::AdminWindow* window = accounts->adminWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->users()->busy(); }, rttest::kPatienceMs));
    EXPECT_EQ(window->users()->list()->topLevelItemCount(), 0);
    const QString refusal = QString::fromUtf8(
        "El usuario consultas no tiene permiso para administrar usuarios y permisos.");
    EXPECT_EQ(window->users()->message(), refusal);
    // Nor can a user be made through it.
    QTest::mouseClick(window->users()->createButton(), Qt::LeftButton);
    auto* dialog = window->findChild<host::NewUserDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->nameField(), "intruso");
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->message().isEmpty(); }, rttest::kPatienceMs));
    EXPECT_EQ(dialog->message(), refusal);
    // The lookup is made as admin, since consultas is refused account data.
    logIn("admin");
    auto found = dolki::findAccount(dolki::Actor::person(), "intruso");
    ASSERT_TRUE(testsupport::succeeded(found));
    // The lookup succeeded and found nobody, which is different from a lookup that failed.
    EXPECT_FALSE(found->has_value());
}

// The two suites are aliases of one class, but each name needs its own instantiation to run on
// both stores.
INSTANTIATE_TEST_SUITE_P(Stores, FrameChangesOwnPassword, testsupport::kBothStores, testsupport::storeName);
INSTANTIATE_TEST_SUITE_P(Stores, AdministrationEntry, testsupport::kBothStores, testsupport::storeName);

}
