// The scripted session's reader: one table of verbs drives what it accepts,
// what the runner calls and what --script-help prints; lines that cannot be
// read or typed are refused with their line number before anything runs.

#include "script/Script.h"
#include "script/ScriptVerbs.h"

#include <gtest/gtest.h>

#include <set>

using host::parseScript;

namespace {

// Feeds script texts to parseScript and looks at the two things it returns: an error text, empty
// on success, and the steps, each with its line number, its verb and the rest of the line. One
// test builds its lines from the verb table itself, so a verb added there is covered without a
// change here. The others hold fixed texts, refused or accepted, and the built-in tour. No step is
// run: only the reading is tested.
QString name(const host::Verb& v) { return QString::fromUtf8(v.name.data(), static_cast<qsizetype>(v.name.size())); }

TEST(Script, EveryVerbOfTheTableIsReadDispatchedAndListed)
{
    const QString help = host::scriptHelp();
    std::set<QString> seen;
    for (const host::Verb& v : host::scriptVerbs()) {
        SCOPED_TRACE(name(v).toStdString());
        EXPECT_TRUE(seen.insert(name(v)).second) << "listed twice";
        EXPECT_NE(v.run, nullptr);
        EXPECT_FALSE(v.help.empty());
        // A verb that requires an argument gets one with a capital and a space, so that "find Abc
        // 1" must come back with "Abc 1" whole; the others stand bare.
        const QString line = name(v) + (v.argument == host::Argument::Required ? " Abc 1" : "");
        const auto parsed = parseScript(line);
        ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
        // Stops the test here if the count is wrong, since the lines below read the first step.
        ASSERT_EQ(parsed.steps.size(), 1u);
        // Compares addresses, not names: a step points at the table's own entry, so scriptVerbs
        // must hand out the same table at each call and not a fresh copy.
        EXPECT_EQ(parsed.steps[0].verb, &v);
        EXPECT_EQ(parsed.steps[0].rest, v.argument == host::Argument::Required ? "Abc 1" : "");
        // A help line starts with two spaces and the name; the space asked for after it keeps a
        // short name from being found inside a longer one.
        EXPECT_TRUE(help.contains("  " + name(v) + (v.usage.empty() ? " " : " " + QString::fromUtf8(v.usage.data()))))
            << help.toStdString();
    }
    // The verbs the tour and the suites use are all there.
    for (const char* verb : { "login", "wait tree", "wait hidden", "find", "launch", "key", "answer", "close", "snap",
             "expect status", "expect control-status", "quit" })
        EXPECT_TRUE(seen.contains(verb)) << verb;
}

TEST(Script, LinesThatCannotRunAreRefusedWithTheirNumber)
{
    struct Case {
        const char* name;
        QString text;
        const char* says;
    };
    const Case cases[] = {
        { "unknown verb", "login admin\nfly away\n", "line 2: unknown step \"fly\"" },
        { "unknown kind of a group", "wait tree\nwait forever\n", "line 2: \"wait\" needs one of: tree, tree-refused" },
        { "group without its kind", "\n\nexpect\n", "line 3: \"expect\" needs one of: logged-in" },
        { "missing argument", "find\n", "line 1: \"find\" needs an argument: find TEXT" },
        { "argument where none is taken", "quit now\n", "line 1: \"quit\" takes no argument" },
        { "a NUL", QString("login admin\nfind Clie") + QChar(0) + "ntes\n",
            "line 2: holds the control character U+0000" },
        { "a NUL in a comment", QString("# a") + QChar(0) + "\nquit\n", "line 1: holds the control character U+0000" },
        { "another control character", QString("snap a") + QChar(0x1b) + "b\n",
            "line 1: holds the control character U+001B" },
        { "text that was not UTF-8", QString::fromUtf8("find Clientes\xff\n"), "line 1: is not UTF-8 text" },
        { "a character no key types", QString("find a") + QChar(0x200b) + "b\n",
            "line 1: \"find\" cannot type U+200B" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseScript(c.text);
        // Only the start is compared, so a message may go on, for instance with further kinds of a
        // group.
        EXPECT_TRUE(parsed.error.startsWith(c.says)) << parsed.error.toStdString();
        // One bad line discards the whole script: in the first row "login admin" is fine, yet it
        // gives no step either.
        EXPECT_TRUE(parsed.steps.empty());
    }
}

TEST(Script, TextBeyondAsciiIsTypedAndWindowsLineEndsAreRead)
{
    // Five lines give three steps: the comment and the blank line are skipped. "WAIT  Tree" shows
    // that a verb is matched without regard to case or to the number of spaces between its words,
    // while an argument keeps its capitals.
    const auto parsed = parseScript(
        QString::fromUtf8("# the tour's words\r\nfind Documentación\r\n\r\nWAIT  Tree\r\nclose WIFTA:BrwPRO\r\n"));
    ASSERT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    ASSERT_EQ(parsed.steps.size(), 3u);
    EXPECT_EQ(parsed.steps[0].line, 2);
    EXPECT_EQ(parsed.steps[0].rest, QString::fromUtf8("Documentación"));
    EXPECT_EQ(name(*parsed.steps[1].verb), "wait tree");
    EXPECT_EQ(parsed.steps[2].rest, "WIFTA:BrwPRO");
    for (QChar c : QString::fromUtf8("aZ 9ñÑóÓ€¿"))
        EXPECT_TRUE(host::isTypable(c)) << int(c.unicode());
    // Control characters from both the low and the high range, a zero-width space and half of a
    // surrogate pair, which is no character by itself.
    for (QChar c : { QChar(0), QChar('\t'), QChar(0x7f), QChar(0x85), QChar(0x200b), QChar(0xd800) })
        EXPECT_FALSE(host::isTypable(c)) << int(c.unicode());
}

TEST(Script, TheTourReadsWithoutError)
{
    const auto parsed = parseScript(host::tourScript());
    EXPECT_TRUE(parsed.error.isEmpty()) << parsed.error.toStdString();
    // The absence of an error would not show that the tour had lost its steps, so a minimum is
    // asked for too.
    EXPECT_GT(parsed.steps.size(), 10u);
}

}
