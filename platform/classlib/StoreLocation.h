#pragma once

// Where the application's database is: a file (embedded SQLite, the default)
// or a PostgreSQL server that every desk shares. The program's database
// setting (--db, the settings file, $QURVO_DB) holds either:
//
//   a path                     /home/ana/.local/share/qurvo/qurvo.db
//   a connection URI           postgresql://servidor/qurvo, postgres://...
//   a connection string        host=servidor dbname=qurvo user=ana
//
// A value is a connection string when it starts with one of libpq's
// keywords and "=" (a file whose name looks so is reached as ./host=x); one
// that libpq then cannot read is refused, not taken for a path. The
// password never travels in the setting: libpq takes it from its own places
// (PGPASSFILE or ~/.pgpass, a service file), and a connection string that
// carries one (password=..., postgresql://user:secret@...) or a key
// password (sslpassword=...) is refused, saying why, without repeating it.
// What messages and the trace show of a server is its host, port, database
// and user, never the rest of the string.

#include "ClassLib.h"

#include "runtime/Result.h"

#include <string>
#include <string_view>

namespace database {

struct StoreLocation {
    enum class Kind {
        File,
        Server,
    };
    Kind kind = Kind::File;
    std::string value; // the path, or the connection string as given (UTF-8)
    std::string shown; // the path, or "servidor PostgreSQL host=... port=... dbname=... user=..."
    std::string host, port, dbname, user, service; // a server's, as libpq reads them; empty when not given
};

// Whether `value` is a connection URI or string rather than a path.
CL_API bool namesAServer(std::string_view value);

// Reads the setting. A server's string that libpq cannot read, or one that
// carries a password, is an error of code DatabaseError::Location.
CL_API rt::Result<StoreLocation> readLocation(const std::string& value);

}
