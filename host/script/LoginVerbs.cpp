// The steps of a scripted session that log in and out.

#include "ScriptRunner.h"
#include "ScriptSteps.h"

#include "host/HostSession.h"
#include "host/LoginDialog.h"
#include "host/MainFrame.h"
#include "host/PasswordFile.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

namespace host {

using namespace steps;

// Takes "USER" or "USER wrong", types the name and a password into the dialog and hands over to
// submitLogin(). The step passes as soon as the log-in is answered, even by a refusal;
// expectLoggedIn() and expectLoginRefused() are what tell the two apart.
bool ScriptRunner::login(const QString& args)
{
    LoginDialog* dialog = m_session.login();
    if (!dialog || !dialog->isVisible())
        return fail("the login window is not open");
    // value() gives an empty string for a missing word, so "admin" alone leaves `wrong` false, and
    // "admin   wrong" still splits into two words.
    const QStringList words = args.split(' ', Qt::SkipEmptyParts);
    const QString user = words.value(0);
    const bool wrong = words.value(1) == "wrong";
    QString password;
    if (wrong) {
        // Made up here, so that no real password is ever in a script.
        password = "not-" + QString::number(QRandomGenerator::global()->generate64(), 36);
    } else {
        if (m_session.options().passwordFile.isEmpty())
            return fail("no --password-file to log in from");
        password = QString::fromStdString(passwordFromFile(m_session.options().passwordFile, user));
        if (password.isEmpty())
            return fail("no password for " + user + " in " + m_session.options().passwordFile);
    }
    dialog->activateWindow();
    QLineEdit* name = dialog->userField();
    name->setFocus();
    // With the old text selected, the first key replaces what an earlier attempt left in the
    // field.
    name->selectAll();
    if (!type(name, user, "the user name"))
        return false;
    QLineEdit* secret = dialog->passwordField();
    secret->setFocus();
    secret->selectAll();
    const bool typed = type(secret, password, "the password");
    // Overwritten before `typed` is looked at, so that the early return does not skip it.
    password.fill('\0');
    if (!typed)
        return false;
    return submitLogin(dialog, user);
}

// Shared by login() and newPassword(), which have filled in the fields by now.
bool ScriptRunner::submitLogin(LoginDialog* dialog, const QString& user)
{
    // Counted before the click, since an answer may arrive while the click is handled. With one
    // refusal already behind it, this attempt is refused when the count goes from 1 to 2.
    const int refusalsBefore = m_refusals;
    const int asksBefore = m_newPasswordAsks;
    QTest::mouseClick(dialog->enterButton(), Qt::LeftButton);
    // The values are captured by copy because check() may call the condition after this method has
    // returned.
    return waitFor(
        [this, user, refusalsBefore, asksBefore] {
            // The dialog is asked for anew at each look and may be null by then.
            const QString said = m_session.login() ? m_session.login()->refusal() : QString();
            if (m_session.loggedIn()) {
                out("LOGIN accepted " + user);
                return true;
            }
            if (m_refusals > refusalsBefore) {
                out("LOGIN refused " + user + ": " + said);
                return true;
            }
            if (m_newPasswordAsks > asksBefore) {
                out("LOGIN new-password " + user + ": " + said);
                return true;
            }
            return false;
        },
        "the log-in to be checked");
}

// Types the same text into both fields, so the step cannot produce two that differ.
bool ScriptRunner::newPassword(const QString& args)
{
    LoginDialog* dialog = m_session.login();
    if (!dialog || !dialog->isVisible() || !dialog->choosingPassword())
        return fail("the login window does not ask for a new password");
    dialog->activateWindow();
    for (QLineEdit* field : { dialog->newPasswordField(), dialog->repeatField() }) {
        field->setFocus();
        field->selectAll();
        if (!type(field, args, "the new password"))
            return false;
    }
    return submitLogin(dialog, dialog->user());
}

// Passes once the action is triggered; waitLoggedOff() is the step that waits for the outcome.
bool ScriptRunner::logOff(const QString&) { return triggerFrameAction(m_session.frame()->logOffAction()); }

bool ScriptRunner::waitLoggedOff(const QString&)
{
    return waitFor(
        [this] {
            LoginDialog* login = m_session.login();
            // The login window must be visible again too, because login() fails at once without
            // it.
            if (m_session.loggedIn() || m_session.loggingOff() || !login || !login->isVisible())
                return false;
            out("LOGGED-OFF");
            return true;
        },
        "the session to close");
}

bool ScriptRunner::expectLoggedIn(const QString&) { return m_session.loggedIn() ? true : fail("nobody is logged in"); }

bool ScriptRunner::expectLoginRefused(const QString&)
{
    LoginDialog* dialog = m_session.login();
    // Looks once, without waiting. A visible dialog with no refusal text fails, so a log-in not
    // yet tried does not count as refused.
    if (m_session.loggedIn() || !dialog || !dialog->isVisible() || dialog->refusal().isEmpty())
        return fail("the log-in was not refused");
    return true;
}

}
