// Keeping DOLKI's security tables: the system's own calls (DolkiAdmin.h).

#include "Accounts.h"
#include "Changes.h"
#include "DolkiAdmin.h"
#include "Password.h"
#include "Store.h"

#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"

namespace dolki {

namespace {

using changes::Need;
using store::Name;
using store::Text;
using store::Utf8;

rt::Error invalid(std::string why) { return { DolkiError::Invalid, std::move(why) }; }

// The keys of a control's answer, as the tables hold them.
struct AnswerKeys {
    std::string app, procedure, control, group;
};

// App and group go in as Text, procedure and control as Name. lastAnswerChange builds its keys
// with the same four kinds; if one side changed, it could look for a key that was never stored.
rt::Result<AnswerKeys> answerKeys(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group)
{
    AnswerKeys keys;
    // Each pair ties a value to the field that takes its key. The first key that fails ends the
    // loop, and its error is returned instead of a half-filled struct.
    for (auto [value, out] : { std::pair { store::Value { Text { app } }, &keys.app },
             std::pair { store::Value { Name { procedure } }, &keys.procedure },
             std::pair { store::Value { Name { control } }, &keys.control },
             std::pair { store::Value { Text { group } }, &keys.group } }) {
        auto key = store::keyOf(value);
        if (!key)
            return key.error();
        *out = std::move(*key);
    }
    return keys;
}

// Gives nullopt when no row matches and otherwise exactly two characters, so a caller can tell "no
// answer" from a blank one. The keys are bound as they stand and must come from answerKeys.
rt::Result<std::optional<std::string>> storedAnswer(const AnswerKeys& keys)
{
    std::optional<std::string> found;
    auto read = store::firstRow(
        "SELECT answer FROM dolki_control_answers WHERE app = ?1 AND proc = ?2 AND control = ?3 AND grp = ?4",
        { Utf8 { keys.app }, Utf8 { keys.procedure }, Utf8 { keys.control }, Utf8 { keys.group } },
        [&](const store::Row& row) {
            // The cut comes after the conversion to Windows-1252, where a character is one byte;
            // cutting the UTF-8 could split an accented letter. A stored "S" comes back as "S "
            // and "SNX" as "SN".
            std::string answer = rt::fromUtf8(row[0]).substr(0, 2);
            answer.resize(2, ' ');
            found = answer;
        });
    if (!read)
        return read.error();
    return found;
}

// The audit record carries the same keys as the answer's row, which is how lastAnswerChange finds
// it again.
changes::Target targetOf(const AnswerKeys& keys)
{
    return { .app = keys.app, .procedure = keys.procedure, .control = keys.control, .group = keys.group };
}

}

// Creates the user, or resets the one that already has this name with a new group, new rights and
// a new password. There is no actor to pass: the change is recorded under the program's own name.
rt::Result<void> addUser(std::string_view name, std::string_view group, const Rights& rights, std::string_view password)
{
    if (store::blank(name))
        return invalid("El nombre de usuario está vacío.");
    // A new name is taken whole: no padding to drop, no control character.
    if (store::hasControl(name) || store::hasControl(group))
        return invalid("El nombre de usuario o del grupo contiene caracteres de control.");
    if (password.empty())
        return invalid("La contraseña está vacía.");
    // Worked out before the transaction opens, so a failure here returns before any table has been
    // touched.
    auto stored = password::store(password);
    if (!stored)
        return stored.error();
    const std::string user = rt::toUtf8(name), code = rt::toUtf8(group);
    return store::inTransaction([&]() -> rt::Result<void> {
        // Has to be read before the upsert, after which the row exists either way. It only chooses
        // the action that the record names.
        bool existed = false;
        auto read = store::firstRow(
            "SELECT 1 FROM dolki_users WHERE name = ?1", { Utf8 { user } }, [&](const store::Row&) { existed = true; });
        if (!read)
            return read.error();
        // The group is made first, so the user's row never names one that is absent. An existing
        // group keeps its description, because a conflict does nothing.
        if (auto done = store::run("INSERT INTO dolki_groups (code, description) VALUES (?1, '')"
                                   " ON CONFLICT (code) DO NOTHING",
                { Utf8 { code } });
            !done)
            return done;
        // The insert does not name state or must_change, so a new row takes the table's defaults.
        // On a conflict both are set outright: a locked user who is reset becomes active again.
        if (auto done = store::run(
                "INSERT INTO dolki_users (name, grp, a_adi, a_mod, a_bor, a_veronly, password_hash, password_salt,"
                " password_check) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '', ?7, ?8)"
                " ON CONFLICT (name) DO UPDATE SET grp = excluded.grp, a_adi = excluded.a_adi,"
                " a_mod = excluded.a_mod, a_bor = excluded.a_bor, a_veronly = excluded.a_veronly,"
                " password_salt = excluded.password_salt, password_check = excluded.password_check,"
                " state = 'activo', must_change = 0",
                { Utf8 { user }, Utf8 { code }, int64_t { rights.a_adi }, int64_t { rights.a_mod },
                    int64_t { rights.a_bor }, int64_t { rights.a_veronly }, Utf8 { stored->salt },
                    Utf8 { stored->check } });
            !done)
            return done;
        // The value before stays empty even for a reset. With group "ADM" the value after reads
        // "grupo ADM".
        return changes::record(Actor::program().name(), existed ? "usuario.restablecer" : "usuario.crear",
            { .group = code, .user = user }, {}, "grupo " + code);
    });
}

// Gives nullopt when the name has no row. The query goes by the name alone, so a locked user is
// found like an active one, and the state is not part of the answer.
rt::Result<std::optional<UserRecord>> findUser(std::string_view name)
{
    std::optional<UserRecord> found;
    auto read = store::firstRow("SELECT name, grp, a_adi, a_mod, a_bor, a_veronly FROM dolki_users WHERE name = ?1",
        { Text { name } }, [&](const store::Row& row) {
            UserRecord user;
            user.name = rt::fromUtf8(row[0]);
            user.group = rt::fromUtf8(row[1]);
            // The rights are filled by position, so the order of the selected columns and the
            // order of the fields of Rights must stay in step.
            user.rights = { static_cast<uint8_t>(store::integer(row, 2)), static_cast<uint8_t>(store::integer(row, 3)),
                static_cast<uint8_t>(store::integer(row, 4)), static_cast<uint8_t>(store::integer(row, 5)) };
            found = user;
        });
    if (!read)
        return read.error();
    return found;
}

// Runs as the program. With `allowed` false it asks changeRight for a Refuse, not for the removal
// of an entry. The app may be blank; the user and the procedure may not.
rt::Result<void> grant(std::string_view user, std::string_view app, std::string_view procedure, bool allowed)
{
    if (store::blank(user) || store::blank(procedure))
        return invalid("Falta el usuario o el procedimiento.");
    if (store::hasControl(user))
        return invalid("El nombre de usuario contiene caracteres de control.");
    return changeRight(Actor::program(), { Grantee::Kind::User, rt::toUtf8(rt::CLIP(user)) }, rt::toUtf8(app),
        rt::toUtf8(procedure), allowed ? RightChange::Grant : RightChange::Refuse);
}

// Inserts or replaces the flag of one procedure and records the value before and after. Unlike
// setControlAnswer it does not compare the two, so setting the same flag again writes another
// record.
rt::Result<void> setProcedureFlag(
    const Actor& actor, std::string_view app, std::string_view procedure, std::string_view flag)
{
    if (store::blank(procedure))
        return invalid("Falta el procedimiento.");
    auto appKey = store::keyOf(Text { app });
    auto procedureKey = store::keyOf(Name { procedure });
    // When both keys fail, the app's error is the one reported.
    if (!appKey || !procedureKey)
        return appKey ? procedureKey.error() : appKey.error();
    const std::string stored = rt::toUtf8(flag);
    return store::inTransaction([&]() -> rt::Result<void> {
        // The right is checked before anything is read, and the name that comes back is the one
        // the record must carry.
        auto acting = changes::actingAs(actor, Need::Administer);
        if (!acting)
            return acting.error();
        // Stays empty when the procedure had no flag yet, so the record shows a first flag as a
        // change from nothing.
        std::string before;
        auto read = store::firstRow("SELECT flag FROM dolki_procedure_flags WHERE app = ?1 AND proc = ?2",
            { Utf8 { *appKey }, Utf8 { *procedureKey } }, [&](const store::Row& row) { before = row[0]; });
        if (!read)
            return read.error();
        if (auto done = store::run("INSERT INTO dolki_procedure_flags (app, proc, flag) VALUES (?1, ?2, ?3)"
                                   " ON CONFLICT (app, proc) DO UPDATE SET flag = excluded.flag",
                { Utf8 { *appKey }, Utf8 { *procedureKey }, Utf8 { stored } });
            !done)
            return done;
        return changes::record(
            *acting, "procedimiento.marcar", { .app = *appKey, .procedure = *procedureKey }, before, stored);
    });
}

rt::Result<void> setProcedureFlag(std::string_view app, std::string_view procedure, std::string_view flag)
{
    return setProcedureFlag(Actor::program(), app, procedure, flag);
}

// Saves a two-character answer for a control and a group. A blank group is accepted and becomes
// part of the key; a blank procedure or control is refused before the store is touched.
rt::Result<void> setControlAnswer(const Actor& actor, std::string_view app, std::string_view procedure,
    std::string_view control, std::string_view group, std::string_view answer)
{
    if (store::blank(procedure) || store::blank(control))
        return invalid("Falta el procedimiento o el control.");
    auto keys = answerKeys(app, procedure, control, group);
    if (!keys)
        return keys.error();
    // Brought to two characters while still one byte each, as storedAnswer does on reading: ""
    // becomes two spaces, "S" becomes "S " and "SNX" becomes "SN". Without the same padding on
    // both sides, the comparison below would see a change where there is none.
    std::string two(answer.substr(0, 2));
    two.resize(2, ' ');
    const std::string stored = rt::toUtf8(two);
    return store::inTransaction([&]() -> rt::Result<void> {
        // DefineControls is a right within one app, so the app's key goes along, in the form the
        // rights tables are searched by.
        auto acting = changes::actingAs(actor, Need::DefineControls, keys->app);
        if (!acting)
            return acting.error();
        auto before = storedAnswer(*keys);
        if (!before)
            return before.error();
        if (*before && rt::toUtf8(**before) == stored)
            return {}; // the same answer again: nothing changes, nothing to record
        if (auto done = store::run(
                "INSERT INTO dolki_control_answers (app, proc, control, grp, answer) VALUES (?1, ?2, ?3, ?4, ?5)"
                " ON CONFLICT (app, proc, control, grp) DO UPDATE SET answer = excluded.answer",
                { Utf8 { keys->app }, Utf8 { keys->procedure }, Utf8 { keys->control }, Utf8 { keys->group },
                    Utf8 { stored } });
            !done)
            return done;
        // A first answer is recorded with an empty value before, while a stored blank answer shows
        // as two spaces, so the trail keeps the two cases apart.
        return changes::record(*acting, "respuesta.guardar", targetOf(*keys), rt::toUtf8(before->value_or("")), stored);
    });
}

rt::Result<void> setControlAnswer(std::string_view app, std::string_view procedure, std::string_view control,
    std::string_view group, std::string_view answer)
{
    return setControlAnswer(Actor::program(), app, procedure, control, group, answer);
}

// Reads without an actor. The result has two layers: an error when the keys or the read fail, and
// nullopt when no answer is stored.
rt::Result<std::optional<std::string>> controlAnswer(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group)
{
    auto keys = answerKeys(app, procedure, control, group);
    if (!keys)
        return keys.error();
    return storedAnswer(*keys);
}

// Removes the row itself, so controlAnswer gives nullopt afterwards, not a blank answer.
rt::Result<void> clearControlAnswer(const Actor& actor, std::string_view app, std::string_view procedure,
    std::string_view control, std::string_view group)
{
    auto keys = answerKeys(app, procedure, control, group);
    if (!keys)
        return keys.error();
    return store::inTransaction([&]() -> rt::Result<void> {
        // Comes before the lookup, so an actor without the right is refused even when there is
        // nothing to remove.
        auto acting = changes::actingAs(actor, Need::DefineControls, keys->app);
        if (!acting)
            return acting.error();
        auto before = storedAnswer(*keys);
        if (!before)
            return before.error();
        if (!*before)
            return {}; // nothing stored, nothing to record
        if (auto done = store::run(
                "DELETE FROM dolki_control_answers WHERE app = ?1 AND proc = ?2 AND control = ?3 AND grp = ?4",
                { Utf8 { keys->app }, Utf8 { keys->procedure }, Utf8 { keys->control }, Utf8 { keys->group } });
            !done)
            return done;
        // The value before comes from the read made ahead of the delete, as the row is gone by
        // now. The value after is empty.
        return changes::record(*acting, "respuesta.quitar", targetOf(*keys), rt::toUtf8(**before), {});
    });
}

rt::Result<void> clearControlAnswer(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group)
{
    return clearControlAnswer(Actor::program(), app, procedure, control, group);
}

}
