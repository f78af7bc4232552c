// The data files' part of the application's database: one table per data
// file, its records by number; on a server, open to every desk's role. Before the database was versioned each table
// was made when its file was first opened, so a file of that time holds
// some of them; the first migration makes whichever are missing.

#include "Raxo.h"

#include "classlib/Schema.h"

namespace {

database::SchemaPart dataFiles()
{
    std::vector<database::TableShape> tables;
    std::vector<std::string> steps;
    for (auto label : raxo::accessLabels()) {
        tables.push_back({ std::string(label), { "id", "record" } });
        steps.push_back(
            "CREATE TABLE IF NOT EXISTS \"" + std::string(label) + "\" (id INTEGER PRIMARY KEY, record {binary})");
    }
    // On a shared server the data files are every desk's to read and write,
    // whatever role it connects with (the security tables are not).
    database::Migration desks { 2, "archivos de datos de los puestos", {} };
    for (auto label : raxo::accessLabels())
        desks.postgresSteps.push_back(
            "GRANT SELECT, INSERT, UPDATE, DELETE ON \"" + std::string(label) + "\" TO PUBLIC");
    database::SchemaPart part;
    part.component = "raxo";
    part.migrations = { { 1, "archivos de datos", std::move(steps) }, std::move(desks) };
    part.needs = tables;
    part.unversioned = std::move(tables);
    return part;
}

const database::SchemaRegistration kRegistration(dataFiles());

}
