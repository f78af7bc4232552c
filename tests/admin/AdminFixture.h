#pragma once

// A database of the test's own on the store of its parameter, the built
// qurvo-admin run on it as a separate process, and the security module in
// this process on the same database, to see what the tool's changes do
// (a login, O_VERIFI) the way a desk would.

#include "AdminProcess.h"

#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/TestStore.h"

#include "dolki/Login.h"
#include "raxo/Raxo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using admintest::AdminRun;
using testsupport::Store;

class AdminTest : public ::testing::TestWithParam<Store> {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(db.location().empty()) << db.error();
        raxo::setDatabasePath(db.location());
    }
    void TearDown() override
    {
        dolki::LOGOFF();
        raxo::setDatabasePath({});
    }

    // qurvo-admin --db <the test's database> `arguments`.
    AdminRun admin(std::vector<std::string> arguments, const std::string& input = {}) const
    {
        arguments.insert(arguments.begin(), { "--db", db.location() });
        return admintest::runAdmin(arguments, input, folder.path().string());
    }
    // `init`, checked; admin's one-time password.
    std::string initialised() const
    {
        const AdminRun made = admin({ "init" });
        EXPECT_EQ(made.status, 0) << made.dump();
        std::string password = made.out;
        if (!password.empty() && password.back() == '\n')
            password.pop_back();
        return password;
    }
    // A login at a desk of this process: its outcome, and logged off again.
    static dolki::LoginAttempt::Outcome loginOutcome(const std::string& user, const std::string& password)
    {
        dolki::LoginAttempt attempt(user, password);
        attempt.check();
        (void)attempt.finish();
        dolki::LOGOFF();
        return attempt.outcome();
    }
    // A new user's first login, choosing `fresh`.
    static void firstLogin(const std::string& user, const std::string& oneTime, const std::string& fresh)
    {
        dolki::LoginAttempt attempt(user, oneTime);
        attempt.check();
        ASSERT_EQ(attempt.finish().error().code, DolkiError::MustChange) << user;
        attempt.changePassword(fresh);
        EXPECT_TRUE(testsupport::succeeded(attempt.finish())) << user;
        dolki::LOGOFF();
    }
    static std::string lineOf(const std::string& text)
    {
        return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
    }

    TempFolder folder;
    testsupport::TestDatabase db { GetParam(), folder };
};
