// DOLKI's part of the application's database: users, procedure rights,
// procedure flags and control answers. The first migration is the layout
// these tables had before the database was versioned, so that a file of
// that time is taken as it is.

#include "classlib/Schema.h"

namespace {

database::SchemaPart securityTables()
{
    database::SchemaPart part;
    part.component = "dolki";
    part.migrations = { { 1, "tablas de seguridad",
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
        } } };
    part.needs = {
        { "dolki_users", { "name", "grp", "a_adi", "a_mod", "a_bor", "a_veronly", "password_hash" } },
        { "dolki_procedure_rights", { "user_name", "app", "proc", "allowed" } },
        { "dolki_procedure_flags", { "app", "proc", "flag" } },
        { "dolki_control_answers", { "app", "proc", "control", "grp", "answer" } },
    };
    part.unversioned = part.needs;
    return part;
}

const database::SchemaRegistration kRegistration(securityTables());

}
