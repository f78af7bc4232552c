// The security questions other modules ask: O_VERIFI, LEERSPR, LEERSCC.

#include "Dolki.h"
#include "Store.h"

#include "runtime/Trace.h"

using dolki::store::Statement;

uint8_t O_VERIFI(std::string_view user, std::string_view app, std::string_view procedure)
{
    const std::string userKey = dolki::store::text(user);
    uint8_t allowed = 0;
    if (!userKey.empty()) {
        dolki::store::withDatabase([&](sqlite3* db) {
            // A right counts only for a user who exists.
            Statement q(db,
                "SELECT r.allowed FROM dolki_procedure_rights r JOIN dolki_users u ON u.name = r.user_name"
                " WHERE r.user_name = ?1 AND r.app = ?2 AND r.proc = ?3");
            q.bind(userKey).bind(dolki::store::text(app)).bind(dolki::store::name(procedure));
            if (q.step() == SQLITE_ROW && q.columnInt(0) != 0)
                allowed = 1;
            return true;
        });
    }
    rt::trace::write("CALL", "DOLKI:O_VERIFI user=" + rt::trace::quote(user) + " app=" + rt::trace::quoteField(app)
            + " proc=" + rt::trace::quoteField(procedure) + " -> " + std::to_string(allowed));
    return allowed;
}

std::string LEERSPR(std::string_view app, std::string_view procedure)
{
    std::string flag = " ";
    dolki::store::withDatabase([&](sqlite3* db) {
        Statement q(db, "SELECT flag FROM dolki_procedure_flags WHERE app = ?1 AND proc = ?2");
        q.bind(dolki::store::text(app)).bind(dolki::store::name(procedure));
        if (q.step() == SQLITE_ROW) {
            std::string stored = rt::fromUtf8(q.columnText(0));
            if (!stored.empty())
                flag = stored;
        }
        return true;
    });
    rt::trace::write("CALL", "DOLKI:LEERSPR app=" + rt::trace::quoteField(app) + " proc=" + rt::trace::quoteField(procedure)
            + " -> " + rt::trace::quoteField(flag));
    return flag;
}

std::string LEERSCC(std::string_view app, std::string_view procedure, std::string_view control, std::string_view group,
    uint8_t option)
{
    std::string answer = "  ";
    dolki::store::withDatabase([&](sqlite3* db) {
        Statement q(db, "SELECT answer FROM dolki_control_answers WHERE app = ?1 AND proc = ?2 AND control = ?3 AND grp = ?4");
        q.bind(dolki::store::text(app))
            .bind(dolki::store::name(procedure))
            .bind(dolki::store::name(control))
            .bind(dolki::store::text(group));
        if (q.step() == SQLITE_ROW) {
            answer = rt::fromUtf8(q.columnText(0)).substr(0, 2);
            answer.resize(2, ' ');
        }
        return true;
    });
    rt::trace::write("CALL", "DOLKI:LEERSCC app=" + rt::trace::quoteField(app) + " proc=" + rt::trace::quoteField(procedure)
            + " control=" + rt::trace::quoteField(control) + " group=" + rt::trace::quoteField(group)
            + " option=" + std::to_string(option) + " -> " + rt::trace::quoteField(answer));
    return answer;
}
