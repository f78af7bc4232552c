/*
 * Turns the text of a script into steps bound to entries of the verb table, and holds the text of
 * the tour. parseScript() takes each line through the same path: readable characters, verb, verb
 * group, argument, typable characters. The first line that fails any of these empties the list and
 * leaves an error with its number, so a caller gets either all the steps or none. isTypable() is
 * also what the runner asks before each key it sends, so parsing and typing agree on what a key
 * can enter.
 */
#include "Script.h"

#include "ScriptVerbs.h"

#include <QRegularExpression>

namespace host {

namespace {

// Pads to four hexadecimal digits, so a NUL reads "U+0000" and "é" reads "U+00E9".
QString codePoint(QChar c) { return QString("U+%1").arg(c.unicode(), 4, 16, QChar('0')).toUpper(); }

// Why `line` cannot be read at all, empty when it can.
QString unreadable(const QString& line)
{
    for (QChar c : line) {
        // Decoding puts U+FFFD where bytes are not valid UTF-8. A script that really contains that
        // character is refused the same way.
        if (c == QChar::ReplacementCharacter)
            return "is not UTF-8 text";
        // A tab is let through because it may separate the verb from its argument.
        if (c.category() == QChar::Other_Control && c != '\t')
            return "holds the control character " + codePoint(c) + ", which no step can use";
    }
    return {};
}

// Lists the second words of a group for an error message: "wait tree" and "wait hidden" give
// "tree, hidden" for "wait". The space added to the prefix keeps out verbs that merely begin with
// the same letters.
QString groupMembers(const QString& group)
{
    QStringList names;
    for (const Verb& v : scriptVerbs()) {
        const QString name = QString::fromUtf8(v.name.data(), v.name.size());
        if (name.startsWith(group + ' '))
            names.push_back(name.mid(group.size() + 1));
    }
    return names.join(", ");
}

}

// A character beyond U+FFFF is stored as two surrogates, and neither half can be typed alone, so
// both are refused.
bool isTypable(QChar c) { return c.isPrint() && !c.isSurrogate() && c != QChar::ReplacementCharacter; }

ParsedScript parseScript(const QString& text)
{
    ParsedScript script;
    const QStringList lines = text.split('\n');
    const QRegularExpression blank("\\s");
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        auto refuse = [&](const QString& why) {
            // A script that cannot be read whole does not run at all.
            script.steps.clear();
            script.error = QString("line %1: %2").arg(number).arg(why);
            return script;
        };
        // A carriage return is a control character; unless it is cut off here, unreadable() would
        // refuse each line of a file with Windows line ends.
        QString raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (const QString why = unreadable(raw); !why.isEmpty())
            return refuse(why);
        const QString line = raw.trimmed();
        // Tested after unreadable(), so a control character inside a comment still refuses the
        // script.
        if (line.isEmpty() || line.startsWith('#'))
            continue;

        Step step;
        step.line = number;
        step.source = line;
        const qsizetype space = line.indexOf(blank);
        QString name = (space < 0 ? line : line.left(space)).toLower();
        step.rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        // For "wait window WIFTA:BrwPRO" the first split gives "wait" and "window WIFTA:BrwPRO";
        // this one makes the name "wait window" and leaves "WIFTA:BrwPRO" as the argument.
        if (isVerbGroup(name)) {
            const qsizetype next = step.rest.indexOf(blank);
            const QString kind = (next < 0 ? step.rest : step.rest.left(next)).toLower();
            if (kind.isEmpty())
                return refuse(QString("\"%1\" needs one of: %2").arg(name, groupMembers(name)));
            name += ' ' + kind;
            step.rest = next < 0 ? QString() : step.rest.mid(next + 1).trimmed();
        }
        step.verb = findVerb(name);
        if (!step.verb) {
            const QString group = name.section(' ', 0, 0);
            // A space is in the name only when a group was joined above, so here the group is
            // known and its second word is not.
            if (name.contains(' '))
                return refuse(QString("\"%1\" needs one of: %2, not \"%3\"")
                                  .arg(group, groupMembers(group), name.section(' ', 1)));
            return refuse(QString("unknown step \"%1\" (--script-help lists them)").arg(name));
        }
        const QString usage = QString::fromUtf8(step.verb->usage.data(), step.verb->usage.size());
        if (step.verb->argument == Argument::Required && step.rest.isEmpty())
            return refuse(QString("\"%1\" needs an argument: %1 %2").arg(name, usage));
        if (step.verb->argument == Argument::None && !step.rest.isEmpty())
            return refuse(QString("\"%1\" takes no argument").arg(name));
        // type() makes the same test while typing; making it here refuses the script before its
        // first step has acted on anything.
        if (step.verb->typed == Typed::Yes) {
            for (QChar c : step.rest) {
                if (!isTypable(c))
                    return refuse(QString("\"%1\" cannot type %2").arg(name, codePoint(c)));
            }
        }
        script.steps.push_back(step);
    }
    return script;
}

// Written in the same language as a user's script, so renaming a verb in the table means changing
// it here too. The waits between the steps matter: a picture taken without them could show a
// window that has not opened or closed yet.
QString tourScript()
{
    return QStringLiteral(R"(# The tour: log in, the tree, a search, a launch with the tree hidden,
# the tree back when the launched window closes, the security definition,
# the quick launcher (the procedure just started, then a search), the
# frame's help (its keys, "Acerca de"), the tree under a desktop's dark
# palette, and the tree once more, opened in English.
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
wait windows 1
quick
wait quick-row Registro › Clientes
snap quick-launcher-recent
quick-type apl
wait quick-row Registro › Aplicaciones
snap quick-launcher
quick-key Escape
help keys
snap help-keys
help close
help about
snap help-about
help close
theme dark
snap tree-dark
theme light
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
