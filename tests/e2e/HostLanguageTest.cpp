// One language on every window of a session: a Spanish locale gives the
// system's own Spanish, Qt's own buttons and menus in Spanish too; --lang en
// gives English everywhere but in data (the user's name, the application
// code). The words are checked on every text the windows show (titles,
// labels, buttons, tooltips, status tips, rows, menus, the questions, a text
// field's context menu), read by the running program itself.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

using e2e::HostRun;
using e2e::HostSandbox;

namespace {

QSet<QString> wordsOf(const QString& text)
{
    QSet<QString> words;
    static const QRegularExpression word("[\\p{L}]{3,}");
    for (auto it = word.globalMatch(text); it.hasNext();)
        words.insert(it.next().captured().toLower());
    return words;
}

// The words only the system's texts use, and those only their English
// translations use, read from the English catalogue.
struct Vocabulary {
    QSet<QString> spanish;
    QSet<QString> english;
};

Vocabulary catalogueVocabulary()
{
    QFile file(QStringLiteral(QURVO_SOURCE_TRANSLATIONS) + "/en.po");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> ids, strs;
    QSet<QString>* into = nullptr;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith("msgid "))
            into = &ids;
        else if (line.startsWith("msgstr "))
            into = &strs;
        else if (!line.startsWith('"'))
            into = nullptr;
        const qsizetype quote = line.indexOf('"');
        if (into && quote >= 0)
            *into += wordsOf(line.mid(quote).remove(QRegularExpression("%\\d|\\\\[nrt]")));
    }
    Vocabulary v { ids - strs, strs - ids };
    return v;
}

// The TEXT lines the session printed that hold one of `words`.
QStringList linesWith(const HostRun& run, const QSet<QString>& words)
{
    QStringList found;
    for (const QString& line : run.out.split('\n')) {
        if (!line.startsWith("TEXT "))
            continue;
        // A file's path is data, whatever its words.
        static const QRegularExpression path("\\S*/\\S*");
        const QSet<QString> inLine = wordsOf(line.mid(5).remove(path));
        if (inLine.intersects(words))
            found.push_back(line + "   [" + QStringList((inLine & words).values()).join(", ") + "]");
    }
    return found;
}

int textLines(const HostRun& run)
{
    return static_cast<int>(run.out.count(QRegularExpression("^TEXT ", QRegularExpression::MultilineOption)));
}

// The tour's windows: the login, the frame and the tree, a search, a
// launched procedure's window, the quick launcher, the Alt+F12 question and
// its window, and the administration window.
QString sessionScript(const QString& search, const QString& row)
{
    return "texts\nlogin admin\nwait tree\ntexts\nfind " + search + "\nexpand\ntexts\nlaunch " + row
        + "\nwait window WIFTA:BrwPRO\ntexts\nclose WIFTA:BrwPRO\nquick\ntexts\nquick-key Escape\nkey Alt+F12\nwait "
          "question\ntexts\nanswer yes\n"
          "wait windows 2\ntexts\nadminister\ntexts\nquit\n";
}

TEST(HostLanguage, ASpanishLocaleShowsNoEnglishWordOnAnyWindow)
{
    HostSandbox box;
    box.setEnvironment("LANG", "es_ES.UTF-8");
    box.setEnvironment("LANGUAGE", "");
    box.setEnvironment("LC_ALL", "");
    const HostRun run = box.runScript(sessionScript("propuestas", "Clientes"));
    ASSERT_EQ(run.exitCode, 0) << run.dump();
    ASSERT_GT(textLines(run), 60) << run.dump();

    Vocabulary v = catalogueVocabulary();
    ASSERT_TRUE(v.english.contains("collapse") && v.spanish.contains("contraer"));
    // Qt's own, had its translations not been loaded.
    v.english += { "yes", "cancel", "undo", "redo", "cut", "copy", "paste", "delete", "select", "all" };
    EXPECT_EQ(linesWith(run, v.english).join('\n').toStdString(), "");
    // And Qt's own are there in Spanish.
    for (const char* text : { "TEXT Sí", "TEXT Cancelar", "TEXT Deshacer", "TEXT Pegar", "TEXT Contraer Todo" })
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(text))) << text;
}

