/*
 * Drives INIClass against real files in a temporary folder and compares what the object answers
 * with the bytes, modes and neighbouring files left on disk. The usual path is to plant a file,
 * call Init() to read it, change one entry with Update(), and then ask again, often through a
 * second object so that the answer comes from disk and not from memory. Text crosses the interface
 * as Windows-1252, while a newly written file holds UTF-8. Update() either saves something that
 * reads back the same or returns false and leaves the file alone. The last part is a table of file
 * shapes that checks this rule case by case.
 */
#include "support/HostileFile.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include "classlib/FileText.h"
#include "classlib/INIClass.h"

#include "runtime/Cp1252.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace rt::literals;

namespace {

TEST(IniClassTest, RoundTripKeepsWindows1252Bytes)
{
    TempFolder folder;
    const std::string file = folder / "qurvO.INI";
    // The escapes are Windows-1252 bytes: 80 is the euro sign, F1 and D1 are ñ and Ñ, 8A is Š. In
    // Latin-1, 80 and 8A are control codes, so a plain Latin-1 conversion would fail the
    // comparison with the file's UTF-8 below.
    const std::string title = std::string("Sistema de Documentación "_cp) + "\x80 \xF1\xD1 \x8A";
    {
        INIClass ini;
        ini.Init(file, 0, 0);
        ASSERT_TRUE(ini.Update("Ventana", "Título"_cp, title));
        EXPECT_EQ(ini.TryFetch("Ventana", "Título"_cp), title);
    }
    // The file holds UTF-8; the system gets its own bytes back.
    EXPECT_EQ(readBytes(file), "[Ventana]\nTítulo = Sistema de Documentación € ñÑ Š\n");
    INIClass again;
    again.Init(file, 0, 0);
    // Both names are found whatever their case, and the Í shows that this reaches beyond ASCII: í
    // is ED and Í is CD in Windows-1252.
    EXPECT_EQ(again.TryFetch("ventana", "TÍTULO"_cp), title);
    EXPECT_EQ(again.Fetch("Ventana", "Falta", "por defecto"), "por defecto");
}

TEST(IniClassTest, UpdateChangesOnlyItsOwnLine)
{
    TempFolder folder;
    const std::string file = folder / "app.ini";
    // A comment, a Windows-1252 value written by an older tool, CRLF lines.
    const std::string before = "; ajustes del usuario\n"
                               "[Sesion]\r\n"
                               "Usuario = admin\r\n"
                               "Ciudad = Bogot\xE1\r\n"
                               "\n"
                               "[Otra]\n"
                               "Clave=valor ; comentario\n";
    writeBytes(file, before);
    INIClass ini;
    ini.Init(file, 0, 0);
    // E1 followed by a carriage return is not valid UTF-8, so the file cannot be taken as UTF-8
    // throughout; the byte must come back as the á it already was.
    EXPECT_EQ(ini.TryFetch("Sesion", "Ciudad"), "Bogot\xE1");
    EXPECT_EQ(ini.TryFetch("Otra", "Clave"), "valor");

    // The section is found as [Sesion] and its header keeps its spelling, but the entry's line is
    // rewritten with the name as the caller spelled it. That line keeps its CRLF, and the old E1
    // byte two lines on is not converted.
    ASSERT_TRUE(ini.Update("sesion", "USUARIO", "consultas"));
    EXPECT_EQ(readBytes(file),
        "; ajustes del usuario\n[Sesion]\r\nUSUARIO = consultas\r\nCiudad = Bogot\xE1\r\n\n[Otra]\nClave=valor ; "
        "comentario\n");

    // A new entry goes right after the last one of its section, before the blank line that parts
    // it from [Otra]. It ends in a bare LF although its neighbours end in CRLF.
    ASSERT_TRUE(ini.Update("Sesion", "Aplicacion", "SISDOC      ")); // trailing blanks dropped
    // A section the file lacks is added at the end, with a blank line before its header.
    ASSERT_TRUE(ini.Update("Nueva", "Uno", "1"));
    EXPECT_EQ(readBytes(file),
        "; ajustes del usuario\n[Sesion]\r\nUSUARIO = consultas\r\nCiudad = Bogot\xE1\r\nAplicacion = SISDOC\n\n"
        "[Otra]\nClave=valor ; comentario\n\n[Nueva]\nUno = 1\n");

    INIClass reread;
    reread.Init(file, 0, 0);
    EXPECT_EQ(reread.TryFetch("Sesion", "Usuario"), "consultas");
    EXPECT_EQ(reread.TryFetch("Sesion", "Ciudad"), "Bogot\xE1");
    EXPECT_EQ(reread.TryFetch("Sesion", "Aplicacion"), "SISDOC");
    EXPECT_EQ(reread.TryFetch("Otra", "Clave"), "valor");
    EXPECT_EQ(reread.TryFetch("Nueva", "Uno"), "1");
}

TEST(IniClassTest, MissingFileReadsEmptyAndIsCreatedOwnerOnlyWhateverTheUmask)
{
    TempFolder folder;
    const std::string file = folder / "a/b/nuevo.ini";
    INIClass ini;
    ini.Init(file, 3, 4);
    EXPECT_TRUE(ini.isInitialised());
    EXPECT_EQ(ini.initValue1(), 3);
    EXPECT_EQ(ini.initValue2(), 4);
    EXPECT_EQ(ini.TryFetch("S", "k"), "");
    EXPECT_FALSE(ini.readFault()) << "a missing file is an empty one";
    // Reading creates nothing: modeOf() gives -1 while there is no file, and the folders a and a/b
    // appear only with the first save.
    EXPECT_EQ(modeOf(file), -1);

    // With a umask of 0 the system removes no permission bits, so the 0600 and 0700 below must
    // come from the modes the save itself asks for. The umask belongs to the whole process, so it
    // is put back before an assertion can leave the test.
    const mode_t before = ::umask(0);
    const bool saved = ini.Update("S", "k", "v");
    ::umask(before);
    ASSERT_TRUE(saved);
    EXPECT_EQ(modeOf(file), 0600);
    // The lock file stays beside the settings after the save, so its mode matters as much as
    // theirs.
    EXPECT_EQ(modeOf(file + ".lock"), 0600);
    EXPECT_EQ(modeOf(folder / "a"), 0700);
    EXPECT_EQ(modeOf(folder / "a/b"), 0700);
    EXPECT_EQ(readBytes(file), "[S]\nk = v\n");
}

// A pipe, a device or a huge file in the settings' place: nothing of it is
// taken, the trace says which file and why, and no save writes over it.
TEST(IniClassTest, ASettingsFileThatIsNoFileOrTooLongIsNeitherReadNorWrittenOver)
{
    TempFolder folder;
    for (const HostileCase& c : kHostileCases) {
        SCOPED_TRACE(nameOf(c.kind));
        const std::string why = c.in(c.spanish, "1 MiB");
        const std::string file = folder / "ajustes.ini";
        HostileFile planted(c.kind, file, filetext::kSettingsLimit);
        ASSERT_TRUE(planted.planted());
        rt::trace::clearCaptured();
        rt::trace::startCapture();
        INIClass ini;
        ini.Init(file, 0, 0);
        // Capture ends before the first assertion on the object, because a failed ASSERT returns
        // at once and would leave it running for later tests.
        rt::trace::stopCapture();
        EXPECT_FALSE(planted.rescued()) << "Init waited on the pipe";
        // This is what tells an unreadable file from a missing one: both count as initialised and
        // both answer with empty values, but only the unreadable one sets the fault.
        ASSERT_TRUE(ini.readFault());
        EXPECT_TRUE(ini.isInitialised());
        EXPECT_EQ(ini.TryFetch("S", "k"), "");
        const auto lines = rt::trace::captured();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("ERROR INIClass: \"No se puede leer " + file + ": " + why) != std::string::npos;
        })) << (lines.empty() ? "" : lines.back());

        EXPECT_FALSE(ini.Update("S", "k", "v"));
        EXPECT_FALSE(planted.rescued()) << "Update waited on the pipe";
        EXPECT_TRUE(planted.untouched());
        // Every case plants its file under the same name, so this one has to go before the next is
        // made.
        std::filesystem::remove(file);
    }
}

