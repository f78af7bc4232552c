// The scripted-session reader on any text.
//
// - A script that reads has one step per line that is neither blank nor a
//   comment, in order, each knowing its line (from 1) and its source text;
//   its verb is named by the line's first words in lower case, the rest
//   follows them, and it has an argument exactly when its verb takes one;
//   no step holds a control character, and a step that types its argument
//   holds only characters a key can type.
// - Writing the steps out again ("verb rest", one per line) reads back as
//   the same steps.
// - A script that does not read has no steps, names a line that is a step
//   or cannot be read at all, and everything before that line reads.

#include "FuzzSupport.h"

#include "script/Script.h"
#include "script/ScriptVerbs.h"

#include <QString>
#include <QStringList>

#include <string>

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

QString verbName(const host::Verb& verb)
{
    return QString::fromUtf8(verb.name.data(), static_cast<qsizetype>(verb.name.size()));
}

bool hasControl(const QString& s)
{
    for (QChar c : s) {
        if (c.category() == QChar::Other_Control && c != '\t')
            return true;
    }
    return false;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = text.split('\n');
    const host::ParsedScript script = host::parseScript(text);
    const std::string shown = fuzz::shown(std::string(reinterpret_cast<const char*>(data), size));
    auto stepLine = [&](int number) {
        const QString line = lines[number - 1].trimmed();
        return !line.isEmpty() && !line.startsWith('#');
    };

    if (!script.error.isEmpty()) {
        FUZZ_CHECK(script.steps.empty(), shown);
        FUZZ_CHECK(script.error.startsWith("line "), utf8(script.error));
        bool number = false;
        const int bad = script.error.mid(5, script.error.indexOf(':') - 5).toInt(&number);
        FUZZ_CHECK(number && bad >= 1 && bad <= lines.size(), shown + ": " + utf8(script.error));
        FUZZ_CHECK(stepLine(bad) || hasControl(lines[bad - 1].chopped(lines[bad - 1].endsWith('\r') ? 1 : 0))
                || lines[bad - 1].contains(QChar::ReplacementCharacter),
            shown + ": " + utf8(script.error));
        const QString before = lines.mid(0, bad - 1).join('\n');
        FUZZ_CHECK(host::parseScript(before).error.isEmpty(), shown + ": " + utf8(script.error));
        return 0;
    }

    int expectedSteps = 0;
    for (int i = 1; i <= lines.size(); ++i)
        expectedSteps += stepLine(i) ? 1 : 0;
    FUZZ_CHECK(static_cast<int>(script.steps.size()) == expectedSteps, shown);

    QStringList again;
    int previous = 0;
    for (const host::Step& step : script.steps) {
        const std::string where = shown + " line " + std::to_string(step.line);
        FUZZ_CHECK(step.verb != nullptr, where);
        FUZZ_CHECK(step.line > previous && step.line <= lines.size(), where);
        previous = step.line;
        const QString source = lines[step.line - 1].trimmed();
        const QString name = verbName(*step.verb);
        FUZZ_CHECK(step.source == source && !hasControl(source), where);
        FUZZ_CHECK(
            source.section(QChar(' '), 0, 0).isEmpty() || source.toLower().startsWith(name.section(' ', 0, 0)), where);
        FUZZ_CHECK(step.rest == step.rest.trimmed() && source.endsWith(step.rest), where);
        FUZZ_CHECK((step.verb->argument == host::Argument::Required) == !step.rest.isEmpty(), where + " " + utf8(name));
        if (step.verb->typed == host::Typed::Yes) {
            for (QChar c : step.rest)
                FUZZ_CHECK(host::isTypable(c), where);
        }
        again << (step.rest.isEmpty() ? name : name + ' ' + step.rest);
    }

    const host::ParsedScript reread = host::parseScript(again.join('\n'));
    FUZZ_CHECK(reread.error.isEmpty(), shown + ": written again, " + utf8(reread.error));
    FUZZ_CHECK(reread.steps.size() == script.steps.size(), shown);
    for (std::size_t i = 0; i < reread.steps.size(); ++i) {
        FUZZ_CHECK(reread.steps[i].verb == script.steps[i].verb && reread.steps[i].rest == script.steps[i].rest,
            shown + " step " + std::to_string(i + 1));
    }
    return 0;
}
