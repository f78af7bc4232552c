// The scripted tour that `make run` shows when there is no display: it runs
// to the end, saves a picture of every step and prints the trace.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QColor>
#include <QImage>

#include <set>

using e2e::HostRun;
using e2e::HostSandbox;

namespace {

// A picture with something drawn on it, not one flat colour.
bool hasContent(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 8)
                return true;
        }
    }
    return false;
}

double meanLightness(const QImage& image)
{
    double sum = 0;
    long n = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            sum += QColor(image.pixel(x, y)).lightness();
            ++n;
        }
    }
    return n ? sum / n : 0;
}

TEST(HostTour, RunsEveryStepSavesItsPicturesAndPrintsTheTrace)
{
    HostSandbox box;
    const QString folder = box.path("tour");
    const HostRun run = box.run({ "--tour", folder });
    ASSERT_EQ(run.exitCode, 0) << run.dump();
    ASSERT_FALSE(run.crashed) << run.dump();

    const QStringList expected { "01-login.png", "02-frame-and-tree.png", "03-search-propuestas.png", "04-expanded.png",
        "05-clientes-tree-hidden.png", "06-tree-shown-again.png", "07-security-question.png",
        "08-security-definition.png", "09-quick-launcher-recent.png", "10-quick-launcher.png", "11-help-keys.png",
        "12-help-about.png", "13-tree-dark.png", "14-tree-english.png" };
    EXPECT_EQ(QDir(folder).entryList({ "*.png" }, QDir::Files, QDir::Name), expected);
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        const QImage image(QDir(folder).filePath(name));
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(image.width(), 300);
        EXPECT_GT(image.height(), 150);
        EXPECT_TRUE(hasContent(image));
    }
    EXPECT_TRUE(run.out.contains("14 pictures of the tour are in " + QDir(folder).absolutePath())) << run.dump();

    // A picture is of the same windows under a dark palette.
    const double light = meanLightness(QImage(QDir(folder).filePath("06-tree-shown-again.png")));
    const double dark = meanLightness(QImage(QDir(folder).filePath("13-tree-dark.png")));
    EXPECT_LT(dark, light * 0.8) << "light " << light << ", dark " << dark;

    // The trace it prints is the protocol of the tour.
    EXPECT_TRUE(run.out.contains("--- trace journal")) << run.dump();
    for (const char* line : { "1 CALL DOLKI:LOGIN user=\"admin\" -> 1", "NOTIFY 1 to=1 param=0",
             "NOTIFY 2 to=1 param=", "1 POST 99999 control=0 to=", "CALL DOLKI:WAM045", "1 CALL QURVO:KILL" })
        EXPECT_TRUE(run.out.contains(line)) << line << "\n" << run.out.toStdString();
}

}
