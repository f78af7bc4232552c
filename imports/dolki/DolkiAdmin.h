#pragma once

// Management of DOLKI's security tables: users, procedure rights, procedure
// flags and control answers. The tests, the WAM045 window and the host use
// it; the security questions themselves are O_VERIFI, LEERSPR and LEERSCC.
//
// Texts are Windows-1252. Names are stored without trailing blanks;
// procedure names are stored upper-cased, so that "Qurvo:TreeApp" and
// "QURVO:TREEAPP" are one procedure. Every statement binds its values.
// Functions return false (and change nothing) when the database cannot be
// opened or a value is refused; lastError() then says why.

#include "runtime/Export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define DOLKI_API RT_API

namespace dolki {

struct Rights {
    uint8_t a_adi = 0;
    uint8_t a_mod = 0;
    uint8_t a_bor = 0;
    uint8_t a_veronly = 0;
};

struct UserRecord {
    std::string name;  // Windows-1252, clipped
    std::string group; // Windows-1252, clipped
    Rights rights;
};

// Creates (or replaces the group, rights and password of) a user. The
// password is stored only as a libsodium crypto_pwhash_str hash; an empty
// password is refused.
DOLKI_API bool addUser(std::string_view name, std::string_view group, const Rights& rights,
    std::string_view password);
DOLKI_API std::optional<UserRecord> findUser(std::string_view name);

// Gives (allowed = true) or takes away the right of `user` to `procedure` of `app`.
DOLKI_API bool grant(std::string_view user, std::string_view app, std::string_view procedure, bool allowed);

// The procedure-security flag LEERSPR answers ("1": rights are checked).
DOLKI_API bool setProcedureFlag(std::string_view app, std::string_view procedure, std::string_view flag);

// The two-character answer LEERSCC gives (SCCNOEJEC, SCCVER), e.g. "1D"
// disabled, "1 " hidden. Longer answers are cut at two characters.
DOLKI_API bool setControlAnswer(std::string_view app, std::string_view procedure, std::string_view control,
    std::string_view group, std::string_view answer);
// The stored answer, two characters, or nullopt when none is stored.
DOLKI_API std::optional<std::string> controlAnswer(std::string_view app, std::string_view procedure,
    std::string_view control, std::string_view group);
// Removes a stored answer (so that LEERSCC answers "  " again).
DOLKI_API bool clearControlAnswer(std::string_view app, std::string_view procedure, std::string_view control,
    std::string_view group);

// Creates the security tables if they are missing and, when the users
// table is empty, the demo application "SISDOC" with the users "admin",
// "consultas" and "invitado". Their passwords are generated at random,
// printed once to stderr and kept only in demoPasswordsPath() (mode 0600).
// Returns the passwords file's path, or an empty string on failure.
DOLKI_API std::string ensureDemoData();

// The file beside the database holding the demo users' generated passwords,
// one "user password" line each.
DOLKI_API std::string demoPasswordsPath();

// Why the calling thread's last failed call failed, for the user (UTF-8).
DOLKI_API std::string lastError();

}
