/*
 * Turns the text of a scripted session into steps, and holds the text of the built-in tour.
 * Parsing checks only the verb and whether a needed argument is there; what the argument says is
 * judged when the step runs.
 */
#include "Script.h"

#include <QRegularExpression>
#include <QSet>

namespace host {

namespace {

const QSet<QString>& knownVerbs()
{
    static const QSet<QString> verbs { "login", "wait", "find", "expand", "collapse", "hide", "launch", "rows",
        "key", "answer", "close", "open-tree", "show-tree", "expect", "status", "snap", "quit", "language", "texts" };
    return verbs;
}

const QSet<QString>& verbsWithArgument()
{
    static const QSet<QString> verbs { "login", "wait", "find", "launch", "key", "answer", "close", "expect",
        "snap", "language" };
    return verbs;
}

}

// Stops at the first bad line, so a caller has to look at `error` before using `steps`, which
// still holds the steps read before it.
ParsedScript parseScript(const QString& text)
{
    ParsedScript script;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        Step step;
        // Counted from 1 over all lines, skipped ones included, so that it matches what an editor
        // shows.
        step.line = i + 1;
        step.source = line;
        // "Wait window WIFTA:BrwPRO" gives the verb "wait" and the rest "window WIFTA:BrwPRO":
        // only the verb is lowercased.
        const qsizetype space = line.indexOf(QRegularExpression("\\s"));
        step.verb = (space < 0 ? line : line.left(space)).toLower();
        step.rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        if (!knownVerbs().contains(step.verb)) {
            script.error = QString("line %1: unknown step \"%2\"").arg(step.line).arg(step.verb);
            return script;
        }
        if (verbsWithArgument().contains(step.verb) && step.rest.isEmpty()) {
            script.error = QString("line %1: \"%2\" needs an argument").arg(step.line).arg(step.verb);
            return script;
        }
        script.steps.push_back(step);
    }
    return script;
}

// Steps that start something are followed by waits, so that each picture is taken once the windows
// have settled.
QString tourScript()
{
    return QStringLiteral(R"(# The tour: log in, the tree, a search, a launch with the tree hidden,
# the tree back when the launched window closes, the security definition,
# and the tree once more, opened in English.
snap login
login admin
wait tree
snap frame-and-tree
find propuestas
snap search-propuestas
expand
snap expanded
launch Clientes
wait hidden
wait window WIFTA:BrwPRO
snap clientes-tree-hidden
close WIFTA:BrwPRO
wait shown
snap tree-shown-again
key Alt+F12
wait question
snap security-question
answer yes
wait windows 2
snap security-definition
close Seguridad de la ventana
close tree
wait tree-ended
language en
open-tree
wait tree
expand
snap tree-english
quit
)");
}

}
