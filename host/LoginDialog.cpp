#include "LoginDialog.h"

#include "HostLanguage.h"
#include "PasswordCheck.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace host {

LoginDialog::LoginDialog(const QString& user, const QString& passwordsFile, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(translated("Sistema de Documentación — Entrar"));
    setObjectName("login");

    auto* heading = new QLabel(translated("<b>Sistema de Documentación</b><br>Escriba su usuario y su contraseña."));
    m_user = new QLineEdit(user);
    m_user->setObjectName("user");
    m_user->installEventFilter(this);
    m_password = new QLineEdit;
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);
    m_message = new QLabel;
    m_message->setObjectName("message");
    m_message->setStyleSheet("color: #b00020;");
    m_message->setWordWrap(true);
    m_message->hide();

    auto* form = new QFormLayout;
    form->addRow(translated("&Usuario:"), m_user);
    form->addRow(translated("&Contraseña:"), m_password);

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
        auto* hint = new QLabel(translated("Las contraseñas generadas de los usuarios de demostración están en:<br><tt>"
            + passwordsFile.toHtmlEscaped() + "</tt>"));
        hint->setObjectName("passwords-file");
        hint->setWordWrap(true);
        hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(hint);
    }
    layout->addWidget(buttons);

    (user.isEmpty() ? m_user : m_password)->setFocus();
    setMinimumWidth(420);
}

LoginDialog::~LoginDialog() = default;

// Enter in the user field with the password still empty goes on to the
// password, as in any form filled in from the top; with one typed it logs in.
bool LoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_user && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_password->text().isEmpty() && !checking()) {
            m_password->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString LoginDialog::user() const { return m_user->text().trimmed(); }

QString LoginDialog::refusal() const { return m_message->isVisible() ? m_message->text() : QString(); }

void LoginDialog::tryLogin()
{
    if (checking())
        return;
    const QString name = user();
    if (name.isEmpty()) {
        refuse(translated("Escriba el nombre de usuario."));
        return;
    }
    QByteArray password = m_password->text().toUtf8();
    auto check = std::make_unique<PasswordCheck>(name, std::string_view(password.constData(), password.size()));
    password.fill('\0');
    await(std::move(check));
}

void LoginDialog::await(std::unique_ptr<PasswordCheck> check)
{
    m_password->clear();
    m_user->setText(check->user());
    m_check = std::move(check);
    connect(m_check.get(), &PasswordCheck::done, this, &LoginDialog::checked);
    setChecking(true);
    emit checkStarted();
}

void LoginDialog::checked()
{
    // Deleted once its signal has been delivered, or with the window.
    PasswordCheck* check = m_check.release();
    check->setParent(this);
    check->deleteLater();
    setChecking(false);
    if (!isVisible())
        return;
    const auto result = check->finish();
    if (result) {
        m_message->hide();
        emit loggedIn(check->user());
        accept();
        return;
    }
    refuse(translated(QString::fromStdString(result.error().message)));
}

void LoginDialog::refuse(const QString& message)
{
    m_password->clear();
    m_message->setText(message);
    m_message->show();
    m_password->setFocus();
    emit refused(message);
}

void LoginDialog::setChecking(bool on)
{
    m_user->setReadOnly(on);
    m_password->setReadOnly(on);
    m_enter->setEnabled(!on);
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

}
