// The Qt display suites: the QApplication is made after GoogleTest has read
// its arguments, so that listing the tests needs no display.

#include "TreeWindowFixture.h"

#include "support/RuntimeFolder.h"

#include "qtdisplay/QtDisplay.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {
qtdisplay::QtDisplay* g_display = nullptr;
}

qtdisplay::QtDisplay& testDisplay() { return *g_display; }

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Headless unless a platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    RuntimeFolder runtimeFolder;
    QApplication app(argc, argv);
    int rc = 0;
    {
        qtdisplay::QtDisplay display;
        g_display = &display;
        rt::setDisplay(&display);
        qurvo::registerTreeWindowResource();
        rc = RUN_ALL_TESTS();
        qurvo::unregisterTreeWindowResource();
        rt::setDisplay(nullptr);
        g_display = nullptr;
    }
    return rc;
}
