// The --password-file holds passwords: like ssh with a private key, the host
// uses it only when nobody but its owner may read or write it.

#include "host/PasswordFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

namespace {

// Plants small password files with a chosen mode and text in a temporary folder and puts two
// questions to the host about them. passwordFileProblem looks at the file itself and returns an
// empty text when it may be used, otherwise a sentence for the user. passwordFromFile looks up one
// user's password in the text. The helper sets the mode with chmod after writing, so that the
// process's umask has no say in it, and hands back the path that both questions take.
QString writeFile(const TempFolder& folder, const char* name, const QByteArray& text, mode_t mode)
{
    const QString path = QString::fromStdString(folder / name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    return path;
}

TEST(PasswordFile, AFileOthersMayReadOrWriteIsRefusedNamingItsMode)
{
    TempFolder folder;
    struct Case {
        mode_t mode;
        const char* says; // empty: accepted
    };
    // The first two rows leave bits to the owner alone and are accepted, even without write
    // permission. The last three add a single bit for the group or for others, so each such bit is
    // shown to be enough for a refusal.
    const Case cases[] = {
        { 0600, "" },
        { 0400, "" },
        { 0644, "mode 0644" },
        { 0666, "mode 0666" },
        { 0640, "mode 0640" },
        { 0604, "mode 0604" },
        { 0620, "mode 0620" },
    };
    for (const Case& c : cases) {
        // The trace prints the mode in decimal: a failure in the 0644 row shows 420.
        SCOPED_TRACE(c.mode);
        const QString path = writeFile(folder, "passwords.txt", "admin s3cret\n", c.mode);
        const QString problem = host::passwordFileProblem(path);
        if (!*c.says) {
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
            continue;
        }
        // A refusal has to name the file, its mode and the command that cures it.
        EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
        EXPECT_TRUE(problem.contains(c.says)) << problem.toStdString();
        EXPECT_TRUE(problem.contains("chmod 600")) << problem.toStdString();
    }
}

TEST(PasswordFile, AMissingFileOrAFolderIsRefused)
{
    TempFolder folder;
    const QString missing = QString::fromStdString(folder / "nowhere.txt");
    EXPECT_TRUE(host::passwordFileProblem(missing).contains("cannot read the password file " + missing));
    const QString dir = QString::fromStdString(folder.path().string());
    EXPECT_TRUE(host::passwordFileProblem(dir).contains("is not a plain file"));
}

TEST(PasswordFile, FindsTheUsersLineOnly)
{
    TempFolder folder;
    // The name must match the whole first word: "admin" is also the start of "administrator". The
    // password is the rest of the line, inner spaces kept and the carriage return of a Windows
    // line end dropped.
    const QString path = writeFile(folder, "p.txt", "admin one two\r\nadministrator other\nconsultas c\n", 0600);
    EXPECT_EQ(host::passwordFromFile(path, "admin"), "one two");
    EXPECT_EQ(host::passwordFromFile(path, "consultas"), "c");
    // Neither a part of a name nor an unknown user finds a line; both give an empty password.
    EXPECT_EQ(host::passwordFromFile(path, "admi"), "");
    EXPECT_EQ(host::passwordFromFile(path, "invitado"), "");
}

}
