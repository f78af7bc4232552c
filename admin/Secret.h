#pragma once

// Passwords through the tool: never on its command line. A password given
// comes from standard input, its first line without the line's end (at a
// terminal, asked for without echo); a password made is written to
// standard output alone on its line, straight to the descriptor, so that no
// buffer of the tool's keeps a copy. Every copy is wiped when done.

#include "runtime/Result.h"

#include <string>

namespace admin {

// The code of an error reading the password.
inline constexpr int kReadFailed = 1;

rt::Result<std::string> readPassword();
void writePassword(const std::string& password);
void wipe(std::string& secret);

// Holds a secret and wipes it when it goes.
class Wiped {
public:
    explicit Wiped(std::string secret)
        : m_secret(std::move(secret))
    {
    }
    ~Wiped() { wipe(m_secret); }
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;

    const std::string& get() const { return m_secret; }

private:
    std::string m_secret;
};

}