// Where the settings file was, a link: the save puts a file of the user's
// own (0600) in the link's place, and what the link pointed to keeps its
// bytes and its mode.
TEST(IniClassTest, ASaveOverALinkReplacesTheLinkAndLeavesItsTarget)
{
    TempFolder folder;
    const std::string target = folder / "elsewhere.ini";
    writeBytes(target, "[S]\nk = suyo\n");
    ::chmod(target.c_str(), 0644);
    const std::string file = folder / "app.ini";
    // The target is 0644 and the expected result 0600, so a save that copied the target's mode
    // would show. One that wrote through the link would change the target's bytes.
    std::filesystem::create_symlink(target, file);
    INIClass ini;
    ini.Init(file, 0, 0);
    EXPECT_EQ(ini.TryFetch("S", "k"), "suyo") << "a link to a regular file is read";
    // The new file must carry over what was read through the link, so k = suyo appears in it
    // together with the added j.
    ASSERT_TRUE(ini.Update("S", "j", "mio"));
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(modeOf(file), 0600) << "not the mode of the link's target";
    EXPECT_EQ(readBytes(file), "[S]\nk = suyo\nj = mio\n");
    EXPECT_EQ(readBytes(target), "[S]\nk = suyo\n");
    EXPECT_EQ(modeOf(target), 0644);
}

