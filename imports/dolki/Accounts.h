#pragma once

// The administration of DOLKI's accounts: users, groups, rights and
// passwords, and the office's login settings. One set of rules below both
// of its faces (the qurvo-admin tool and the frame's administration
// window): each change says who makes it (Actor), is checked against what
// that one may do, and is written in one transaction with its record in the
// audit trail (Audit.h); a refused or failed change writes nothing. On a
// shared server the server checks the same again: a desk's connection can
// do no more than its session's person may (ServerRoles.cpp).
//
// Texts are UTF-8. Names are checked before anything is written: a user's
// name is 1 to 32 letters, digits or ". _ - @" that Windows-1252 can hold,
// a group's code 1 to 4 of them but "@" (it travels in WAM:Grupo,
// STRING(4), and "@name" names a user where either may stand). Procedure
// names are stored upper-cased. Times are UTC, "YYYY-MM-DDTHH:MM:SSZ".
//
// Errors have a code of DolkiError (DolkiAdmin.h) or of
// classlib/DatabaseError.h and a message for the person.

#include "DolkiAdmin.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dolki {

// Who makes a change.
class DOLKI_API Actor {
public:
    enum class Kind {
        Person,  // the person logged in in this process: what their rights let them
        Tool,    // the database owner's own tool, run by someone of the machine; on a server
                 // only on the role that owns the tables (another is refused, NotAllowed)
        Program, // the program itself: what a new database starts with
    };
    static Actor person();
    // `who` names the one who runs it, as the audit trail shows it ("unix:ana").
    static Actor tool(std::string who);
    static Actor program();

    Kind kind() const { return m_kind; }
    // The tool's or the program's name; a person's is read when a change is made.
    const std::string& name() const { return m_name; }

private:
    Actor(Kind kind, std::string name)
        : m_kind(kind)
        , m_name(std::move(name))
    {
    }
    Kind m_kind;
    std::string m_name;
};

enum class UserState {
    Active,
    Locked,
    Removed, // can no longer log in; the name stays, and cannot be taken again
};
// "activo", "bloqueado", "eliminado": as the tables, the lists and the trail say it.
DOLKI_API std::string_view stateName(UserState state);

struct Account {
    std::string name;
    std::string fullName;
    std::string group;
    UserState state = UserState::Active;
    std::string lastLogin;   // empty: never
    bool mustChange = false; // the password must be changed at the next login
    std::string lockedUntil; // locked after failed logins until then; empty: not so
};

struct GroupInfo {
    std::string code;
    std::string description;
    int members = 0; // users of the group who are not removed
};

// A right is given to a group, or to one user ("@name" in the tool) as an
// exception that wins over the group's.
struct Grantee {
    enum class Kind {
        Group,
        User,
    };
    Kind kind = Kind::Group;
    std::string name;
};

enum class RightChange {
    Grant,  // the procedure is allowed
    Refuse, // a user's own refusal, which wins over the group's right; for a group, as Clear
    Clear,  // nothing stored: a group's right is gone, a user follows the group again
};

struct RightEntry {
    Grantee who;
    std::string app;
    std::string procedure;
    bool allowed = false;
    // For a list of one user's rights: whether this entry is what O_VERIFI
    // answers for the user (a user's own entry wins over the group's).
    bool inForce = true;
};

// The rights of the program itself (administration and the security tools)
// beside the menu's procedures, the first administrator's group gets all of them.
inline constexpr std::string_view kAdministerProcedure = "DOLKI:ADMIN";

// Users. createUser and resetPassword give the one-time password: the one
// given (which must pass the quality rules), or a new random one; the user
// must choose another at the next login.
DOLKI_API rt::Result<std::string> createUser(const Actor& actor, std::string_view name, std::string_view group,
    std::string_view fullName, std::optional<std::string_view> firstPassword = std::nullopt);
DOLKI_API rt::Result<void> lockUser(const Actor& actor, std::string_view name);
// Unlocks an account locked by hand or by failed logins.
DOLKI_API rt::Result<void> unlockUser(const Actor& actor, std::string_view name);
DOLKI_API rt::Result<void> removeUser(const Actor& actor, std::string_view name);
DOLKI_API rt::Result<std::string> resetPassword(
    const Actor& actor, std::string_view name, std::optional<std::string_view> given = std::nullopt);
DOLKI_API rt::Result<void> moveUser(const Actor& actor, std::string_view name, std::string_view group);
DOLKI_API rt::Result<std::vector<Account>> listUsers(const Actor& actor);
DOLKI_API rt::Result<std::optional<Account>> findAccount(const Actor& actor, std::string_view name);

// Groups: anyone may list them (the security definition offers them).
DOLKI_API rt::Result<void> addGroup(const Actor& actor, std::string_view code, std::string_view description);
DOLKI_API rt::Result<std::vector<GroupInfo>> listGroups();

// Rights, of application `app`.
DOLKI_API rt::Result<void> changeRight(
    const Actor& actor, const Grantee& who, std::string_view app, std::string_view procedure, RightChange change);
// Every stored right, or those of one group, or those that concern one
// user (their own and their group's, with inForce telling which counts).
DOLKI_API rt::Result<std::vector<RightEntry>> listRights(
    const Actor& actor, const std::optional<Grantee>& of = std::nullopt);

// Whether `user` administers: holds DOLKI:ADMIN in some application.
DOLKI_API rt::Result<bool> administers(std::string_view user);

// The logged-in person's own password, changed: the current one must be
// right (a wrong one counts as a failed login), the new one must pass the
// quality rules.
DOLKI_API rt::Result<void> changeOwnPassword(std::string_view current, std::string_view fresh);
// The quality rules: Linux's own (libpwquality and /etc/security/pwquality.conf),
// and neither the login name nor the current password. The error says which
// rule was broken (DolkiError::Weak).
DOLKI_API rt::Result<void> checkQuality(std::string_view password, std::string_view user, std::string_view current);

// The office's login settings: bloqueo_intentos (failures that lock, 5),
// bloqueo_ventana_minutos (within how long, 15), bloqueo_minutos (for how
// long; 0: until unlocked by hand, 15), rechazo_espera_ms (what every
// refusal waits, 1000) and accesos_dias (how long the login history is
// kept, 400).
DOLKI_API rt::Result<std::vector<std::pair<std::string, std::string>>> listSettings();
DOLKI_API rt::Result<void> changeSetting(const Actor& actor, std::string_view name, std::string_view value);

// A database with no users gets the administrator "admin" in group "ADM",
// holding every right of application "SISDOC", with a one-time password:
// it is given back (nullopt when the database had users already).
DOLKI_API rt::Result<std::optional<std::string>> ensureAdministrator(const Actor& actor);

// What the installed program starts a new database with: the database
// brought up to date and, when it has no users, the administrator alone
// (ensureAdministrator, by the program), whose one-time password is printed
// once to stderr and kept only in firstPasswordPath() (mode 0600, beside
// the database, or in the desk's data folder for a server) until that
// password is replaced (forgetFirstPassword). Gives the file's path.
DOLKI_API rt::Result<std::string> ensureFirstAdministrator();
DOLKI_API std::string firstPasswordPath();
// Removes firstPasswordPath() when it holds the password of `user`, who
// has just chosen another: what it holds opens nothing any more.
DOLKI_API void forgetFirstPassword(std::string_view user);

}
