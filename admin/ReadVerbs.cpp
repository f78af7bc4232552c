// The audit trail and the login history, read with their filters (the
// module checks them: a time it cannot read, an action or an outcome that
// does not exist, is refused).

#include "Output.h"
#include "Verbs.h"

#include "dolki/Audit.h"

namespace admin {

int runAudit(const Invocation& invocation)
{
    const dolki::AuditFilter filter { invocation.option("--since"), invocation.option("--until"),
        invocation.option("--user"), invocation.option("--action") };
    auto records = dolki::auditTrail(toolActor(), filter);
    if (!records)
        return refused(records.error());
    Listing listing { { { "id", "Nº" }, { "fecha", "Fecha" }, { "quien", "Quién" }, { "puesto", "Puesto" },
                          { "accion", "Acción" }, { "aplicacion", "Aplicación" }, { "procedimiento", "Procedimiento" },
                          { "control", "Control" }, { "grupo", "Grupo" }, { "usuario", "Usuario" },
                          { "antes", "Antes" }, { "despues", "Después" } },
        {} };
    for (const auto& r : *records)
        listing.rows.push_back({ Cell::number(r.id), Cell::of(r.at), Cell::of(r.actor), Cell::of(r.desk),
            Cell::of(r.action), Cell::of(r.app), Cell::of(r.procedure), Cell::of(r.control), Cell::of(r.group),
            Cell::of(r.user), Cell::of(r.before), Cell::of(r.after) });
    return printListing(invocation, listing);
}

int runLogins(const Invocation& invocation)
{
    const dolki::LoginFilter filter { invocation.option("--since"), invocation.option("--until"),
        invocation.option("--user"), invocation.option("--outcome") };
    auto records = dolki::loginHistory(toolActor(), filter);
    if (!records)
        return refused(records.error());
    Listing listing { { { "id", "Nº" }, { "fecha", "Fecha" }, { "nombre", "Nombre" }, { "puesto", "Puesto" },
                          { "resultado", "Resultado" } },
        {} };
    for (const auto& r : *records)
        listing.rows.push_back(
            { Cell::number(r.id), Cell::of(r.at), Cell::of(r.name), Cell::of(r.desk), Cell::of(r.outcome) });
    return printListing(invocation, listing);
}

}
