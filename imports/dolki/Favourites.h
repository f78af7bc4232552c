#pragma once

// The procedures a person started lately and those they pinned, kept per
// person in the store so that they follow the person to any desk. Each
// call is for the person logged in in this process (Login.h); with nobody
// logged in it is refused. On a shared server a desk's connection reads and
// writes only its own person's rows (ServerRoles.cpp).
//
// Procedure names are taken as the menu holds them and stored upper-cased;
// texts are Windows-1252, as the launcher's are.

#include "DolkiAdmin.h"

#include <string>
#include <string_view>
#include <vector>

namespace dolki {

struct PersonalProcedures {
    std::vector<std::string> recent;     // the latest first, at most kRecentKept
    std::vector<std::string> favourites; // in the order they were pinned
};

inline constexpr std::size_t kRecentKept = 10;

DOLKI_API rt::Result<PersonalProcedures> personalProcedures(std::string_view app);
// A procedure started: the first of the recent ones.
DOLKI_API rt::Result<void> noteStarted(std::string_view app, std::string_view procedure);
// Pins a procedure, or unpins a pinned one; gives whether it is pinned now.
DOLKI_API rt::Result<bool> toggleFavourite(std::string_view app, std::string_view procedure);

}
