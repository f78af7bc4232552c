/*
 * Checks a result type that holds either a value or an error. Two small functions produce and pass
 * on results, and the tests read them properly, move a value out, and read the wrong side.
 */
#include "runtime/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Gives each way to build a result: an error for negative numbers, a literal for 0 and a string
// for the rest.
rt::Result<std::string> nameOf(int id)
{
    if (id < 0)
        return rt::Error { 7, "El número es negativo." };
    if (id == 0)
        return "cero"; // converts through std::string
    return std::to_string(id);
}

// Hands the error of one result type to another, which works because the error does not depend on
// the value type. Empty braces mean success.
rt::Result<void> check(int id)
{
    auto name = nameOf(id);
    if (!name)
        return name.error();
    return {};
}

TEST(ResultTest, HoldsAValueOrAnError)
{
    auto good = nameOf(12);
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(static_cast<bool>(good));
    EXPECT_EQ(*good, "12");
    EXPECT_EQ(good->size(), 2u);
    EXPECT_EQ(nameOf(0).value(), "cero");

    auto bad = nameOf(-1);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().code, 7);
    EXPECT_EQ(bad.error().message, "El número es negativo.");
    EXPECT_EQ(bad.value_or("ninguno"), "ninguno");
    EXPECT_EQ(good.value_or("ninguno"), "12");
}

TEST(ResultTest, VoidResultsPassErrorsOn)
{
    EXPECT_TRUE(check(3).ok());
    auto failed = check(-5);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, 7);
    EXPECT_EQ(failed.error().message, "El número es negativo.");
}

TEST(ResultTest, MoveOnlyValuesMoveOut)
{
    rt::Result<std::unique_ptr<int>> made = std::make_unique<int>(41);
    ASSERT_TRUE(made);
    // The result is moved so that value() gives up the pointer; a unique_ptr cannot be copied out.
    std::unique_ptr<int> taken = std::move(made).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 41);
}

TEST(ResultDeathTest, MisuseStopsTheProcessWithAMessage)
{
    // Other tests of the suite leave threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is a regular expression, so the parentheses are escaped. The statement runs in a
    // child process, which leaves the test itself running.
    EXPECT_DEATH((void)nameOf(-1).value(), "value\\(\\) of a failed result");
    EXPECT_DEATH((void)nameOf(1).error(), "error\\(\\) of a good result");
    EXPECT_DEATH((void)check(1).error(), "error\\(\\) of a good result");
}

}
