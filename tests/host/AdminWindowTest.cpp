// The administration window driven as an administrator drives it: rows
// chosen with a click, buttons pressed, names typed, questions answered;
// what it did is then asked of the security module itself (a login, the
// rights O_VERIFI answers, the trail), on each store.

#include "AccountsFixture.h"

#include "host/AdminWindow.h"
#include "host/RightsTab.h"
#include "host/TrailTabs.h"
#include "host/UserDialogs.h"
#include "host/UsersTab.h"

#include "dolki/Audit.h"
#include "dolki/Dolki.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

namespace {

using Outcome = dolki::LoginAttempt::Outcome;

// Works the administration window from outside, with mouse clicks and typed keys, on a fixture
// that is parameterized by store. SetUp logs in as admin, opens the window and waits until its
// users tab is idle. The helpers then press a button, answer a question or take the one-time
// password, each waiting with a time limit because the tabs get their answers later. A test reads
// the result from the list and the message, and then asks wouldLogIn or O_VERIFI, so a screen that
// merely looks right does not pass.
class AdminWindowTest : public AccountsFixture {
protected:
    void SetUp() override
    {
        AccountsFixture::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it is asked for
        // here; without this the window would be built on a half-prepared fixture.
        if (HasFatalFailure())
            return;
        // The login comes before the window: the tests count on admin being the one who acts, both
        // in the audit records and when the own account is refused a lock.
        logIn("admin");
        window = std::make_unique<host::AdminWindow>("SISDOC");
        showActive(*window);
        // The first list of users has to be in before a test looks for a row to click.
        settle(window->users());
    }
    void TearDown() override
    {
        // The window goes first, while what the base fixture set up is still there. Left to the
        // member's destructor, it would outlive the base TearDown.
        window.reset();
        AccountsFixture::TearDown();
    }

    // Until the tab's calls are answered.
    static void settle(host::AdminTab* tab)
    {
        // qWaitFor keeps the event loop running, so the answers can arrive while it waits. It
        // returns at once when the tab is idle, so call it after the action that makes the tab
        // busy. A timeout fails the test but leaves only this helper; the caller goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->busy(); }, rttest::kPatienceMs));
    }
    // For buttons whose work ends in the tab itself. A button that opens a question or a dialog is
    // clicked directly in the tests, followed by answer() or by work on the dialog.
    void press(host::AdminTab* tab, QPushButton* button)
    {
        // A disabled button would swallow the click, and the test would fail later on some message
        // or row; here it fails at once and names the button.
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle(tab);
    }
    // Answers the question the tab asked with its button `text`, or Esc when none.
    void answer(const QString& text)
    {
        QMessageBox* box = nullptr;
        // The box is looked up again on each poll, since the question may not exist yet when the
        // click returns. A null result stops at the && before isVisible is called.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (box = window->findChild<QMessageBox*>("confirm")) && box->isVisible(); },
                rttest::kPatienceMs));
        if (text.isEmpty()) {
            // The button the session's end presses on every open question.
            ASSERT_NE(box->escapeButton(), nullptr);
            // Esc has to mean "No": a question that is dismissed must never count as agreed.
            EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("&No"));
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // The text is compared whole, with its mnemonic sign, so callers pass "&Sí" and not "Sí".
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == text) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }
    // The one-time password the last window showed, read as the person reads it; the window closed.
    std::string takeOneTimePassword()
    {
        host::OneTimePasswordDialog* shown = nullptr;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. When no window came the result is an empty string, which the callers
        // check for.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (shown = window->users()->oneTimePassword()) && shown->isVisible(); }, rttest::kPatienceMs));
        if (!shown)
            return {};
        // Copied out before the window is closed, since the field is not to be touched after that.
        const std::string password = shown->passwordField()->text().toStdString();
        EXPECT_TRUE(shown->passwordField()->isReadOnly());
        QTest::mouseClick(shown->closeButton(), Qt::LeftButton);
        // Waits until the tab has let go of the window, so that a later call cannot pick up this
        // one and its old password.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window->users()->oneTimePassword() == nullptr; }, rttest::kPatienceMs));
        return password;
    }
    // The cells of the user's row in column order; the tests read the group at 2 and the state at
    // 3.
    QStringList userRow(const char* name) { return row(window->users()->list(), name); }
    // Clicks the middle of the tab's own rectangle and checks that the page really changed. It
    // does not wait for the page's calls, so the callers settle the tab next.
    void chooseTab(int index)
    {
        QTabBar* bar = window->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(window->tabs()->currentIndex(), index);
    }
    // Looks for the secret inside the captured trace lines and the messages of the window's tabs.
    // The secret must not be empty, because an empty string is found in any text; the callers
    // assert that first.
    void expectNowhere(const std::string& secret)
    {
        for (const auto& line : rt::trace::captured())
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        for (host::AdminTab* tab : window->findChildren<host::AdminTab*>())
            EXPECT_FALSE(tab->message().contains(QString::fromStdString(secret)));
    }

    // Made in SetUp and destroyed in TearDown, so each test has a window of its own.
    std::unique_ptr<host::AdminWindow> window;
};

