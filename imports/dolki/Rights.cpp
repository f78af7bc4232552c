// Rights by group with each user's own exceptions, the office's settings,
// and the first administrator (Accounts.h).

#include "Accounts.h"
#include "Changes.h"
#include "DemoRights.h"
#include "Store.h"

#include <algorithm>
#include <charconv>

namespace dolki {

namespace {

using changes::Need;
using store::Utf8;

// The rights that the first administrator's group holds, beside the menu's.
constexpr std::string_view kProgramProcedures[] = { "Qurvo:TreeApp", "WAM045", "O_TRAERTF", "HEVUT:BRWBAT",
    kAdministerProcedure };

// The only names changeSetting() accepts, compared exactly; a new setting must be added here
// before it can be changed.
constexpr std::string_view kSettings[] = { "bloqueo_intentos", "bloqueo_ventana_minutos", "bloqueo_minutos",
    "rechazo_espera_ms", "accesos_dias" };

// `sql` takes the key as ?1. Only the presence of a row counts, so the row reader does nothing; a
// failed query comes back as an error, not as false.
rt::Result<bool> exists(std::string_view sql, const std::string& key)
{
    auto found = store::firstRow(sql, { Utf8 { key } }, [](const store::Row&) {});
    if (!found)
        return found.error();
    return *found;
}

// Called inside the caller's transaction, so that the check and the write that follows belong
// together. A user in state 'eliminado' counts as missing, while one in any other state can still
// be given rights.
rt::Result<void> needGrantee(const Grantee& who)
{
    const bool group = who.kind == Grantee::Kind::Group;
    if (auto checked = group ? changes::checkGroupCode(who.name) : changes::checkText(who.name, 64, "El usuario");
        !checked)
        return checked;
    auto there = exists(group ? "SELECT 1 FROM dolki_groups WHERE code = ?1"
                              : "SELECT 1 FROM dolki_users WHERE name = ?1 AND state <> 'eliminado'",
        who.name);
    if (!there)
        return there.error();
    if (!*there)
        return changes::invalid(
            group ? "No existe el grupo " + who.name + "." : "No existe el usuario " + who.name + ".");
    return {};
}

// A stored right: 1 allowed, 0 refused, -1 none stored.
std::string shownValue(int allowed) { return allowed < 0 ? "" : std::to_string(allowed); }

}

// Sets, refuses or clears one right of a group or a user. The procedure and application are
// checked before the transaction opens; the actor, the grantee, the old value, the write and its
// record all fall inside it.
rt::Result<void> changeRight(
    const Actor& actor, const Grantee& who, std::string_view app, std::string_view procedure, RightChange change)
{
    auto proc = changes::procedureKey(procedure);
    if (!proc)
        return proc.error();
    const std::string application(app);
    RT_TRY(changes::checkText(application, 12, "La aplicación"));
    const bool group = who.kind == Grantee::Kind::Group;
    // A group that is refused a procedure simply does not hold it.
    if (group && change == RightChange::Refuse)
        change = RightChange::Clear;
    // Both tables have the same shape apart from the grantee's column, so one set of statements
    // serves them. Only these fixed names are joined into the SQL; the values are bound as ?1 to
    // ?4.
    const char* table = group ? "dolki_group_rights" : "dolki_procedure_rights";
    const char* column = group ? "grp" : "user_name";
    const std::string where = std::string(" WHERE ") + column + " = ?1 AND app = ?2 AND proc = ?3";
    return store::inTransaction([&]() -> rt::Result<void> {
        auto acting = changes::actingAs(actor, Need::Administer);
        if (!acting)
            return acting.error();
        RT_TRY(needGrantee(who));
        // Stays -1 when no row exists, which differs from a stored 0: a user's 0 overrides the
        // group's grant, while no row lets the group's entry decide.
        int before = -1;
        auto read = store::firstRow(std::string("SELECT allowed FROM ") + table + where,
            { Utf8 { who.name }, Utf8 { application }, Utf8 { *proc } },
            [&](const store::Row& row) { before = store::integer(row, 0) != 0 ? 1 : 0; });
        if (!read)
            return read.error();
        const int after = change == RightChange::Clear ? -1 : (change == RightChange::Grant ? 1 : 0);
        // An unchanged right is neither written nor recorded, so the same change can be repeated
        // freely.
        if (before == after)
            return {};
        // Granting and refusing write 1 or 0 over any row already there; clearing deletes the row.
        // ON CONFLICT needs a unique key over the grantee's column, app and proc.
        auto done = after >= 0 ? store::run(std::string("INSERT INTO ") + table + " (" + column
                            + ", app, proc, allowed) VALUES (?1, ?2, ?3, ?4) ON CONFLICT (" + column
                            + ", app, proc) DO UPDATE SET allowed = excluded.allowed",
                        { Utf8 { who.name }, Utf8 { application }, Utf8 { *proc }, int64_t { after } })
                               : store::run(std::string("DELETE FROM ") + table + where,
                                   { Utf8 { who.name }, Utf8 { application }, Utf8 { *proc } });
        if (!done)
            return done;
        changes::Target target { .app = application, .procedure = *proc };
        (group ? target.group : target.user) = who.name;
        const std::string_view action = after < 0 ? "permiso.quitar" : (after ? "permiso.dar" : "permiso.negar");
        // Recorded in the same transaction as the write. A first grant shows "" before and "1"
        // after; clearing a refusal shows "0" and then "".
        return changes::record(*acting, action, target, shownValue(before), shownValue(after));
    });
}

// Without `of` it lists every stored right; for a group, that group's; for a user, the user's own
// entries followed by those of the user's group.
rt::Result<std::vector<RightEntry>> listRights(const Actor& actor, const std::optional<Grantee>& of)
{
    RT_TRY(changes::actingAs(actor, Need::Administer));
    std::vector<RightEntry> entries;
    // Makes the row reader for one kind of grantee. `kind` is captured by value because the reader
    // outlives this call. Each entry starts as in force; only the last step for a single user
    // changes that.
    auto add = [&](Grantee::Kind kind) {
        return [&, kind](const store::Row& row) {
            entries.push_back({ { kind, row[0] }, row[1], row[2], store::integer(row, 3) != 0, true });
        };
    };
    // True for a user as well, since the group's rights also apply to its members.
    const bool groupsToo = !of || of->kind == Grantee::Kind::Group || of->kind == Grantee::Kind::User;
    const bool usersToo = !of || of->kind == Grantee::Kind::User;
    if (usersToo) {
        auto read = of ? store::eachRow("SELECT user_name, app, proc, allowed FROM dolki_procedure_rights"
                                        " WHERE user_name = ?1 ORDER BY app, proc",
                        { Utf8 { of->name } }, add(Grantee::Kind::User))
                       : store::eachRow("SELECT user_name, app, proc, allowed FROM dolki_procedure_rights"
                                        " ORDER BY user_name, app, proc",
                           {}, add(Grantee::Kind::User));
        if (!read)
            return read.error();
    }
    if (groupsToo) {
        // Marks where the user's own entries end and the group's begin, so the user's query has to
        // run before the group's.
        const std::size_t own = entries.size();
        rt::Result<void> read = {};
        if (!of)
            read = store::eachRow("SELECT grp, app, proc, allowed FROM dolki_group_rights ORDER BY grp, app, proc", {},
                add(Grantee::Kind::Group));
        else if (of->kind == Grantee::Kind::Group)
            read = store::eachRow("SELECT grp, app, proc, allowed FROM dolki_group_rights WHERE grp = ?1"
                                  " ORDER BY app, proc",
                { Utf8 { of->name } }, add(Grantee::Kind::Group));
        else
            read = store::eachRow("SELECT g.grp, g.app, g.proc, g.allowed FROM dolki_group_rights g"
                                  " JOIN dolki_users u ON u.grp = g.grp WHERE u.name = ?1 ORDER BY g.app, g.proc",
                { Utf8 { of->name } }, add(Grantee::Kind::Group));
        if (!read)
            return read.error();
        // For one user, the group's entry counts only where the user has none.
        if (of && of->kind == Grantee::Kind::User) {
            // An own entry displaces the group's for the same application and procedure whatever
            // its value. If the user has WAM045 refused and the group has it allowed, both in
            // SISDOC, the list shows both but only the refusal is in force.
            for (std::size_t i = own; i < entries.size(); ++i) {
                entries[i].inForce = std::none_of(
                    entries.begin(), entries.begin() + static_cast<long>(own), [&](const RightEntry& mine) {
                        return mine.app == entries[i].app && mine.procedure == entries[i].procedure;
                    });
            }
        }
    }
    return entries;
}

// Follows the rule of own entry first, then the group's, but across all applications: a grant in
// any one is enough. A user's refusal cancels the group's grant only in the same application. A
// user who is not active, or who must change the password, does not administer.
rt::Result<bool> administers(std::string_view user)
{
    const std::string name(user);
    auto found = store::firstRow(
        "SELECT 1 FROM dolki_users u WHERE u.name = ?1 AND u.state = 'activo' AND u.must_change = 0 AND ("
        " EXISTS (SELECT 1 FROM dolki_procedure_rights r WHERE r.user_name = u.name AND r.proc = ?2"
        " AND r.allowed <> 0)"
        " OR EXISTS (SELECT 1 FROM dolki_group_rights g WHERE g.grp = u.grp AND g.proc = ?2 AND g.allowed <> 0"
        " AND NOT EXISTS (SELECT 1 FROM dolki_procedure_rights r WHERE r.user_name = u.name AND r.app = g.app"
        " AND r.proc = g.proc)))",
        { Utf8 { name }, Utf8 { kAdministerProcedure } }, [](const store::Row&) {});
    if (!found)
        return found.error();
    return *found;
}

// Gives only the settings stored in the table; a name from kSettings that has no row does not
// appear.
rt::Result<std::vector<std::pair<std::string, std::string>>> listSettings()
{
    std::vector<std::pair<std::string, std::string>> settings;
    auto read = store::eachRow("SELECT name, value FROM dolki_settings ORDER BY name", {},
        [&](const store::Row& row) { settings.emplace_back(row[0], row[1]); });
    if (!read)
        return read.error();
    return settings;
}

rt::Result<void> changeSetting(const Actor& actor, std::string_view name, std::string_view value)
{
    if (std::find(std::begin(kSettings), std::end(kSettings), name) == std::end(kSettings))
        return changes::invalid("No hay ningún ajuste llamado " + std::string(name) + ".");
    // The whole text must be a number: "", "+5", " 5" and "5x" are refused by the parsing, and
    // "-5" parses but falls to the test for negatives.
    long number = -1;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < 0 || number > 100000000)
        return changes::invalid("El ajuste " + std::string(name) + " es un número entero desde 0; \""
            + std::string(value) + "\" no lo es.");
    // Stored as rewritten from the number, not as typed: "007" becomes "7", so that it compares
    // equal to a stored "7" below.
    const std::string key(name), text = std::to_string(number);
    return store::inTransaction([&]() -> rt::Result<void> {
        auto acting = changes::actingAs(actor, Need::Administer);
        if (!acting)
            return acting.error();
        // Stays empty when the setting has no row. The new text is never empty, so a first value
        // is always written, even 0.
        std::string before;
        auto read = store::firstRow("SELECT value FROM dolki_settings WHERE name = ?1", { Utf8 { key } },
            [&](const store::Row& row) { before = row[0]; });
        if (!read)
            return read.error();
        if (before == text)
            return {};
        if (auto done = store::run("INSERT INTO dolki_settings (name, value) VALUES (?1, ?2)"
                                   " ON CONFLICT (name) DO UPDATE SET value = excluded.value",
                { Utf8 { key }, Utf8 { text } });
            !done)
            return done;
        // The setting's name travels in the target's `control` field.
        return changes::record(*acting, "ajuste.cambiar", { .control = key }, before, text);
    });
}

