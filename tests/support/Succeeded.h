#pragma once

// ASSERT_TRUE(succeeded(call())): a failed rt::Result fails the assertion
// with its code and message.

#include "runtime/Result.h"

#include <gtest/gtest.h>

namespace testsupport {

template <class T>
::testing::AssertionResult succeeded(const rt::Result<T>& result)
{
    if (result)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "error " << result.error().code << ": " << result.error().message;
}

}
