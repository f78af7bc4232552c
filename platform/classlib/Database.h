#pragma once

// The application's database: one SQLite file for the data files (RAXO)
// and the security tables (DOLKI), opened here for both.
//
// Its path is the one the program sets, else $QURVO_DB, else
// $XDG_DATA_HOME/qurvo/qurvo.db (~/.local/share/qurvo/qurvo.db). On its
// first use in a session a missing file is created, readable by its owner
// only (0600), in a folder made for the owner alone (0700); once the
// session has opened it, a missing file is an error and nothing is made in
// its place. An existing file readable by others is brought back to 0600
// with a warning. Something that is not our database is never touched: a
// folder in its place, a file SQLite does not recognise, a damaged one,
// another application's database or one of a newer version of the program
// is reported and left exactly as it was. Every open brings the schema up
// to date (Schema.h).

#include "ClassLib.h"
#include "DatabaseError.h"
#include "SqliteHandles.h"

#include "runtime/Result.h"

#include <string>

namespace database {

CL_API void setPath(std::string utf8);
CL_API std::string path();

struct Opened {
    SqliteDb db;
    std::string path; // UTF-8
};

// Safe to call from any thread; each call gives a connection of its own.
CL_API rt::Result<Opened> open();

}