TEST(IniClassTest, RefusesWhatOneLineCannotHoldAndLosesNothing)
{
    TempFolder folder;
    const std::string file = folder / "x.ini";
    writeBytes(file, "[S]\nk = bueno\n");
    INIClass ini;
    ini.Init(file, 0, 0);
    struct Case {
        std::string section, entry, value;
    };
    // Each row would read back as something else. A line break starts a second line, a blank
    // before ';' opens a comment as in "valor ; comentario", the line "a=b = v" has its first '='
    // inside the name, and "[S]]" closes its header one character early.
    const Case refused[] = {
        { "S", "k", "dos\nlineas" },
        { "S", "k", "  sangria" },
        { "S", "k", "valor ;no es comentario" },
        // Written after "k = ", a leading ';' would start a comment.
        { "S", "k", ";todo comentario" },
        // A line that starts with a blank continues the entry above it.
        { "S", " k", "v" },
        { "S", "\tk", "v" },
        { "S", std::string(250, 'x'), "v" },
        { "S", "k", std::string(250, 'x') },
        { "S", "a=b", "v" },
        { "", "k", "v" },
        { "S]", "k", "v" },
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(ini.Update(c.section, c.entry, c.value)) << c.entry << " = " << c.value;
        // A refusal must leave the values in memory alone too, not only the file; otherwise the
        // object would answer with something that was never saved.
        EXPECT_EQ(ini.TryFetch("S", "k"), "bueno");
    }
    EXPECT_EQ(readBytes(file), "[S]\nk = bueno\n");

    INIClass notInitialised;
    EXPECT_FALSE(notInitialised.Update("S", "k", "v"));
}

TEST(IniClassTest, UnwritableLocationFailsWithoutDamage)
{
    TempFolder folder;
    // A file where the folder should be.
    writeBytes(folder / "blocker", "keep me");
    INIClass ini;
    // The folder of x.ini would be blocker, which is a regular file, so it can be neither created
    // nor entered.
    ini.Init(folder / "blocker/x.ini", 0, 0);
    EXPECT_FALSE(ini.Update("S", "k", "v"));
    EXPECT_EQ(ini.TryFetch("S", "k"), "");
    EXPECT_EQ(readBytes(folder / "blocker"), "keep me");
}

TEST(IniClassTest, RelativeNameLivesInTheConfigFolderAndCallsAreTraced)
{
    TempFolder folder;
    // Relative names are resolved under this variable, so pointing it at the temporary folder also
    // keeps the test away from the real settings of whoever runs it.
    ScopedEnvironment env { { "XDG_CONFIG_HOME", folder.path().c_str() } };
    rt::trace::clearCaptured();
    rt::trace::startCapture();
    {
        INIClass ini;
        ini.Init("qurvO.INI", 0, 0);
        EXPECT_EQ(ini.path(), folder / "qurvo/qurvO.INI");
        // fileName() gives the name as Init() received it; path() gives the place it was resolved
        // to.
        EXPECT_EQ(ini.fileName(), "qurvO.INI");
        ASSERT_TRUE(ini.Update("S", "k", "v"));
        // Kill() drops the values held in memory and the initialised state. The saved file stays,
        // as the read after the capture shows.
        ini.Kill();
        EXPECT_FALSE(ini.isInitialised());
        EXPECT_EQ(ini.TryFetch("S", "k"), "");
    }
    rt::trace::stopCapture();
    EXPECT_EQ(readBytes(folder / "qurvo/qurvO.INI"), "[S]\nk = v\n");
    auto lines = rt::trace::captured();
    auto has = [&](const std::string& s) {
        // Only the end of each line is compared, so whatever the trace puts before CALL does not
        // matter.
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(s); });
    };
    EXPECT_TRUE(has("CALL INIClass.Init file=\"qurvO.INI\" a=0 b=0"));
    EXPECT_TRUE(has("CALL INIClass.Kill"));
}

