#pragma once

// The codes of the errors that opening and using the application's database
// give (rt::Error::code). The messages name the file, or the server without
// any secret of the connection.

namespace DatabaseError {
inline constexpr int NoPath = 1;       // no path set and no home folder to put it in
inline constexpr int Folder = 2;       // the folder could not be made
inline constexpr int NotAFile = 3;     // a folder or other non-file stands at the path
inline constexpr int Create = 4;       // the new file could not be created
inline constexpr int Open = 5;         // SQLite could not open the file (rights, locks)
inline constexpr int NotADatabase = 6; // the file is no database, or a damaged one
inline constexpr int Vanished = 7;     // the session's database is gone, or replaced by one not ours
inline constexpr int NotOurs = 8;      // another application's database
inline constexpr int Newer = 9;        // ours, written by a newer version of the program
inline constexpr int Schema = 10;      // ours, but a table or column the program needs is missing
inline constexpr int Migration = 11;   // a migration failed; it was undone whole
inline constexpr int Query = 12;       // a statement failed
inline constexpr int Connection = 13;  // the server cannot be reached, refused the login, or the connection broke
inline constexpr int Location = 14;    // a connection string that cannot be used (unreadable, or carrying a password)
inline constexpr int Timeout
    = 15; // the server did not answer within the wait (ServerWaits.h), or the wait was given up
}
