#include "Changes.h"

#include "Session.h"
#include "Store.h"

#include "runtime/Cp1252.h"
#include "runtime/TextOps.h"

#include <ctime>

#include <unistd.h>

namespace dolki {

Actor Actor::person() { return Actor(Kind::Person, {}); }
Actor Actor::tool(std::string who) { return Actor(Kind::Tool, std::move(who)); }
Actor Actor::program() { return Actor(Kind::Program, "sistema"); }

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

rt::Result<std::string> actingAs(const Actor& actor, Need need, std::string_view app)
{
    if (actor.kind() != Actor::Kind::Person)
        return actor.name();
    const auto person = session::current();
    if (!person || person->restricted)
        return notAllowed("Nadie ha iniciado sesión: no se puede hacer ningún cambio.");
    rt::Result<bool> may = need == Need::Administer ? administers(person->name)
                                                    : holds(person->name, std::string(app), "WAM045");
    if (!may)
        return may.error();
    if (!*may)
        return notAllowed(need == Need::Administer
                ? "El usuario " + person->name + " no tiene permiso para administrar usuarios y permisos."
                : "El usuario " + person->name + " no tiene permiso para definir la seguridad de las ventanas.");
    return person->name;
}

rt::Result<void> record(const std::string& actor, std::string_view action, const Target& target,
    std::string_view before, std::string_view after)
{
    return store::run("INSERT INTO dolki_audit (at, actor, desk, action, app, proc, control, grp, user_name,"
                      " old_value, new_value) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
        { store::Utf8 { now() }, store::Utf8 { actor }, store::Utf8 { desk() }, store::Utf8 { action },
            store::Utf8 { target.app }, store::Utf8 { target.procedure }, store::Utf8 { target.control },
            store::Utf8 { target.group }, store::Utf8 { target.user }, store::Utf8 { before }, store::Utf8 { after } });
}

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

const std::string& desk()
{
    static const std::string name = [] {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0)
            return std::string("?");
        return store::shown(host);
    }();
    return name;
}

namespace {

// Whether a UTF-8 text is held whole by Windows-1252.
bool fitsTheCodePage(std::string_view utf8) { return rt::toUtf8(rt::fromUtf8(utf8)) == utf8; }

bool nameCharacter(unsigned char byte)
{
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9'))
        return true;
    if (byte == '.' || byte == '_' || byte == '-' || byte == '@')
        return true;
    // The accented letters of Windows-1252, without × and ÷.
    return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7;
}

rt::Result<void> checkName(std::string_view utf8, std::size_t limit, std::string_view what)
{
    const std::string shown = store::shown(rt::fromUtf8(utf8));
    if (utf8.empty())
        return invalid("Falta " + std::string(what) + ".");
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

rt::Result<void> checkGroupCode(std::string_view code) { return checkName(code, 4, "El código del grupo"); }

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
    if (auto checked = checkText(utf8, 255, "El nombre del procedimiento"); !checked)
        return checked.error();
    const std::string bytes = rt::fromUtf8(utf8);
    if (store::blank(bytes))
        return invalid("Falta el procedimiento.");
    return store::keyOf(store::Name { bytes });
}

}
