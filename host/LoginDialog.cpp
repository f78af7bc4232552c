/*
 * Builds the log-in form and steers it through its two steps, the name with its password and, when
 * asked for, a new password typed twice. tryLogin() hands the typed password to a PasswordCheck
 * through await(), and that object's done() brings control back to checked(), which logs in,
 * refuses or asks for a new password. m_choosing says which step is shown and m_checking whether a
 * check is running; together they decide which fields take typing. m_check is held from await()
 * until dropCheck(), because the new password has to go to the same attempt that asked for it.
 */
#include "LoginDialog.h"

#include "CallDialog.h"
#include "HostLanguage.h"
#include "PasswordCheck.h"

#include "dolki/Accounts.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace host {

namespace {

QString passwordsNote(const QString& file)
{
    // Escaped because the note is rich text: a path holding < or & would otherwise be taken for
    // markup.
    const QString shown = file.toHtmlEscaped();
    if (file == QString::fromStdString(dolki::firstPasswordPath()))
        return translated("La contraseña de un solo uso del administrador está en:<br><tt>" + shown + "</tt>");
    return translated("Las contraseñas generadas de los usuarios de demostración están en:<br><tt>" + shown + "</tt>");
}

}

LoginDialog::LoginDialog(const QString& user, const QString& passwordsFile, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(translated("Sistema de Documentación — Entrar"));
    setObjectName("login");

    auto* heading = new QLabel(translated("<b>Sistema de Documentación</b><br>Escriba su usuario y su contraseña."));
    m_user = new QLineEdit(user);
    m_user->setObjectName("user");
    // The filter sees a key before the field does, which lets eventFilter() take Enter before it
    // reaches the default button.
    m_user->installEventFilter(this);
    m_password = secretField("password");
    m_fresh = secretField("new-password");
    m_again = secretField("repeat-password");
    m_message = new QLabel;
    m_message->setObjectName("message");
    m_message->setStyleSheet("color: #b00020;");
    m_message->setWordWrap(true);
    m_message->hide();

    auto* form = new QFormLayout;
    form->addRow(translated("&Usuario:"), m_user);
    form->addRow(translated("&Contraseña:"), m_password);
    form->addRow(translated("Contraseña nueva"), m_fresh);
    form->addRow(translated("Repítala"), m_again);
    // Kept because showChoosing() hides and shows whole rows, label and field together, through
    // the form.
    m_form = form;

    auto* buttons = new QDialogButtonBox;
    m_enter = buttons->addButton(translated("&Entrar"), QDialogButtonBox::AcceptRole);
    m_quit = buttons->addButton(translated("&Salir"), QDialogButtonBox::RejectRole);
    m_enter->setDefault(true);
    connect(m_enter, &QPushButton::clicked, this, &LoginDialog::tryLogin);
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(m_message);
    if (!passwordsFile.isEmpty()) {
        m_passwordsFile = passwordsFile;
        m_passwordsHint = new QLabel(passwordsNote(passwordsFile));
        m_passwordsHint->setObjectName("passwords-file");
        m_passwordsHint->setWordWrap(true);
        m_passwordsHint->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(m_passwordsHint);
    }
    layout->addWidget(buttons);

    // Comes before the focus is set below, since showChoosing() itself moves the focus to the
    // password field; with no name given, the user field must get it last.
    showChoosing(false);
    (user.isEmpty() ? m_user : m_password)->setFocus();
    setMinimumWidth(420);
}

// Defined here, where PasswordCheck is a complete type: the header only declares it, and the
// unique_ptr needs the whole type to delete it.
LoginDialog::~LoginDialog() = default;