TEST(HostLanguage, EnglishShowsNoSpanishWordButTheDataAndTheSearchStillFindsItsRow)
{
    HostSandbox box;
    box.setEnvironment("LANG", "es_ES.UTF-8");
    const HostRun run = box.runScript(sessionScript("proposals", "Clients"), { "--lang", "en" });
    ASSERT_EQ(run.exitCode, 0) << run.dump();
    ASSERT_GT(textLines(run), 60) << run.dump();

    Vocabulary v = catalogueVocabulary();
    v.spanish += { "sí", "cancelar", "deshacer", "rehacer", "cortar", "copiar", "pegar", "borrar", "seleccionar" };
    // A user's name is data, whatever it means: the demo user "consultas"
    // in the administration window's list; and so are the demo groups'
    // descriptions, which the security definition offers beside their codes.
    v.spanish.remove("consultas");
    QStringList spanish = linesWith(run, v.spanish);
    spanish.removeIf([](const QString& line) {
        return line.startsWith(QString::fromUtf8("TEXT ADM Administración")) || line.startsWith("TEXT CON Consultas");
    });
    EXPECT_EQ(spanish.join('\n').toStdString(), "");
    for (const char* text : { "TEXT Yes", "TEXT Cancel", "TEXT Undo", "TEXT Paste", "TEXT Collapse All",
             "TEXT Proposals", "TEXT Module WIFTA", "TEXT Documentation System — admin (SISDOC)",
             "TEXT Users and rights", "TEXT Reset password…", "TEXT Quick launcher", "TEXT Search:" })
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(text))) << text;

    // What the window's code saw is the system's own text: the search was for
    // "Propuestas", and the launch and the security module saw the same
    // values as in Spanish.
    EXPECT_GE(run.count({ "START", "WIFTA:BRWPRO" }), 1u) << run.dump();
    EXPECT_GE(run.count({ "MESSAGE \"Define Seguridad en qurvO| para el Procedimiento :| ? Qurvo:TreeApp\"" }), 1u)
        << run.dump();
    EXPECT_GE(run.count({ "CALL DOLKI:WAM045 controls=5" }), 1u) << run.dump();
}

}

namespace {

// What the program says on its own output speaks the session's language
// too: the first start's passwords, and a refused connection string; a
// language with no catalogue is refused, naming those there are. The
// Spanish session says what it always said.
TEST(HostLanguage, TheProgramsOwnMessagesSpeakTheLanguageAskedAndAnUnknownOneIsRefused)
{
    struct Case {
        const char* what;
        QStringList arguments;
        int exitCode;
        QStringList said;    // in the standard error
        QStringList notSaid; // nor there
    };
    const QString withPassword = "postgresql://qurvo:secreto@localhost/qurvo";
    const Case cases[] = {
        { "the first start, in English", { "--lang", "en" }, 0, { "QURVO: new database", "The demo users' passwords" },
            { QString::fromUtf8("Contraseñas"), "base de datos" } },
        { "the first start, in Spanish", {}, 0, { QString::fromUtf8("Contraseñas de los usuarios de prueba") },
            { "The demo users'" } },
        { "a connection string with a password, in English", { "--lang", "en", "--db", withPassword }, 2,
            { "--db: The database's connection string carries a password (password)" },
            { QString::fromUtf8("contraseña"), "secreto" } },
        { "a connection string with a password, in Spanish", { "--db", withPassword }, 2,
            { QString::fromUtf8("--db: La cadena de conexión de la base de datos lleva una contraseña (password)") },
            { "secreto" } },
        { "a language with no catalogue", { "--lang", "fr" }, 2,
            { "there is no catalogue for \"fr\"; the languages there are: es, en." }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostSandbox box;
        const HostRun run = box.runScript("quit\n", c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.dump();
        for (const QString& text : c.said)
            EXPECT_TRUE(run.err.contains(text)) << text.toStdString() << "\n" << run.dump();
        for (const QString& text : c.notSaid)
            EXPECT_FALSE(run.err.contains(text)) << text.toStdString() << "\n" << run.dump();
    }
}

}
