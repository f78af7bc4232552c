// The Qt suite's main: the QApplication (on Qt's offscreen platform unless
// another is named) and the Qt display are made before the benchmarks run,
// and our tree window is opened once to learn the layout its bare peer
// copies; then the benchmarks, with the ratios of RatioReporter.h.

#include "QtBenchSupport.h"
#include "RatioReporter.h"

#include "qtdisplay/QtDisplay.h"
#include "runtime/Display.h"
#include "runtime/Thread.h"
#include "treewindow/TreeWindowLayout.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Headless unless a platform is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (rt::THREAD() != 1) {
        std::fprintf(stderr, "bench_qt: the GUI thread is runtime thread %ld, not 1\n", rt::THREAD());
        return 1;
    }
    int rc = 0;
    {
        qtdisplay::QtDisplay display;
        bench::g_display = &display;
        rt::setDisplay(&display);
        qurvo::registerTreeWindowResource();
        if (bench::learnLayout()) {
            bench::RatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
        } else {
            std::fprintf(stderr, "bench_qt: the tree window could not be opened on the Qt display\n");
            rc = 1;
        }
        bench::g_layout.reset();
        qurvo::unregisterTreeWindowResource();
        rt::setDisplay(nullptr);
        bench::g_display = nullptr;
    }
    bench::settle();
    benchmark::Shutdown();
    return rc;
}