using UsersTab = AdminWindowTest;

TEST_P(UsersTab, CreatesAUserAndShowsItsOneTimePasswordOnce)
{
    host::UsersTab* users = window->users();
    QTest::mouseClick(users->createButton(), Qt::LeftButton);
    auto* dialog = window->findChild<host::NewUserDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, rttest::kPatienceMs));
    // Set up before the first press of OK, so that the answer to it is counted.
    QSignalSpy answered(dialog, &host::CallDialog::answered);

    // A name the module refuses keeps the window open, saying why.
    QTest::keyClicks(dialog->nameField(), "ana perez");
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.count() == 1; }, rttest::kPatienceMs));
    EXPECT_EQ(dialog->message(),
        QString::fromUtf8(
            "El nombre de usuario \"ana perez\" solo puede tener letras, cifras y los signos . _ - @ (sin espacios)."));
    EXPECT_TRUE(dialog->isVisible());

    // Selecting the refused name makes the typing replace it; otherwise "ana" would be added to
    // what is there.
    dialog->nameField()->selectAll();
    QTest::keyClicks(dialog->nameField(), "ana");
    type(dialog->fullNameField(), QString::fromUtf8("Ana Pérez"));
    dialog->groupBox()->setFocus();
    QTest::keyClicks(dialog->groupBox(), "CON");
    // Typing in the box picks an entry by its first letters; this makes sure it landed on the
    // group meant before the user is created in it.
    ASSERT_EQ(dialog->groupBox()->currentData().toString(), QStringLiteral("CON"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    const std::string oneTime = takeOneTimePassword();
    ASSERT_FALSE(oneTime.empty());
    settle(users);
    EXPECT_EQ(users->message(), QStringLiteral("Usuario ana creado."));
    EXPECT_EQ(userRow("ana"),
        (QStringList { "ana", QString::fromUtf8("Ana Pérez"), "CON",
            QString::fromUtf8("activo, debe cambiar la contraseña"), "nunca" }));
    expectNowhere(oneTime);
    // MustChange shows that the password shown is the right one and that it serves only until it
    // is changed.
    EXPECT_EQ(wouldLogIn("ana", oneTime), Outcome::MustChange);

    // The same name again is refused, in the module's words.
    QTest::mouseClick(users->createButton(), Qt::LeftButton);
    // The first dialog may still be a child of the window. Children are kept in the order they
    // were added, so the last is the one just opened.
    auto* again = window->findChildren<host::NewUserDialog*>().back();
    QSignalSpy answeredAgain(again, &host::CallDialog::answered);
    QTest::keyClicks(again->nameField(), "ana");
    QTest::mouseClick(again->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answeredAgain.count() == 1; }, rttest::kPatienceMs));
    EXPECT_EQ(again->message(), QStringLiteral("Ya existe el usuario ana."));
}

TEST_P(UsersTab, TheOneTimePasswordIsCopiedWithCopiar)
{
    host::UsersTab* users = window->users();
    clickRow(users->list(), "invitado");
    QTest::mouseClick(users->resetButton(), Qt::LeftButton);
    answer(QString::fromUtf8("&Sí"));
    host::OneTimePasswordDialog* shown = nullptr;
    // The window is waited for here and not through takeOneTimePassword, which would close it
    // before the copy button can be pressed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (shown = users->oneTimePassword()) && shown->isVisible(); }, rttest::kPatienceMs));
    // Emptied first, so that text left from before cannot pass for the copy.
    QApplication::clipboard()->clear();
    QTest::mouseClick(shown->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), shown->passwordField()->text());
    // Without this an empty field would equal the cleared clipboard, and the comparison above
    // would prove nothing.
    EXPECT_FALSE(shown->passwordField()->text().isEmpty());
}

