// The host's widget suites: the QApplication is made after GoogleTest has
// read its arguments, so that listing the tests needs no display.

#include "support/RuntimeFolder.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    RuntimeFolder runtimeFolder;
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
