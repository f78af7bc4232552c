/*
 * Builds the forms that create and move a user, and the window that shows a one-time password.
 * Both forms take the same path: the constructor fills the rows, then submit() copies the fields
 * into plain values and hands run() two lambdas, one making the account call and one taking its
 * result. The result leaves as a signal, created or moved, so the opener decides what follows. The
 * password window makes no call; it shows the text it is given and can copy it.
 */
#include "UserDialogs.h"

#include "HostLanguage.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace host {

// Each item carries the bare code as its data, which is what submit() reads back: a group "ADM"
// described as "Central" shows "ADM — Central" but yields "ADM". Without a description the code
// stands alone.
void offerGroups(QComboBox* box, const std::vector<dolki::GroupInfo>& groups, const QString& current)
{
    box->clear();
    for (const auto& group : groups) {
        const QString code = QString::fromStdString(group.code);
        const QString description = QString::fromStdString(group.description);
        box->addItem(description.isEmpty() ? code : code + " — " + description, code);
    }
    // findData() gives -1 when no code matches; the first group, current since it was added to the
    // empty box, then stays chosen.
    if (const int at = box->findData(current); at >= 0)
        box->setCurrentIndex(at);
}

NewUserDialog::NewUserDialog(const std::vector<dolki::GroupInfo>& groups, QWidget* parent)
    : CallDialog("Usuario nuevo", "&Crear", parent)
{
    setObjectName("new-user");
    m_name = new QLineEdit;
    m_name->setObjectName("name");
    m_fullName = new QLineEdit;
    m_fullName->setObjectName("full-name");
    m_group = new QComboBox;
    m_group->setObjectName("group");
    offerGroups(m_group, groups);
    form()->addRow(translated("&Usuario:"), m_name);
    form()->addRow(translated("&Nombre completo:"), m_fullName);
    form()->addRow(translated("&Grupo:"), m_group);
    m_name->setFocus();
}

// Both names are trimmed, so " user1 " is sent as "user1". With no groups on offer the current
// data is invalid and the group goes out as an empty string.
void NewUserDialog::submit()
{
    const std::string name = m_name->text().trimmed().toStdString();
    const std::string group = m_group->currentData().toString().toStdString();
    const std::string fullName = m_fullName->text().trimmed().toStdString();
    run([name, group, fullName] { return dolki::createUser(dolki::Actor::person(), name, group, fullName); },
        [this, name](rt::Result<std::string> password) {
            // The conversion has to come before explicit_bzero(), which zeroes the very bytes it
            // reads.
            QString shown = QString::fromStdString(*password);
            ::explicit_bzero(password->data(), password->size());
            emit created(QString::fromStdString(name), shown);
            shown.fill(QChar(0));
        });
}

GroupDialog::GroupDialog(
    const QString& user, const QString& group, const std::vector<dolki::GroupInfo>& groups, QWidget* parent)
    : CallDialog("Cambiar de grupo", "&Cambiar", parent)
    , m_user(user)
{
    setObjectName("move-user");
    // The label is rich text because of the bold tags, so a "<" in the name must be escaped or it
    // would be read as markup.
    auto* name = new QLabel("<b>" + user.toHtmlEscaped() + "</b>");
    m_group = new QComboBox;
    m_group->setObjectName("group");
    offerGroups(m_group, groups, group);
    form()->addRow(translated("Usuario:"), name);
    form()->addRow(translated("&Grupo:"), m_group);
}

void GroupDialog::submit()
{
    const std::string user = m_user.toStdString();
    // Kept as a QString for the moved signal, while the call captures its own std::string copy.
    const QString group = m_group->currentData().toString();
    run([user, code = group.toStdString()] { return dolki::moveUser(dolki::Actor::person(), user, code); },
        [this, group](rt::Result<void>) { emit moved(m_user, group); });
}

OneTimePasswordDialog::OneTimePasswordDialog(const QString& user, const QString& password, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("one-time-password");
    setWindowTitle(translated("Contraseña de un solo uso"));
    auto* heading = new QLabel(translated("La contraseña de un solo uso de <b>" + user.toHtmlEscaped() + "</b> es:"));
    m_password = new QLineEdit(password);
    m_password->setObjectName("password");
    m_password->setReadOnly(true);
    m_password->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_password->selectAll();
    auto* note = new QLabel(translated(
        "Se muestra solo esta vez: anótela o cópiela ahora. " + user.toHtmlEscaped() + " elegirá otra al entrar."));
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox;
    // Copying leaves the window open: this button's click is not connected to accept(), unlike
    // that of m_close.
    m_copy = buttons->addButton(translated("C&opiar"), QDialogButtonBox::ActionRole);
    m_close = buttons->addButton(translated("&Aceptar"), QDialogButtonBox::AcceptRole);
    m_close->setDefault(true);
    connect(m_copy, &QPushButton::clicked, this,
        [this] { QApplication::clipboard()->setText(m_password->text(), QClipboard::Clipboard); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_password);
    layout->addWidget(note);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    // With the focus here and the text already selected, the copy shortcut works at once.
    m_password->setFocus();
}

OneTimePasswordDialog::~OneTimePasswordDialog()
{
    QString shown = m_password->text();
    m_password->clear();
    shown.fill(QChar(0));
}

}
