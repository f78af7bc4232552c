// The security questions other modules ask: O_VERIFI, LEERSPR, LEERSCC.
//
// A question the tables cannot answer (the database or a statement fails,
// a table is missing or broken, a name holds a control character) gets the
// answer that gives the user the least, and the failure is reported through
// the error handler registered with the data module, or the trace when
// there is none. A row that is simply not there is an answer: "not
// configured".

#include "Changes.h"
#include "Dolki.h"
#include "DolkiAdmin.h"
#include "OpeningBatch.h"
#include "RightsBatch.h"
#include "Store.h"

#include "classlib/ErrorClass.h"
#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/Trace.h"

using dolki::store::Name;
using dolki::store::Row;
using dolki::store::Text;
using dolki::store::Utf8;

namespace {

void report(const rt::Error& error, const std::string& what, const std::string& outcome)
{
    const std::string text = rt::fromUtf8(what + ": " + error.message + " " + outcome);
    if (ErrorClass* handler = raxo::registeredErrors())
        handler->Throw(error.code, text);
    else
        rt::trace::write(
            "ERROR", "code=" + std::to_string(error.code) + " text=" + rt::trace::quote(text) + " handler=null");
}

rt::Result<bool> allowed(std::string_view user, std::string_view app, std::string_view procedure)
{
    if (dolki::store::blank(user))
        return false;
    // A menu asks one question per procedure of one user and application:
    // the thread's batch answers those from the texts as they come.
    if (auto batched = dolki::RightsBatch::lookupAsGiven(user, app, procedure); batched.known)
        return batched.allowed;
    auto userKey = dolki::store::keyOf(Text { user });
    auto appKey = dolki::store::keyOf(Text { app });
    auto procedureKey = dolki::store::keyOf(Name { procedure });
    for (const auto* key : { &userKey, &appKey, &procedureKey }) {
        if (!*key)
            return key->error();
    }
    if (auto batched = dolki::RightsBatch::lookup(*userKey, *appKey, *procedureKey); batched.known)
        return batched.allowed;
    return dolki::changes::holds(*userKey, *appKey, *procedureKey);
}

}

uint8_t O_VERIFI(std::string_view user, std::string_view app, std::string_view procedure)
{
    auto answer = allowed(user, app, procedure);
    if (!answer)
        report(answer.error(),
            "No se pudo comprobar si " + dolki::store::shown(user) + " puede usar " + dolki::store::shown(procedure),
            "Se le deniega.");
    const uint8_t result = answer.value_or(false) ? 1 : 0;
    // Formatted only for a journal that is on: a menu asks thirteen times.
    if (rt::trace::enabled())
        rt::trace::write("CALL",
            "DOLKI:O_VERIFI user=" + rt::trace::quote(user) + " app=" + rt::trace::quoteField(app)
                + " proc=" + rt::trace::quoteField(procedure) + " -> " + std::to_string(result));
    return result;
}

namespace {

// The flag of a procedure as the tables hold it; empty when none is stored.
rt::Result<std::string> storedFlag(const std::string& appKey, const std::string& procedureKey)
{
    std::string stored;
    auto found = dolki::store::firstRow("SELECT flag FROM dolki_procedure_flags WHERE app = ?1 AND proc = ?2",
        { Utf8 { appKey }, Utf8 { procedureKey } }, [&](const Row& row) { stored = rt::fromUtf8(row[0]); });
    if (!found)
        return found.error();
    return stored;
}

// The flag, from the thread's opening batch when it has asked before.
rt::Result<std::string> procedureFlag(std::string_view app, std::string_view procedure)
{
    auto appKey = dolki::store::keyOf(Text { app });
    if (!appKey)
        return appKey.error();
    auto procedureKey = dolki::store::keyOf(Name { procedure });
    if (!procedureKey)
        return procedureKey.error();
    dolki::OpeningBatch* batch = dolki::OpeningBatch::current();
    if (batch) {
        if (const std::string* kept = batch->flag(*appKey, *procedureKey))
            return *kept;
    }
    auto stored = storedFlag(*appKey, *procedureKey);
    if (stored && batch)
        batch->keepFlag(*appKey, *procedureKey, *stored);
    return stored;
}

// The control's stored answer, from the thread's opening batch when its
// reading of the procedure's answers for the group succeeded.
rt::Result<std::optional<std::string>> answerOfControl(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group)
{
    if (dolki::OpeningBatch* batch = dolki::OpeningBatch::current()) {
        auto appKey = dolki::store::keyOf(Text { app });
        auto procedureKey = dolki::store::keyOf(Name { procedure });
        auto controlKey = dolki::store::keyOf(Name { control });
        auto groupKey = dolki::store::keyOf(Text { group });
        if (appKey && procedureKey && controlKey && groupKey) {
            if (const auto* answers = batch->answers(*appKey, *procedureKey, *groupKey)) {
                auto found = answers->find(*controlKey);
                if (found == answers->end())
                    return std::optional<std::string>();
                return std::optional<std::string>(found->second);
            }
        }
    }
    return dolki::controlAnswer(app, procedure, control, group);
}

}

std::string LEERSPR(std::string_view app, std::string_view procedure)
{
    std::string flag = " ";
    auto found = procedureFlag(app, procedure);
    if (found && !found->empty())
        flag = *found;
    if (!found) {
        // "1": every procedure is then asked about, and O_VERIFI refuses
        // what it cannot read.
        flag = "1";
        report(found.error(), "No se pudo leer la seguridad del procedimiento " + dolki::store::shown(procedure),
            "Se comprueba cada permiso.");
    }
    rt::trace::write("CALL",
        "DOLKI:LEERSPR app=" + rt::trace::quoteField(app) + " proc=" + rt::trace::quoteField(procedure) + " -> "
            + rt::trace::quoteField(flag));
    return flag;
}

std::string LEERSCC(
    std::string_view app, std::string_view procedure, std::string_view control, std::string_view group, uint8_t option)
{
    std::string answer = "  ";
    auto found = answerOfControl(app, procedure, control, group);
    if (found && *found)
        answer = **found;
    if (!found) {
        answer = "1 "; // hidden
        report(found.error(),
            "No se pudo leer la seguridad del control " + dolki::store::shown(control) + " de "
                + dolki::store::shown(procedure) + " para el grupo " + dolki::store::shown(group),
            "El control queda oculto.");
    }
    rt::trace::write("CALL",
        "DOLKI:LEERSCC app=" + rt::trace::quoteField(app) + " proc=" + rt::trace::quoteField(procedure)
            + " control=" + rt::trace::quoteField(control) + " group=" + rt::trace::quoteField(group)
            + " option=" + std::to_string(option) + " -> " + rt::trace::quoteField(answer));
    return answer;
}
