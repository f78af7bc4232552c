/*
 * Decides who may change the security tables and writes the trail of what they changed. A change
 * runs in a transaction: actingAs turns an Actor into a name or a refusal, and record stores that
 * name with the target and the values before and after. The function recorded joins these steps
 * for a change that may need undoing. The checks on names and texts take UTF-8 but measure it in
 * Windows-1252, and the times share one fixed UTC form, so they can be compared as text.
 */
#include "Changes.h"

#include "Session.h"
#include "Store.h"

#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"

#include <cctype>
#include <ctime>

#include <unistd.h>

namespace dolki {

// A person carries no name here; actingAs takes it from the session when the change is made. A
// tool brings its own name, and the program is always "sistema".
Actor Actor::person() { return Actor(Kind::Person, {}); }
Actor Actor::tool(std::string who) { return Actor(Kind::Tool, std::move(who)); }
Actor Actor::program() { return Actor(Kind::Program, "sistema"); }

// The words are those of the state column: holds compares it with 'activo' in its SQL, so a word
// changed here must change there too.
std::string_view stateName(UserState state)
{
    switch (state) {
    case UserState::Active: return "activo";
    case UserState::Locked: return "bloqueado";
    case UserState::Removed: return "eliminado";
    }
    return "activo";
}

}

namespace dolki::changes {

rt::Error notAllowed(std::string why) { return { DolkiError::NotAllowed, std::move(why) }; }
rt::Error invalid(std::string why) { return { DolkiError::Invalid, std::move(why) }; }

// The outer joins keep the user's row even without any entry, and COALESCE takes the first value
// present. A user's own 0 therefore beats a group's 1, and no entry at all gives 0. An unknown or
// inactive user yields no row, which is a plain false and not an error.
rt::Result<bool> holds(const std::string& user, const std::string& app, const std::string& procedure)
{
    int64_t allowed = 0;
    // The user's own entry, else the group's; a right counts only for an
    // active user who need not change the password.
    auto found = store::firstRow("SELECT COALESCE(r.allowed, g.allowed, 0) FROM dolki_users u"
                                 " LEFT JOIN dolki_procedure_rights r ON r.user_name = u.name AND r.app = ?2"
                                 " AND r.proc = ?3"
                                 " LEFT JOIN dolki_group_rights g ON g.grp = u.grp AND g.app = ?2 AND g.proc = ?3"
                                 " WHERE u.name = ?1 AND u.state = 'activo' AND u.must_change = 0",
        { store::Utf8 { user }, store::Utf8 { app }, store::Utf8 { procedure } },
        [&](const store::Row& row) { allowed = store::integer(row, 0); });
    if (!found)
        return found.error();
    return *found && allowed != 0;
}

namespace {

// The tool is the owner's. On a server, a connection of another role (a
// desk's) would have its changes refused by the server and find the trail
// and the history empty, as row-level security hides them: it is told so at
// once, with the role it needs, before it reads or changes anything.
rt::Result<void> toolOnTheOwnersRole()
{
    if (!store::onServer())
        return {};
    std::string role, owner;
    int64_t member = 0;
    // The owner of dolki_users stands for the owner of all the security tables. Membership in the
    // owning role is enough, and the CASE turns the boolean into a number that store::integer can
    // read.
    auto read = store::firstRow(
        "SELECT current_user, pg_catalog.pg_get_userbyid(c.relowner),"
        " CASE WHEN pg_catalog.pg_has_role(current_user, c.relowner, 'MEMBER') THEN 1 ELSE 0 END"
        " FROM pg_catalog.pg_class c WHERE c.oid = 'dolki_users'::regclass",
        {}, [&](const store::Row& row) {
            role = row[0];
            owner = row[1];
            member = store::integer(row, 2);
        });
    if (!read)
        return read.error();
    if (*read && member != 0)
        return {};
    return notAllowed("El rol " + role + " del servidor no es el dueño de las tablas de seguridad, que es " + owner
        + ": el servidor no le deja cambiar usuarios, grupos, permisos ni ajustes, ni leer la auditoría ni los"
          " accesos. La administración se hace con el rol dueño, el que aplica las migraciones ("
        + owner + ").");
}

}

// Returns the name to record, or the reason for refusing. The program passes at once, a tool only
// after the check of its server role, and a person needs a session and the right itself. For the
// needs other than Administer, `app` must already be in key form, as holds compares it directly
// with the tables.
rt::Result<std::string> actingAs(const Actor& actor, Need need, std::string_view app)
{
    if (actor.kind() == Actor::Kind::Tool) {
        RT_TRY(toolOnTheOwnersRole());
    }
    if (actor.kind() != Actor::Kind::Person)
        return actor.name();
    const auto person = session::current();
    // A restricted session is treated as no session at all and gets the same refusal.
    if (!person || person->restricted)
        return notAllowed("Nadie ha iniciado sesión: no se puede hacer ningún cambio.");
    rt::Result<bool> may = need == Need::Administer
        ? administers(person->name)
        : holds(person->name, std::string(app), need == Need::DefineControls ? "WAM045" : "O_TRAERTF");
    if (!may)
        return may.error();
    if (!*may) {
        const char* what = need == Need::Administer ? "administrar usuarios y permisos"
            : need == Need::DefineControls          ? "definir la seguridad de las ventanas"
                                                    : "guardar traducciones";
        return notAllowed("El usuario " + person->name + " no tiene permiso para " + what + ".");
    }
    return person->name;
}

// Opens no transaction of its own: the caller must already be in the one that makes the change, so
// that both belong together. The time is that of this call.
rt::Result<void> record(const std::string& actor, std::string_view action, const Target& target,
    std::string_view before, std::string_view after)
{
    return store::run("INSERT INTO dolki_audit (at, actor, desk, action, app, proc, control, grp, user_name,"
                      " old_value, new_value) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        { store::Utf8 { now() }, store::Utf8 { actor }, store::Utf8 { desk() }, store::Utf8 { action },
            store::Utf8 { target.app }, store::Utf8 { target.procedure }, store::Utf8 { target.control },
            store::Utf8 { target.group }, store::Utf8 { target.user }, store::Utf8 { before }, store::Utf8 { after } });
}

