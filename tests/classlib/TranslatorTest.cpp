// The translator: the chosen language's catalogue from the system's file
// and the user's over it, read again when a file changes, applied to a
// window as the window manager opens it; and the translator's own file,
// written without losing what it held.

#include "support/HostileFile.h"
#include "support/TempFolder.h"
#include "support/TestWindow.h"

#include "classlib/FileText.h"
#include "classlib/PoFile.h"
#include "classlib/TranslatorClass.h"
#include "classlib/WindowManager.h"
#include "runtime/EventQueue.h"
#include "runtime/Properties.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

// Runs the translator against catalogues in a temporary folder. ChooseLanguage gives a language, a
// system folder and a user folder; Translate then answers from texts added in memory, then the
// user's file, then the system's, and otherwise returns the text it was given. The choice is
// static and shared by translators, while Init and Kill act on one object, so the fixture has to
// undo both. SaveTranslation and editedCatalogue are the editing side: they read what is there
// before anything is written, and the later tests put broken files, pipes and links in their way.
const char* const kSystemCatalogue = R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "Definidos"
msgstr "Defined"

msgid "Buscar Exactamente"
msgstr "Exact search"

msgid "Uno"
msgstr "One"

msgid "Módulo %1"
msgstr "Module %1"
)";

// Only the system's catalogue exists at the start. A test that writes the user's file by hand must
// make the "user" folder first; SaveTranslation makes it by itself.
class Translator : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder / "system");
        writeBytes(folder / "system/en.po", kSystemCatalogue);
        translator.Init();
    }
    void TearDown() override
    {
        // The choice would outlast the object and leave the next test with folders that are gone
        // by then.
        TranslatorClass::ChooseLanguage({});
        translator.Kill();
    }
    void choose(const std::string& language)
    {
        ASSERT_TRUE(TranslatorClass::ChooseLanguage({ language, folder / "system", folder / "user" }));
    }
    // Changes a file so that its stamp changes too, however coarse the clock.
    void rewrite(const std::string& path, const std::string& text)
    {
        // Each call moves the stamp one second further than the last: two writes in the same clock
        // tick end one and two seconds ahead, so neither can pass for the other.
        writeBytes(path, text);
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(++m_tick));
    }

    TempFolder folder;
    TranslatorClass translator;
    int m_tick = 0;
};

TEST_F(Translator, SpanishTheSystemsOwnTranslatesNothingEnglishReadsItsCatalogue)
{
    choose("es");
    EXPECT_EQ(translator.Translate("Definidos"), "Definidos");
    EXPECT_EQ(translator.translationCount(), 0u);
    choose("en");
    EXPECT_EQ(translator.Translate("Definidos"), "Defined");
    // The literal is cut after \xF3 because the d that follows is a hexadecimal digit and would be
    // read as part of the escape. The text is in CP1252 and the catalogue in UTF-8, and "BENI" is
    // what %1 stands for in the entry.
    EXPECT_EQ(translator.Translate("M\xF3"
                                   "dulo BENI"),
        "Module BENI");
    // A well-formed code is accepted even when no file exists for it.
    choose("fr");
    EXPECT_EQ(translator.Translate("Definidos"), "Definidos") << "no catalogue: the system's own texts";

    // The choice reaches this object as well, but without Init it is not used.
    TranslatorClass idle;
    choose("en");
    EXPECT_EQ(idle.Translate("Definidos"), "Definidos") << "a translator that is not initialised translates nothing";
}

TEST_F(Translator, OnlyALanguageCodeCanBeChosen)
{
    // The code becomes a file name, as in "user/en.po", so separators and dots must not get
    // through: "../en" would lead out of the folder.
    for (const char* bad : { "../en", "EN", "e", "engl", "en/x", "en.po", "en_GB" }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(TranslatorClass::ChooseLanguage({ bad, folder / "system", {} }));
    }
    choose("en");
    EXPECT_FALSE(TranslatorClass::ChooseLanguage({ "../../etc/passwd", "", "" }));
    EXPECT_EQ(TranslatorClass::chosenLanguage().language, "en") << "a refused choice changes nothing";
}

