#include "Command.h"

#include "classlib/StoreLocation.h"

#include <algorithm>

namespace admin {

namespace {

constexpr std::string_view kProgram = "qurvo-admin";
constexpr std::string_view kUsageLine = "Uso: qurvo-admin [--db BASE] [--format table|csv|json] ORDEN ...";

// The options every verb takes, as the help lists them.
struct GlobalOption {
    std::string_view synopsis;
    std::string_view help;
};
constexpr GlobalOption kGlobalOptions[] = {
    { "--db BASE",
        "La base de datos, como la toma qurvo-host: un archivo, o una cadena de conexión de PostgreSQL "
        "(postgresql://servidor/qurvo, host=servidor dbname=qurvo) sin contraseña, que libpq toma de ~/.pgpass. "
        "Sin ella, $QURVO_DB, y si no, ~/.local/share/qurvo/qurvo.db." },
    { "--format table|csv|json", "La forma de las listas: una tabla (la de omisión), CSV o JSON." },
    { "-h, --help", "Muestra esta ayuda y termina." },
    { "--version", "Muestra la versión y termina." },
};

constexpr std::size_t kWidth = 80;
constexpr std::size_t kOptionColumn = 27;

// `text` in lines of at most kWidth characters, each indented by `indent`
// blanks, every line ended.
std::string wrapped(std::string_view text, std::size_t indent)
{
    std::string out, line;
    auto flush = [&] {
        out += std::string(indent, ' ') + line + "\n";
        line.clear();
    };
    while (!text.empty()) {
        const auto space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        if (!line.empty() && indent + textWidth(line) + 1 + textWidth(word) > kWidth)
            flush();
        line += (line.empty() ? "" : " ") + std::string(word);
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    }
    if (!line.empty())
        flush();
    return out;
}

std::string joined(const std::vector<std::string_view>& words, std::string_view between = " ")
{
    std::string out;
    for (auto word : words)
        out += (out.empty() ? "" : std::string(between)) + std::string(word);
    return out;
}

Parsed usage(const std::string& why, const VerbSpec* verb = nullptr)
{
    Parsed parsed;
    parsed.status = kUsage;
    parsed.err = usageText(why, verb);
    return parsed;
}

const OptionSpec* optionOf(const VerbSpec* verb, std::string_view name)
{
    if (!verb)
        return nullptr;
    auto found = std::find_if(
        verb->options.begin(), verb->options.end(), [&](const OptionSpec& o) { return o.name == name; });
    return found == verb->options.end() ? nullptr : &*found;
}

bool isGlobal(std::string_view name) { return name == "--db" || name == "--format"; }

// What `words` name: a verb, the first word of verbs that need a second
// one, or nothing (the usage error says why).
struct Lookup {
    const VerbSpec* verb = nullptr;
    bool partial = false;
    Parsed error;
};

Lookup verbNamed(const std::vector<std::string>& words)
{
    std::vector<std::string_view> seconds;
    for (const auto& verb : verbs()) {
        if (verb.words.front() != words.front())
            continue;
        if (verb.words.size() == 1 || (words.size() > 1 && verb.words[1] == words[1]))
            return { &verb, false, {} };
        seconds.push_back(verb.words[1]);
    }
    if (seconds.empty())
        return { nullptr, false, usage("orden desconocida: " + words.front()) };
    if (words.size() == 1)
        return { nullptr, true, usage(words.front() + " necesita una de: " + joined(seconds, ", ") + ".") };
    return { nullptr, false,
        usage(words.front() + " " + words[1] + ": orden desconocida; " + words.front()
            + " tiene: " + joined(seconds, ", ") + ".") };
}

}

std::string Invocation::option(std::string_view name) const
{
    auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
}

std::string synopsis(const VerbSpec& verb)
{
    std::vector<std::string> parts;
    for (auto word : verb.words)
        parts.emplace_back(word);
    for (auto argument : verb.arguments)
        parts.emplace_back(argument);
    std::vector<std::string> optional;
    for (const auto& option : verb.options) {
        std::string text(option.name);
        if (!option.value.empty())
            text += " " + std::string(option.value);
        if (option.required)
            parts.push_back(text);
        else
            optional.push_back(text);
    }
    if (verb.exclusive && !optional.empty()) {
        std::string any;
        for (const auto& text : optional)
            any += (any.empty() ? "" : " | ") + text;
        parts.push_back("[" + any + "]");
    } else {
        for (const auto& text : optional)
            parts.push_back("[" + text + "]");
    }
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : " ") + part;
    return out;
}

