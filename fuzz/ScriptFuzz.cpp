// The scripted-session reader on any text.
//
// - A script that reads has one step per line that is neither blank nor a
//   comment, in order, each knowing its line (from 1) and its source text;
//   its verb is the line's first word in lower case and the rest follows it.
// - Writing the steps out again ("verb rest", one per line) reads back as
//   the same steps.
// - A script that does not read names a line that holds a step, and
//   everything before that line reads.

#include "FuzzSupport.h"

#include "Script.h"

#include <QString>
#include <QStringList>

#include <string>

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

bool isStep(const QString& line) { return !line.trimmed().isEmpty() && !line.trimmed().startsWith('#'); }

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = text.split('\n');
    const host::ParsedScript script = host::parseScript(text);
    const std::string shown = fuzz::shown(std::string(reinterpret_cast<const char*>(data), size));

    if (!script.error.isEmpty()) {
        FUZZ_CHECK(script.error.startsWith("line "), utf8(script.error));
        bool number = false;
        const int bad = script.error.mid(5, script.error.indexOf(':') - 5).toInt(&number);
        FUZZ_CHECK(number && bad >= 1 && bad <= lines.size() && isStep(lines[bad - 1]), shown + ": " + utf8(script.error));
        const QString before = lines.mid(0, bad - 1).join('\n');
        FUZZ_CHECK(host::parseScript(before).error.isEmpty(), shown + ": " + utf8(script.error));
        return 0;
    }

    int expectedSteps = 0;
    for (const QString& line : lines)
        expectedSteps += isStep(line) ? 1 : 0;
    FUZZ_CHECK(static_cast<int>(script.steps.size()) == expectedSteps, shown);

    QStringList again;
    int previous = 0;
    for (const host::Step& step : script.steps) {
        FUZZ_CHECK(step.line > previous && step.line <= lines.size(), shown);
        previous = step.line;
        const QString source = lines[step.line - 1].trimmed();
        FUZZ_CHECK(step.source == source, shown + " line " + std::to_string(step.line));
        FUZZ_CHECK(step.verb == step.verb.toLower() && source.toLower().startsWith(step.verb), shown);
        FUZZ_CHECK(step.rest == step.rest.trimmed() && source.endsWith(step.rest), shown);
        again << (step.rest.isEmpty() ? step.verb : step.verb + ' ' + step.rest);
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