TEST_F(Translator, TheUsersFileGoesOverTheSystemsAndIsReadAgainWhenItChanges)
{
    choose("en");
    // This first call has the catalogue read while there is no user's file, so the next one must
    // notice a file that was not there before.
    EXPECT_EQ(translator.Translate("Uno"), "One");
    std::filesystem::create_directories(folder / "user");
    rewrite(folder / "user/en.po", "msgid \"Uno\"\nmsgstr \"Single\"\n");
    EXPECT_EQ(translator.Translate("Uno"), "Single");
    // The files are joined entry by entry: a user's file with only "Uno" does not hide the
    // system's other texts.
    EXPECT_EQ(translator.Translate("Definidos"), "Defined");

    // A broken file is left out, and the rest still translates.
    rewrite(folder / "user/en.po", "msgid \"Uno\"\n");
    // A msgid without its msgstr spoils the whole file, and the answer falls back to the system's
    // "One", not to the "Single" read before.
    EXPECT_EQ(translator.Translate("Uno"), "One");

    translator.AddTranslation("Uno", "Added");
    EXPECT_EQ(translator.Translate("Uno"), "Added") << "an added translation goes over the files";
}

TEST_F(Translator, TheWindowManagerOpensTheWindowTranslated)
{
    // The display is lent by pointer, so it has to outlive the windows and be taken out again
    // before this function returns.
    rt::HeadlessDisplay display;
    rt::setDisplay(&display);
    choose("en");
    testwin::Bound bound;
    bound.addRow("Uno", 1);
    auto window = testwin::openTestWindow(bound);
    ASSERT_NE(window, nullptr);
    {
        WindowManager manager;
        manager.AddItem(translator);
        manager.Open(*window);
        const rt::WindowSnapshot first = display.lastSnapshot(window->id()).value();
        EXPECT_EQ(display.snapshotCount(window->id()), 1u) << "the first picture is already translated";
        // Controls are numbered from one and the snapshot's list from zero, hence the subtraction.
        EXPECT_EQ(first.controls.at(testwin::Ctl::Button - 1).text, "Defined");
        EXPECT_EQ(first.controls.at(testwin::Ctl::Check - 1).tooltip, "Exact search");
        EXPECT_EQ(first.controls.at(testwin::Ctl::Tree - 1).rows.at(0).text, "One");
        // The translation changes the picture, not the property: code that reads the control's
        // text still gets the original.
        EXPECT_EQ(window->propText(testwin::Ctl::Button, rt::PROP::Text), "Definidos");
    }

    // The window's own entries, written by the translator's tool, win for it.
    const std::string context = Catalogue::windowContext(testwin::kResource, testwin::kStructure);
    ASSERT_TRUE(TranslatorClass::SaveTranslation(context, "Definidos", "User defined"));
    // A second window, translated without the manager and before it is shown, so that its picture
    // already has the saved entry.
    auto again = testwin::openTestWindow(bound);
    translator.TranslateWindow(*again);
    again->show();
    EXPECT_EQ(display.lastSnapshot(again->id())->controls.at(testwin::Ctl::Button - 1).text, "User defined");
    EXPECT_EQ(translator.Translate("Definidos"), "Defined") << "elsewhere the text keeps its translation";
    // The windows go while the display is still set, then the display is taken out, and last the
    // queue is emptied so that no event of theirs reaches another test.
    again.reset();
    window.reset();
    rt::setDisplay(nullptr);
    while (rt::takeEvent()) { }
}

