// Keeping DOLKI's security tables.

#include "DolkiAdmin.h"
#include "Password.h"
#include "Store.h"

#include "runtime/Cp1252.h"

namespace dolki {

namespace {

using store::Name;
using store::Text;
using store::Utf8;

rt::Error invalid(std::string why) { return { DolkiError::Invalid, std::move(why) }; }

}

// Checks and hashing come before the only statement, so a refused name or a failed hash leaves the
// table as it was.
rt::Result<void> addUser(std::string_view name, std::string_view group, const Rights& rights, std::string_view password)
{
    if (store::blank(name))
        return invalid("El nombre de usuario está vacío.");
    // A new name is taken whole: no padding to drop, no control character.
    if (store::hasControl(name) || store::hasControl(group))
        return invalid("El nombre de usuario o del grupo contiene caracteres de control.");
    if (password.empty())
        return invalid("La contraseña está vacía.");
    const auto hashed = password::hash(password);
    if (!hashed)
        return hashed.error();
    // One statement both creates and replaces: when the name exists, its group, four rights and
    // hash are all overwritten.
    return store::run("INSERT INTO dolki_users (name, grp, a_adi, a_mod, a_bor, a_veronly, password_hash)"
                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                      " ON CONFLICT (name) DO UPDATE SET grp = excluded.grp, a_adi = excluded.a_adi,"
                      " a_mod = excluded.a_mod, a_bor = excluded.a_bor, a_veronly = excluded.a_veronly,"
                      " password_hash = excluded.password_hash",
        { Text { name }, Text { group }, int64_t { rights.a_adi }, int64_t { rights.a_mod }, int64_t { rights.a_bor },
            int64_t { rights.a_veronly }, Utf8 { *hashed } });
}

// There are three outcomes: an error when the read fails, nullopt when no row has the name, or the
// user. The password hash is not selected, so it never reaches the caller.
rt::Result<std::optional<UserRecord>> findUser(std::string_view name)
{
    std::optional<UserRecord> found;
    auto read = store::firstRow("SELECT name, grp, a_adi, a_mod, a_bor, a_veronly FROM dolki_users WHERE name = ?1",
        { Text { name } }, [&](const store::Row& row) {
            UserRecord user;
            user.name = rt::fromUtf8(row[0]);
            user.group = rt::fromUtf8(row[1]);
            // Columns are matched by position: 2 to 5 of the SELECT must stay in the order of the
            // members of Rights.
            user.rights = { static_cast<uint8_t>(store::integer(row, 2)), static_cast<uint8_t>(store::integer(row, 3)),
                static_cast<uint8_t>(store::integer(row, 4)), static_cast<uint8_t>(store::integer(row, 5)) };
            found = user;
        });
    if (!read)
        return read.error();
    return found;
}

// Taking a right away stores a row with allowed 0 instead of deleting it. The user is not looked
// up here, and a blank application is not refused.
rt::Result<void> grant(std::string_view user, std::string_view app, std::string_view procedure, bool allowed)
{
    if (store::blank(user) || store::blank(procedure))
        return invalid("Falta el usuario o el procedimiento.");
    return store::run("INSERT INTO dolki_procedure_rights (user_name, app, proc, allowed) VALUES (?1, ?2, ?3, ?4)"
                      " ON CONFLICT (user_name, app, proc) DO UPDATE SET allowed = excluded.allowed",
        { Text { user }, Text { app }, Name { procedure }, int64_t { allowed ? 1 : 0 } });
}

// The flag's content is not checked, only converted from Windows-1252; a second call for the same
// application and procedure replaces it.
rt::Result<void> setProcedureFlag(std::string_view app, std::string_view procedure, std::string_view flag)
{
    if (store::blank(procedure))
        return invalid("Falta el procedimiento.");
    const std::string stored = rt::toUtf8(flag);
    return store::run("INSERT INTO dolki_procedure_flags (app, proc, flag) VALUES (?1, ?2, ?3)"
                      " ON CONFLICT (app, proc) DO UPDATE SET flag = excluded.flag",
        { Text { app }, Name { procedure }, Utf8 { stored } });
}

rt::Result<void> setControlAnswer(std::string_view app, std::string_view procedure, std::string_view control,
    std::string_view group, std::string_view answer)
{
    if (store::blank(procedure) || store::blank(control))
        return invalid("Falta el procedimiento o el control.");
    // Brings the answer to exactly two characters: "1" becomes "1 ", "1DX" becomes "1D" and an
    // empty one two blanks. This happens before the conversion to UTF-8, where an accented letter
    // takes two bytes and could be cut in half.
    std::string two(answer.substr(0, 2));
    two.resize(2, ' ');
    const std::string stored = rt::toUtf8(two);
    return store::run("INSERT INTO dolki_control_answers (app, proc, control, grp, answer) VALUES (?1, ?2, ?3, ?4, ?5)"
                      " ON CONFLICT (app, proc, control, grp) DO UPDATE SET answer = excluded.answer",
        { Text { app }, Name { procedure }, Name { control }, Text { group }, Utf8 { stored } });
}

// The key is wrapped just as in setControlAnswer, Name for procedure and control and Text for the
// others; the two must agree or stored answers would not be found.
rt::Result<std::optional<std::string>> controlAnswer(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group)
{
    // Stays nullopt unless a row is read, which keeps "nothing stored" apart from a stored answer
    // of two blanks.
    std::optional<std::string> found;
    auto read = store::firstRow(
        "SELECT answer FROM dolki_control_answers WHERE app = ?1 AND proc = ?2 AND control = ?3 AND grp = ?4",
        { Text { app }, Name { procedure }, Name { control }, Text { group } }, [&](const store::Row& row) {
            // Converted back to Windows-1252 first, so that the cut counts characters. Padding
            // again gives callers two characters even if the stored text is shorter.
            std::string answer = rt::fromUtf8(row[0]).substr(0, 2);
            answer.resize(2, ' ');
            found = answer;
        });
    if (!read)
        return read.error();
    return found;
}

// All four parts of the key must match, so the answers of other groups for the same control
// remain. Deleting an answer that is not there is no error in SQL.
rt::Result<void> clearControlAnswer(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group)
{
    return store::run("DELETE FROM dolki_control_answers WHERE app = ?1 AND proc = ?2 AND control = ?3 AND grp = ?4",
        { Text { app }, Name { procedure }, Name { control }, Text { group } });
}

}