TEST(IniClassTest, ASystemWideFileServesUntilTheUsersFirstChange)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "system/qurvo");
    const std::string shared = "; por defecto\n[S]\nk = sistema\nj = otro\n";
    writeBytes(folder / "system/qurvo/app.ini", shared);
    // The system-wide folders are a list separated by colons, searched in order. The first one
    // here does not exist, so the lookup has to go on to the second.
    ScopedEnvironment env { { "XDG_CONFIG_HOME", (folder / "user").c_str() },
        { "XDG_CONFIG_DIRS", (folder / "empty" + ":" + folder / "system").c_str() } };

    INIClass ini;
    ini.Init("app.ini", 0, 0);
    EXPECT_EQ(ini.path(), folder / "user/qurvo/app.ini");
    // path() is where a save will write and sourcePath() is where the values came from. They
    // differ until the first save, after which both name the user's file.
    EXPECT_EQ(ini.sourcePath(), folder / "system/qurvo/app.ini");
    EXPECT_EQ(ini.TryFetch("S", "k"), "sistema");

    ASSERT_TRUE(ini.Update("S", "k", "mio"));
    // The user's file starts from the system-wide one; that one stays as it was.
    EXPECT_EQ(readBytes(folder / "user/qurvo/app.ini"), "; por defecto\n[S]\nk = mio\nj = otro\n");
    EXPECT_EQ(readBytes(folder / "system/qurvo/app.ini"), shared);
    EXPECT_EQ(ini.sourcePath(), ini.path());
    ASSERT_TRUE(ini.Update("S", "j", "mio también"_cp));
    EXPECT_EQ(readBytes(folder / "user/qurvo/app.ini"), "; por defecto\n[S]\nk = mio\nj = mio también\n");

    // From now on the user's own file wins over the system-wide one.
    INIClass again;
    again.Init("app.ini", 0, 0);
    EXPECT_EQ(again.sourcePath(), folder / "user/qurvo/app.ini");
    EXPECT_EQ(again.TryFetch("S", "k"), "mio");
}

TEST(IniClassTest, AnAbsoluteNameNeverReadsASystemWideFile)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "system/qurvo");
    writeBytes(folder / "system/qurvo/app.ini", "[S]\nk = sistema\n");
    // The shared file has the same base name and lies where a relative name would find it, so an
    // empty answer below shows that the absolute name skipped that search.
    ScopedEnvironment env { { "XDG_CONFIG_DIRS", (folder / "system").c_str() } };
    INIClass ini;
    ini.Init(folder / "app.ini", 0, 0);
    EXPECT_EQ(ini.sourcePath(), folder / "app.ini");
    EXPECT_EQ(ini.TryFetch("S", "k"), "");
}

TEST(IniClassTest, ReadersOnOtherThreadsSeeOneWholeInitOrTheOther)
{
    // A reader on another thread sees each value whole, the one of this Init
    // or of that, never half written. (Under the thread sanitizer a member
    // read without the lock is reported here.)
    TempFolder folder;
    const std::string first = folder / "primero.ini";
    const std::string second = folder / "segundo-con-un-nombre-bastante-mas-largo.ini";
    INIClass ini;
    ini.Init(first, 1, 1);
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> reads { 0 };
    std::thread reader([&] {
        // The lower bound on reads matters when the writer finishes before this thread gets going:
        // the loop still makes at least 1000 reads.
        while (!done.load() || reads.load() < 1000) {
            const std::string name = ini.fileName();
            const long a = ini.initValue1();
            // The name and the number come from two separate calls, and an Init() may fall between
            // them. Each is therefore checked alone; a name of one Init() with the number of the
            // other is not counted as torn.
            if ((name != first && name != second) || (a != 1 && a != 2) || !ini.isInitialised())
                ++torn;
            ++reads;
        }
    });
    // Odd turns use the first name with 1, even turns the second with 2. The last turn is 1999,
    // which is odd, so the object must end with the first name and 1.
    for (int i = 0; i < 2000; ++i)
        ini.Init(i % 2 ? first : second, i % 2 ? 1 : 2, i % 2 ? 1 : 2);
    // The reader loops until it sees this flag, so it must be set before the join or the join
    // would never return.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(ini.fileName(), first);
    EXPECT_EQ(ini.initValue2(), 1);
}

struct Setting {
    std::string section, entry, value;
};

struct Shape {
    const char* what;
    std::string file; // before the update
    // Texts holding a NUL are built with an explicit length, because a std::string made from a
    // plain literal would stop at the NUL and the case would test nothing.
    Setting update;
    bool saved;                  // true: Update() says so and the file reads back; false: refused
    // These are listed where the reader puts them, not where the file seems to. In "[A]", "x = 1",
    // "  [S]", "k = viejo", the indented header does not count, so the old k reads as part of A,
    // and the update has to make an S of its own.
    std::vector<Setting> others; // what must read as before
};

