/*
 * Checks how the user and system folders follow from four environment variables, and how a config
 * file is looked up in them. A table of cases sets the variables and compares all three folder
 * functions; a second test lays out real files and lets findConfigFile walk the same search list,
 * user folder first.
 */
#include "runtime/UserFolders.h"

#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A null variable stands for one that is not set, an empty string for one that is set to nothing;
// both must give the same folders.
struct FolderCase {
    const char* name;
    const char* xdgConfigHome;
    const char* xdgDataHome;
    const char* xdgConfigDirs;
    const char* home;
    std::string config;
    std::string data;
    std::vector<std::string> search;
};

// googletest finds this by the argument's type and prints the name of a failing case; without it,
// it would dump the bytes of the struct.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.name; }

class UserFolders : public ::testing::TestWithParam<FolderCase> { };

TEST_P(UserFolders, FollowTheXdgVariablesThenHome)
{
    const FolderCase& c = GetParam();
    ScopedEnvironment env { { "XDG_CONFIG_HOME", c.xdgConfigHome }, { "XDG_DATA_HOME", c.xdgDataHome },
        { "XDG_CONFIG_DIRS", c.xdgConfigDirs }, { "HOME", c.home } };
    EXPECT_EQ(rt::userConfigFolder(), c.config);
    EXPECT_EQ(rt::userDataFolder(), c.data);
    EXPECT_EQ(rt::configSearchFolders(), c.search);
}

// The list ":/opt/a::/opt/b:" splits into five entries, three of them empty, and leaves two
// folders. With neither HOME nor XDG_CONFIG_HOME the user folder is an empty string and is absent
// from the search list. The names become test names, so they must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(Table, UserFolders,
    ::testing::Values(FolderCase { "OnlyHome", nullptr, nullptr, nullptr, "/home/ana", "/home/ana/.config/qurvo",
                          "/home/ana/.local/share/qurvo", { "/home/ana/.config/qurvo", "/etc/xdg/qurvo" } },
        FolderCase { "XdgWinsOverHome", "/c", "/d", nullptr, "/home/ana", "/c/qurvo", "/d/qurvo",
            { "/c/qurvo", "/etc/xdg/qurvo" } },
        FolderCase { "EmptyXdgIsUnset", "", "", "", "/home/ana", "/home/ana/.config/qurvo",
            "/home/ana/.local/share/qurvo", { "/home/ana/.config/qurvo", "/etc/xdg/qurvo" } },
        FolderCase { "SystemFoldersInTheirOrder", "/c", "/d", "/opt/a:/opt/b", "/home/ana", "/c/qurvo", "/d/qurvo",
            { "/c/qurvo", "/opt/a/qurvo", "/opt/b/qurvo" } },
        FolderCase { "EmptyEntriesOfTheListAreSkipped", "/c", "/d", ":/opt/a::/opt/b:", nullptr, "/c/qurvo", "/d/qurvo",
            { "/c/qurvo", "/opt/a/qurvo", "/opt/b/qurvo" } },
        FolderCase { "NoHomeAndNoXdg", nullptr, nullptr, "/opt/a", nullptr, "", "", { "/opt/a/qurvo" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserFolders, AConfigFileIsReadFromTheFirstFolderThatHoldsIt)
{
    TempFolder root;
    for (auto dir : { "user/qurvo", "first/qurvo", "second/qurvo" })
        std::filesystem::create_directories(root / dir);
    // Each file settles one step of the order: a.ini exists just in the last folder, b.ini in both
    // system folders, c.ini in the user folder and a system one.
    writeBytes(root / "second/qurvo/a.ini", "second");
    writeBytes(root / "first/qurvo/b.ini", "first");
    writeBytes(root / "second/qurvo/b.ini", "second");
    writeBytes(root / "user/qurvo/c.ini", "user");
    writeBytes(root / "first/qurvo/c.ini", "first");
    // A folder of that name does not count as the file.
    std::filesystem::create_directories(root / "first/qurvo/d.ini");
    ScopedEnvironment env { { "XDG_CONFIG_HOME", (root / "user").c_str() },
        { "XDG_CONFIG_DIRS", (root / "first" + ":" + root / "second").c_str() } };
    EXPECT_EQ(rt::findConfigFile("a.ini"), root / "second/qurvo/a.ini");
    EXPECT_EQ(rt::findConfigFile("b.ini"), root / "first/qurvo/b.ini");
    EXPECT_EQ(rt::findConfigFile("c.ini"), root / "user/qurvo/c.ini");
    // The lookup passes over the folder d.ini, finds no file in the folder after it, and reports
    // that with an empty string, as for a name that exists nowhere.
    EXPECT_EQ(rt::findConfigFile("d.ini"), "");
    EXPECT_EQ(rt::findConfigFile("none.ini"), "");
}

}