// One long session in which each step starts from the state the one before left: consultas is
// locked, unlocked, reset and moved, then admin and invitado have their turn. A step added in
// between must leave the accounts as the next one expects them.
TEST_P(UsersTab, LocksUnlocksResetsMovesAndRemoves)
{
    host::UsersTab* users = window->users();
    // Kept apart, to show below that the old password survives a lock and a refused reset but not
    // a real one.
    const std::string old = passwords["consultas"];
    clickRow(users->list(), "consultas");
    EXPECT_FALSE(users->unlockButton()->isEnabled());

    press(users, users->lockButton());
    settle(users);
    EXPECT_EQ(users->message(), QStringLiteral("Usuario consultas bloqueado."));
    EXPECT_EQ(userRow("consultas").value(3), QStringLiteral("bloqueado"));
    EXPECT_EQ(wouldLogIn("consultas", old), Outcome::Refused);
    EXPECT_FALSE(users->lockButton()->isEnabled()) << "the row stays chosen, its buttons follow its state";

    press(users, users->unlockButton());
    settle(users);
    EXPECT_EQ(userRow("consultas").value(3), QStringLiteral("activo"));
    EXPECT_EQ(wouldLogIn("consultas", old), Outcome::Accepted);

    // A reset asks first; "No" changes nothing, and neither does Esc (as the
    // session's end answers an open question).
    for (const QString& no : { QStringLiteral("&No"), QString() }) {
        QTest::mouseClick(users->resetButton(), Qt::LeftButton);
        answer(no);
        settle(users);
        EXPECT_EQ(wouldLogIn("consultas", old), Outcome::Accepted);
        // Checked after the tab is idle, so that a window merely late in coming is less likely to
        // be missed.
        EXPECT_EQ(users->oneTimePassword(), nullptr);
    }
    QTest::mouseClick(users->resetButton(), Qt::LeftButton);
    answer(QString::fromUtf8("&Sí"));
    const std::string oneTime = takeOneTimePassword();
    settle(users);
    ASSERT_FALSE(oneTime.empty());
    EXPECT_EQ(users->message(), QStringLiteral("Contraseña de consultas restablecida."));
    EXPECT_EQ(userRow("consultas").value(3), QString::fromUtf8("activo, debe cambiar la contraseña"));
    EXPECT_EQ(wouldLogIn("consultas", old), Outcome::Refused);
    EXPECT_EQ(wouldLogIn("consultas", oneTime), Outcome::MustChange);
    expectNowhere(oneTime);

    // Another group, chosen from the existing ones.
    QTest::mouseClick(users->groupButton(), Qt::LeftButton);
    auto* move = window->findChild<host::GroupDialog*>();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->groupBox()->currentData().toString(), QStringLiteral("CON"));
    EXPECT_EQ(move->groupBox()->count(), 3);
    move->groupBox()->setFocus();
    QTest::keyClicks(move->groupBox(), "INV");
    QTest::mouseClick(move->okButton(), Qt::LeftButton);
    // The dialog's OK starts this, and settle() would return at once if the tab were not busy yet;
    // so the message is waited for first, and the list after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return users->message().contains("pasado"); }, rttest::kPatienceMs));
    settle(users);
    EXPECT_EQ(userRow("consultas").value(2), QStringLiteral("INV"));

    // One's own account cannot be locked: the module says so.
    clickRow(users->list(), "admin");
    // The button is enabled even on one's own row, as press() requires; the refusal comes only
    // after the click.
    press(users, users->lockButton());
    settle(users);
    EXPECT_EQ(users->message(), QStringLiteral("No puede bloquear ni eliminar su propia cuenta."));
    EXPECT_EQ(userRow("admin").value(3), QStringLiteral("activo"));

    clickRow(users->list(), "invitado");
    QTest::mouseClick(users->removeButton(), Qt::LeftButton);
    answer(QString::fromUtf8("&Sí"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return users->message().contains("eliminado"); }, rttest::kPatienceMs));
    settle(users);
    // The row of a removed user stays in the list, with its state changed.
    EXPECT_EQ(userRow("invitado").value(3), QStringLiteral("eliminado"));
    EXPECT_FALSE(users->resetButton()->isEnabled()) << "a removed user is left as it is";
    EXPECT_EQ(wouldLogIn("invitado", passwords["invitado"]), Outcome::Refused);
}

