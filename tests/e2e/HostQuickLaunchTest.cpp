// The quick launcher in whole sessions of qurvo-host, on either store: the
// frame's Ctrl+K reaches the tree as its own event, the launcher starts a
// procedure as the tree does, and what the person started and pinned is
// there again at their next log-in.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <QStringList>

using e2e::HostRun;
using e2e::HostSandbox;

namespace {

QStringList quickRows(const HostRun& run)
{
    QStringList rows;
    for (const QString& line : run.out.split('\n')) {
        if (line.startsWith("QUICK "))
            rows << line.trimmed();
    }
    return rows;
}

class QuickLaunchStores : public ::testing::TestWithParam<testsupport::Store> { };

TEST_P(QuickLaunchStores, RecentsAndFavouritesFollowThePersonToTheNextSession)
{
    HostSandbox box(GetParam());
    ASSERT_TRUE(box.valid()) << box.error();
    const HostRun first = box.runScript("login admin\n"
                                        "wait tree\n"
                                        "quick\n"
                                        "quick-rows\n"
                                        "quick-type documentacion\n"
                                        "wait quick-row Procesos › Documentación\n"
                                        "quick-key Return\n"
                                        "wait window BENI:BrwDCM\n"
                                        "close BENI:BrwDCM\n"
                                        "quick\n"
                                        "quick-type clientes\n"
                                        "wait quick-row Registro › Clientes\n"
                                        "quick-key Ctrl+B\n"
                                        "wait quick-row * Registro › Clientes\n"
                                        "quick-rows\n"
                                        "quick-key Escape\n"
                                        "quit\n");
    ASSERT_EQ(first.exitCode, 0) << first.dump();
    EXPECT_EQ(quickRows(first),
        (QStringList {
            "QUICK ROWS 0", QString::fromUtf8("QUICK * Registro › Clientes | Wifta:BrwPRO"), "QUICK ROWS 1" }))
        << first.out.toStdString();
    const std::string tree = first.capture(R"(^1 START (\d+) QURVO:TREEAPP )");
    ASSERT_FALSE(tree.empty()) << first.dump();
    // The frame's Ctrl+K is an event for the tree's thread; the launch is the tree's own.
    EXPECT_EQ(first.countMatching("^1 POST 99998 control=0 to=" + tree + "$"), 2u) << first.dump();
    EXPECT_EQ(first.countMatching("^" + tree + R"( START \d+ BENI:BRWDCM stack=25000$)"), 1u) << first.dump();

    const HostRun second = box.runScript("login admin\n"
                                         "wait tree\n"
                                         "quick\n"
                                         "wait quick-row Procesos › Documentación\n"
                                         "quick-rows\n"
                                         "quit\n");
    ASSERT_EQ(second.exitCode, 0) << second.dump();
    EXPECT_EQ(quickRows(second),
        (QStringList { QString::fromUtf8("QUICK - Procesos › Documentación | Beni:BrwDCM"),
            QString::fromUtf8("QUICK * Registro › Clientes | Wifta:BrwPRO"), "QUICK ROWS 2" }))
        << "the recent procedure, then the favourite\n"
        << second.out.toStdString();
}

// The launcher searches a tree: with none open the frame's Ctrl+K says so
// on the status line, and opens nothing.
TEST(QuickLaunchFrame, WithoutATreeCtrlKSaysWhereToSearch)
{
    HostSandbox box;
    ASSERT_TRUE(box.valid());
    const HostRun run = box.runScript("login admin\n"
                                      "wait tree\n"
                                      "close tree\n"
                                      "wait tree-ended\n"
                                      "frame-key Ctrl+K\n"
                                      "expect status El lanzador rápido busca en el árbol: ábralo antes (Ctrl+D)\n"
                                      "quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.dump();
    EXPECT_EQ(run.count({ "POST 99998" }), 0u) << run.dump();
}

INSTANTIATE_TEST_SUITE_P(Stores, QuickLaunchStores, testsupport::kBothStores, testsupport::storeName);

}