std::string usageText(std::string_view why, const VerbSpec* verb)
{
    return std::string(kProgram) + ": " + std::string(why) + "\n"
        + (verb ? "Uso: qurvo-admin " + synopsis(*verb) : std::string(kUsageLine)) + "\nMás en qurvo-admin --help.\n";
}

std::string versionLine() { return std::string(kProgram) + " " + QURVO_VERSION; }

std::string helpText()
{
    std::string out = std::string(kUsageLine) + "\n\n"
        + wrapped("Administra las cuentas del Sistema de Documentación: usuarios, grupos, permisos y los ajustes de "
                  "los accesos, y lee la auditoría y el historial de accesos. Las reglas son las del módulo de "
                  "seguridad, las mismas de la ventana \"Usuarios y permisos\" del programa. Cada cambio queda en la "
                  "auditoría a nombre de unix:USUARIO, el usuario del sistema que ejecuta la herramienta. En un "
                  "servidor compartido, qurvo-admin se usa con el rol dueño de la base de datos.",
            0)
        + "\nOpciones:\n";
    for (const auto& option : kGlobalOptions) {
        std::string column = "  " + std::string(option.synopsis);
        column.resize(std::max<std::size_t>(column.size() + 2, kOptionColumn), ' ');
        out += column + wrapped(option.help, kOptionColumn).substr(kOptionColumn);
    }
    out += "\nÓrdenes:\n";
    for (const auto& verb : verbs())
        out += "  " + synopsis(verb) + "\n" + wrapped(verb.summary, 6);
    out += "\n"
        + wrapped("La salida estándar lleva solo datos: las listas y las contraseñas de un solo uso. Lo que se dice a "
                  "la persona va a la salida de errores.",
            0)
        + wrapped("Estado de salida: 0 hecho, 1 negado o no se pudo hacer (el motivo, en la salida de errores), 2 mal "
                  "uso de la línea de órdenes.",
            0);
    return out;
}

Parsed parseCommandLine(const std::vector<std::string>& arguments)
{
    Invocation invocation;
    std::vector<std::string> words; // the verb's, until it is known
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!isOption) {
            if (invocation.verb) {
                invocation.arguments.push_back(argument);
                continue;
            }
            words.push_back(argument);
            auto named = verbNamed(words);
            if (named.partial)
                continue; // its second word is still to come
            if (!named.verb)
                return named.error;
            invocation.verb = named.verb;
            continue;
        }
        if (argument == "-h" || argument == "--help") {
            Parsed parsed;
            parsed.out = helpText();
            return parsed;
        }
        if (argument == "--version") {
            Parsed parsed;
            parsed.out = versionLine() + "\n";
            return parsed;
        }
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionSpec* own = optionOf(invocation.verb, name);
        if (!own && !isGlobal(name)) {
            if (!invocation.verb || !name.starts_with("--"))
                return usage("opción desconocida: " + name, invocation.verb);
            return usage(joined(invocation.verb->words) + " no admite " + name + ".", invocation.verb);
        }
        const bool takesValue = !own || !own->value.empty();
        std::string value;
        if (!takesValue) {
            if (equals != std::string::npos)
                return usage(name + " no lleva valor.", invocation.verb);
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return usage(name + " necesita un valor.", invocation.verb);
        }
        if (name == "--db") {
            if (value.empty())
                return usage("--db necesita una ruta o una cadena de conexión; vacía no quiere decir la de omisión.");
            if (database::namesAServer(value)) {
                if (auto location = database::readLocation(value); !location)
                    return usage("--db: " + location.error().message);
            }
            invocation.database = value;
        } else if (name == "--format") {
            auto format = formatNamed(value);
            if (!format)
                return usage("--format admite table, csv o json, no \"" + value + "\".");
            invocation.format = *format;
        } else {
            invocation.options[name] = value;
        }
    }
    if (!invocation.verb) {
        if (words.empty())
            return usage("falta la orden.");
        return verbNamed(words).error;
    }
    const VerbSpec& verb = *invocation.verb;
    if (invocation.arguments.size() < verb.arguments.size())
        return usage("falta " + std::string(verb.arguments[invocation.arguments.size()]) + ".", &verb);
    if (invocation.arguments.size() > verb.arguments.size())
        return usage("sobra \"" + invocation.arguments[verb.arguments.size()] + "\".", &verb);
    for (const auto& option : verb.options) {
        if (option.required && !invocation.has(option.name))
            return usage("falta " + std::string(option.name) + " " + std::string(option.value) + ".", &verb);
    }
    if (verb.exclusive && invocation.options.size() > 1)
        return usage(invocation.options.begin()->first + " y " + std::next(invocation.options.begin())->first
                + " no van juntas.",
            &verb);
    Parsed parsed;
    parsed.invocation = std::move(invocation);
    return parsed;
}

}