// A right given to a group in the grid is what O_VERIFI answers for a user
// of the group at the next tree; one taken away likewise; and the audit tab
// lists both changes, the administrator's, with the filters of the trail.
TEST_P(AdminWindowTest, AGroupRightGivenInTheGridAppliesToItsUsersAndTheTrailListsIt)
{
    host::RightsTab* rights = window->rights();
    chooseTab(1);
    settle(rights);
    rights->groupBox()->setFocus();
    QTest::keyClicks(rights->groupBox(), "CON");
    // Choosing another group loads its rights, and the boxes are not to be read before that has
    // ended.
    settle(rights);
    ASSERT_EQ(rights->groupBox()->currentData().toString(), QStringLiteral("CON"));

    QCheckBox* clients = rights->procedureBox("WIFTA:BRWPRO");
    QCheckBox* proposals = rights->procedureBox("KESUF:SLCPPT");
    ASSERT_TRUE(clients && proposals);
    EXPECT_FALSE(clients->isChecked());
    EXPECT_TRUE(proposals->isChecked()) << "the group's rights as stored";
    // The answers before the change, 0 for refused and 1 for allowed, so that the opposite answers
    // after saving can only come from it. The grid is asked with capitals and O_VERIFI with mixed
    // case, for the same procedures.
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "Wifta:BrwPRO"), 0);
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "Kesuf:SlcPPT"), 1);

    // One box goes on and the other off, so a single save has to both give and take away; hence
    // the "2 cambios" of the message.
    tick(clients);
    tick(proposals);
    press(rights, rights->saveButton());
    settle(rights);
    EXPECT_EQ(rights->message(), QStringLiteral("Permisos del grupo CON guardados: 2 cambios."));
    EXPECT_TRUE(clients->isChecked());
    EXPECT_FALSE(proposals->isChecked());
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "Wifta:BrwPRO"), 1);
    EXPECT_EQ(O_VERIFI("consultas", "SISDOC", "Kesuf:SlcPPT"), 0);
    EXPECT_EQ(O_VERIFI("invitado", "SISDOC", "Wifta:BrwPRO"), 0) << "another group's user";

    host::AuditTab* audit = window->audit();
    chooseTab(2);
    settle(audit);
    QTreeWidget* list = audit->list();
    // The two newest rows are read next. There may be more, since other actions can be in the
    // trail as well.
    ASSERT_GE(list->topLevelItemCount(), 2);
    // Newest first: the two changes just made.
    auto record = [&](int i) {
        QStringList texts;
        // The columns compared are who, the action, the procedure, the group, and the value before
        // and after. A right given goes from empty to "1", one taken from "1" to empty.
        for (int c : { 1, 3, 5, 7, 9, 10 })
            texts.push_back(list->topLevelItem(i)->text(c));
        return texts;
    };
    const QStringList given { "admin", QStringLiteral("permiso.dar"), "WIFTA:BRWPRO", "CON", "", "1" };
    const QStringList taken { "admin", QStringLiteral("permiso.quitar"), "KESUF:SLCPPT", "CON", "1", "" };
    // Both changes come from one save, so either may be listed first. Each must be found exactly
    // once in the two rows, whatever their order.
    EXPECT_EQ(QList<QStringList>({ record(0), record(1) }).count(given), 1);
    EXPECT_EQ(QList<QStringList>({ record(0), record(1) }).count(taken), 1);

    audit->choiceBox()->setFocus();
    // "permiso." alone would fit permiso.dar too; the q is what tells them apart.
    QTest::keyClicks(audit->choiceBox(), "permiso.q");
    ASSERT_EQ(audit->choiceBox()->currentData().toString(), QStringLiteral("permiso.quitar"));
    press(audit, audit->searchButton());
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(record(0), taken);
    EXPECT_EQ(audit->message(), QStringLiteral("1 registros."));

    // A date the module cannot read is refused in its words, and lists nothing.
    QTest::keyClicks(audit->sinceField(), "ayer");
    QTest::keyClick(audit->sinceField(), Qt::Key_Return);
    settle(audit);
    // The row found by the search before must be gone, or it would look like the answer to this
    // one.
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_TRUE(audit->message().startsWith(QString::fromUtf8("La fecha desde \"ayer\" no es una fecha")))
        << audit->message().toStdString();
}

// Makes two failed logins, one with a wrong password and one with a name that does not exist, and
// expects both under the same outcome. The filters are then narrowed one after the other.
TEST_P(AdminWindowTest, TheLoginsTabListsTheAttemptsByOutcome)
{
    EXPECT_EQ(wouldLogIn("consultas", "no-es-la-clave"), Outcome::Refused);
    EXPECT_EQ(wouldLogIn("nadie", "no-es-la-clave"), Outcome::Refused);
    host::LoginsTab* logins = window->logins();
    chooseTab(3);
    settle(logins);
    logins->choiceBox()->setFocus();
    QTest::keyClicks(logins->choiceBox(), "rechazado");
    press(logins, logins->searchButton());
    QTreeWidget* list = logins->list();
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        EXPECT_EQ(list->topLevelItem(i)->text(3), QStringLiteral("rechazado"));
        names.push_back(list->topLevelItem(i)->text(1));
    }
    // "nadie" tried last and so stands first.
    EXPECT_EQ(names, (QStringList { "nadie", "consultas" })) << "newest first";

    // The outcome chosen above still applies, so the two rows come down to the one of this user.
    // Return in the field starts the search as the button does.
    QTest::keyClicks(logins->userField(), "consultas");
    QTest::keyClick(logins->userField(), Qt::Key_Return);
    settle(logins);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("consultas"));
}

// UsersTab is another name for the same fixture, but the tests written under it form a suite of
// their own. Each suite needs its own instantiation; without it its tests would not run on any
// store.
INSTANTIATE_TEST_SUITE_P(Stores, UsersTab, testsupport::kBothStores, testsupport::storeName);
INSTANTIATE_TEST_SUITE_P(Stores, AdminWindowTest, testsupport::kBothStores, testsupport::storeName);

}
