// Catalogues in PO files: what is read, what is refused (with its line),
// and a file written and read again.

#include "support/TempFolder.h"

#include "classlib/PoFile.h"

#include <gtest/gtest.h>

namespace {

const char* const kFile = R"(# English catalogue
msgid ""
msgstr ""
"Language: en\n"
"Content-Type: text/plain; charset=UTF-8\n"

# A section's heading stands alone.

#. The button that folds the tree.
msgid "Contraer Todo"
msgstr "Collapse All"

msgctxt "qurvO$qurvo001/P1$WINDOW"
msgid "Documentación"
msgstr "Documents"

msgid ""
"'%1' not found.\r\n"
"\r\n"
"Continue search from beginning?"
msgstr ""
"'%1' not found.\r\n"
"\r\n"
"Continue search from beginning?"

#, fuzzy
msgid "Buscar"
msgstr "Look up"

msgid "Con \"comillas\" y \\ barra  "
msgstr "With \"quotes\" and \\ slash"
)";

TEST(PoFileTest, ReadsEntriesContextsSplitStringsEscapesAndFuzzyMarks)
{
    const PoReadResult read = parsePo(kFile);
    ASSERT_TRUE(read.catalogue) << read.error;
    const Catalogue& c = *read.catalogue;
    EXPECT_EQ(c.size(), 5u);
    EXPECT_EQ(c.translate("", "Contraer Todo"), "Collapse All");
    // Texts are held in Windows-1252.
    EXPECT_EQ(c.translate("qurvO$qurvo001/P1$WINDOW", "Documentaci\xF3n"), "Documents");
    EXPECT_EQ(c.translate("", "Documentaci\xF3n"), "Documentaci\xF3n");
    EXPECT_EQ(c.translate("", "'xyz' not found.\r\n\r\nContinue search from beginning?"),
        "'xyz' not found.\r\n\r\nContinue search from beginning?");
    EXPECT_EQ(c.translate("", "Buscar"), "Buscar") << "a fuzzy entry is a guess, not a translation";
    EXPECT_EQ(c.translate("", "Con \"comillas\" y \\ barra"), "With \"quotes\" and \\ slash")
        << "trailing blanks are no part of the text";
    EXPECT_EQ(c.entries()[0].comments, std::vector<std::string> { "#. The button that folds the tree." });
}

TEST(PoFileTest, RefusesWhatIsNoCatalogueAndSaysWhere)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        { "msgid \"a\"\n", "line 1: an entry needs both msgid and msgstr" },
        { "msgstr \"a\"\n", "line 1: msgstr without its msgid" },
        { "msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n", "line 3: msgstr given twice" },
        { "msgid \"a\nmsgstr \"b\"\n", "line 1: a string in double quotes was expected" },
        { "msgid \"a\"\nmsgstr \"b\\q\"\n", "line 2: unknown escape \\q" },
        { "\n\n\"loose\"\n", "line 3: a string that continues nothing" },
        { "msgid \"a\"\nmsgid_plural \"as\"\n", "line 2: plural forms are not used by this system" },
        { "msgid \"a\"\nmsgstr[0] \"b\"\n", "line 2: plural forms are not used by this system" },
        { "mgsid \"a\"\n", "line 1: unknown keyword \"mgsid\"" },
        { "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
            "line 1: the catalogue must be UTF-8, not iso-8859-1" },
        { "msgid \"a\" x\"\nmsgstr \"b\"\n", "line 1: a double quote inside a string must be written \\\"" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const PoReadResult read = parsePo(k.text);
        EXPECT_FALSE(read.catalogue);
        EXPECT_EQ(read.error, k.error);
    }
}

TEST(PoFileTest, AFileWrittenReadsBackTheSameAndAFailedWriteLeavesTheOldOne)
{
    const Catalogue c = *parsePo(kFile).catalogue;
    TempFolder folder;
    const std::string path = folder / "own/translations/en.po";
    std::string error;
    ASSERT_TRUE(writePoFile(path, c, "en", error)) << error;
    EXPECT_EQ(modeOf(folder / "own/translations"), 0700) << "the folder it had to create is the owner's";
    const PoReadResult again = readPoFile(path);
    ASSERT_TRUE(again.catalogue) << again.error;
    ASSERT_EQ(again.catalogue->size(), c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(again.catalogue->entries()[i].context, c.entries()[i].context);
        EXPECT_EQ(again.catalogue->entries()[i].text, c.entries()[i].text);
        EXPECT_EQ(again.catalogue->entries()[i].translation, c.entries()[i].translation);
    }
    const std::string text = readBytes(path);
    EXPECT_NE(text.find("\"Content-Type: text/plain; charset=UTF-8\\n\""), std::string::npos);
    EXPECT_NE(text.find("msgid \"Documentación\""), std::string::npos) << "UTF-8 on disk";
    EXPECT_NE(text.find("msgid \"\"\n\"'%1' not found.\\r\\n\"\n\"\\r\\n\"\n\"Continue search from beginning?\"\n"),
        std::string::npos)
        << "one file line per text line:\n" << text;

    // A folder in the way of the file: the write fails and the old file stays.
    std::filesystem::create_directories(folder / "blocked/en.po/x");
    EXPECT_FALSE(writePoFile(folder / "blocked/en.po", c, "en", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "blocked/en.po"));

    EXPECT_TRUE(readPoFile(folder / "missing.po").catalogue->empty()) << "a file not there is an empty catalogue";
}

}
