#include "Output.h"

#include "classlib/DatabaseError.h"
#include "classlib/StoreLocation.h"
#include "raxo/Raxo.h"

#include <cstdio>

#include <pwd.h>
#include <unistd.h>

namespace admin {

dolki::Actor toolActor()
{
    const uid_t uid = ::geteuid();
    const passwd* entry = ::getpwuid(uid);
    return dolki::Actor::tool("unix:" + (entry && entry->pw_name ? std::string(entry->pw_name) : std::to_string(uid)));
}

std::string shownDatabase() { return raxo::shownDatabasePath(); }

int refused(const rt::Error& error)
{
    // A desk's role cannot make tables: on a server the migrations are the
    // owner's to apply.
    if (error.code == DatabaseError::Migration && database::namesAServer(raxo::databasePath()))
        return refused(error.message
            + " En un servidor, las tablas las pone al día el rol dueño de la base de datos: qurvo-admin upgrade"
              " con ese rol.");
    return refused(error.message);
}

int refused(std::string_view message)
{
    std::fprintf(stderr, "qurvo-admin: %.*s\n", static_cast<int>(message.size()), message.data());
    return kRefused;
}

int misused(const Invocation& invocation, std::string_view why)
{
    const std::string text = usageText(why, invocation.verb);
    std::fputs(text.c_str(), stderr);
    return kUsage;
}

int done(std::string_view message)
{
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    return kDone;
}

void printData(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int printListing(const Invocation& invocation, const Listing& listing)
{
    printData(render(listing, invocation.format));
    return kDone;
}

int printRecord(const Invocation& invocation, const Listing& listing)
{
    printData(renderRecord(listing, invocation.format));
    return kDone;
}

}
