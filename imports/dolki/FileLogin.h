#pragma once

// The login's rules on a database file, where this process is the only one
// that could enforce them: the same as the server's own functions
// (ServerRoles.cpp), written here in C++. Each runs in one transaction.
// Internal to the module.

#include "DolkiAdmin.h"

#include <string>

namespace dolki::filelogin {

// What the login's questions are answered with (Login.h).
struct Answer {
    std::string outcome; // "aceptado", "rechazado", "bloqueado", "debe-cambiar"
    std::string group;
    Rights rights;
};

// The salt a login hashes the typed password with: the user's, or the
// decoy of a name nobody has; and how long a refusal waits.
struct Salt {
    std::string salt;
    long delayMs = 0;
};
rt::Result<Salt> saltFor(const std::string& name);

// The attempt with `proof` (Password.h), counted, recorded in the history.
rt::Result<Answer> login(const std::string& name, const std::string& proof);

// A new password for `name` whose current one gives `currentProof`: a
// change by the person (the forced change at login included, which it
// ends), or, with `upgrade`, the same password hashed at today's limits.
// "cambiada", or "rechazado" when the current one is wrong (a failure,
// counted as a login's).
rt::Result<std::string> setPassword(
    const std::string& name, const std::string& currentProof, const std::string& fresh, bool upgrade);

// A setting of dolki_settings as a number, `fallback` when absent.
rt::Result<long> setting(std::string_view name, long fallback);

}
