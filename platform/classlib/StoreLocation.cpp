/*
 * Decides whether a configured value is a file path or a PostgreSQL connection string, and takes
 * the latter apart. readLocation asks namesAServer first; a path is kept as it is, while a
 * connection string goes through libpq's parser, is refused if it carries a password, and yields
 * the parts from which the text for display is put together.
 */
#include "StoreLocation.h"

#include "DatabaseError.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace database {

namespace {

// PQconninfoFree releases the whole array with its strings, so the owner holds the first element.
struct FreeOptions {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, FreeOptions>;

// substr stops at the end of `value`, so one shorter than the prefix simply compares unequal.
bool startsWith(std::string_view value, std::string_view prefix) { return value.substr(0, prefix.size()) == prefix; }

bool isUri(std::string_view value) { return startsWith(value, "postgresql://") || startsWith(value, "postgres://"); }

// libpq's reading of a string, or null with its complaint in `why`.
Options parse(const std::string& value, std::string& why)
{
    char* error = nullptr;
    Options options(PQconninfoParse(value.c_str(), &error));
    // The message is libpq's allocation: it is copied, then freed with PQfreemem. Its trailing
    // newline goes because the caller adds a full stop.
    if (error) {
        why = error;
        PQfreemem(error);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
    }
    return options;
}

// The keys whose values are secrets of the connection.
bool secret(std::string_view key) { return key == "password" || key == "sslpassword"; }

}

bool namesAServer(std::string_view value)
{
    if (isUri(value))
        return true;
    // A connection string starts with one of libpq's keywords and "=";
    // whatever else, a path.
    const auto equals = value.find('=');
    // Without "=" it cannot be a keyword string, and URIs were settled above.
    if (equals == std::string_view::npos)
        return false;
    // Spaces around the keyword are allowed: " host = db" gives "host" and names a server, while
    // "/data/a=b.db" gives "/data/a", no keyword, and stays a path.
    std::string_view key = value.substr(0, equals);
    while (!key.empty() && key.front() == ' ')
        key.remove_prefix(1);
    while (!key.empty() && key.back() == ' ')
        key.remove_suffix(1);
    const Options defaults(PQconndefaults());
    if (!defaults) {
        // Without libpq to list its keywords, anything shaped like one: the
        // connection then fails and says why, rather than a file being
        // made under such a name.
        return !key.empty()
            && std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
    }
    // The array ends with an entry whose keyword is null. The whole key must match, so "hosts=x"
    // is a path.
    for (auto* option = defaults.get(); option && option->keyword; ++option) {
        if (key == option->keyword)
            return true;
    }
    return false;
}

rt::Result<StoreLocation> readLocation(const std::string& value)
{
    StoreLocation location;
    location.value = value;
    if (!namesAServer(value)) {
        location.shown = value;
        return location;
    }
    location.kind = StoreLocation::Kind::Server;
    std::string why;
    Options options = parse(value, why);
    if (!options)
        return rt::Error { DatabaseError::Location,
            "La cadena de conexión de la base de datos no se puede leer: " + why + "." };
    for (auto* option = options.get(); option->keyword; ++option) {
        const std::string_view key = option->keyword;
        // libpq lists its keywords whether given or not; those absent from the string have a null
        // value, taken here as empty.
        const std::string given = option->val ? option->val : "";
        // An empty password is let through, as there is nothing in it to disclose.
        if (secret(key) && !given.empty())
            return rt::Error { DatabaseError::Location,
                "La cadena de conexión de la base de datos lleva una contraseña (" + std::string(key)
                    + "); no se usa, para que no quede en la línea de órdenes, en la configuración ni en el registro. "
                      "Póngala en el archivo de contraseñas de PostgreSQL (~/.pgpass o PGPASSFILE, modo 0600) "
                      "o en un archivo de servicio, y quítela de la cadena." };
        // libpq lists host before hostaddr, so hostaddr fills in only when no host was given.
        if (key == "host")
            location.host = given;
        else if (key == "hostaddr" && location.host.empty())
            location.host = given;
        else if (key == "port")
            location.port = given;
        else if (key == "dbname")
            location.dbname = given;
        else if (key == "user")
            location.user = given;
        else if (key == "service")
            location.service = given;
    }
    location.shown = "servidor PostgreSQL";
    // Built from these five parts and not from `value`, so other options do not show. Empty ones
    // are left out: "dbname=qurvo host=db" is shown as "servidor PostgreSQL host=db dbname=qurvo".
    for (const auto& [key, part] :
        { std::pair<const char*, const std::string&> { "service", location.service }, { "host", location.host },
            { "port", location.port }, { "dbname", location.dbname }, { "user", location.user } }) {
        if (!part.empty())
            location.shown += std::string(" ") + key + "=" + part;
    }
    return location;
}

}
