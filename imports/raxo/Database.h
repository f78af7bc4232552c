#pragma once

// Opening the application's database (raxo::databasePath()), for RAXO's data
// files and DOLKI's security tables alike.
//
// A missing database is created, readable by its owner only (0600), in a
// folder made for the owner alone (0700). Something that is not a database
// is never touched: a folder in its place, a file that SQLite does not
// recognise or a damaged one is reported and left exactly as it was.

#include "Raxo.h"

#include <string>

struct sqlite3;

namespace raxo {

enum class DatabaseFailure {
    None,
    NoPath,       // no path set and no home folder to put it in
    Folder,       // the folder could not be made
    NotAFile,     // a folder or other non-file stands at the path
    Create,       // the new file could not be created
    Open,         // SQLite could not open the file (rights, locks)
    NotADatabase, // the file is no database, or a damaged one
};

struct DatabaseOpen {
    sqlite3* db = nullptr; // the caller closes it with sqlite3_close
    DatabaseFailure failure = DatabaseFailure::None;
    std::string error;     // UTF-8, for the user; names the path
    std::string path;      // UTF-8
};

RAXO_API DatabaseOpen openDatabase();

}