// Does its work only while dolki_users has no row at all; users in state 'eliminado' are rows too
// and stop it. It then gives back the password from createUser(), and otherwise an empty optional,
// so it can be called again without effect.
rt::Result<std::optional<std::string>> ensureAdministrator(const Actor& actor)
{
    constexpr std::string_view kApp = "SISDOC";
    // Filled inside the transaction but returned only after it has succeeded, so a later failure
    // does not hand out the password of an account that was not made.
    std::optional<std::string> first;
    auto made = store::inTransaction([&]() -> rt::Result<void> {
        auto users = store::firstRow("SELECT 1 FROM dolki_users", {}, [](const store::Row&) {});
        if (!users)
            return users.error();
        if (*users)
            return {};
        auto acting = changes::actingAs(actor, Need::Administer);
        if (!acting)
            return acting.error();
        if (auto done = store::run("INSERT INTO dolki_groups (code, description) VALUES ('ADM', ?1)"
                                   " ON CONFLICT (code) DO NOTHING",
                { Utf8 { "Administración" } });
            !done)
            return done;
        RT_TRY(changes::record(*acting, "grupo.crear", { .group = "ADM" }, {}, "Administración"));
        // The order matters: the group is there before its user, and before changeRight(), which
        // refuses a group it cannot find.
        auto password = createUser(actor, "admin", "ADM", "Administrador");
        if (!password)
            return password.error();
        first = std::move(*password);
        // The administrator's four action rights, and its group's rights
        // to every procedure of the program.
        if (auto done = store::run("UPDATE dolki_users SET a_adi = 1, a_mod = 1, a_bor = 1, a_veronly = 1"
                                   " WHERE name = 'admin'",
                {});
            !done)
            return done;
        // Includes kAdministerProcedure, the right that administers() looks for. A procedure
        // present in both lists does no harm, as changeRight() returns early the second time.
        std::vector<std::string_view> procedures(std::begin(kProgramProcedures), std::end(kProgramProcedures));
        procedures.insert(procedures.end(), demo::kMenuProcedures.begin(), demo::kMenuProcedures.end());
        for (auto procedure : procedures) {
            // changeRight() opens a transaction of its own, so this relies on
            // store::inTransaction() accepting a call inside another. Each right newly granted
            // leaves its own record.
            if (auto done = changeRight(actor, { Grantee::Kind::Group, "ADM" }, kApp, procedure, RightChange::Grant);
                !done)
                return done;
        }
        // The tree is filtered by these rights.
        return setProcedureFlag(actor, kApp, "Qurvo:TreeApp", "1");
    });
    if (!made)
        return made.error();
    return first;
}

}