// Shapes the reader would lose or misplace. What Update() says it saved
// reads back from the file, the other entries unchanged; what it cannot
// save so, it refuses and leaves the file alone.
const Shape kShapes[] = {
    { "a section name over the reader's limit", "[S]\nk = v\n", { std::string(60, 's'), "k", "v" }, false,
        { { "S", "k", "v" } } },
    { "a section name at the reader's limit", "[S]\nk = v\n", { std::string(49, 's'), "k", "nuevo" }, true,
        { { "S", "k", "v" } } },
    { "a NUL in the value", "[S]\nk = v\n", { "S", "k", std::string("a\0b", 3) }, false, { { "S", "k", "v" } } },
    { "a NUL in the name", "[S]\nk = v\n", { "S", std::string("k\0x", 3), "v" }, false, { { "S", "k", "v" } } },
    { "a NUL in the section", "[S]\nk = v\n", { std::string("S\0T", 3), "k", "v" }, false, { { "S", "k", "v" } } },
    { "a tab ending the value", "[S]\nk = v\n", { "S", "k", "nuevo\t" }, false, { { "S", "k", "v" } } },
    { "a VT ending the value", "[S]\nk = v\n", { "S", "k", "nuevo\v" }, false, { { "S", "k", "v" } } },
    { "an FF ending the value", "[S]\nk = v\n", { "S", "k", "nuevo\f" }, false, { { "S", "k", "v" } } },
    { "a VT starting the value", "[S]\nk = v\n", { "S", "k", "\vnuevo" }, false, { { "S", "k", "v" } } },
    { "a VT inside the value", "[S]\nk = v\nz = 2\n", { "S", "k", "nu\vevo" }, true, { { "S", "z", "2" } } },
    { "a tab ending the name", "[S]\nk = v\n", { "S", "k\t", "nuevo" }, false, { { "S", "k", "v" } } },
    { "a ';' in the section", "[S]\nk = v\n", { "a ;b", "k", "v" }, false, { { "S", "k", "v" } } },
    { "a ';' right in the section", "[S]\nk = v\n", { "a;b", "k", "v" }, false, { { "S", "k", "v" } } },
    { "a blank starting the section", "[S]\nk = v\n", { " S", "k", "v" }, false, { { "S", "k", "v" } } },
    { "an existing header written [ S]", "[ S]\nk = viejo\n", { "S", "k", "nuevo" }, true, { { " S", "k", "viejo" } } },
    { "an indented existing header", "[A]\nx = 1\n  [S]\nk = viejo\n", { "S", "k", "nuevo" }, true,
        { { "A", "x", "1" }, { "A", "k", "viejo" } } },
    { "an indented header after another", "[A]\n  [S]\nk = viejo\n", { "S", "k", "nuevo" }, true, {} },
    { "an indented entry after an entry", "[S]\nx = 1\n  k = viejo\n", { "S", "k", "nuevo" }, true,
        { { "S", "x", "1" } } },
    { "a header with a comment", "[S] ; ajustes\nk = viejo\n", { "S", "k", "nuevo" }, true, {} },
    { "a header broken by a comment", "[A]\nx = 1\n[S ;no]\nk = viejo\n", { "S", "k", "nuevo" }, true,
        { { "A", "x", "1" }, { "A", "k", "viejo" } } },
};

TEST(IniClassTest, WhatUpdateSavesReadsBack)
{
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape.what);
        TempFolder folder;
        const std::string file = folder / "x.ini";
        writeBytes(file, shape.file);
        INIClass ini;
        ini.Init(file, 0, 0);
        const auto& u = shape.update;
        // An assertion, not an expectation: with the wrong outcome the checks below would take the
        // wrong branch. It ends the whole test, so later shapes are not tried.
        ASSERT_EQ(ini.Update(u.section, u.entry, u.value), shape.saved);

        INIClass reread;
        reread.Init(file, 0, 0);
        if (shape.saved) {
            EXPECT_EQ(ini.TryFetch(u.section, u.entry), u.value);
            // The line above asks the object that made the change, this one an object that read
            // the file afterwards. Checking both catches a value kept in memory but written in a
            // form the reader loses.
            EXPECT_EQ(reread.TryFetch(u.section, u.entry), u.value);
        } else {
            EXPECT_EQ(readBytes(file), shape.file);
        }
        // Checked after refusals as well as saves, and on the object that read from disk, so a
        // neighbour lost or moved by the rewriting shows up.
        for (const auto& other : shape.others)
            EXPECT_EQ(reread.TryFetch(other.section, other.entry), other.value) << other.section << "." << other.entry;
    }
}

}
