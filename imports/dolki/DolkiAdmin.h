#pragma once

// DOLKI's security tables at the level of the system's own calls: users
// with their action rights, procedure rights, procedure flags and control
// answers. The tests, the demo data, the WAM045 window and the host use it;
// the administration of accounts is Accounts.h, the security questions
// themselves O_VERIFI, LEERSPR and LEERSCC (Dolki.h).
//
// Texts are Windows-1252. Names are stored without trailing blanks;
// procedure names are stored upper-cased, so that "Qurvo:TreeApp" and
// "QURVO:TREEAPP" are one procedure. A name with a control character is
// refused. Every statement binds its values. Every change is made by the
// program itself (the audit trail says "sistema") unless an Actor is given
// (Accounts.h), and is written with its record in the audit trail; a failed
// call changes nothing. Its error has a code of DolkiError below or of
// classlib/DatabaseError.h (the database could not be opened or read) and a
// message for the user.

#include "runtime/Export.h"
#include "runtime/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#define DOLKI_API RT_API

namespace DolkiError {
inline constexpr int Invalid = 101;       // a name or value that the tables cannot hold
inline constexpr int Refused = 102;       // LOGIN: unknown user or wrong password
inline constexpr int NoSecret = 103;      // no password hash or random password could be made
inline constexpr int PasswordsFile = 104; // the demo passwords could not be kept
inline constexpr int NotAllowed = 105;    // the one who asks may not make this change
inline constexpr int Weak = 106;          // a new password that the quality rules refuse
inline constexpr int MustChange = 107;    // LOGIN: the password is right but must be changed first
}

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

class Actor;

// Creates (or replaces the group, rights and password of) a user, who is
// active and need not change the password; the group is made when missing.
// The password is stored as Password.h says; an empty one is refused.
DOLKI_API rt::Result<void> addUser(
    std::string_view name, std::string_view group, const Rights& rights, std::string_view password);
// The user, or nullopt when there is none of that name.
DOLKI_API rt::Result<std::optional<UserRecord>> findUser(std::string_view name);

// Gives (allowed = true) or takes away the right of `user` to `procedure` of `app`.
DOLKI_API rt::Result<void> grant(std::string_view user, std::string_view app, std::string_view procedure, bool allowed);

// The procedure-security flag LEERSPR answers ("1": rights are checked).
DOLKI_API rt::Result<void> setProcedureFlag(std::string_view app, std::string_view procedure, std::string_view flag);
// The same, made by `actor`, who needs the right to administer (Accounts.h).
DOLKI_API rt::Result<void> setProcedureFlag(
    const Actor& actor, std::string_view app, std::string_view procedure, std::string_view flag);

// The two-character answer LEERSCC gives (SCCNOEJEC, SCCVER), e.g. "1D"
// disabled, "1 " hidden. Longer answers are cut at two characters.
DOLKI_API rt::Result<void> setControlAnswer(std::string_view app, std::string_view procedure, std::string_view control,
    std::string_view group, std::string_view answer);
// The same, made by `actor`, who needs the right WAM045 of `app`.
DOLKI_API rt::Result<void> setControlAnswer(const Actor& actor, std::string_view app, std::string_view procedure,
    std::string_view control, std::string_view group, std::string_view answer);
// The stored answer, two characters, or nullopt when none is stored.
DOLKI_API rt::Result<std::optional<std::string>> controlAnswer(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group);
// Removes a stored answer (so that LEERSCC answers "  " again).
DOLKI_API rt::Result<void> clearControlAnswer(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group);
DOLKI_API rt::Result<void> clearControlAnswer(const Actor& actor, std::string_view app, std::string_view procedure,
    std::string_view control, std::string_view group);

// Brings the database up to date and, when the users table is empty,
// creates the demo application "SISDOC" with the users "admin",
// "consultas" and "invitado", in the groups ADM, CON and INV that hold
// their rights. Their passwords are generated at random,
// printed once to stderr and kept only in demoPasswordsPath() (mode 0600).
// Gives the passwords file's path.
DOLKI_API rt::Result<std::string> ensureDemoData();

// The file beside the database holding the demo users' generated passwords,
// one "user password" line each.
DOLKI_API std::string demoPasswordsPath();

}