// Writes the record before making the change, so a failed record means `change` never runs. `undo`
// is for effects outside the transaction: it runs only when `change` succeeded and the transaction
// still failed, for instance at its commit. A `change` that fails must clean up after itself,
// because `made` then stays false.
rt::Result<void> recorded(const Actor& actor, Need need, std::string_view action, const Target& target,
    std::string_view before, std::string_view after, const std::function<rt::Result<void>()>& change,
    const std::function<void()>& undo)
{
    bool made = false;
    auto done = store::inTransaction([&]() -> rt::Result<void> {
        auto acting = actingAs(actor, need, target.app);
        if (!acting)
            return acting.error();
        RT_TRY(record(*acting, action, target, before, after));
        auto changed = change();
        made = changed.ok();
        return changed;
    });
    if (!done && made)
        undo();
    return done;
}

// Fifteen minutes add 900 seconds; a negative number gives a time in the past. The result has the
// form utcTime produces, so the two can be compared as text.
std::string minutesFromNow(long minutes)
{
    const std::time_t when = std::time(nullptr) + minutes * 60;
    std::tm utc {};
    ::gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string now() { return minutesFromNow(0); }

// The host name is asked for once and kept for the life of the process, so the reference stays
// valid. If the call fails, the desk is "?".
const std::string& desk()
{
    static const std::string name = [] {
        char host[256] = {};
        // One byte less than the buffer is offered, so the last one stays zero and the name is
        // terminated even if it was cut.
        if (::gethostname(host, sizeof host - 1) != 0)
            return std::string("?");
        return store::shown(host);
    }();
    return name;
}

namespace {

// Whether a UTF-8 text is held whole by Windows-1252.
bool fitsTheCodePage(std::string_view utf8) { return rt::toUtf8(rt::fromUtf8(utf8)) == utf8; }

// Works on a Windows-1252 byte, not on UTF-8: ñ is the single byte 0xF1 and passes. The ranges are
// written out because std::isalnum depends on the locale.
bool nameCharacter(unsigned char byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
        return true;
    if (byte == '.' || byte == '_' || byte == '-' || byte == '@')
        return true;
    // The accented letters of Windows-1252, without × and ÷.
    return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7;
}

// The order matters: only after the code page check is one byte one character, so that the limit
// counts "ñ" as one and not as the two bytes of its UTF-8. The empty case goes first, which also
// makes the later front() valid.
rt::Result<void> checkName(std::string_view utf8, std::size_t limit, std::string_view what)
{
    const std::string shown = store::shown(rt::fromUtf8(utf8));
    if (utf8.empty()) {
        // "El nombre de usuario" -> "Falta el nombre de usuario."
        std::string lowered(what);
        if (!lowered.empty())
            lowered[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[0])));
        return invalid("Falta " + lowered + ".");
    }
    if (!fitsTheCodePage(utf8))
        return invalid(std::string(what) + " \"" + shown + "\" tiene caracteres que el sistema no puede guardar.");
    const std::string bytes = rt::fromUtf8(utf8);
    if (bytes.size() > limit)
        return invalid(std::string(what) + " \"" + shown + "\" es demasiado largo: como mucho " + std::to_string(limit)
            + " caracteres.");
    for (unsigned char c : bytes) {
        if (!nameCharacter(c))
            return invalid(std::string(what) + " \"" + shown
                + "\" solo puede tener letras, cifras y los signos . _ - @ (sin espacios).");
    }
    if (bytes.front() == '-')
        return invalid(std::string(what) + " \"" + shown + "\" no puede empezar por \"-\".");
    return {};
}

}

rt::Result<void> checkUserName(std::string_view name) { return checkName(name, 32, "El nombre de usuario"); }

rt::Result<void> checkGroupCode(std::string_view code)
{
    // checkName lets "@" through, as user names may have it, so a group code needs the refusal
    // below as well.
    RT_TRY(checkName(code, 4, "El código del grupo"));
    // "@name" stands for a user wherever a group or a user may be named.
    if (code.find('@') != std::string_view::npos)
        return invalid("El código del grupo \"" + std::string(code) + "\" no puede llevar \"@\".");
    return {};
}

// An empty text passes; a caller that needs one must check for it, as procedureKey does.
rt::Result<void> checkText(std::string_view text, std::size_t limit, std::string_view what)
{
    if (!fitsTheCodePage(text))
        return invalid(std::string(what) + " tiene caracteres que el sistema no puede guardar.");
    const std::string bytes = rt::fromUtf8(text);
    if (bytes.size() > limit)
        return invalid(std::string(what) + " es demasiado largo: como mucho " + std::to_string(limit) + " caracteres.");
    if (store::hasControl(bytes))
        return invalid(std::string(what) + " contiene caracteres de control.");
    return {};
}

rt::Result<std::string> procedureKey(std::string_view utf8)
{
    RT_TRY(checkText(utf8, 255, "El nombre del procedimiento"));
    const std::string bytes = rt::fromUtf8(utf8);
    // Catches a name made only of spaces, which checkText accepts. The key is then built as a
    // Name, the kind Admin.cpp uses for procedures.
    if (store::blank(bytes))
        return invalid("Falta el procedimiento.");
    return store::keyOf(store::Name { bytes });
}

}
