// Rights and the office's login settings.

#include "Output.h"
#include "Verbs.h"

#include <algorithm>

namespace admin {

namespace {

constexpr std::string_view kDefaultApp = "SISDOC";

// "@ana" names the user ana, anything else a group.
dolki::Grantee granteeOf(const std::string& text)
{
    if (text.starts_with('@'))
        return { dolki::Grantee::Kind::User, text.substr(1) };
    return { dolki::Grantee::Kind::Group, text };
}

std::string shown(const dolki::Grantee& who)
{
    return (who.kind == dolki::Grantee::Kind::User ? "al usuario " : "al grupo ") + who.name;
}

std::string appOf(const Invocation& invocation)
{
    return invocation.has("--app") ? invocation.option("--app") : std::string(kDefaultApp);
}

int changeRight(const Invocation& invocation, dolki::RightChange change)
{
    if (invocation.arguments[0] == "@")
        return misused(invocation, "falta el nombre del usuario tras @.");
    const dolki::Grantee who = granteeOf(invocation.arguments[0]);
    const std::string& procedure = invocation.arguments[1];
    const std::string app = appOf(invocation);
    if (auto changed = dolki::changeRight(toolActor(), who, app, procedure, change); !changed)
        return refused(changed.error());
    const std::string what = "El permiso de " + procedure + " en " + app;
    const bool user = who.kind == dolki::Grantee::Kind::User;
    switch (change) {
    case dolki::RightChange::Grant:
        return done(what + " queda dado " + shown(who) + (user ? ", diga lo que diga su grupo." : "."));
    case dolki::RightChange::Refuse:
        return done(user ? what + " queda negado " + shown(who) + ", diga lo que diga su grupo."
                         : what + " queda quitado " + shown(who) + ".");
    case dolki::RightChange::Clear: break;
    }
    return done("Para " + procedure + " en " + app + ", el usuario " + who.name + " vuelve a seguir a su grupo.");
}

}

int runRightGrant(const Invocation& invocation) { return changeRight(invocation, dolki::RightChange::Grant); }

// A group that is refused a procedure does not hold it (the module's rule);
// a user's refusal is stored and wins over the group's right.
int runRightRevoke(const Invocation& invocation) { return changeRight(invocation, dolki::RightChange::Refuse); }

int runRightClear(const Invocation& invocation)
{
    if (!invocation.arguments[0].starts_with('@'))
        return misused(invocation,
            "right clear borra lo propio de un usuario (@USUARIO); el permiso de un grupo se quita con right revoke.");
    return changeRight(invocation, dolki::RightChange::Clear);
}

int runRightList(const Invocation& invocation)
{
    const dolki::Actor actor = toolActor();
    std::optional<dolki::Grantee> of;
    if (invocation.has("--user")) {
        of = dolki::Grantee { dolki::Grantee::Kind::User, invocation.option("--user") };
        auto found = dolki::findAccount(actor, of->name);
        if (!found)
            return refused(found.error());
        if (!*found)
            return refused("No existe el usuario " + of->name + ".");
    } else if (invocation.has("--group")) {
        of = dolki::Grantee { dolki::Grantee::Kind::Group, invocation.option("--group") };
        auto groups = dolki::listGroups();
        if (!groups)
            return refused(groups.error());
        if (std::none_of(groups->begin(), groups->end(), [&](const auto& g) { return g.code == of->name; }))
            return refused("No existe el grupo " + of->name + ".");
    }
    auto rights = dolki::listRights(actor, of);
    if (!rights)
        return refused(rights.error());
    // For one user the list says which entry counts: the user's own wins.
    const bool forUser = of && of->kind == dolki::Grantee::Kind::User;
    Listing listing { { { "tipo", "Tipo" }, { "titular", "Titular" }, { "aplicacion", "Aplicación" },
                          { "procedimiento", "Procedimiento" }, { "permitido", "Permitido" } },
        {} };
    if (forUser)
        listing.columns.push_back({ "vigente", "Vigente" });
    for (const auto& entry : *rights) {
        std::vector<Cell> row { Cell::of(entry.who.kind == dolki::Grantee::Kind::User ? "usuario" : "grupo"),
            Cell::of(entry.who.name), Cell::of(entry.app), Cell::of(entry.procedure), Cell::yesNo(entry.allowed) };
        if (forUser)
            row.push_back(Cell::yesNo(entry.inForce));
        listing.rows.push_back(std::move(row));
    }
    return printListing(invocation, listing);
}

int runSettingList(const Invocation& invocation)
{
    auto settings = dolki::listSettings();
    if (!settings)
        return refused(settings.error());
    Listing listing { { { "ajuste", "Ajuste" }, { "valor", "Valor" } }, {} };
    for (const auto& [name, value] : *settings)
        listing.rows.push_back({ Cell::of(name), Cell::of(value) });
    return printListing(invocation, listing);
}

int runSettingSet(const Invocation& invocation)
{
    const std::string& name = invocation.arguments[0];
    const std::string& value = invocation.arguments[1];
    if (auto changed = dolki::changeSetting(toolActor(), name, value); !changed)
        return refused(changed.error());
    return done("Ajuste " + name + ": " + value + ".");
}

}
