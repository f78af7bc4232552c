#pragma once

// A fresh database with DOLKI's demo data, and the demo passwords read
// from the file the first run left beside it.

#include "support/Succeeded.h"
#include "support/TempFolder.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"

#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

class DolkiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        raxo::setDatabasePath(folder / "db/qurvo.db");
        auto made = dolki::ensureDemoData();
        ASSERT_TRUE(testsupport::succeeded(made));
        passwordsFile = *made;
        ASSERT_EQ(passwordsFile, folder / "db/demo-passwords.txt");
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
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    TempFolder folder;
    std::string passwordsFile;
    std::map<std::string, std::string> passwords;
};
