#pragma once

// The application's database schema, in parts: each module that keeps
// tables in the database (RAXO its data files, DOLKI its security tables)
// registers one part with its migrations, numbered 1, 2, ... Opening the
// database brings every registered part up to date:
//
// - the store must be ours (marked so) or unmarked; an unmarked store is
//   taken only when it is empty, or when each of its tables is one that a
//   part held before the database was versioned, with at least the columns
//   it had then; anything else is refused before anything is written;
// - a part that the store holds at a version newer than this program knows
//   is refused, before anything is written;
// - each missing migration is applied in a transaction of its own and
//   recorded in the table qurvo_migrations (component, version, name); a
//   migration that fails is undone whole;
// - then every table and column that the parts need must be there; the
//   error names the first one missing.
//
// Migration steps are plain SQL that every store takes (SchemaStore.h),
// then the steps of the store at hand alone (what one store has and the
// other lacks: a server's grants and functions, a file's triggers), then a
// conversion of the rows written in C++ where SQL alone cannot say it, all
// in the migration's one transaction. The first migration of a part that
// had tables before versioning creates them with CREATE TABLE IF NOT
// EXISTS, so that it also serves such a file.

#include "ClassLib.h"
#include "SchemaStore.h"

#include "runtime/Result.h"

#include <functional>
#include <string>
#include <vector>

namespace database {

// The layout of qurvo_migrations that this program writes; a store marked
// with a higher one is refused.
inline constexpr long kSchemaFormat = 1;

struct TableShape {
    std::string name;
    std::vector<std::string> columns;
};

struct Migration {
    int version = 0;
    std::string name;                                           // what it does, for messages and the table
    std::vector<std::string> steps;                             // one statement each
    std::vector<std::string> sqliteSteps = {};                  // after `steps`, on an SQLite file only
    std::vector<std::string> postgresSteps = {};                // after `steps`, on a PostgreSQL server only
    std::function<rt::Result<void>(SchemaStore&)> convert = {}; // last, when set
};

struct SchemaPart {
    std::string component;               // "raxo", "dolki"
    std::vector<Migration> migrations;   // versions 1, 2, ... in order
    std::vector<TableShape> needs;       // what the code uses, once every migration is in
    std::vector<TableShape> unversioned; // what a file written before versioning holds
};

// Keeps `part` registered from construction to destruction (a module's
// load to its unload).
class CL_API SchemaRegistration {
public:
    explicit SchemaRegistration(SchemaPart part);
    ~SchemaRegistration();
    SchemaRegistration(const SchemaRegistration&) = delete;
    SchemaRegistration& operator=(const SchemaRegistration&) = delete;

private:
    SchemaPart m_part;
};

enum class UnmarkedStore {
    Take,   // a store this session has not used yet
    Refuse, // the session's store, replaced by one that is not ours
};

// A number that changes whenever a part is registered or withdrawn: an
// examination of a store made before holds only for the parts of its time.
CL_API unsigned long partsGeneration();

// Brings the store up to date with every registered part, as above.
// Errors have the codes of DatabaseError.h.
CL_API rt::Result<void> bringUpToDate(SchemaStore& store, UnmarkedStore unmarked);

// Everything that bringUpToDate() would refuse the store for, found by
// reading alone: nothing is written, and a store that passes may still
// need migrations. True when it needs nothing at all: marked as ours, every
// migration applied, every part's tables and columns there, so that
// bringUpToDate() would write nothing.
CL_API rt::Result<bool> examineStore(SchemaStore& store, UnmarkedStore unmarked);

}
