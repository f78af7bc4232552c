#pragma once

// The verbs of a scripted session, in one table: the parser reads the steps
// with it, the runner dispatches them through it, and --script-help prints
// it. A verb of two words ("wait tree", "expect status") is one entry; its
// first word groups it with the others of that word.

#include <QString>

#include <span>
#include <string_view>

namespace host {

class ScriptRunner;

enum class Argument { None, Required };
// Whether the step types its argument into a field, key by key.
enum class Typed { No, Yes };

struct Verb {
    std::string_view name;
    Argument argument;
    Typed typed;
    std::string_view usage; // how the argument is written, "USER [wrong]"
    std::string_view help;
    bool (ScriptRunner::*run)(const QString& argument);
};

std::span<const Verb> scriptVerbs();
// The entry called `name` (one or two words), nullptr when none.
const Verb* findVerb(const QString& name);
// Whether some verb has `word` as its first word of two.
bool isVerbGroup(const QString& word);
// Every verb with its argument and what it does, one per line.
QString scriptHelp();

}
