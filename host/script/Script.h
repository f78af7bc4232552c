#pragma once

// A scripted session: one step per line, the verb first; blank lines and
// lines starting with '#' are skipped. The steps act on the windows as a
// user would (typing, clicking, pressing keys) and wait, each with a
// generous deadline, for what the user would wait to see. The verbs, what
// they take and what they do are one table (ScriptVerbs.h), which also
// gives `qurvo-host --script-help`.
//
// A line is refused, naming it, when it holds a control character (a NUL,
// say) or text that is not UTF-8, or when a step that types its argument
// holds a character that no key can type.

#include <QString>
#include <QStringList>

#include <vector>

namespace host {

struct Verb;

struct Step {
    int line = 0;
    const Verb* verb = nullptr;
    QString rest; // the argument after the verb, trimmed
    QString source;
};

struct ParsedScript {
    std::vector<Step> steps;
    QString error; // empty when every line was understood
};

ParsedScript parseScript(const QString& text);

// Whether a key press can type `c` into a text field.
bool isTypable(QChar c);

// The tour `make run` shows when there is no display.
QString tourScript();

}
