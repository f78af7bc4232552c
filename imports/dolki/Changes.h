#pragma once

// What every change of the security tables goes through: who may make it,
// and its record in the audit trail, written in the change's transaction.
// Internal to the module.

#include "Accounts.h"

#include <functional>
#include <string>
#include <string_view>

namespace dolki::changes {

enum class Need {
    Administer,     // DOLKI:ADMIN in some application
    DefineControls, // WAM045 in the application of the change
    Translate,      // O_TRAERTF in the application of the change
};

// The name the trail records for `actor` when it may do what `need` asks
// (a person: the one logged in, with the right; a tool or the program:
// its own name), else the refusal.
rt::Result<std::string> actingAs(const Actor& actor, Need need, std::string_view app = {});

// Whether `user` may run `procedure` of `app`, as O_VERIFI answers from the
// tables (keys as the tables hold them, UTF-8).
rt::Result<bool> holds(const std::string& user, const std::string& app, const std::string& procedure);

// What a record names, as the tables hold it (UTF-8).
struct Target {
    std::string app = {};
    std::string procedure = {};
    std::string control = {};
    std::string group = {};
    std::string user = {};
};
// One record of the trail, in the thread's transaction.
rt::Result<void> record(const std::string& actor, std::string_view action, const Target& target,
    std::string_view before = {}, std::string_view after = {});

// A change made outside the store (a file) with its record: the record is
// written first, then `change` runs, in one transaction; a failed change
// undoes the record, and a record that cannot be written keeps the change
// from being made. Should the transaction fail once the change is made,
// `undo` puts it back.
rt::Result<void> recorded(const Actor& actor, Need need, std::string_view action, const Target& target,
    std::string_view before, std::string_view after, const std::function<rt::Result<void>()>& change,
    const std::function<void()>& undo);

// UTC, "YYYY-MM-DDTHH:MM:SSZ": now, and `minutes` from now.
std::string now();
std::string minutesFromNow(long minutes);
// This desk, as the trail and the history name it: the host name.
const std::string& desk();

// The refusal of a change the one who asks may not make.
rt::Error notAllowed(std::string why);
rt::Error invalid(std::string why);

// Checks of what a change is given (UTF-8). A user's name: 1 to 32
// letters, digits or ". _ - @"; a group's code: 1 to 4 of them but "@"; a free
// text: printable, Windows-1252, at most `limit` characters.
rt::Result<void> checkUserName(std::string_view name);
rt::Result<void> checkGroupCode(std::string_view code);
rt::Result<void> checkText(std::string_view text, std::size_t limit, std::string_view what);
// A procedure's name as the tables hold it: upper-cased UTF-8.
rt::Result<std::string> procedureKey(std::string_view utf8);

}
