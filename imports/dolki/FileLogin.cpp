/*
 * Decides logins and password changes directly on a database file. A caller first takes the salt,
 * hashes the typed password with it, and passes the resulting proof to login or setPassword. Those
 * two read the user and the failure row, decide, and write the consequences inside one
 * transaction. Both count into dolki_login_failures, so a wrong current password at a change moves
 * the name towards the same lock as a failed login.
 */
#include "FileLogin.h"

#include "Changes.h"
#include "Password.h"
#include "Store.h"

#include "runtime/Cp1252.h"

namespace dolki::filelogin {

namespace {

using store::Utf8;

struct User {
    std::string state;
    bool mustChange = false;
    std::string check;
    std::string group;
    Rights rights;
};

// An empty optional means that nobody has the name, while a failed read comes back as an error.
// login depends on the difference: the first is counted as a refusal, the second ends the attempt.
rt::Result<std::optional<User>> readUser(const std::string& name)
{
    std::optional<User> user;
    auto read = store::firstRow("SELECT state, must_change, password_check, grp, a_adi, a_mod, a_bor, a_veronly"
                                " FROM dolki_users WHERE name = ?1",
        { Utf8 { name } }, [&](const store::Row& row) {
            // Columns are taken by position, so the SELECT list, the row indexes and the field
            // order of User have to change together.
            user = User { row[0], store::integer(row, 1) != 0, row[2], row[3],
                { static_cast<uint8_t>(store::integer(row, 4)), static_cast<uint8_t>(store::integer(row, 5)),
                    static_cast<uint8_t>(store::integer(row, 6)), static_cast<uint8_t>(store::integer(row, 7)) } };
        });
    if (!read)
        return read.error();
    return user;
}

// firstAt opens the counting window; lockedUntil is empty while no timed lock has been set. Both
// stay the text the database holds.
struct Failures {
    long count = 0;
    std::string firstAt;
    std::string lockedUntil;
};

rt::Result<std::optional<Failures>> readFailures(const std::string& name)
{
    std::optional<Failures> found;
    auto read = store::firstRow("SELECT failures, first_at, locked_until FROM dolki_login_failures WHERE name = ?1",
        { Utf8 { name } }, [&](const store::Row& row) {
            found = Failures { store::integer(row, 0), row[1], row[2] };
        });
    if (!read)
        return read.error();
    return found;
}

bool lockedNow(const std::optional<Failures>& failures)
{
    // Times are compared as text, which works only while changes::now() and the stored times share
    // one form that sorts in time order. A lock whose time has passed counts as none, even though
    // its row is still there.
    return failures && !failures->lockedUntil.empty() && failures->lockedUntil > changes::now();
}

// One more failure of `name`; at the limit the name is locked for a while,
// or an account until it is unlocked by hand.
rt::Result<void> countFailure(const std::string& name, bool known, const std::optional<Failures>& before)
{
    auto limit = setting("bloqueo_intentos", 5);
    auto window = setting("bloqueo_ventana_minutos", 15);
    auto minutes = setting("bloqueo_minutos", 15);
    for (const auto* value : { &limit, &window, &minutes }) {
        if (!*value)
            return value->error();
    }
    const std::string now = changes::now();
    // The window runs from the first failure, not the latest. With 15 minutes, failures at 10:00
    // and 10:14 count 1 and 2; one at 10:16 finds 10:00 older than 10:01 and starts again at 1.
    const bool fresh = !before || before->firstAt < changes::minutesFromNow(-*window);
    const long count = fresh ? 1 : before->count + 1;
    // The conflict clause lets one statement serve a first failure and a later one. It also
    // empties locked_until, so a lock exists afterwards only if the steps below set it.
    if (auto done = store::run("INSERT INTO dolki_login_failures (name, failures, first_at, locked_until)"
                               " VALUES (?1, ?2, ?3, '') ON CONFLICT (name) DO UPDATE SET failures = excluded.failures,"
                               " first_at = excluded.first_at, locked_until = excluded.locked_until",
            { Utf8 { name }, int64_t { count }, Utf8 { fresh ? now : before->firstAt } });
        !done)
        return done;
    // With a limit of 5, the first four failures stop here and the fifth goes on to lock.
    if (count < *limit)
        return {};
    // With zero minutes the lock lies in the account's state, which login checks beside the
    // failure row, and locked_until stays empty.
    if (*minutes == 0 && known) {
        if (auto done = store::run(
                "UPDATE dolki_users SET state = 'bloqueado' WHERE name = ?1 AND state = 'activo'", { Utf8 { name } });
            !done)
            return done;
        return changes::record(Actor::program().name(), "usuario.bloquear", { .user = name }, "activo", "bloqueado");
    }
    // A name nobody has is never unlocked by hand: a day stands for "until then".
    const long lockFor = *minutes > 0 ? *minutes : 24 * 60;
    return store::run("UPDATE dolki_login_failures SET locked_until = ?1 WHERE name = ?2",
        { Utf8 { changes::minutesFromNow(lockFor) }, Utf8 { name } });
}

std::string printableName(const std::string& typed)
{
    std::string shown = store::shown(rt::fromUtf8(typed));
    // At most 64 characters, cut where a character begins.
    std::size_t characters = 0, at = 0;
    // Counts the bytes that begin a UTF-8 character and stops at the 65th, so continuation bytes
    // stay with their character. A name of 70 two-byte letters is cut at byte 128; a short one
    // runs to its end and stays whole.
    for (; at < shown.size(); ++at) {
        if ((static_cast<unsigned char>(shown[at]) & 0xC0) != 0x80 && characters++ == 64)
            break;
    }
    shown.resize(at);
    return shown;
}

// Runs inside login's transaction, so an error in any step here, the cleaning included, makes the
// whole login an error.
rt::Result<void> writeHistory(const std::string& name, const std::string& outcome)
{
    if (auto done = store::run("INSERT INTO dolki_logins (at, name, desk, outcome) VALUES (?1, ?2, ?3, ?4)",
            { Utf8 { changes::now() }, Utf8 { printableName(name) }, Utf8 { changes::desk() }, Utf8 { outcome } });
        !done)
        return done;
    auto days = setting("accesos_dias", 400);
    auto window = setting("bloqueo_ventana_minutos", 15);
    if (!days || !window)
        return days ? window.error() : days.error();
    // Old records go a few at a time, as logins come.
    if (auto done = store::run("DELETE FROM dolki_logins WHERE id IN (SELECT id FROM dolki_logins WHERE at < ?1"
                               " ORDER BY id LIMIT 100)",
            { Utf8 { changes::minutesFromNow(-*days * 24 * 60) } });
        !done)
        return done;
    // A failure row goes only when its lock is over and its window has passed, since either still
    // matters to the next attempt. A row never locked has an empty locked_until, which sorts
    // before any time and so meets the first condition.
    return store::run("DELETE FROM dolki_login_failures WHERE name IN (SELECT name FROM dolki_login_failures"
                      " WHERE locked_until < ?1 AND first_at < ?2 LIMIT 100)",
        { Utf8 { changes::now() }, Utf8 { changes::minutesFromNow(-*window) } });
}

}

// Only a missing row gives the fallback. A stored text that does not begin with a number reads as
// 0, which callers take as a real value: for bloqueo_minutos, a lock until unlocked by hand.
rt::Result<long> setting(std::string_view name, long fallback)
{
    long value = fallback;
    auto read = store::firstRow("SELECT value FROM dolki_settings WHERE name = ?1", { Utf8 { name } },
        [&](const store::Row& row) { value = std::atol(row[0].c_str()); });
    if (!read)
        return read.error();
    return value;
}

rt::Result<Salt> saltFor(const std::string& name)
{
    Salt salt;
    // A user whose stored salt is empty is passed over by this query and takes the decoy path
    // below, just like an unknown name.
    auto own = store::firstRow("SELECT password_salt FROM dolki_users WHERE name = ?1 AND password_salt <> ''",
        { Utf8 { name } }, [&](const store::Row& row) { salt.salt = row[0]; });
    if (!own)
        return own.error();
    if (!*own) {
        password::DecoyKey key;
        auto read = store::firstRow(
            "SELECT secret, decoy_limits FROM dolki_secret WHERE id = 1", {}, [&](const store::Row& row) {
                key = { row[0], row[1] };
            });
        if (!read)
            return read.error();
        salt.salt = password::decoySalt(key, name);
    }
    auto delay = setting("rechazo_espera_ms", 1000);
    if (!delay)
        return delay.error();
    salt.delayMs = *delay;
    return salt;
}

rt::Result<Answer> login(const std::string& name, const std::string& proof)
{
    Answer answer;
    auto done = store::inTransaction([&]() -> rt::Result<void> {
        auto user = readUser(name);
        if (!user)
            return user.error();
        auto failures = readFailures(name);
        if (!failures)
            return failures.error();
        const bool known = user->has_value();
        // The lock is looked at before the password, so even a right password is turned away while
        // it lasts. Such an attempt gets its history row but is not counted, so it does not
        // lengthen the lock.
        if (lockedNow(*failures) || (known && (*user)->state == "bloqueado"))
            answer.outcome = "bloqueado";
        else if (known && (*user)->state == "activo" && password::sameCheck((*user)->check, password::digest(proof)))
            answer.outcome = (*user)->mustChange ? "debe-cambiar" : "aceptado";
        else
            answer.outcome = "rechazado";
        // A name nobody has, an account in some other state and a wrong password all arrive here
        // as rechazado and are counted alike.
        if (answer.outcome == "rechazado") {
            RT_TRY(countFailure(name, known, *failures));
        } else if (answer.outcome != "bloqueado") {
            // A right password clears the count, so only failures since the last good one add up.
            // This holds for debe-cambiar too; group and rights are filled in for these two
            // outcomes alone.
            RT_TRY(store::run("DELETE FROM dolki_login_failures WHERE name = ?1", { Utf8 { name } }));
            if (auto done = store::run("UPDATE dolki_users SET last_login = ?1 WHERE name = ?2",
                    { Utf8 { changes::now() }, Utf8 { name } });
                !done)
                return done;
            answer.group = (*user)->group;
            answer.rights = (*user)->rights;
        }
        return writeHistory(name, answer.outcome);
    });
    if (!done)
        return done.error();
    return answer;
}

rt::Result<std::string> setPassword(
    const std::string& name, const std::string& currentProof, const std::string& fresh, bool upgrade)
{
    // `fresh` is the hashed form, not the typed password. It is taken apart before the transaction
    // opens, so a malformed one changes nothing.
    auto stored = password::storedFormOf(fresh);
    if (!stored)
        return changes::invalid("La contraseña nueva no tiene la forma esperada.");
    std::string outcome;
    auto done = store::inTransaction([&]() -> rt::Result<void> {
        auto user = readUser(name);
        if (!user)
            return user.error();
        if (!*user || (*user)->state != "activo")
            return changes::notAllowed("La cuenta " + name + " no está activa.");
        if (!password::sameCheck((*user)->check, password::digest(currentProof))) {
            auto failures = readFailures(name);
            if (!failures)
                return failures.error();
            // A wrong proof is an outcome rather than an error, so that the transaction ends
            // normally with the failure counted.
            outcome = "rechazado";
            return countFailure(name, true, *failures);
        }
        // An upgrade leaves must_change as it is, because the password itself stays the same; a
        // change clears it, which ends the forced change.
        if (auto done = store::run(upgrade ? "UPDATE dolki_users SET password_salt = ?1, password_check = ?2"
                                             " WHERE name = ?3"
                                           : "UPDATE dolki_users SET password_salt = ?1, password_check = ?2,"
                                             " must_change = 0 WHERE name = ?3",
                { Utf8 { stored->salt }, Utf8 { stored->check }, Utf8 { name } });
            !done)
            return done;
        outcome = "cambiada";
        return changes::record(name, upgrade ? "clave.mejorar" : "clave.cambiar", { .user = name });
    });
    if (!done)
        return done.error();
    return outcome;
}

}