TEST_F(Translator, SavingATranslationKeepsWhatTheUsersFileHeldAndRefusesABrokenOne)
{
    choose("en");
    ASSERT_TRUE(TranslatorClass::SaveTranslation("W/X", "Uno", "First"));
    // The second save has to keep the entry of the first. An empty context means the text applies
    // in any window without an entry of its own.
    ASSERT_TRUE(TranslatorClass::SaveTranslation("", "Dos", "Two"));
    const std::string path = TranslatorClass::userCatalogueFile();
    EXPECT_EQ(path, folder / "user/en.po");
    Catalogue edited = TranslatorClass::editedCatalogue().value();
    EXPECT_EQ(edited.translate("W/X", "Uno"), "First");
    EXPECT_EQ(edited.translate("", "Uno"), "One") << "the system's file is part of what is edited";
    EXPECT_EQ(edited.translate("", "Dos"), "Two");

    // An empty translation takes the user's own away again.
    ASSERT_TRUE(TranslatorClass::SaveTranslation("W/X", "Uno", "  "));
    // The catalogue is a copy made when it was asked for, so it is fetched again after a save.
    edited = TranslatorClass::editedCatalogue().value();
    // With its own entry gone, "W/X" falls back to the entry without context, which here comes
    // from the system's file.
    EXPECT_EQ(edited.translate("W/X", "Uno"), "One");
    EXPECT_EQ(edited.translate("", "Dos"), "Two");

    // The second msgstr is on the third line, the one the message must name.
    const std::string broken = "msgid \"Tres\"\nmsgstr \"Three\"\nmsgstr \"again\"\n";
    writeBytes(path, broken);
    const rt::Result<void> saved = TranslatorClass::SaveTranslation("", "Uno", "First");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, PoError::Malformed);
    EXPECT_EQ(saved.error().message, "El catálogo " + path + " no se puede leer (línea 3: msgstr dado dos veces).");
    EXPECT_FALSE(TranslatorClass::editedCatalogue()) << "the tool is told its file cannot be read";
    EXPECT_EQ(readBytes(path), broken) << "nothing of a file that cannot be read is overwritten";
}

TEST_F(Translator, WhileTheSystemSpeaksItsOwnLanguageTheToolEditsTheEnglishCatalogue)
{
    // Spanish needs no catalogue, so there would be nothing to edit; another language, such as
    // "pt" below, is edited as itself even before it has a file.
    choose("es");
    EXPECT_EQ(TranslatorClass::editedLanguage(), "en");
    EXPECT_EQ(TranslatorClass::userCatalogueFile(), folder / "user/en.po");
    choose("pt");
    EXPECT_EQ(TranslatorClass::editedLanguage(), "pt");
    EXPECT_EQ(TranslatorClass::userCatalogueFile(), folder / "user/pt.po");
}

// A pipe, a device or a huge file where a catalogue should be, the user's
// or the system's: the window opens with what the other gives, the trace
// says which file and why (in UTF-8 once, not twice), and the tool neither
// waits on it nor writes over it.
TEST_F(Translator, ACatalogueThatIsNoFileOrTooLongIsLeftOutNamedAndLeftAlone)
{
    choose("en");
    std::filesystem::create_directories(folder / "user");
    // The user's catalogue has only "Dos" and the system's only "Uno", so each answer shows which
    // file it came from.
    writeBytes(folder / "own.po", "msgid \"Dos\"\nmsgstr \"Two\"\n");
    // The user's round goes first because it needs the system's file whole; the second round
    // removes that file for good.
    for (const bool users : { true, false }) {
        for (const HostileCase& c : kHostileCases) {
            SCOPED_TRACE(std::string(users ? "the user's " : "the system's ") + nameOf(c.kind));
            const std::string why = c.in(c.spanish, "16 MiB");
            const std::string path = folder / (users ? "user/en.po" : "system/en.po");
            const std::string other = folder / (users ? "system/en.po" : "user/en.po");
            std::filesystem::remove(path);
            // The user's file is copied in afresh for each case, since the first round ended by
            // removing it.
            if (!users)
                std::filesystem::copy_file(folder / "own.po", other, std::filesystem::copy_options::overwrite_existing);
            HostileFile planted(c.kind, path, filetext::kCatalogueLimit);
            ASSERT_TRUE(planted.planted());
            rt::trace::clearCaptured();
            rt::trace::startCapture();
            const std::string uno = translator.Translate("Uno");
            const std::string dos = translator.Translate("Dos");
            rt::trace::stopCapture();
            // With the user's file spoilt, "Uno" must still come from the system's; with the
            // system's spoilt, "Dos" from the user's.
            EXPECT_EQ(users ? uno : dos, users ? "One" : "Two") << "the other catalogue still counts";
            const std::string expected = "ERROR TranslatorClass: \"No se puede leer el catálogo " + path + ": " + why;
            const auto lines = rt::trace::captured();
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(expected) != std::string::npos;
            })) << (lines.empty() ? "no trace" : lines.front());

            if (users) {
                const rt::Result<void> saved = TranslatorClass::SaveTranslation("", "Uno", "First");
                ASSERT_FALSE(saved);
                // Unreadable, not Malformed: the contents never got as far as being parsed.
                EXPECT_EQ(saved.error().code, PoError::Unreadable);
                EXPECT_EQ(saved.error().message.rfind("No se puede leer el catálogo " + path + ": " + why, 0), 0u)
                    << saved.error().message;
            } else {
                // What is edited includes the system's file, so that one being unreadable fails
                // the call even though the user's is sound.
                EXPECT_FALSE(TranslatorClass::editedCatalogue());
            }
            // Both questions are asked before the file is removed, while there is still something
            // to look at.
            EXPECT_FALSE(planted.rescued()) << "the translator waited on the pipe";
            EXPECT_TRUE(planted.untouched());
            std::filesystem::remove(path);
        }
    }
}

