/*
 * Keeps, for the person logged in, the procedures of an application started lately and those
 * pinned as favourites. Both lists live in one table, with one row per user, application and
 * procedure: last_used and seq place it among the recent ones, pinned among the favourites. An
 * empty last_used or a zero pinned means the row is not in that list, and a row in neither is
 * deleted. Reads and changes alike first take their keys from the session, and each change runs
 * its statements in one transaction.
 */
#include "Favourites.h"

#include "Changes.h"
#include "Session.h"
#include "Store.h"

#include "runtime/Cp1252.h"

namespace dolki {

namespace {

using store::Name;
using store::Text;
using store::Utf8;

// Key values in the form the table holds them, ready to be bound as Utf8.
struct Keys {
    std::string user, app, procedure;
};

// The user's name comes from the session and not from the caller, so these functions reach only
// the rows of whoever is logged in. A restricted session is refused just like no session.
rt::Result<Keys> keysOf(std::string_view app, std::string_view procedure)
{
    const auto person = session::current();
    if (!person || person->restricted)
        return changes::notAllowed("Nadie ha iniciado sesión.");
    Keys keys { person->name, {}, {} };
    auto appKey = store::keyOf(Text { app });
    if (!appKey)
        return appKey.error();
    keys.app = std::move(*appKey);
    // Listing passes no procedure, and its key then stays empty.
    if (!procedure.empty()) {
        auto procedureKey = store::keyOf(Name { procedure });
        if (!procedureKey)
            return procedureKey.error();
        keys.procedure = std::move(*procedureKey);
    }
    return keys;
}

}

// A procedure both started lately and pinned appears in both lists. If either read fails the error
// is returned, not half an answer.
rt::Result<PersonalProcedures> personalProcedures(std::string_view app)
{
    auto keys = keysOf(app, {});
    if (!keys)
        return keys.error();
    PersonalProcedures found;
    auto recent = store::eachRow("SELECT proc FROM dolki_personal_procedures WHERE user_name = ?1 AND app = ?2"
                                 " AND last_used <> '' ORDER BY last_used DESC, seq DESC LIMIT ?3",
        { Utf8 { keys->user }, Utf8 { keys->app }, int64_t { kRecentKept } },
        [&](const store::Row& row) { found.recent.push_back(rt::fromUtf8(row[0])); });
    if (!recent)
        return recent.error();
    // Ascending pinned numbers give the order in which the favourites were pinned.
    auto pinned = store::eachRow("SELECT proc FROM dolki_personal_procedures WHERE user_name = ?1 AND app = ?2"
                                 " AND pinned <> 0 ORDER BY pinned",
        { Utf8 { keys->user }, Utf8 { keys->app } },
        [&](const store::Row& row) { found.favourites.push_back(rt::fromUtf8(row[0])); });
    if (!pinned)
        return pinned.error();
    return found;
}

// Records a start in three steps that build on each other: the row is added or renewed, starts
// beyond the latest kRecentKept are blanked, and rows left with nothing to hold are deleted. On a
// conflict pinned is not touched, so starting a favourite keeps its place.
rt::Result<void> noteStarted(std::string_view app, std::string_view procedure)
{
    auto keys = keysOf(app, procedure);
    if (!keys)
        return keys.error();
    return store::inTransaction([&]() -> rt::Result<void> {
        // seq orders starts within one second.
        if (auto done = store::run(
                "INSERT INTO dolki_personal_procedures (user_name, app, proc, pinned, last_used, seq)"
                " VALUES (?1, ?2, ?3, 0, ?4, (SELECT COALESCE(max(seq), 0) + 1 FROM dolki_personal_procedures"
                " WHERE user_name = ?1)) ON CONFLICT (user_name, app, proc) DO UPDATE SET last_used = "
                "excluded.last_used,"
                " seq = excluded.seq",
                { Utf8 { keys->user }, Utf8 { keys->app }, Utf8 { keys->procedure }, Utf8 { changes::now() } });
            !done)
            return done;
        // Only the latest are kept; a pinned one stays, forgetting its start.
        if (auto done = store::run("UPDATE dolki_personal_procedures SET last_used = '' WHERE user_name = ?1"
                                   " AND app = ?2 AND last_used <> '' AND proc NOT IN (SELECT proc FROM"
                                   " dolki_personal_procedures WHERE user_name = ?1 AND app = ?2 AND last_used <> ''"
                                   " ORDER BY last_used DESC, seq DESC LIMIT ?3)",
                { Utf8 { keys->user }, Utf8 { keys->app }, int64_t { kRecentKept } });
            !done)
            return done;
        // Must follow the blanking above, which is what marks the rows that dropped out.
        return store::run("DELETE FROM dolki_personal_procedures WHERE user_name = ?1 AND app = ?2 AND pinned = 0"
                          " AND last_used = ''",
            { Utf8 { keys->user }, Utf8 { keys->app } });
    });
}

// Returns the new state: true when the procedure is now pinned.
rt::Result<bool> toggleFavourite(std::string_view app, std::string_view procedure)
{
    auto keys = keysOf(app, procedure);
    if (!keys)
        return keys.error();
    bool pinned = false;
    auto done = store::inTransaction([&]() -> rt::Result<void> {
        int64_t was = 0;
        auto read = store::firstRow("SELECT pinned FROM dolki_personal_procedures WHERE user_name = ?1 AND app = ?2"
                                    " AND proc = ?3",
            { Utf8 { keys->user }, Utf8 { keys->app }, Utf8 { keys->procedure } },
            [&](const store::Row& row) { was = store::integer(row, 0); });
        if (!read)
            return read.error();
        // No row leaves `was` at 0, so a procedure never started can be pinned too.
        pinned = was == 0;
        // The next number is taken over all the user's applications: with pins 1, 2 and 3,
        // unpinning 2 and pinning another gives 1, 3, 4, so gaps are normal and only the order
        // counts. A new row gets an empty last_used, which keeps it out of the recent list; an
        // existing one keeps its last start.
        if (pinned)
            return store::run("INSERT INTO dolki_personal_procedures (user_name, app, proc, pinned, last_used, seq)"
                              " VALUES (?1, ?2, ?3, (SELECT COALESCE(max(pinned), 0) + 1 FROM dolki_personal_procedures"
                              " WHERE user_name = ?1), '', 0) ON CONFLICT (user_name, app, proc) DO UPDATE SET pinned "
                              "= excluded.pinned",
                { Utf8 { keys->user }, Utf8 { keys->app }, Utf8 { keys->procedure } });
        if (auto unpinned = store::run("UPDATE dolki_personal_procedures SET pinned = 0 WHERE user_name = ?1"
                                       " AND app = ?2 AND proc = ?3",
                { Utf8 { keys->user }, Utf8 { keys->app }, Utf8 { keys->procedure } });
            !unpinned)
            return unpinned;
        // A row that still has a recent start stays, now only as a recent one.
        return store::run("DELETE FROM dolki_personal_procedures WHERE user_name = ?1 AND app = ?2 AND proc = ?3"
                          " AND last_used = ''",
            { Utf8 { keys->user }, Utf8 { keys->app }, Utf8 { keys->procedure } });
    });
    if (!done)
        return done.error();
    return pinned;
}

}