// Enter in the user field with the password still empty goes on to the
// password, as in any form filled in from the top; with one typed it logs in.
bool LoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_user && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // isVisibleTo() tells whether the password row is shown within this window. It is hidden
        // while a new password is being chosen, so Enter is then handled in the usual way.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_password->isVisibleTo(this)
            && m_password->text().isEmpty() && !checking()) {
            m_password->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString LoginDialog::user() const { return m_user->text().trimmed(); }

// isVisible() is false for the label of a hidden window too, so a refusal reads as empty once the
// window is hidden.
QString LoginDialog::refusal() const { return m_message->isVisible() ? m_message->text() : QString(); }

void LoginDialog::tryLogin()
{
    // A second start would replace m_check while its thread is still at work.
    if (checking())
        return;
    if (m_choosing) {
        chooseNewPassword();
        return;
    }
    const QString name = user();
    if (name.isEmpty()) {
        refuse(translated("Escriba el nombre de usuario."));
        return;
    }
    // PasswordCheck is given a view into this array, so the bytes are overwritten only after it
    // has been constructed.
    QByteArray password = m_password->text().toUtf8();
    auto check = std::make_unique<PasswordCheck>(name, std::string_view(password.constData(), password.size()));
    password.fill('\0');
    await(std::move(check));
}

// Runs the second step on the m_check kept from the first, whose done() is still connected to
// checked(). The fields are compared before they are cleared, and both are emptied whether they
// match or not, so each try is typed afresh.
void LoginDialog::chooseNewPassword()
{
    QByteArray fresh = m_fresh->text().toUtf8();
    const bool same = m_again->text() == m_fresh->text();
    m_fresh->clear();
    m_again->clear();
    if (!same) {
        fresh.fill('\0');
        askNewPassword(translated("Las dos contraseñas nuevas no coinciden."));
        return;
    }
    // The rules are the security module's: it says which one a password breaks.
    m_check->changePassword(std::string_view(fresh.constData(), fresh.size()));
    fresh.fill('\0');
    setChecking(true);
}

void LoginDialog::await(std::unique_ptr<PasswordCheck> check)
{
    m_password->clear();
    // The name is read before the move below, which leaves `check` null.
    m_user->setText(check->user());
    m_check = std::move(check);
    connect(m_check.get(), &PasswordCheck::done, this, &LoginDialog::checked);
    setChecking(true);
    emit checkStarted();
}

void LoginDialog::reopen()
{
    showChoosing(false);
    m_password->clear();
    m_message->hide();
    // The administrator's one-time password is gone once another was chosen.
    if (m_passwordsHint && !QFileInfo::exists(m_passwordsFile))
        m_passwordsHint->hide();
    show();
    raise();
    activateWindow();
    m_password->setFocus();
}

void LoginDialog::dropCheck()
{
    // Deleted once its signal has been delivered, or with the window.
    PasswordCheck* check = m_check.release();
    // The unique_ptr has let go of it above, so the window is its one owner from here; owned by
    // both, it could be deleted twice.
    check->setParent(this);
    check->deleteLater();
}

// Takes the outcome of either step. A hidden window drops the check without calling finish(),
// which is the call that would log the person in.
void LoginDialog::checked()
{
    // Goes first, so that the fields can be typed in again whichever way the answer goes.
    setChecking(false);
    if (!isVisible()) {
        dropCheck();
        return;
    }
    const auto result = m_check->finish();
    if (result) {
        // Copied while m_check is still held: dropCheck() leaves the pointer null, and the name is
        // needed after it.
        const QString name = m_check->user();
        // What the first administrator's file holds opens nothing any more.
        if (m_check->changedPassword())
            dolki::forgetFirstPassword(name.toStdString());
        dropCheck();
        m_message->hide();
        showChoosing(false);
        emit loggedIn(name);
        accept();
        return;
    }
    const QString message = translated(QString::fromStdString(result.error().message));
    // Asked before the check is dropped, and returns with m_check still held, because
    // chooseNewPassword() calls changePassword() on it. A new password that breaks a rule comes
    // back here as well, for another try.
    if (m_check->mustChange()) {
        askNewPassword(message);
        return;
    }
    dropCheck();
    showChoosing(false);
    refuse(message);
}

// Leaves the name in its field and empties the password, so that another try needs only the
// password.
void LoginDialog::refuse(const QString& message)
{
    m_password->clear();
    m_message->setText(message);
    m_message->show();
    m_password->setFocus();
    emit refused(message);
}

void LoginDialog::askNewPassword(const QString& message)
{
    showChoosing(true);
    m_message->setText(message);
    m_message->show();
    m_fresh->setFocus();
    emit newPasswordAsked(message);
}

void LoginDialog::showChoosing(bool on)
{
    // Set before any field changes; tryLogin() reads it to choose between a log-in and a new
    // password.
    m_choosing = on;
    m_user->setReadOnly(on);
    // The field that is shown takes the focus before the other is hidden,
    // so that it never passes to a button (which would then stay the one
    // that Enter presses).
    m_form->setRowVisible(on ? m_fresh : m_password, true);
    (on ? m_fresh : m_password)->setFocus();
    m_form->setRowVisible(m_again, on);
    m_form->setRowVisible(on ? m_password : m_fresh, false);
    // Leaving the second step discards whatever was typed in it, so that a later one starts empty.
    if (!on) {
        m_fresh->clear();
        m_again->clear();
    }
    m_enter->setDefault(true);
}

void LoginDialog::setChecking(bool on)
{
    m_checking = on;
    // The name stays locked during the second step even when no check runs: with `on` false and
    // m_choosing true the result is still true. The new password thus goes with the name that was
    // checked.
    m_user->setReadOnly(on || m_choosing);
    m_password->setReadOnly(on);
    m_fresh->setReadOnly(on);
    m_again->setReadOnly(on);
    m_enter->setEnabled(!on);
    if (on) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
        // Disabled, it stopped being the button that Enter presses.
        m_enter->setDefault(true);
    }
}

}
