/*
 * Checks a result type that holds either a value or an error with a code and a message. Two small
 * functions produce the results, and a third chains them through RT_TRY, so an error is followed
 * from where it arises to the outermost caller. Asking a result for the side it does not hold must
 * end the process, which is tested in child processes.
 */
#include "runtime/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The three returns build the result in different ways: from an Error, from a literal and from a
// std::string.
rt::Result<std::string> nameOf(int id)
{
    if (id < 0)
        return rt::Error { 7, "El número es negativo." };
    if (id == 0)
        return "cero"; // converts through std::string
    return std::to_string(id);
}

// Carries the error from a Result<std::string> into a Result<void>, so code and message must
// survive the change of type; an empty braced return means success.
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
    // The move selects the form of value() that gives up ownership; a unique_ptr cannot be copied
    // out.
    std::unique_ptr<int> taken = std::move(made).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 41);
}

// RT_TRY hands an error up unchanged, and a good value on; a step after a
// failed one never runs.
rt::Result<std::string> greeting(int n, int& steps)
{
    RT_TRY(check(n));
    ++steps;
    std::string name = RT_TRY(nameOf(n));
    ++steps;
    // Sends a move-only value through RT_TRY, which therefore has to move it and not copy it.
    auto owned = RT_TRY(rt::Result<std::unique_ptr<std::string>>(std::make_unique<std::string>(name)));
    return "Hola, " + *owned;
}

TEST(ResultTest, TryHandsTheErrorUpAndTheValueOn)
{
    struct Case {
        int n;
        int steps;
        int code; // 0: good
    };
    // With 1 both counters are passed and the text is "Hola, 1"; with -5 the first RT_TRY returns
    // error 7 while steps is still 0.
    for (const Case& c : { Case { 1, 2, 0 }, Case { -5, 0, 7 } }) {
        int steps = 0;
        auto got = greeting(c.n, steps);
        EXPECT_EQ(steps, c.steps) << c.n;
        ASSERT_EQ(got.ok(), c.code == 0) << c.n;
        if (got)
            EXPECT_EQ(*got, "Hola, " + *nameOf(c.n));
        else
            EXPECT_EQ(got.error().code, c.code);
    }
}

TEST(ResultDeathTest, MisuseStopsTheProcessWithAMessage)
{
    // Other tests of the suite leave threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is a regular expression matched against the child's error output, so the
    // parentheses are escaped.
    EXPECT_DEATH((void)nameOf(-1).value(), "value\\(\\) of a failed result");
    EXPECT_DEATH((void)nameOf(1).error(), "error\\(\\) of a good result");
    EXPECT_DEATH((void)check(1).error(), "error\\(\\) of a good result");
}

}
