// Reading the audit trail and the login history (Audit.h).

#include "Audit.h"
#include "Changes.h"
#include "Store.h"

#include <algorithm>
#include <cctype>

namespace dolki {

namespace {

using changes::Need;
using store::Utf8;

// An empty text does not count as digits. The cast matters because std::isdigit is undefined for a
// negative char, which an accented byte can be.
bool digits(std::string_view text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A filter's time, checked, or the refusal naming it.
rt::Result<std::string> timeFilter(std::string_view text, bool endOfDay, std::string_view what)
{
    // An empty filter stays an empty string, which the queries take as no limit on that side.
    if (text.empty())
        return std::string();
    auto time = utcTime(text, endOfDay);
    if (!time)
        return changes::invalid(std::string(what) + " \"" + std::string(text)
            + "\" no es una fecha: escríbala AAAA-MM-DD o AAAA-MM-DDTHH:MM[:SS][Z], en UTC.");
    return *time;
}

// Takes any list that std::begin accepts, here the arrays of actions and of outcomes. An empty
// value passes, as it means no filter; an unknown one is refused with the whole list in the
// message.
template <class List>
rt::Result<void> checkChoice(std::string_view value, const List& choices, std::string_view what)
{
    if (value.empty() || std::find(std::begin(choices), std::end(choices), value) != std::end(choices))
        return {};
    std::string known;
    for (auto choice : choices)
        known += (known.empty() ? "" : ", ") + std::string(choice);
    return changes::invalid(std::string(what) + " \"" + std::string(value) + "\" no existe; son: " + known + ".");
}

// The checked times of a filter, and whoever asks may read the trail.
struct Window {
    std::string since, until;
};

// The right is checked before the times, so someone who may not read the trail learns that and not
// that a date is malformed. If both times are wrong, the one for `since` is reported.
rt::Result<Window> readable(const Actor& actor, std::string_view since, std::string_view until)
{
    RT_TRY(changes::actingAs(actor, Need::Administer));
    auto from = timeFilter(since, false, "La fecha desde");
    auto to = timeFilter(until, true, "La fecha hasta");
    if (!from || !to)
        return from ? to.error() : from.error();
    return Window { std::move(*from), std::move(*to) };
}

// Goes by position: the twelve columns of kAuditColumns must stay in the order of AuditRecord's
// fields. A column added to one needs its place in the other and here.
AuditRecord recordOf(const store::Row& row)
{
    return { store::integer(row, 0), row[1], row[2], row[3], row[4], row[5], row[6], row[7], row[8], row[9], row[10],
        row[11] };
}

constexpr const char* kAuditColumns = "SELECT id, at, actor, desk, action, app, proc, control, grp, user_name,"
                                      " old_value, new_value FROM dolki_audit";

}

// Checks digits and separators at their fixed places and always gives the form
// "YYYY-MM-DDTHH:MM:SSZ", the one minutesFromNow writes. With every time at the same width,
// comparing them as text in SQL orders them by time.
std::optional<std::string> utcTime(std::string_view text, bool endOfDay)
{
    if (text.ends_with('Z'))
        text.remove_suffix(1);
    // YYYY-MM-DD, then THH:MM, then :SS.
    if (text.size() < 10 || !digits(text.substr(0, 4)) || text[4] != '-' || !digits(text.substr(5, 2)) || text[7] != '-'
        || !digits(text.substr(8, 2)))
        return std::nullopt;
    std::string out(text.substr(0, 10));
    // As an upper limit, "2024-05-01" becomes "2024-05-01T23:59:59Z"; as a lower one it becomes
    // "2024-05-01T00:00:00Z".
    if (text.size() == 10)
        return out + (endOfDay ? "T23:59:59Z" : "T00:00:00Z");
    // Here the text has more than ten characters, so reading position 10 is within bounds. A space
    // is accepted in place of the T and written as T.
    if ((text[10] != 'T' && text[10] != ' ') || text.size() < 16 || !digits(text.substr(11, 2)) || text[13] != ':'
        || !digits(text.substr(14, 2)))
        return std::nullopt;
    out += "T" + std::string(text.substr(11, 5));
    // A time without seconds is widened like a day: as an upper limit "2024-05-01T10:30" ends at
    // 10:30:59, so the whole minute is included.
    if (text.size() == 16)
        return out + (endOfDay ? ":59Z" : ":00Z");
    if (text.size() != 19 || text[16] != ':' || !digits(text.substr(17, 2)))
        return std::nullopt;
    return out + ":" + std::string(text.substr(17, 2)) + "Z";
}

// Gives the records oldest first, with both limits of the time included. The user filter finds a
// name on either side of a change, as the one who acted or the one acted on.
rt::Result<std::vector<AuditRecord>> auditTrail(const Actor& actor, const AuditFilter& filter)
{
    auto window = readable(actor, filter.since, filter.until);
    if (!window)
        return window.error();
    RT_TRY(checkChoice(filter.action, kAuditActions, "La acción"));
    std::vector<AuditRecord> records;
    // Each filter is bound; an empty one lets every row through.
    auto read = store::eachRow(std::string(kAuditColumns)
            + " WHERE (?1 = '' OR at >= ?1) AND (?2 = '' OR at <= ?2)"
              " AND (?3 = '' OR actor = ?3 OR user_name = ?3) AND (?4 = '' OR action = ?4) ORDER BY id",
        { Utf8 { window->since }, Utf8 { window->until }, Utf8 { filter.user }, Utf8 { filter.action } },
        [&](const store::Row& row) { records.push_back(recordOf(row)); });
    if (!read)
        return read.error();
    return records;
}

// Works like auditTrail, with the same check of the right and the same times, but the user filter
// is compared with the name recorded for the attempt.
rt::Result<std::vector<LoginRecord>> loginHistory(const Actor& actor, const LoginFilter& filter)
{
    auto window = readable(actor, filter.since, filter.until);
    if (!window)
        return window.error();
    RT_TRY(checkChoice(filter.outcome, kLoginOutcomes, "El resultado"));
    std::vector<LoginRecord> records;
    auto read = store::eachRow("SELECT id, at, name, desk, outcome FROM dolki_logins"
                               " WHERE (?1 = '' OR at >= ?1) AND (?2 = '' OR at <= ?2) AND (?3 = '' OR name = ?3)"
                               " AND (?4 = '' OR outcome = ?4) ORDER BY id",
        { Utf8 { window->since }, Utf8 { window->until }, Utf8 { filter.user }, Utf8 { filter.outcome } },
        [&](const store::Row& row) {
            records.push_back({ store::integer(row, 0), row[1], row[2], row[3], row[4] });
        });
    if (!read)
        return read.error();
    return records;
}

// Takes no actor and asks for no right. The keys are built in the order app, procedure, control,
// group, which the query's parameters rely on.
rt::Result<std::optional<AuditRecord>> lastAnswerChange(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group)
{
    std::vector<std::string> keys;
    for (const auto& value : { store::Value { store::Text { app } }, store::Value { store::Name { procedure } },
             store::Value { store::Name { control } }, store::Value { store::Text { group } } }) {
        auto key = store::keyOf(value);
        if (!key)
            return key.error();
        keys.push_back(std::move(*key));
    }
    std::optional<AuditRecord> found;
    // The pattern takes both saved and removed answers, so after a removal the record found is the
    // removal. The highest id is the newest record.
    auto read = store::firstRow(std::string(kAuditColumns)
            + " WHERE app = ?1 AND proc = ?2 AND control = ?3 AND grp = ?4 AND action LIKE 'respuesta.%'"
              " ORDER BY id DESC LIMIT 1",
        { Utf8 { keys[0] }, Utf8 { keys[1] }, Utf8 { keys[2] }, Utf8 { keys[3] } },
        [&](const store::Row& row) { found = recordOf(row); });
    if (!read)
        return read.error();
    return found;
}

}
