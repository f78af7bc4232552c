#pragma once

// The application's database: the data files (RAXO) and the security tables
// (DOLKI), opened here for both. It is an SQLite file on this machine, or a
// PostgreSQL database that every desk shares (StoreLocation.h); the same
// schema and migrations serve both (Schema.h).
//
// Its location is the one the program sets, else $QURVO_DB, else
// $XDG_DATA_HOME/qurvo/qurvo.db (~/.local/share/qurvo/qurvo.db).
//
// A file: on its
// first use in a session a missing file is created, readable by its owner
// only (0600), in a folder made for the owner alone (0700); once the
// session has opened it, a missing file is an error and nothing is made in
// its place. An existing file readable by others is brought back to 0600
// with a warning. Something that is not our database is never touched: a
// folder in its place, a file SQLite does not recognise, a damaged one,
// another application's database or one of a newer version of the program
// is reported and left exactly as it was.
//
// A server: each open is a new connection (libpq, its password from libpq's
// own places); a server that cannot be reached or refuses the login is an
// error of code DatabaseError::Connection. A database that is not ours, or
// of a newer version, is refused as a file is; once the session has used
// it, one found empty is not filled again.
//
// A location is examined once per process: the first open brings the
// schema up to date (Schema.h) and keeps the store's stamp
// (StoreConnection::stamp: its mark, format, migrations and the version of
// its tables). A later open reads the stamp alone, and examines the store
// again only when it changed, or when the registered parts did; so a store
// that vanished, was replaced or changed is refused as at the first open.

#include "ClassLib.h"
#include "DatabaseError.h"
#include "StoreConnection.h"

#include "runtime/Result.h"

#include <filesystem>
#include <memory>
#include <string>

namespace database {

CL_API void setPath(std::string utf8);
// The setting as given: a path or a connection string (no password in it).
CL_API std::string path();
// The location for messages and the trace: the path, or the server without
// anything secret of its string.
CL_API std::string shownPath();

// Makes the folders of `folder` that are missing, each for its owner alone
// (0700); true when `folder` is a folder then.
CL_API bool makeFolders(const std::filesystem::path& folder);

struct Opened {
    std::unique_ptr<StoreConnection> connection;
    std::string where; // the file's path, or the server as shownPath() says it; UTF-8
};

// Safe to call from any thread; each call gives a connection of its own.
CL_API rt::Result<Opened> open();

// Whether a kept connection's store is still as its location's examination
// found it: its stamp is read where that costs no round trip (a file's
// header); a server's connection is taken as it is while its link is up.
CL_API bool stillExamined(StoreConnection& store, const std::string& location);

}
