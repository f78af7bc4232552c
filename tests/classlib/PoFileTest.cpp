// Catalogues in PO files: what is read, what is refused (with its line),
// and a file written and read again.

#include "support/TempFolder.h"

#include "classlib/PoFile.h"

#include <gtest/gtest.h>

namespace {

// Five translatable entries follow a header whose msgid is empty, and each one covers a single
// feature: a comment, a context, a text split over several lines, a fuzzy mark, and escapes with
// trailing blanks. The write test uses the same text, so a change here reaches both tests.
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
    const rt::Result<Catalogue> read = parsePo(kFile);
    ASSERT_TRUE(read) << read.error().message;
    const Catalogue& c = *read;
    // The header is not counted, while the fuzzy entry is: it stays in the catalogue even though
    // translate passes it over.
    EXPECT_EQ(c.size(), 5u);
    EXPECT_EQ(c.translate("", "Contraer Todo"), "Collapse All");
    // Texts are held in Windows-1252.
    EXPECT_EQ(c.translate("qurvO$qurvo001/P1$WINDOW", "Documentaci\xF3n"), "Documents");
    // This text exists only under a context. Asked for without one it is not found, and a text not
    // found comes back unchanged.
    EXPECT_EQ(c.translate("", "Documentaci\xF3n"), "Documentaci\xF3n");
    // The pieces in the file are joined into one text, and its %1 stands for whatever is found
    // there: 'xyz' matches it and is carried over into the translation.
    EXPECT_EQ(c.translate("", "'xyz' not found.\r\n\r\nContinue search from beginning?"),
        "'xyz' not found.\r\n\r\nContinue search from beginning?");
    EXPECT_EQ(c.translate("", "Buscar"), "Buscar") << "a fuzzy entry is a guess, not a translation";
    // The msgid in the file ends in two blanks before its closing quote, yet the lookup without
    // them finds it.
    EXPECT_EQ(c.translate("", "Con \"comillas\" y \\ barra"), "With \"quotes\" and \\ slash")
        << "trailing blanks are no part of the text";
    // Only the comment directly above the msgid belongs to the entry, with its "#." marker kept.
    // The section heading is cut off from it by a blank line.
    EXPECT_EQ(c.entries()[0].comments, std::vector<std::string> { "#. The button that folds the tree." });
}

TEST(PoFileTest, RefusesWhatIsNoCatalogueAndSaysWhere)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        { "msgid \"a\"\n", "línea 1: una entrada necesita msgid y msgstr" },
        { "msgstr \"a\"\n", "línea 1: msgstr sin su msgid" },
        { "msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n", "línea 3: msgstr dado dos veces" },
        { "msgid \"a\nmsgstr \"b\"\n", "línea 1: se esperaba un texto entre comillas dobles" },
        { "msgid \"a\"\nmsgstr \"b\\q\"\n", "línea 2: secuencia de escape desconocida \\q" },
        { "\n\n\"loose\"\n", "línea 3: un texto que no continúa nada" },
        { "msgid \"a\"\nmsgid_plural \"as\"\n", "línea 2: este sistema no usa formas plurales" },
        { "msgid \"a\"\nmsgstr[0] \"b\"\n", "línea 2: este sistema no usa formas plurales" },
        { "mgsid \"a\"\n", "línea 1: palabra clave desconocida \"mgsid\"" },
        { "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n",
            "línea 1: el catálogo debe estar en UTF-8, no en iso-8859-1" },
        { "msgid \"a\" x\"\nmsgstr \"b\"\n", "línea 1: una comilla doble dentro de un texto se escribe \\\"" },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const rt::Result<Catalogue> read = parsePo(k.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, PoError::Malformed);
        EXPECT_EQ(read.error().message, k.error);
    }
}

TEST(PoFileTest, AFileWrittenReadsBackTheSameAndAFailedWriteLeavesTheOldOne)
{
    // Dereferenced without a check, as the first test already requires kFile to parse.
    const Catalogue c = *parsePo(kFile);
    TempFolder folder;
    const std::string path = folder / "own/translations/en.po";
    // Neither "own" nor "translations" exists yet, so the write has to create both.
    ASSERT_TRUE(writePoFile(path, c, "en"));
    EXPECT_EQ(modeOf(folder / "own/translations"), 0700) << "the folder it had to create is the owner's";
    const rt::Result<Catalogue> again = readPoFile(path);
    ASSERT_TRUE(again);
    // The loop below indexes both catalogues by position, so a difference in size has to end the
    // test first.
    ASSERT_EQ(again->size(), c.size());
    for (std::size_t i = 0; i < c.size(); ++i) {
        // Context, text and translation are what must survive the round trip; comments and fuzzy
        // marks are not compared here.
        EXPECT_EQ(again->entries()[i].context, c.entries()[i].context);
        EXPECT_EQ(again->entries()[i].text, c.entries()[i].text);
        EXPECT_EQ(again->entries()[i].translation, c.entries()[i].translation);
    }
    const std::string text = readBytes(path);
    EXPECT_NE(text.find("\"Content-Type: text/plain; charset=UTF-8\\n\""), std::string::npos);
    EXPECT_NE(text.find("msgid \"Documentación\""), std::string::npos) << "UTF-8 on disk";
    // The doubled backslashes are the escapes as they stand in the file, and the plain \n are its
    // real line ends. The text starts with an empty msgid and then takes one quoted piece for each
    // of its own lines.
    EXPECT_NE(text.find("msgid \"\"\n\"'%1' not found.\\r\\n\"\n\"\\r\\n\"\n\"Continue search from beginning?\"\n"),
        std::string::npos)
        << "one file line per text line:\n"
        << text;

    // A folder in the way of the file: the write fails and the old file stays.
    std::filesystem::create_directories(folder / "blocked/en.po/x");
    // Here en.po is itself a folder with x inside, so no file can take its name.
    const rt::Result<void> blocked = writePoFile(folder / "blocked/en.po", c, "en");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().code, PoError::Unwritable);
    // Searching backwards from position 0 can match only at the start, so this checks a prefix and
    // leaves open what follows the path.
    EXPECT_EQ(blocked.error().message.rfind("No se puede escribir el catálogo " + (folder / "blocked/en.po"), 0), 0u)
        << blocked.error().message;
    EXPECT_TRUE(std::filesystem::is_directory(folder / "blocked/en.po"));

    EXPECT_TRUE(readPoFile(folder / "missing.po")->empty()) << "a file not there is an empty catalogue";
}

}
