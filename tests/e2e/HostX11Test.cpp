// qurvo-host on a real X server (Xvfb), where Qt has options of its own that
// look like ours (-title): every option must reach our parser, and the
// windows must carry the names the user asked for, as any X client (a
// window manager, a task bar, xprop) reads them.

#include "HostProcess.h"
#include "XServer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRect>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>

using e2e::HostRun;
using e2e::HostSandbox;
using e2e::TopWindow;

namespace {

const QString kFrameName = QString::fromUtf8("Sistema de Documentación — consultas (SISDOC)");

// The program's visible top-level windows once the frame and the tree are
// both up and the tree's name is `wanted` (or the guard ran out).
std::vector<TopWindow> shownWindows(const e2e::XServer& x, QProcess& host, const QString& wanted)
{
    std::vector<TopWindow> shown;
    QDeadlineTimer guard(60000);
    while (!guard.hasExpired() && host.state() == QProcess::Running) {
        shown.clear();
        for (const TopWindow& w : x.topWindows()) {
            if (w.viewable && w.wmClass.contains("qurvo-host"))
                shown.push_back(w);
        }
        const bool treeNamed = std::any_of(shown.begin(), shown.end(),
            [&](const TopWindow& w) { return w.name != kFrameName && w.name.trimmed() == wanted; });
        if (shown.size() == 2 && treeNamed)
            return shown;
        host.waitForFinished(100);
    }
    return shown;
}

QString describe(const std::vector<TopWindow>& windows)
{
    QString s;
    for (const TopWindow& w : windows)
        s += w.id + " \"" + w.name + "\" " + w.wmClass + "\n";
    return s;
}

bool hasSetting(const QString& settings, const QString& entry, const QString& value)
{
    return settings.contains(QRegularExpression(
        "^" + QRegularExpression::escape(entry) + "\\s*=\\s*" + QRegularExpression::escape(value) + "$",
        QRegularExpression::MultilineOption));
}

TEST(HostOnX11, EveryOptionReachesTheProgramAndTheTreeIsNamedAsAsked)
{
    e2e::XServer x;
    ASSERT_TRUE(x.valid()) << x.error().toStdString();
    struct Case {
        const char* name;
        QStringList title; // the title option as written, if any
        QString treeName;  // the tree window's name, trimmed
        const char* saved; // the title setting remembered
    };
    const Case cases[] = {
        { "--title S, as --help writes it", { "--title", "S" }, QString::fromUtf8("Sistema de Documentación"), "S" },
        { "--title=S", { "--title=S" }, QString::fromUtf8("Sistema de Documentación"), "S" },
        { "no title option: an untitled tree, not the program's name", {}, "", "N" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostSandbox box;
        ASSERT_EQ(box.runScript("quit\n").exitCode, 0); // the database and the demo passwords
        box.setEnvironment("QT_QPA_PLATFORM", "xcb");
        box.setEnvironment("DISPLAY", x.display());
        box.setEnvironment("WAYLAND_DISPLAY", "");
        // No session bus in the sandbox: without this, libdbus tries to
        // start one through the X display (and, failing, keeps a buffer that
        // the leak checker of a sanitizer build reports).
        box.setEnvironment("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        // Every option of ours in the form --help gives, each a value Qt
        // would not take for one of its own.
        const QStringList args = QStringList { "--password-file", box.passwordsFile(), "--user", "consultas", "--app",
            "SISDOC", "--hide-tree", "1", "--process", "Kesuf:SlcPPT" }
            + c.title;
        auto host = box.start(args);
        ASSERT_TRUE(box.waitForTrace(*host, R"(^\d+ NOTIFY 1 to=1 param=0$)")) << box.finish(*host).dump();
        const auto shown = shownWindows(x, *host, c.treeName);
        ::kill(static_cast<pid_t>(host->processId()), SIGTERM);
        const HostRun run = box.finish(*host);
        EXPECT_EQ(run.exitCode, 0) << run.dump();

        ASSERT_EQ(shown.size(), 2u) << describe(shown).toStdString() << run.dump();
        const auto frame = std::find_if(
            shown.begin(), shown.end(), [](const TopWindow& w) { return w.name == kFrameName; });
        ASSERT_NE(frame, shown.end()) << describe(shown).toStdString();
        const TopWindow& tree = shown[frame == shown.begin() ? 1 : 0];
        EXPECT_EQ(tree.name.trimmed().toStdString(), c.treeName.toStdString()) << describe(shown).toStdString();

        QFile settings(box.settingsFile());
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(settings.readAll());
        EXPECT_TRUE(hasSetting(text, "title", c.saved)) << text.toStdString();
        EXPECT_TRUE(hasSetting(text, "user", "consultas")) << text.toStdString();
        EXPECT_TRUE(hasSetting(text, "hide-tree", "1")) << text.toStdString();
        EXPECT_TRUE(hasSetting(text, "process", "Kesuf:SlcPPT")) << text.toStdString();
        EXPECT_TRUE(hasSetting(text, "db", box.database())) << text.toStdString();
    }
}

}

namespace {

// Waits, while the program runs, until `done` holds; false if the program
// ended or the guard (only there so that a fault cannot hang the run) ran out.
bool waitUntil(QProcess& host, const std::function<bool()>& done)
{
    QDeadlineTimer guard(60000);
    while (!guard.hasExpired() && host.state() == QProcess::Running) {
        if (done())
            return true;
        host.waitForFinished(50);
    }
    return false;
}

bool above(const e2e::XServer& x, unsigned long upper, unsigned long lower)
{
    const auto stack = x.stacking();
    const auto u = std::find(stack.begin(), stack.end(), upper);
    const auto l = std::find(stack.begin(), stack.end(), lower);
    return u != stack.end() && l != stack.end() && u > l;
}

struct Desktop {
    e2e::XServer x;
    HostSandbox& box;
    std::unique_ptr<QProcess> host;
    unsigned long frame = 0;
    unsigned long tree = 0;

    Desktop(HostSandbox& sandbox, const QString& screen)
        : x(screen)
        , box(sandbox)
    {
    }
    // The program on the desktop, logged in as consultas, once its frame
    // and its tree are shown.
    bool start(const QString& scale)
    {
        if (!x.valid() || !x.startWindowManager())
            return false;
        box.setEnvironment("QT_QPA_PLATFORM", "xcb");
        box.setEnvironment("DISPLAY", x.display());
        box.setEnvironment("WAYLAND_DISPLAY", "");
        box.setEnvironment("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        box.setEnvironment("QT_SCALE_FACTOR", scale);
        host = box.start({ "--password-file", box.passwordsFile(), "--user", "consultas", "--title", "S" });
        if (!box.waitForTrace(*host, R"(^\d+ NOTIFY 1 to=1 param=0$)"))
            return false;
        return waitUntil(*host, [&] {
            frame = tree = 0;
            for (unsigned long w : x.stacking()) {
                const QString name = x.windowName(w);
                if (name == kFrameName)
                    frame = w;
                else if (name.trimmed() == QString::fromUtf8("Sistema de Documentación"))
                    tree = w;
            }
            return frame && tree && !x.minimised(tree);
        });
    }
    HostRun end()
    {
        if (!host)
            return {};
        ::kill(static_cast<pid_t>(host->processId()), SIGTERM);
        return box.finish(*host);
    }
};

QRect rectOf(const e2e::XServer::Geometry& g) { return QRect(g.x, g.y, g.width, g.height); }

// On a desktop with a window manager, as a person uses it: the tree stays
// above the frame when the frame is clicked where they overlap, and a tree
// minimised comes back (restored, in front, with the focus) with Ctrl+D and
// with "Mostrar árbol" (Ctrl+M) of the frame.
TEST(HostOnX11, ABuriedOrMinimisedTreeComesBackFromTheFrame)
{
    HostSandbox box;
    ASSERT_EQ(box.runScript("quit\n").exitCode, 0);
    Desktop desk(box, "1280x1024x24");
    ASSERT_TRUE(desk.start("1")) << desk.x.error().toStdString() << desk.end().dump();
    const e2e::XServer& x = desk.x;
    const unsigned long frame = desk.frame;
    const unsigned long tree = desk.tree;
    QProcess* host = desk.host.get();
    auto fail = [&] { return desk.end().dump(); };

    // The tree over the frame's left part; a click on the frame's right part.
    const auto f = x.geometry(frame);
    ASSERT_TRUE(x.xdotool(
        { "windowmove", "--sync", QString::number(tree), QString::number(f.x + 40), QString::number(f.y + 40) }));
    const auto t = x.geometry(tree);
    ASSERT_LT(t.x + t.width + 20, f.x + f.width) << "the tree leaves none of the frame to click";
    ASSERT_TRUE(x.xdotool({ "mousemove", "--sync", QString::number(f.x + f.width - 10),
        QString::number(f.y + f.height / 2), "click", "1" }));
    ASSERT_TRUE(waitUntil(*host, [&] { return x.activeWindow() == frame; })) << "the click gave the frame the focus";
    EXPECT_TRUE(above(x, tree, frame)) << "the click on the frame buried the tree";

    struct Case {
        const char* what;
        const char* key;
    };
    const Case cases[] = {
        { "Ctrl+D, \"Árbol de Documentación\"", "ctrl+d" },
        { "Ctrl+M, \"Mostrar árbol\"", "ctrl+m" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(x.xdotool({ "windowminimize", "--sync", QString::number(tree) }));
        ASSERT_TRUE(waitUntil(*host, [&] { return x.minimised(tree); })) << fail();
        ASSERT_TRUE(x.xdotool({ "windowactivate", "--sync", QString::number(frame) }));
        ASSERT_TRUE(waitUntil(*host, [&] { return x.activeWindow() == frame; })) << fail();
        ASSERT_TRUE(x.xdotool({ "key", "--clearmodifiers", c.key }));
        EXPECT_TRUE(waitUntil(*host, [&] { return !x.minimised(tree) && x.activeWindow() == tree; }))
            << "the tree is " << (x.minimised(tree) ? "still minimised" : "not focused");
        EXPECT_TRUE(above(x, tree, frame));
    }

    const HostRun run = desk.end();
    EXPECT_EQ(run.exitCode, 0) << run.dump();
}

}

namespace {

// The frame's first size fits the screen, its status line included, at any
// scale; the tree never covers the frame's menu.
TEST(HostOnX11, TheFrameFitsTheScreenAndTheTreeLeavesItsMenuFree)
{
    struct Case {
        const char* screen;
        const char* scale;
        int menuPixels; // the frame's menu bar, at most, in device pixels
    };
    for (const Case& c :
        { Case { "800x600x24", "1", 40 }, Case { "1280x800x24", "2", 80 }, Case { "1024x600x24", "1.5", 60 } }) {
        SCOPED_TRACE(std::string(c.screen) + " at scale " + c.scale);
        HostSandbox box;
        ASSERT_EQ(box.runScript("quit\n").exitCode, 0);
        Desktop desk(box, c.screen);
        ASSERT_TRUE(desk.start(c.scale)) << desk.x.error().toStdString() << desk.end().dump();
        const QString size = QString(c.screen).section('x', 0, 1);
        const QRect screen(0, 0, size.section('x', 0, 0).toInt(), size.section('x', 1, 1).toInt());
        const QRect frame = rectOf(desk.x.geometry(desk.frame));
        const QRect tree = rectOf(desk.x.geometry(desk.tree));
        EXPECT_TRUE(screen.contains(frame))
            << "the frame at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_TRUE(screen.contains(tree))
            << "the tree at " << tree.x() << "," << tree.y() << " " << tree.width() << "x" << tree.height();
        const QRect menu(frame.x(), frame.y(), frame.width(), c.menuPixels);
        EXPECT_FALSE(tree.intersects(menu)) << "the tree covers the frame's menu: tree at " << tree.x() << ","
                                            << tree.y() << ", frame at " << frame.x() << "," << frame.y();
        const HostRun run = desk.end();
        EXPECT_EQ(run.exitCode, 0) << run.dump();
    }
}

// Where the person left the frame and the tree, and their sizes, are kept
// for that user and used at the next start.
TEST(HostOnX11, TheFrameAndTheTreeOpenWhereTheUserLeftThem)
{
    HostSandbox box;
    ASSERT_EQ(box.runScript("quit\n").exitCode, 0);
    QRect frameLeft;
    QRect treeLeft;
    {
        Desktop desk(box, "1280x1024x24");
        ASSERT_TRUE(desk.start("1")) << desk.x.error().toStdString() << desk.end().dump();
        const auto f = desk.x.geometry(desk.frame);
        const auto t = desk.x.geometry(desk.tree);
        const QSize frameSize(f.width + 60, f.height + 40);
        const QSize treeSize(t.width + 50, t.height - 100);
        ASSERT_TRUE(desk.x.xdotool({ "windowmove", "--sync", QString::number(desk.frame), "300", "200" }));
        ASSERT_TRUE(desk.x.xdotool({ "windowsize", "--sync", QString::number(desk.frame),
            QString::number(frameSize.width()), QString::number(frameSize.height()) }));
        ASSERT_TRUE(desk.x.xdotool({ "windowmove", "--sync", QString::number(desk.tree), "40", "60" }));
        ASSERT_TRUE(desk.x.xdotool({ "windowsize", "--sync", QString::number(desk.tree),
            QString::number(treeSize.width()), QString::number(treeSize.height()) }));
        ASSERT_TRUE(waitUntil(*desk.host,
            [&] {
                // The tree's size goes to its window's code in dialog units and
                // comes back from there: within a pixel of what was asked.
                const QSize now = rectOf(desk.x.geometry(desk.tree)).size();
                return rectOf(desk.x.geometry(desk.frame)).size() == frameSize
                    && std::abs(now.width() - treeSize.width()) <= 1 && std::abs(now.height() - treeSize.height()) <= 1;
            }))
            << "frame " << desk.x.geometry(desk.frame).width << "x" << desk.x.geometry(desk.frame).height << " not "
            << frameSize.width() << "x" << frameSize.height() << ", tree " << desk.x.geometry(desk.tree).width << "x"
            << desk.x.geometry(desk.tree).height << " not " << treeSize.width() << "x" << treeSize.height();
        frameLeft = rectOf(desk.x.geometry(desk.frame));
        treeLeft = rectOf(desk.x.geometry(desk.tree));
        const HostRun run = desk.end();
        EXPECT_EQ(run.exitCode, 0) << run.dump();
    }
    QFile settings(box.settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString kept = QString::fromUtf8(settings.readAll());
    EXPECT_TRUE(kept.contains("[places consultas]")) << kept.toStdString();

    Desktop again(box, "1280x1024x24");
    ASSERT_TRUE(again.start("1")) << again.x.error().toStdString() << again.end().dump();
    const QRect frame = rectOf(again.x.geometry(again.frame));
    const QRect tree = rectOf(again.x.geometry(again.tree));
    EXPECT_EQ(frame, frameLeft) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(tree, treeLeft) << tree.x() << "," << tree.y() << " " << tree.width() << "x" << tree.height();
    const HostRun run = again.end();
    EXPECT_EQ(run.exitCode, 0) << run.dump();
}

// Ctrl+K on a desktop, as a person presses it: from the frame, and from the
// tree's search field, where a line edit would take the key for itself
// (Ctrl+K deletes to the end of the line there); the launcher opens in
// front with the focus, finds only what consultas's tree holds, and Enter
// starts it.
TEST(HostOnX11, CtrlKOpensTheQuickLauncherFromTheFrameAndFromTheSearchField)
{
    HostSandbox box;
    ASSERT_EQ(box.runScript("quit\n").exitCode, 0);
    Desktop desk(box, "1280x1024x24");
    ASSERT_TRUE(desk.start("1")) << desk.x.error().toStdString() << desk.end().dump();
    const e2e::XServer& x = desk.x;
    QProcess* host = desk.host.get();
    const QString launcherName = QString::fromUtf8("Lanzador rápido");
    unsigned long launcher = 0;
    auto launcherActive = [&] {
        launcher = x.activeWindow();
        return launcher && x.windowName(launcher) == launcherName;
    };

    ASSERT_TRUE(x.xdotool({ "windowactivate", "--sync", QString::number(desk.frame) }));
    ASSERT_TRUE(waitUntil(*host, [&] { return x.activeWindow() == desk.frame; }));
    ASSERT_TRUE(x.xdotool({ "key", "--clearmodifiers", "ctrl+k" }));
    ASSERT_TRUE(waitUntil(*host, launcherActive)) << "Ctrl+K in the frame" << desk.end().dump();
    EXPECT_TRUE(above(x, launcher, desk.tree)) << "the launcher opens over the tree";
    ASSERT_TRUE(x.xdotool({ "type", "--delay", "20", "apl" }));
    ASSERT_TRUE(x.xdotool({ "key", "Return" }));
    EXPECT_TRUE(box.waitForTrace(*host, R"(^\d+ START \d+ LONAW:SLCAPL stack=25000$)"))
        << "Enter starts the first row: consultas has no \"Registro › Aplicaciones\"";

    ASSERT_TRUE(waitUntil(*host, [&] { return x.windowName(x.activeWindow()).startsWith("LONAW"); }));
    ASSERT_TRUE(x.xdotool({ "key", "Escape" }));
    ASSERT_TRUE(x.xdotool({ "windowactivate", "--sync", QString::number(desk.tree) }));
    ASSERT_TRUE(waitUntil(*host, [&] { return x.activeWindow() == desk.tree; }));
    // From the menu, which has the focus, to the search field.
    ASSERT_TRUE(x.xdotool({ "key", "Tab", "Tab" }));
    ASSERT_TRUE(x.xdotool({ "type", "--delay", "20", "Cli" }));
    ASSERT_TRUE(x.xdotool({ "key", "Home", "ctrl+k" }));
    ASSERT_TRUE(waitUntil(*host, launcherActive)) << "Ctrl+K in the tree's search field" << desk.end().dump();
    ASSERT_TRUE(x.xdotool({ "key", "Escape" }));
    ASSERT_TRUE(waitUntil(*host, [&] { return x.activeWindow() == desk.tree; }));
    // The search field still holds what was typed: its search asks about
    // it (the question is written to the trace once it is answered).
    ASSERT_TRUE(x.xdotool({ "key", "Return" }));
    ASSERT_TRUE(waitUntil(*host, [&] { return x.windowName(x.activeWindow()) == "Search results"; }));
    ASSERT_TRUE(x.xdotool({ "key", "Escape" }));
    EXPECT_TRUE(box.waitForTrace(*host, R"(^\d+ MESSAGE "'Cli' not found\.)"));

    const HostRun run = desk.end();
    EXPECT_EQ(run.exitCode, 0) << run.dump();
}

}
