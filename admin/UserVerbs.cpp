// Users and groups.

#include "Output.h"
#include "Secret.h"
#include "Verbs.h"

namespace admin {

namespace {

// Turns the user and group verbs into calls to the dolki functions and their results into messages
// or tables. A typical handler takes its arguments by position, makes one dolki call, ends with
// refused() on an error and otherwise reports through done() or a print function. The two verbs
// that set a password share a longer path: givenPassword() reads an optional one, viewOf() lends
// it to the call, and handOver() wipes it and reports. Account tables pair these columns with
// accountRow(), which must keep the same order.
const std::vector<Column> kAccountColumns = {
    { "usuario", "Usuario" },
    { "nombre_completo", "Nombre completo" },
    { "grupo", "Grupo" },
    { "estado", "Estado" },
    { "bloqueado_hasta", "Bloqueado hasta" },
    { "debe_cambiar", "Debe cambiar" },
    { "ultimo_acceso", "Último acceso" },
};

// Cells match kAccountColumns by position alone: the fourth cell, the state's name, falls under
// "Estado". A column added, dropped or moved there needs the same change here, and it then shows
// in both the list and the single record.
std::vector<Cell> accountRow(const dolki::Account& account)
{
    return { Cell::of(account.name), Cell::of(account.fullName), Cell::of(account.group),
        Cell::of(std::string(dolki::stateName(account.state))), Cell::of(account.lockedUntil),
        Cell::yesNo(account.mustChange), Cell::of(account.lastLogin) };
}

// The password a verb was given on standard input, when it asks for one.
rt::Result<std::optional<std::string>> givenPassword(const Invocation& invocation)
{
    if (!invocation.has("--password-stdin"))
        return std::optional<std::string>();
    auto read = readPassword();
    if (!read)
        return read.error();
    return std::optional<std::string>(std::move(*read));
}

// The view borrows the characters of `given`, so the string must stay alive and unwiped until the
// call that takes the view returns.
std::optional<std::string_view> viewOf(const std::optional<std::string>& given)
{
    return given ? std::optional<std::string_view>(*given) : std::nullopt;
}

// What a verb that sets a one-time password says: the password itself only
// when the tool made it. The one given is wiped.
int handOver(rt::Result<std::string> made, std::optional<std::string>& given, const std::string& told)
{
    // Wiped ahead of the error test, so that a refused call leaves no password behind either.
    if (given)
        wipe(*given);
    if (!made)
        return refused(made.error());
    Wiped password(std::move(*made));
    // wipe() works on the string inside, so the optional still holds a value here and still tells
    // whether a password was given.
    if (given)
        return done(told + " Debe cambiar la contraseña dada al entrar.");
    // This sentence ends in "es:" and introduces the password, so it has to be said before the
    // password is written.
    done(told + " Su contraseña de un solo uso, que debe cambiar al entrar, es:");
    writePassword(password.get());
    return kDone;
}

}

int runUserAdd(const Invocation& invocation)
{
    const std::string& name = invocation.arguments[0];
    const std::string group = invocation.option("--group");
    auto given = givenPassword(invocation);
    if (!given)
        return refused(given.error());
    // The order matters: viewOf() points into `given`, so the wipe in handOver() may come only
    // after this call has returned.
    auto made = dolki::createUser(toolActor(), name, group, invocation.option("--full-name"), viewOf(*given));
    return handOver(std::move(made), *given, "Usuario " + name + " creado en el grupo " + group + ".");
}

int runUserReset(const Invocation& invocation)
{
    const std::string& name = invocation.arguments[0];
    auto given = givenPassword(invocation);
    if (!given)
        return refused(given.error());
    // Same order as in runUserAdd(): the password is lent to the call first and wiped by
    // handOver() afterwards.
    auto made = dolki::resetPassword(toolActor(), name, viewOf(*given));
    return handOver(std::move(made), *given, "Contraseña de " + name + " restablecida.");
}

int runUserList(const Invocation& invocation)
{
    auto users = dolki::listUsers(toolActor());
    if (!users)
        return refused(users.error());
    Listing listing { kAccountColumns, {} };
    for (const auto& account : *users)
        listing.rows.push_back(accountRow(account));
    return printListing(invocation, listing);
}

int runUserShow(const Invocation& invocation)
{
    const std::string& name = invocation.arguments[0];
    auto found = dolki::findAccount(toolActor(), name);
    if (!found)
        return refused(found.error());
    // No error does not yet mean an account: the result may hold an empty optional, which is told
    // as an unknown user. Only after both tests is `**found` valid.
    if (!*found)
        return refused("No existe el usuario " + name + ".");
    return printRecord(invocation, { kAccountColumns, { accountRow(**found) } });
}

int runUserLock(const Invocation& invocation)
{
    const std::string& name = invocation.arguments[0];
    if (auto locked = dolki::lockUser(toolActor(), name); !locked)
        return refused(locked.error());
    return done("Usuario " + name + " bloqueado.");
}

int runUserUnlock(const Invocation& invocation)
{
    const std::string& name = invocation.arguments[0];
    if (auto unlocked = dolki::unlockUser(toolActor(), name); !unlocked)
        return refused(unlocked.error());
    return done("Usuario " + name + " desbloqueado.");
}

int runUserRemove(const Invocation& invocation)
{
    const std::string& name = invocation.arguments[0];
    if (auto removed = dolki::removeUser(toolActor(), name); !removed)
        return refused(removed.error());
    return done("Usuario " + name + " eliminado.");
}

int runUserGroup(const Invocation& invocation)
{
    const std::string& name = invocation.arguments[0];
    // Positions follow the row in Verbs.cpp, the user first and the group second; swapping them
    // there would swap them here without a compile error, both being strings.
    const std::string& group = invocation.arguments[1];
    if (auto moved = dolki::moveUser(toolActor(), name, group); !moved)
        return refused(moved.error());
    return done("Usuario " + name + " en el grupo " + group + ".");
}

int runGroupAdd(const Invocation& invocation)
{
    const std::string& code = invocation.arguments[0];
    if (auto added = dolki::addGroup(toolActor(), code, invocation.option("--description")); !added)
        return refused(added.error());
    return done("Grupo " + code + " creado.");
}

int runGroupList(const Invocation& invocation)
{
    auto groups = dolki::listGroups();
    if (!groups)
        return refused(groups.error());
    // Each row below must give its three cells in the order of these headings; the member count
    // goes in as a number, not as text.
    Listing listing { { { "grupo", "Grupo" }, { "descripcion", "Descripción" }, { "miembros", "Miembros" } }, {} };
    for (const auto& group : *groups)
        listing.rows.push_back({ Cell::of(group.code), Cell::of(group.description), Cell::number(group.members) });
    return printListing(invocation, listing);
}

}
