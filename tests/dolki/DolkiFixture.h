#pragma once

// A fresh database with DOLKI's demo data, on the store of the test's
// parameter (an SQLite file, or a database on the test process's private
// PostgreSQL server), and the demo passwords read from the file the first
// run left: beside the file, or in the desk's data folder.

#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/TestStore.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"

#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

using testsupport::Store;

class DolkiFixture : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(db.location().empty()) << db.error();
        raxo::setDatabasePath(db.location());
        auto made = dolki::ensureDemoData();
        ASSERT_TRUE(testsupport::succeeded(made));
        passwordsFile = *made;
        if (onFile()) {
            ASSERT_EQ(passwordsFile, folder / "db/demo-passwords.txt");
        } else {
            ASSERT_EQ(std::filesystem::path(passwordsFile).parent_path(), folder.path() / "share/qurvo");
        }
        std::istringstream lines(readBytes(passwordsFile));
        std::string user, password;
        while (lines >> user >> password)
            passwords[user] = password;
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }
    void TearDown() override
    {
        rt::trace::stopCapture();
        raxo::setDatabasePath({});
    }
    static bool traced(const std::string& part)
    {
        auto lines = rt::trace::captured();
        return std::any_of(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    bool onFile() const { return GetParam() == Store::Sqlite; }
    // SQL of one store or the other, by the test's parameter.
    const char* either(const char* sqlite, const char* postgres) const { return onFile() ? sqlite : postgres; }

    TempFolder folder;
    testsupport::TestDatabase db { GetParam(), folder };
    std::string passwordsFile;
    std::map<std::string, std::string> passwords;
};
