// The installed program's first start on a new database, without --demo:
// the database holds the administrator alone, whose one-time password is
// printed once and kept beside it for the login window to name; the first
// login asks for a new password in the same window, refuses one the rules
// refuse with the rule, and opens the tree only once a good one is chosen;
// the file is gone then, and the next start logs in with the new password.

#include "HostProcess.h"

#include "support/TestPassword.h"
#include "support/TestStore.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

using e2e::HostRun;
using e2e::HostSandbox;
using testsupport::Store;

namespace {

class FirstStart : public ::testing::TestWithParam<Store> { };

TEST_P(FirstStart, ANewDatabaseHoldsOnlyAdminWhoChoosesAPasswordBeforeTheTree)
{
    HostSandbox box(GetParam());
    ASSERT_TRUE(box.valid()) << box.error();
    box.setDemo(false);
    const QString file = box.firstPasswordFile();
    box.usePasswordsFile(file);
    const std::string fresh = "Elegida-" + testsupport::randomPassword();
    const HostRun first = box.runScript(QString::fromStdString(
        "texts\nlogin admin\nnew-password admin\nnew-password " + fresh + "\nwait tree\nexpect logged-in\nquit\n"));
    ASSERT_EQ(first.exitCode, 0) << first.dump();

    // Only admin, and its one-time password shown once, on stderr.
    EXPECT_EQ(box.value("SELECT count(*) FROM dolki_users"), "1");
    EXPECT_EQ(box.value("SELECT name || ' ' || grp FROM dolki_users"), "admin ADM");
    const QRegularExpressionMatch shown = QRegularExpression("\\n  admin (\\S+)\\n").match(first.err);
    ASSERT_TRUE(shown.hasMatch()) << first.dump();
    const std::string oneTime = shown.captured(1).toStdString();
    EXPECT_NE(oneTime, fresh);

    // The login window named the file that keeps it.
    EXPECT_TRUE(first.out.contains(QString::fromUtf8("TEXT La contraseña de un solo uso del administrador está en:")))
        << first.dump();
    EXPECT_TRUE(first.out.contains(file)) << first.dump();

    // The same window asked for a new one, refused the user's own name, and
    // logged in with the good one: the tree opened after that, not before.
    EXPECT_TRUE(first.out.contains(
        QString::fromUtf8("LOGIN new-password admin: Debe elegir una contraseña nueva antes de entrar.")))
        << first.dump();
    EXPECT_TRUE(first.out.contains(
        QString::fromUtf8("LOGIN new-password admin: La contraseña no vale: es el nombre de usuario.")))
        << first.dump();
    EXPECT_TRUE(first.out.contains("LOGIN accepted admin")) << first.dump();
    const long refused = first.find({ "CALL DOLKI:LOGIN user=\"admin\" -> 0" });
    const long in = first.find({ "CALL DOLKI:LOGIN user=\"admin\" -> 1" });
    const long tree = first.find({ "START", "QURVO:TREEAPP" });
    ASSERT_GE(refused, 0) << first.dump();
    EXPECT_LT(refused, in) << first.dump();
    EXPECT_LT(in, tree) << first.dump();
    EXPECT_EQ(first.count({ "CALL DOLKI:LOGIN user=\"admin\" -> 1" }), 1u) << first.dump();
    for (const auto& line : first.trace) {
        EXPECT_EQ(line.find(oneTime), std::string::npos) << line;
        EXPECT_EQ(line.find(fresh), std::string::npos) << line;
    }
    EXPECT_FALSE(QFile::exists(file)) << "the one-time password opens nothing any more";

    // The next start: the new password alone, and no new administrator.
    const QString mine = box.path("mine.txt");
    QFile own(mine);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(QByteArray("admin ") + QByteArray::fromStdString(fresh) + "\n");
    own.close();
    own.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    box.usePasswordsFile(mine);
    const HostRun second = box.runScript("login admin\nwait tree\nquit\n");
    ASSERT_EQ(second.exitCode, 0) << second.dump();
    EXPECT_TRUE(second.out.contains("LOGIN accepted admin")) << second.dump();
    EXPECT_FALSE(second.err.contains("admin ")) << "no password printed again: " << second.err.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(box.value("SELECT count(*) FROM dolki_users"), "1");
}

INSTANTIATE_TEST_SUITE_P(Stores, FirstStart, testsupport::kBothStores, testsupport::storeName);

}