// Made for the user alone whatever the umask; a link planted in the
// catalogue's place is replaced, and its target keeps its bytes and mode;
// what writers killed half way left beside the file goes at the next save,
// and nothing else does.
TEST_F(Translator, TheUsersCatalogueIsTheirsAloneAndASaveClearsWhatKilledSavesLeft)
{
    choose("en");
    // With no umask the modes below are those the save itself asks for. The old mask is put back
    // before the first assertion, so a failure cannot leave it cleared.
    const mode_t before = ::umask(0);
    const rt::Result<void> first = TranslatorClass::SaveTranslation("", "Uno", "First");
    ::umask(before);
    ASSERT_TRUE(first) << first.error().message;
    const std::string path = folder / "user/en.po";
    EXPECT_EQ(modeOf(folder / "user"), 0700);
    EXPECT_EQ(modeOf(path), 0600);
    EXPECT_EQ(modeOf(path + ".lock"), 0600);

    const std::string target = folder / "target.po";
    writeBytes(target, "msgid \"Tres\"\nmsgstr \"Three\"\n");
    ::chmod(target.c_str(), 0644);
    std::filesystem::remove(path);
    std::filesystem::create_symlink(target, path);
    // The save reads through the link and then puts a new file in the link's place. "Tres"
    // therefore passes into the catalogue, while the target is not written to.
    ASSERT_TRUE(TranslatorClass::SaveTranslation("", "Dos", "Two"));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(modeOf(path), 0600) << "not the mode of the link's target";
    EXPECT_EQ(TranslatorClass::editedCatalogue()->translate("", "Tres"), "Three") << "read through the link";
    EXPECT_EQ(readBytes(target), "msgid \"Tres\"\nmsgstr \"Three\"\n");
    EXPECT_EQ(modeOf(target), 0644);

    // A leftover is the catalogue's name, a dot and six letters or digits.
    const std::string left[] = { "en.po.Ab12Cd", "en.po.zzzzzz" };
    // Each of these misses by one thing: "lock" and "tmp" are too short, one has a dash, one has
    // seven characters, one belongs to another language, and "ZZZZZZ" fits the pattern but is a
    // directory.
    const std::string kept[] = { "en.po.lock", "en.po.tmp", "en.po.Ab-12c", "en.po.Ab12Cde", "pt.po.Ab12Cd",
        "en.po.ZZZZZZ" };
    for (const std::string& name : left)
        writeBytes(folder / ("user/" + name), "half a catalogue");
    // The lock file is already there from the earlier saves and is left as it is.
    for (const std::string& name : kept) {
        if (name == "en.po.ZZZZZZ")
            std::filesystem::create_directory(folder / ("user/" + name));
        else if (!std::filesystem::exists(folder / ("user/" + name)))
            writeBytes(folder / ("user/" + name), "not a temporary of en.po");
    }
    ASSERT_TRUE(TranslatorClass::SaveTranslation("", "Cuatro", "Four"));
    for (const std::string& name : left)
        EXPECT_FALSE(std::filesystem::exists(folder / ("user/" + name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(folder / ("user/" + name))) << name;
    // Clearing the leftovers must not cost the entries saved before.
    const Catalogue saved = TranslatorClass::editedCatalogue().value();
    EXPECT_EQ(saved.translate("", "Dos"), "Two");
    EXPECT_EQ(saved.translate("", "Cuatro"), "Four");
}

}
