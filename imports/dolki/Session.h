#pragma once

// The person logged in in this process, from a good login to the log-off:
// one at a time, whatever thread asks. On a shared server the login also
// opened a session there, named by a random token that only this process
// holds; every connection of the module hands the server that token
// (Store.h), and the server's rules let the connection do what that person
// may and no more. A session opened for a password that must be changed
// first is restricted: it serves that change alone.
//
// Internal to the module.

#include <cstdint>
#include <optional>
#include <string>

namespace dolki::session {

struct Person {
    std::string name;  // UTF-8, as the tables hold it
    std::string group; // UTF-8
    bool restricted = false;
};

void begin(Person person, std::string token);
// The same person, no longer restricted (the password was changed).
void unrestrict();
// Forgets the person; the server's session is ended by the caller first.
void forget();
// Forgets the server's token alone (its session has ended there).
void dropToken();
std::optional<Person> current();
// The server's token, empty when there is none (no session, or a file).
std::string token();

}
