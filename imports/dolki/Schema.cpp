// DOLKI's part of the application's database: users, groups, rights,
// procedure flags, control answers, the audit trail and the login history.
//
// 1. The layout these tables had before the database was versioned, so that
//    a file of that time is taken as it is.
// 2. Accounts: a user's full name, state, last login and forced change;
//    groups; rights given to a group, beside each user's own grant or
//    refusal (which wins); the lockout's count of failed logins; the
//    office's settings; the audit trail and the login history. Every
//    existing user keeps its answers: its rights stay its own, and its
//    group is made from the group it names. The password becomes its
//    salted prefix and a digest of its Argon2id hash (Password.h).
// 3. On a server, the roles (ServerRoles.cpp): the desks read what they
//    need and write only what their session's person may.
// 4. Each person's recent and pinned procedures (Favourites.h); on a
//    server, each desk's connection sees only its own person's.

#include "Password.h"
#include "ServerRoles.h"

#include "classlib/DatabaseError.h"
#include "classlib/Schema.h"

namespace {

database::Migration securityTables()
{
    return { 1, "tablas de seguridad",
        {
            "CREATE TABLE IF NOT EXISTS dolki_users ("
            " name TEXT PRIMARY KEY,"
            " grp TEXT NOT NULL,"
            " a_adi INTEGER NOT NULL,"
            " a_mod INTEGER NOT NULL,"
            " a_bor INTEGER NOT NULL,"
            " a_veronly INTEGER NOT NULL,"
            " password_hash TEXT NOT NULL)",
            "CREATE TABLE IF NOT EXISTS dolki_procedure_rights ("
            " user_name TEXT NOT NULL,"
            " app TEXT NOT NULL,"
            " proc TEXT NOT NULL,"
            " allowed INTEGER NOT NULL,"
            " PRIMARY KEY (user_name, app, proc))",
            "CREATE TABLE IF NOT EXISTS dolki_procedure_flags ("
            " app TEXT NOT NULL,"
            " proc TEXT NOT NULL,"
            " flag TEXT NOT NULL,"
            " PRIMARY KEY (app, proc))",
            "CREATE TABLE IF NOT EXISTS dolki_control_answers ("
            " app TEXT NOT NULL,"
            " proc TEXT NOT NULL,"
            " control TEXT NOT NULL,"
            " grp TEXT NOT NULL,"
            " answer TEXT NOT NULL,"
            " PRIMARY KEY (app, proc, control, grp))",
        } };
}

// Each stored hash becomes what a login checks (Password.h): the part
// before the hash itself, and the digest of the whole. The hash is gone
// from the table afterwards. The decoy key is made here too.
rt::Result<void> convertPasswords(database::SchemaStore& store)
{
    auto rows = store.query("SELECT name, password_hash FROM dolki_users WHERE password_hash <> ''");
    if (!rows)
        return rows.error();
    for (const auto& row : *rows) {
        const auto stored = dolki::password::storedFormOf(row[1]);
        if (!stored)
            return rt::Error { DatabaseError::Migration,
                "la contraseña del usuario " + row[0] + " no tiene un formato conocido" };
        const std::string values[] = { stored->salt, stored->check, row[0] };
        if (auto done = store.execute("UPDATE dolki_users SET password_salt = ?1, password_check = ?2,"
                                      " password_hash = '' WHERE name = ?3",
                values);
            !done)
            return done;
    }
    auto secret = dolki::password::newDecoyKey();
    if (!secret)
        return secret.error();
    const std::string values[] = { secret->key, secret->limits };
    return store.execute("INSERT INTO dolki_secret (id, secret, decoy_limits) VALUES (1, ?1, ?2)", values);
}

database::Migration accounts()
{
    database::Migration migration { 2, "usuarios, grupos, permisos por grupo, auditoría",
        {
            "CREATE TABLE dolki_groups ("
            " code TEXT PRIMARY KEY,"
            " description TEXT NOT NULL DEFAULT '')",
            "INSERT INTO dolki_groups (code) SELECT DISTINCT grp FROM dolki_users",
            "ALTER TABLE dolki_users ADD COLUMN full_name TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE dolki_users ADD COLUMN state TEXT NOT NULL DEFAULT 'activo'",
            "ALTER TABLE dolki_users ADD COLUMN last_login TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE dolki_users ADD COLUMN must_change INTEGER NOT NULL DEFAULT 0",
            "ALTER TABLE dolki_users ADD COLUMN password_salt TEXT NOT NULL DEFAULT ''",
            "ALTER TABLE dolki_users ADD COLUMN password_check TEXT NOT NULL DEFAULT ''",
            "CREATE TABLE dolki_group_rights ("
            " grp TEXT NOT NULL,"
            " app TEXT NOT NULL,"
            " proc TEXT NOT NULL,"
            " allowed INTEGER NOT NULL,"
            " PRIMARY KEY (grp, app, proc))",
            // The administrator's group administers, in every application
            // the administrator has rights in.
            "INSERT INTO dolki_group_rights (grp, app, proc, allowed)"
            " SELECT DISTINCT u.grp, r.app, 'DOLKI:ADMIN', 1 FROM dolki_users u"
            " JOIN dolki_procedure_rights r ON r.user_name = u.name WHERE u.name = 'admin'",
            // Failed logins by the name typed, known or not, so that an
            // unknown name is counted and locked like any other.
            "CREATE TABLE dolki_login_failures ("
            " name TEXT PRIMARY KEY,"
            " failures INTEGER NOT NULL,"
            " first_at TEXT NOT NULL,"
            " locked_until TEXT NOT NULL DEFAULT '')",
            "CREATE TABLE dolki_settings ("
            " name TEXT PRIMARY KEY,"
            " value TEXT NOT NULL)",
            "INSERT INTO dolki_settings (name, value) VALUES"
            " ('bloqueo_intentos', '5'), ('bloqueo_ventana_minutos', '15'), ('bloqueo_minutos', '15'),"
            " ('rechazo_espera_ms', '1000'), ('accesos_dias', '400')",
            "CREATE TABLE dolki_secret ("
            " id INTEGER PRIMARY KEY,"
            " secret TEXT NOT NULL,"
            " decoy_limits TEXT NOT NULL)",
            "CREATE TABLE dolki_audit ("
            " id {serial},"
            " at TEXT NOT NULL,"
            " actor TEXT NOT NULL,"
            " desk TEXT NOT NULL,"
            " action TEXT NOT NULL,"
            " app TEXT NOT NULL DEFAULT '',"
            " proc TEXT NOT NULL DEFAULT '',"
            " control TEXT NOT NULL DEFAULT '',"
            " grp TEXT NOT NULL DEFAULT '',"
            " user_name TEXT NOT NULL DEFAULT '',"
            " old_value TEXT NOT NULL DEFAULT '',"
            " new_value TEXT NOT NULL DEFAULT '')",
            "CREATE INDEX dolki_audit_at ON dolki_audit (at)",
            "CREATE INDEX dolki_audit_target ON dolki_audit (app, proc, control, grp)",
            "CREATE TABLE dolki_logins ("
            " id {serial},"
            " at TEXT NOT NULL,"
            " name TEXT NOT NULL,"
            " desk TEXT NOT NULL,"
            " outcome TEXT NOT NULL)",
            "CREATE INDEX dolki_logins_at ON dolki_logins (at)",
        } };
    // A file's trail is kept whole by the file itself: nothing of the
    // program's changes or removes a record.
    migration.sqliteSteps = {
        "CREATE TRIGGER dolki_audit_unchanged BEFORE UPDATE ON dolki_audit"
        " BEGIN SELECT RAISE(ABORT, 'el registro de auditoría no se cambia ni se borra'); END",
        "CREATE TRIGGER dolki_audit_kept BEFORE DELETE ON dolki_audit"
        " BEGIN SELECT RAISE(ABORT, 'el registro de auditoría no se cambia ni se borra'); END",
    };
    migration.convert = convertPasswords;
    return migration;
}

database::Migration personalProcedures()
{
    database::Migration migration { 4, "procedimientos recientes y favoritos",
        {
            "CREATE TABLE dolki_personal_procedures ("
            " user_name TEXT NOT NULL,"
            " app TEXT NOT NULL,"
            " proc TEXT NOT NULL,"
            " pinned INTEGER NOT NULL,"
            " last_used TEXT NOT NULL,"
            " seq INTEGER NOT NULL,"
            " PRIMARY KEY (user_name, app, proc))",
        } };
    migration.postgresSteps = {
        "GRANT SELECT, INSERT, UPDATE, DELETE ON dolki_personal_procedures TO PUBLIC",
        "ALTER TABLE dolki_personal_procedures ENABLE ROW LEVEL SECURITY",
        "CREATE POLICY own ON dolki_personal_procedures USING (user_name = qurvo_actor())"
        " WITH CHECK (user_name = qurvo_actor())",
    };
    return migration;
}

database::SchemaPart securityPart()
{
    database::SchemaPart part;
    part.component = "dolki";
    part.migrations = { securityTables(), accounts(), dolki::serverRoles(), personalProcedures() };
    part.needs = {
        { "dolki_users",
            { "name", "grp", "a_adi", "a_mod", "a_bor", "a_veronly", "password_hash", "full_name", "state",
                "last_login", "must_change", "password_salt", "password_check" } },
        { "dolki_groups", { "code", "description" } },
        { "dolki_procedure_rights", { "user_name", "app", "proc", "allowed" } },
        { "dolki_group_rights", { "grp", "app", "proc", "allowed" } },
        { "dolki_procedure_flags", { "app", "proc", "flag" } },
        { "dolki_control_answers", { "app", "proc", "control", "grp", "answer" } },
        { "dolki_login_failures", { "name", "failures", "first_at", "locked_until" } },
        { "dolki_settings", { "name", "value" } },
        { "dolki_secret", { "id", "secret", "decoy_limits" } },
        { "dolki_audit",
            { "id", "at", "actor", "desk", "action", "app", "proc", "control", "grp", "user_name", "old_value",
                "new_value" } },
        { "dolki_logins", { "id", "at", "name", "desk", "outcome" } },
        { "dolki_personal_procedures", { "user_name", "app", "proc", "pinned", "last_used", "seq" } },
    };
    part.unversioned = {
        { "dolki_users", { "name", "grp", "a_adi", "a_mod", "a_bor", "a_veronly", "password_hash" } },
        { "dolki_procedure_rights", { "user_name", "app", "proc", "allowed" } },
        { "dolki_procedure_flags", { "app", "proc", "flag" } },
        { "dolki_control_answers", { "app", "proc", "control", "grp", "answer" } },
    };
    return part;
}

const database::SchemaRegistration kRegistration(securityPart());

}
