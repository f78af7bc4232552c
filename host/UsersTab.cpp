/*
 * Runs the list of users and the actions on it. refresh() reads users and groups together, and
 * showUsers() stores the accounts in m_users and draws one row for each in the same order;
 * selected() depends on that order to get from a row back to its account. The buttons act on the
 * selected account through dialogs, confirmations or changeState(), and their result handlers call
 * refresh(), so the rows show what was read back rather than a local guess. Pointers into m_users
 * last only until the next refresh, which is why names are copied before anything that finishes
 * later.
 */
#include "UsersTab.h"

#include "Confirm.h"
#include "HostLanguage.h"
#include "UserDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>

namespace host {

namespace {

using dolki::Account;
using dolki::Actor;
using dolki::UserState;

// Joins up to three parts with commas: the state's name, the end of a temporary lock and a pending
// password change. An account with a lock end of "10:30" that must change its password reads,
// before translation, as its state name, "bloqueado hasta 10:30", "debe cambiar la contraseña".
// For a removed account the last part is left out.
QString stateText(const Account& account)
{
    QStringList parts { translated(utf8Text(dolki::stateName(account.state))) };
    if (!account.lockedUntil.empty())
        parts.push_back(translated("bloqueado hasta " + QString::fromStdString(account.lockedUntil)));
    if (account.mustChange && account.state != UserState::Removed)
        parts.push_back(translated("debe cambiar la contraseña"));
    return parts.join(", ");
}

QPushButton* button(const char* text, const char* name)
{
    auto* b = new QPushButton(translated(text));
    b->setObjectName(name);
    return b;
}

}

UsersTab::UsersTab(QWidget* parent)
    : AdminTab(parent)
{
    setObjectName("users");
    // The order of these columns must match the rows built in showUsers(), which also looks for
    // the user name in column 0.
    m_list = makeList({ "Usuario", "Nombre completo", "Grupo", "Estado", "Último acceso" }, "user-list");
    m_create = button("&Nuevo…", "create");
    m_lock = button("&Bloquear", "lock");
    m_unlock = button("&Desbloquear", "unlock");
    m_reset = button("&Restablecer contraseña…", "reset");
    m_remove = button("&Eliminar…", "remove");
    m_group = button("Cambiar de &grupo…", "move");
    connect(m_create, &QPushButton::clicked, this, &UsersTab::createUser);
    connect(m_group, &QPushButton::clicked, this, &UsersTab::moveUser);
    // Locking and unlocking run at once on the selected account, whereas removing and resetting
    // ask first.
    connect(m_lock, &QPushButton::clicked, this, [this] { changeSelected(&dolki::lockUser, "Usuario %1 bloqueado."); });
    connect(m_unlock, &QPushButton::clicked, this,
        [this] { changeSelected(&dolki::unlockUser, "Usuario %1 desbloqueado."); });
    connect(m_remove, &QPushButton::clicked, this, &UsersTab::confirmRemove);
    connect(m_reset, &QPushButton::clicked, this, &UsersTab::confirmReset);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &UsersTab::updateButtons);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { m_create, m_lock, m_unlock, m_reset, m_remove, m_group })
        buttons->addWidget(b);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(messageLabel());
    // Nothing is selected yet, so this disables every button except m_create, which
    // updateButtons() leaves alone.
    updateButtons();
}

// Reads both lists in one call and handles their failures separately. If the groups fail, m_groups
// keeps its earlier content; if the users fail, the list is emptied and the error is shown.
void UsersTab::refresh()
{
    call(
        [] {
            auto users = dolki::listUsers(Actor::person());
            auto groups = dolki::listGroups();
            return std::pair { std::move(users), std::move(groups) };
        },
        [this](auto read) {
            if (read.second)
                m_groups = std::move(*read.second);
            if (!read.first) {
                showUsers({});
                sayError(read.first.error());
                return;
            }
            showUsers(*read.first);
        });
}

void UsersTab::showUsers(const std::vector<Account>& users)
{
    // Must run before m_users is replaced: selected() matches the old rows to the old accounts,
    // and the pointer it gives would not survive the assignment. The name is therefore copied, to
    // find the user again even at another row.
    const Account* before = selected();
    const QString keep = before ? QString::fromStdString(before->name) : QString();
    m_users = users;
    std::vector<QStringList> rows;
    for (const Account& a : m_users) {
        rows.push_back(
            { QString::fromStdString(a.name), QString::fromStdString(a.fullName), QString::fromStdString(a.group),
                stateText(a), a.lastLogin.empty() ? translated("nunca") : QString::fromStdString(a.lastLogin) });
    }
    fill(m_list, rows);
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->text(0) == keep)
            m_list->setCurrentItem(m_list->topLevelItem(i));
    }
    // Needed even though a selection change also calls this: an account may have a new state while
    // the selection stays as it was.
    updateButtons();
}

