// Keeping DOLKI's security tables.

#include "DolkiAdmin.h"
#include "Password.h"
#include "Store.h"

#include "runtime/Cp1252.h"

using dolki::store::Statement;

namespace dolki {

namespace {

bool refuse(std::string why)
{
    store::setError(std::move(why));
    return false;
}

}

bool addUser(std::string_view name, std::string_view group, const Rights& rights, std::string_view password)
{
    const std::string key = store::text(name);
    if (key.empty())
        return refuse("El nombre de usuario está vacío.");
    if (password.empty())
        return refuse("La contraseña está vacía.");
    const std::string hashed = password::hash(password);
    if (hashed.empty())
        return refuse("No se pudo calcular el hash de la contraseña.");
    return store::withDatabase([&](sqlite3* db) {
        Statement q(db,
            "INSERT INTO dolki_users (name, grp, a_adi, a_mod, a_bor, a_veronly, password_hash)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
            " ON CONFLICT (name) DO UPDATE SET grp = excluded.grp, a_adi = excluded.a_adi, a_mod = excluded.a_mod,"
            " a_bor = excluded.a_bor, a_veronly = excluded.a_veronly, password_hash = excluded.password_hash");
        q.bind(key).bind(store::text(group)).bind(int64_t { rights.a_adi }).bind(int64_t { rights.a_mod });
        q.bind(int64_t { rights.a_bor }).bind(int64_t { rights.a_veronly }).bind(hashed);
        return q.run();
    });
}

std::optional<UserRecord> findUser(std::string_view name)
{
    std::optional<UserRecord> found;
    store::withDatabase([&](sqlite3* db) {
        Statement q(db, "SELECT name, grp, a_adi, a_mod, a_bor, a_veronly FROM dolki_users WHERE name = ?1");
        q.bind(store::text(name));
        if (q.step() == SQLITE_ROW) {
            UserRecord user;
            user.name = rt::fromUtf8(q.columnText(0));
            user.group = rt::fromUtf8(q.columnText(1));
            user.rights = { static_cast<uint8_t>(q.columnInt(2)), static_cast<uint8_t>(q.columnInt(3)),
                static_cast<uint8_t>(q.columnInt(4)), static_cast<uint8_t>(q.columnInt(5)) };
            found = user;
        }
        return true;
    });
    return found;
}

bool grant(std::string_view user, std::string_view app, std::string_view procedure, bool allowed)
{
    if (store::text(user).empty() || store::name(procedure).empty())
        return refuse("Falta el usuario o el procedimiento.");
    return store::withDatabase([&](sqlite3* db) {
        Statement q(db,
            "INSERT INTO dolki_procedure_rights (user_name, app, proc, allowed) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (user_name, app, proc) DO UPDATE SET allowed = excluded.allowed");
        q.bind(store::text(user)).bind(store::text(app)).bind(store::name(procedure)).bind(int64_t { allowed ? 1 : 0 });
        return q.run();
    });
}

bool setProcedureFlag(std::string_view app, std::string_view procedure, std::string_view flag)
{
    if (store::name(procedure).empty())
        return refuse("Falta el procedimiento.");
    return store::withDatabase([&](sqlite3* db) {
        Statement q(db,
            "INSERT INTO dolki_procedure_flags (app, proc, flag) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (app, proc) DO UPDATE SET flag = excluded.flag");
        q.bind(store::text(app)).bind(store::name(procedure)).bind(rt::toUtf8(flag));
        return q.run();
    });
}

bool setControlAnswer(std::string_view app, std::string_view procedure, std::string_view control,
    std::string_view group, std::string_view answer)
{
    if (store::name(procedure).empty() || store::name(control).empty())
        return refuse("Falta el procedimiento o el control.");
    std::string two(answer.substr(0, 2));
    two.resize(2, ' ');
    return store::withDatabase([&](sqlite3* db) {
        Statement q(db,
            "INSERT INTO dolki_control_answers (app, proc, control, grp, answer) VALUES (?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT (app, proc, control, grp) DO UPDATE SET answer = excluded.answer");
        q.bind(store::text(app)).bind(store::name(procedure)).bind(store::name(control)).bind(store::text(group));
        q.bind(rt::toUtf8(two));
        return q.run();
    });
}

std::optional<std::string> controlAnswer(std::string_view app, std::string_view procedure, std::string_view control,
    std::string_view group)
{
    std::optional<std::string> found;
    store::withDatabase([&](sqlite3* db) {
        Statement q(db, "SELECT answer FROM dolki_control_answers WHERE app = ?1 AND proc = ?2 AND control = ?3 AND grp = ?4");
        q.bind(store::text(app)).bind(store::name(procedure)).bind(store::name(control)).bind(store::text(group));
        if (q.step() == SQLITE_ROW) {
            std::string answer = rt::fromUtf8(q.columnText(0)).substr(0, 2);
            answer.resize(2, ' ');
            found = answer;
        }
        return true;
    });
    return found;
}

bool clearControlAnswer(std::string_view app, std::string_view procedure, std::string_view control,
    std::string_view group)
{
    return store::withDatabase([&](sqlite3* db) {
        Statement q(db, "DELETE FROM dolki_control_answers WHERE app = ?1 AND proc = ?2 AND control = ?3 AND grp = ?4");
        q.bind(store::text(app)).bind(store::name(procedure)).bind(store::name(control)).bind(store::text(group));
        return q.run();
    });
}

std::string lastError()
{
    return store::error();
}

}
