#pragma once

// What the verbs say, and to whom. Standard output carries data only: the
// lists and the one-time passwords, so that a script can take them. What
// is said to the person (what was done, what was refused and why) goes to
// standard error; a refusal is prefixed "qurvo-admin: ".

#include "Command.h"

#include "dolki/Accounts.h"
#include "runtime/Result.h"

#include <string>
#include <string_view>

namespace admin {

// The one who acts, as the audit trail names it: "unix:" and the login name
// of the Unix user the tool runs as.
dolki::Actor toolActor();

// The database as messages name it.
std::string shownDatabase();

// Says `error` (the module's own message) and gives kRefused.
int refused(const rt::Error& error);
int refused(std::string_view message);
// Says what cannot be read of the command line, with the verb's usage,
// and gives kUsage.
int misused(const Invocation& invocation, std::string_view why);
// Says what was done and gives kDone.
int done(std::string_view message);

void printData(std::string_view text);
// A list, or one record, in the invocation's format.
int printListing(const Invocation& invocation, const Listing& listing);
int printRecord(const Invocation& invocation, const Listing& listing);

}
