#pragma once

// The tool's command line, as useradd's and chage's are read:
//
//     qurvo-admin [--db BASE] [--format table|csv|json] ORDEN ...
//
// The verbs are a table (Verbs.cpp): their words ("user add"), arguments
// and options, and what each does, from which the parsing, the help and
// the usage lines are made. The global options may stand before or after
// the verb, a verb's own options after its words; "--name value" and
// "--name=value" are the same, a later one wins, and "--" ends the
// options. A password is never an option: it comes from standard input.

#include "Listing.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace admin {

// The exit statuses, as the system's own tools give them.
inline constexpr int kDone = 0;
inline constexpr int kRefused = 1; // the rules refused, or the database could not do it
inline constexpr int kUsage = 2;   // a command line the tool cannot read

struct OptionSpec {
    std::string_view name;  // "--group"
    std::string_view value; // "GRUPO"; empty for a switch
    bool required = false;
};

struct Invocation;

struct VerbSpec {
    std::vector<std::string_view> words;     // "user", "add"
    std::vector<std::string_view> arguments; // "NOMBRE"
    std::vector<OptionSpec> options;
    bool exclusive = false;  // at most one of its options at a time
    bool makesStore = false; // may be given a database that does not exist yet
    std::string_view summary;
    int (*run)(const Invocation&) = nullptr;
};

std::span<const VerbSpec> verbs();

struct Invocation {
    const VerbSpec* verb = nullptr;
    std::optional<std::string> database; // --db, as given
    Format format = Format::Table;
    std::vector<std::string> arguments;
    std::map<std::string, std::string, std::less<>> options;

    bool has(std::string_view option) const { return options.contains(option); }
    std::string option(std::string_view name) const;
};

struct Parsed {
    std::optional<Invocation> invocation; // nullopt: print `out` and `err`, exit with `status`
    int status = kDone;
    std::string out;
    std::string err;
};

// `arguments` without the program's name.
Parsed parseCommandLine(const std::vector<std::string>& arguments);

// "user add NOMBRE --group GRUPO [--full-name TEXTO] [--password-stdin]"
std::string synopsis(const VerbSpec& verb);
std::string helpText();
// What a usage error says: why, then the verb's usage (or the tool's).
std::string usageText(std::string_view why, const VerbSpec* verb);
std::string versionLine();

}