// Gives null when nothing is selected, also when an item is current but not highlighted, or when
// its row has no account.
const Account* UsersTab::selected() const
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->isSelected())
        return nullptr;
    // The row number is used directly as an index into m_users, so sorting the widget on its own
    // would pair rows with the wrong accounts.
    const int row = m_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    return row >= 0 && row < static_cast<int>(m_users.size()) ? &m_users[static_cast<std::size_t>(row)] : nullptr;
}

void UsersTab::updateButtons()
{
    // A removed account leaves all five buttons disabled. An active one with a lock end set
    // enables both locking and unlocking, since the two tests look at different fields.
    const Account* a = selected();
    const bool present = a && a->state != UserState::Removed;
    m_lock->setEnabled(present && a->state == UserState::Active);
    m_unlock->setEnabled(present && (a->state == UserState::Locked || !a->lockedUntil.empty()));
    m_reset->setEnabled(present);
    m_remove->setEnabled(present);
    m_group->setEnabled(present);
}

void UsersTab::createUser()
{
    auto* dialog = new NewUserDialog(m_groups, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the outcome arrives through this signal.
    connect(dialog, &NewUserDialog::created, this, [this](const QString& user, const QString& password) {
        say("Usuario " + user + " creado.");
        showOneTimePassword(user, password);
        refresh();
    });
    dialog->open();
}

void UsersTab::moveUser()
{
    const Account* a = selected();
    if (!a)
        return;
    // The dialog gets string copies, so it does not depend on the account's place in m_users while
    // it stays open.
    auto* dialog = new GroupDialog(QString::fromStdString(a->name), QString::fromStdString(a->group), m_groups, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &GroupDialog::moved, this, [this](const QString& user, const QString& group) {
        say("Usuario " + user + " pasado al grupo " + group + ".");
        refresh();
    });
    dialog->open();
}

void UsersTab::changeSelected(StateChange change, const QString& done)
{
    if (const Account* a = selected())
        changeState(change, a->name, done);
}

void UsersTab::changeState(StateChange change, const std::string& name, const QString& done)
{
    // The name is captured by value because the reference may point into m_users, which a refresh
    // can replace before the result comes.
    call([change, name] { return change(Actor::person(), name); },
        [this, done, name](rt::Result<void> changed) {
            // The text is a template: "Usuario %1 bloqueado." becomes "Usuario user1 bloqueado."
            // The list is read again after a failure too.
            if (changed)
                say(QString(done).replace("%1", QString::fromStdString(name)));
            else
                sayError(changed.error());
            refresh();
        });
}

void UsersTab::confirmRemove()
{
    const Account* a = selected();
    if (!a)
        return;
    const std::string name = a->name;
    confirm(this, "Usuarios y permisos",
        "¿Eliminar el usuario " + QString::fromStdString(name)
            + "? Ya no podrá entrar, y su nombre no se podrá volver a usar.",
        [this, name] { changeState(&dolki::removeUser, name, "Usuario %1 eliminado."); });
}

void UsersTab::confirmReset()
{
    const Account* a = selected();
    if (!a)
        return;
    const std::string name = a->name;
    confirm(this, "Usuarios y permisos",
        "¿Restablecer la contraseña de " + QString::fromStdString(name)
            + "? Se le dará una de un solo uso, y al entrar deberá elegir otra.",
        [this, name] {
            // A reset returns a password rather than an empty result, so it does not fit
            // StateChange and cannot go through changeState().
            call([name] { return dolki::resetPassword(Actor::person(), name); },
                [this, name](rt::Result<std::string> password) {
                    if (!password) {
                        sayError(password.error());
                    } else {
                        const QString user = QString::fromStdString(name);
                        say("Contraseña de " + user + " restablecida.");
                        showOneTimePassword(user, QString::fromStdString(*password));
                        ::explicit_bzero(password->data(), password->size());
                    }
                    refresh();
                });
        });
}

void UsersTab::showOneTimePassword(const QString& user, const QString& password)
{
    // At most one password window exists. The QPointer is null once a closed window has deleted
    // itself, and deleting null does nothing.
    delete m_oneTime;
    m_oneTime = new OneTimePasswordDialog(user, password, this);
    m_oneTime->setAttribute(Qt::WA_DeleteOnClose);
    m_oneTime->open();
}

}
