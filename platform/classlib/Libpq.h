#pragma once

// PostgreSQL's client library, loaded on first use (Libpq.cpp): the class
// library calls libpq-fe.h's functions as ever, and a program whose
// database is a file never loads libpq. Internal to the class library.

#include <string>

namespace database::pq {

// Whether libpq could be loaded (it is, on the first call).
bool available();
// Why not, for messages; empty when it could.
const std::string& unavailableReason();

}
