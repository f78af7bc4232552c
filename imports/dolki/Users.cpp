// Users and groups (Accounts.h).

#include "Accounts.h"
#include "Changes.h"
#include "Password.h"
#include "Session.h"
#include "Store.h"

#include <sodium.h>

namespace dolki {

namespace {

using changes::Need;
using store::Utf8;

// Used only when no password is given. A given one is judged by checkQuality instead, whatever its
// length.
constexpr std::size_t kOneTimeLength = 16;

// Any text other than the two tested, 'activo' among them, gives Active. The words are also
// spelled out in SQL below ('activo' in createUser's INSERT, 'eliminado' in listGroups' count), so
// a new spelling has to reach those too.
UserState stateOf(std::string_view stored)
{
    if (stored == "bloqueado")
        return UserState::Locked;
    if (stored == "eliminado")
        return UserState::Removed;
    return UserState::Active;
}

// The start of a query, to which readAccount adds a WHERE and listUsers an ORDER BY. ?1 is the
// current time in every use, so a caller's own parameters begin at ?2. A lock whose locked_until
// has passed yields '' just as no lock does, so a non-empty value means a lock still running.
constexpr const char* kAccountColumns
    = "SELECT u.name, u.full_name, u.grp, u.state, u.last_login, u.must_change,"
      " COALESCE((SELECT f.locked_until FROM dolki_login_failures f WHERE f.name = u.name"
      " AND f.locked_until > ?1), '') FROM dolki_users u";

// Reads by position: the indexes 0 to 6 follow the order of kAccountColumns, and a column inserted
// there shifts those after it.
Account accountOf(const store::Row& row)
{
    Account account;
    account.name = row[0];
    account.fullName = row[1];
    account.group = row[2];
    account.state = stateOf(row[3]);
    account.lastLogin = row[4];
    account.mustChange = store::integer(row, 5) != 0;
    account.lockedUntil = row[6];
    return account;
}

// Keeps three outcomes apart: an error when the read fails, an empty optional when no row has the
// name, and the account otherwise, removed ones included.
rt::Result<std::optional<Account>> readAccount(const std::string& name)
{
    std::optional<Account> found;
    auto read = store::firstRow(std::string(kAccountColumns) + " WHERE u.name = ?2",
        { Utf8 { changes::now() }, Utf8 { name } }, [&](const store::Row& row) { found = accountOf(row); });
    if (!read)
        return read.error();
    return found;
}

// For callers that need the user to be there: absence becomes an error. A removed user still has a
// row and is returned, so each caller tests for Removed itself.
rt::Result<Account> existing(const std::string& name)
{
    auto found = readAccount(name);
    if (!found)
        return found.error();
    if (!*found)
        return changes::invalid("No existe el usuario " + name + ".");
    return **found;
}

rt::Result<bool> groupExists(const std::string& code)
{
    // The row's content is of no interest, hence the empty callback; firstRow's own result tells
    // whether there was a row.
    auto found = store::firstRow("SELECT 1 FROM dolki_groups WHERE code = ?1", { Utf8 { code } }, [](const auto&) {});
    if (!found)
        return found.error();
    return *found;
}

// The form of the code is checked before the table is asked. createUser and moveUser call this
// inside their transaction, next to the write that relies on the group.
rt::Result<void> needGroup(const std::string& code)
{
    RT_TRY(changes::checkGroupCode(code));
    auto exists = groupExists(code);
    if (!exists)
        return exists.error();
    if (!*exists)
        return changes::invalid("No existe el grupo " + code + ": créelo antes.");
    return {};
}

// The one-time password (the one given, if good enough, or a new one) and
// what is stored of it.
struct OneTime {
    // The password in clear, kept only until handedOver gives it out or wipes it; the tables
    // receive just the salt and check of the stored form.
    std::string password;
    password::StoredForm stored;
};

rt::Result<OneTime> oneTimePassword(const std::string& user, std::optional<std::string_view> given)
{
    OneTime made;
    // Absent and empty differ: an empty password that was given goes through checkQuality, and
    // only an absent one is replaced by a generated one.
    if (given) {
        RT_TRY(checkQuality(*given, user, {}));
        made.password = std::string(*given);
    } else {
        auto generated = password::generate(kOneTimeLength);
        if (!generated)
            return generated.error();
        made.password = std::move(*generated);
    }
    auto stored = password::store(made.password);
    if (!stored) {
        // Without a stored form the password can't be used, so its bytes are overwritten before
        // the error goes back.
        sodium_memzero(made.password.data(), made.password.size());
        return stored.error();
    }
    made.stored = std::move(*stored);
    return made;
}

// The one-time password of a change that was made; wiped when it was not.
rt::Result<std::string> handedOver(OneTime& made, const rt::Result<void>& change)
{
    if (!change) {
        sodium_memzero(made.password.data(), made.password.size());
        return change.error();
    }
    return std::move(made.password);
}

// The shared path of lockUser, unlockUser and removeUser, which differ only in the target state
// and the action recorded. Removal is a state like the others: the row stays, and with it the
// name.
rt::Result<void> setState(const Actor& actor, std::string_view name, UserState to, std::string_view action)
{
    const std::string user(name);
    return store::inTransaction([&]() -> rt::Result<void> {
        auto acting = changes::actingAs(actor, Need::Administer);
        if (!acting)
            return acting.error();
        auto account = existing(user);
        if (!account)
            return account.error();
        // The rule holds for persons only; another kind of actor is not compared with the user.
        if (actor.kind() == Actor::Kind::Person && *acting == user)
            return changes::notAllowed("No puede bloquear ni eliminar su propia cuenta.");
        // Tested before the check for an unchanged state, so removing a user twice is an error and
        // not a silent success, and unlocking can't bring a removed user back.
        if (account->state == UserState::Removed)
            return changes::invalid("El usuario " + user + " está eliminado.");
        const bool lockedOut = !account->lockedUntil.empty();
        // An account may be Active and still shut out by failed logins. Unlocking it must go on
        // although the state is already the target: state == to holds, but so does lockedOut, and
        // the failures get deleted below. Locking an account already Locked stops here.
        if (account->state == to && !(to == UserState::Active && lockedOut))
            return {}; // nothing to change, and so nothing to record
        if (auto done = store::run(
                "UPDATE dolki_users SET state = ?1 WHERE name = ?2", { Utf8 { stateName(to) }, Utf8 { user } });
            !done)
            return done;
        // Unlocked, the failures counted so far are forgotten too.
        if (to == UserState::Active) {
            RT_TRY(store::run("DELETE FROM dolki_login_failures WHERE name = ?1", { Utf8 { user } }));
        }
        // The record names the lock that was in force. For an Active account shut out by failures
        // that is "bloqueado hasta" and the time; an account in state Locked gives its state's
        // name even if failures had shut it out as well.
        const std::string before = lockedOut && account->state == UserState::Active
            ? "bloqueado hasta " + account->lockedUntil
            : std::string(stateName(account->state));
        return changes::record(*acting, action, { .user = user }, before, stateName(to));
    });
}

}

rt::Result<std::string> createUser(const Actor& actor, std::string_view name, std::string_view group,
    std::string_view fullName, std::optional<std::string_view> firstPassword)
{
    const std::string user(name), code(group), full(fullName);
    RT_TRY(changes::checkUserName(user));
    RT_TRY(changes::checkText(full, 100, "El nombre completo"));
    // Made before the transaction opens, so a refused password never reaches the database. From
    // here on the result leaves through handedOver, which wipes the password if the transaction
    // fails.
    auto first = oneTimePassword(user, firstPassword);
    if (!first)
        return first.error();
    auto made = store::inTransaction([&]() -> rt::Result<void> {
        auto acting = changes::actingAs(actor, Need::Administer);
        if (!acting)
            return acting.error();
        RT_TRY(needGroup(code));
        // Looked up before the INSERT to tell the two cases apart in the message: a name in use,
        // and one whose removed owner's row still holds it.
        auto taken = readAccount(user);
        if (!taken)
            return taken.error();
        if (*taken)
            return changes::invalid((*taken)->state == UserState::Removed
                    ? "El nombre " + user + " fue de un usuario eliminado y no se puede volver a usar."
                    : "Ya existe el usuario " + user + ".");
        // must_change is 1 because the password is a one-time one. Only its salt (?4) and check
        // (?5) are bound, never the password itself.
        if (auto done = store::run("INSERT INTO dolki_users (name, grp, a_adi, a_mod, a_bor, a_veronly,"
                                   " password_hash, full_name, state, last_login, must_change, password_salt,"
                                   " password_check) VALUES (?1, ?2, 0, 0, 0, 1, '', ?3, 'activo', '', 1, ?4, ?5)",
                { Utf8 { user }, Utf8 { code }, Utf8 { full }, Utf8 { first->stored.salt },
                    Utf8 { first->stored.check } });
            !done)
            return done;
        return changes::record(*acting, "usuario.crear", { .group = code, .user = user }, {}, "grupo " + code);
    });
    return handedOver(*first, made);
}

rt::Result<void> lockUser(const Actor& actor, std::string_view name)
{
    return setState(actor, name, UserState::Locked, "usuario.bloquear");
}

rt::Result<void> unlockUser(const Actor& actor, std::string_view name)
{
    return setState(actor, name, UserState::Active, "usuario.desbloquear");
}

rt::Result<void> removeUser(const Actor& actor, std::string_view name)
{
    return setState(actor, name, UserState::Removed, "usuario.eliminar");
}

// The state is left alone: a user in state Locked stays so after a reset and needs unlockUser.
// Only the lock from failed logins goes, with the deleted failures.
rt::Result<std::string> resetPassword(const Actor& actor, std::string_view name, std::optional<std::string_view> given)
{
    const std::string user(name);
    auto fresh = oneTimePassword(user, given);
    if (!fresh)
        return fresh.error();
    auto reset = store::inTransaction([&]() -> rt::Result<void> {
        auto acting = changes::actingAs(actor, Need::Administer);
        if (!acting)
            return acting.error();
        auto account = existing(user);
        if (!account)
            return account.error();
        if (account->state == UserState::Removed)
            return changes::invalid("El usuario " + user + " está eliminado.");
        if (auto done = store::run("UPDATE dolki_users SET password_salt = ?1, password_check = ?2, must_change = 1"
                                   " WHERE name = ?3",
                { Utf8 { fresh->stored.salt }, Utf8 { fresh->stored.check }, Utf8 { user } });
            !done)
            return done;
        RT_TRY(store::run("DELETE FROM dolki_login_failures WHERE name = ?1", { Utf8 { user } }));
        return changes::record(*acting, "usuario.restablecer", { .user = user }, {}, "debe cambiar la contraseña");
    });
    return handedOver(*fresh, reset);
}

rt::Result<void> moveUser(const Actor& actor, std::string_view name, std::string_view group)
{
    const std::string user(name), code(group);
    return store::inTransaction([&]() -> rt::Result<void> {
        auto acting = changes::actingAs(actor, Need::Administer);
        if (!acting)
            return acting.error();
        RT_TRY(needGroup(code));
        auto account = existing(user);
        if (!account)
            return account.error();
        if (account->state == UserState::Removed)
            return changes::invalid("El usuario " + user + " está eliminado.");
        // Moving a user to the group they are in succeeds without a write or a record.
        if (account->group == code)
            return {};
        if (auto done = store::run("UPDATE dolki_users SET grp = ?1 WHERE name = ?2", { Utf8 { code }, Utf8 { user } });
            !done)
            return done;
        return changes::record(*acting, "usuario.grupo", { .group = code, .user = user }, account->group, code);
    });
}

// Removed users are listed too, as the query has no condition on the state; a caller tells them by
// Account::state.
rt::Result<std::vector<Account>> listUsers(const Actor& actor)
{
    RT_TRY(changes::actingAs(actor, Need::Administer));
    std::vector<Account> users;
    auto read = store::eachRow(std::string(kAccountColumns) + " ORDER BY u.name", { Utf8 { changes::now() } },
        [&](const store::Row& row) { users.push_back(accountOf(row)); });
    if (!read)
        return read.error();
    return users;
}

// An unknown name is a success with an empty optional here, unlike in the functions that change an
// account.
rt::Result<std::optional<Account>> findAccount(const Actor& actor, std::string_view name)
{
    RT_TRY(changes::actingAs(actor, Need::Administer));
    return readAccount(std::string(name));
}

rt::Result<void> addGroup(const Actor& actor, std::string_view code, std::string_view description)
{
    const std::string group(code), text(description);
    RT_TRY(changes::checkGroupCode(group));
    RT_TRY(changes::checkText(text, 60, "La descripción del grupo"));
    return store::inTransaction([&]() -> rt::Result<void> {
        auto acting = changes::actingAs(actor, Need::Administer);
        if (!acting)
            return acting.error();
        auto exists = groupExists(group);
        if (!exists)
            return exists.error();
        // Asked first so that a duplicate code gets a message of its own instead of the INSERT's
        // error.
        if (*exists)
            return changes::invalid("Ya existe el grupo " + group + ".");
        if (auto done = store::run(
                "INSERT INTO dolki_groups (code, description) VALUES (?1, ?2)", { Utf8 { group }, Utf8 { text } });
            !done)
            return done;
        return changes::record(*acting, "grupo.crear", { .group = group }, {}, text);
    });
}

// Takes no actor and asks for no right. Locked users count as members and removed ones don't: a
// group of three with one locked and one removed shows 2. A group with no users is listed with 0,
// on which WAM045 asks before saving an answer.
rt::Result<std::vector<GroupInfo>> listGroups()
{
    std::vector<GroupInfo> groups;
    auto read = store::eachRow("SELECT g.code, g.description, (SELECT count(*) FROM dolki_users u"
                               " WHERE u.grp = g.code AND u.state <> 'eliminado') FROM dolki_groups g ORDER BY g.code",
        {}, [&](const store::Row& row) {
            // Filled by position, so the SELECT's order has to match the order of GroupInfo's
            // fields.
            groups.push_back({ row[0], row[1], static_cast<int>(store::integer(row, 2)) });
        });
    if (!read)
        return read.error();
    return groups;
}

}
