/*
 * Sets up what the menu tests share and gives them their helpers. Once per program, a GoogleTest
 * environment creates a temporary database, adds three users with their grants, registers a small
 * window resource and starts the trace capture. Before each test the fixture resets the display,
 * the captured trace and this thread's events. A test then calls build() to fill the queue, opens
 * the window if it needs one, and reads the rows and the trace through the remaining helpers.
 */
#include "MenuFixture.h"

#include "support/Succeeded.h"
#include "support/TempFolder.h"
#include "support/TestPassword.h"

#include "menu/MenuTable.h"

#include "dolki/DolkiAdmin.h"
#include "raxo/Raxo.h"
#include "runtime/Cp1252.h"
#include "runtime/Display.h"
#include "runtime/EventQueue.h"
#include "runtime/Resources.h"
#include "runtime/Trace.h"
#include "runtime/WindowDecl.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

// The menu tree's names, as the tree window uses them.
using namespace qurvo;

namespace menutest {

namespace {

using namespace rt::literals;

// A small window with the tree window's numbering where the menu routines
// look: the tree list ?List1 (format: text, four colours, icon, level) and
// the search entry ?loc:find.
using K = rt::ControlKind;
namespace Control = qurvo::Control;
// clang-format off
constexpr rt::ControlDecl kControls[] = {
    { .number = Control::Button1, .name = "?Button1", .kind = K::Button, .at = { 4, 4, 60, 14 }, .text = "Uno" },
    { .number = Control::List1, .name = "?List1", .kind = K::List, .at = { 4, 20, 120, 150 },
        .format = "100L(2)*IT@s100@", .binding = 0 },
    { .number = Control::Sheet1, .name = "?Sheet1", .kind = K::Sheet, .at = { 4, 175, 120, 40 } },
    { .number = Control::Tab1, .name = "?Tab1", .kind = K::Tab, .parent = Control::Sheet1, .at = { 6, 185, 116, 28 },
        .text = "Buscar" },
    { .number = Control::locExact, .name = "?loc:exact", .kind = K::Check, .parent = Control::Tab1,
        .at = { 8, 188, 60, 10 }, .text = "Exacto", .binding = 1 },
    { .number = Control::locFind, .name = "?loc:find", .kind = K::Entry, .parent = Control::Tab1,
        .at = { 8, 200, 110, 10 }, .picture = "@s255", .binding = 2 },
};
// clang-format on

constexpr rt::WindowDecl kWindow {
    .structure = "MENUTEST",
    .at = { 0, 0, 130, 220 },
    .title = "Menú de prueba"_cp,
    .controls = kControls,
};
static_assert(rt::wellDeclared(kWindow));

constexpr const rt::WindowDecl* kWindows[] = { &kWindow };
// openWindow() asks for the window by this resource name and by kWindow's structure name, so a
// change to either must be made there too.
constexpr rt::ResourceDecl kResource = { "menutest$res", kWindows, {} };

class MenuEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_folder = std::make_unique<TempFolder>();
        // Set before the first dolki call, so that users and grants go into the temporary
        // database.
        raxo::setDatabasePath(*m_folder / "qurvo.db");
        rt::setDisplay(&display());
        rt::registerResource(kResource);

        const dolki::Rights none {};
        ASSERT_TRUE(testsupport::succeeded(dolki::addUser(kNobody, "NAD", none, testsupport::randomPassword())));
        ASSERT_TRUE(testsupport::succeeded(dolki::addUser(kTwo, "DOS", none, testsupport::randomPassword())));
        ASSERT_TRUE(testsupport::succeeded(dolki::addUser(kEvery, "TOD", none, testsupport::randomPassword())));
        // Refusals are written out as grants of false: 13 procedures times 3 users make 39 grants.
        for (const auto& name : kExportNames) {
            const std::string_view procedure = name.view();
            ASSERT_TRUE(testsupport::succeeded(dolki::grant(kNobody, kApp, procedure, false)));
            const bool two = procedure == "BENI:BRWDCM" || procedure == "WIFTA:BRWPRO";
            ASSERT_TRUE(testsupport::succeeded(dolki::grant(kTwo, kApp, procedure, two)));
            ASSERT_TRUE(testsupport::succeeded(dolki::grant(kEvery, kApp, procedure, true)));
        }
        // Started last, so that the calls above stay out of the capture.
        rt::trace::startCapture();
    }

    void TearDown() override
    {
        rt::trace::stopCapture();
        rt::unregisterResource(kResource);
        rt::setDisplay(nullptr);
        m_folder.reset();
    }

private:
    std::unique_ptr<TempFolder> m_folder;
};

// Initialising this variable registers the environment before the tests run; GoogleTest then owns
// the object and deletes it.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new MenuEnvironment);

}

rt::HeadlessDisplay& display()
{
    static rt::HeadlessDisplay headless;
    return headless;
}

void MenuTest::SetUp()
{
    display().reset();
    rt::trace::clearCaptured();
    // Nothing left over from an earlier test on this thread's queue.
    while (rt::takeEvent()) { }
    // The grants were made under this application name, which BuildTree passes on when it asks
    // DOLKI.
    WAM::Aplicacion.set(kApp);
}

void MenuTest::TearDown()
{
    // Only a test that called openWindow() has a window. It closes before the queue is drained, so
    // that no event from closing it reaches the next test.
    if (window)
        window->close();
    window.reset();
    while (rt::takeEvent()) { }
}

void MenuTest::build(std::string_view user, std::string_view secProc)
{
    WAM::Usuario.set(user);
    s.secProc = secProc;
    // BuildTree appends, so without FREE the rows of an earlier build would stay in front of the
    // new ones.
    rt::FREE(s.QPRC);
    BuildTree(s.menu);
}

void MenuTest::openWindow()
{
    // The order follows the .binding numbers in kControls: 0 is the queue of ?List1, 1 the exact
    // flag, 2 the search text.
    window = rt::Window::open("menutest$res", "MENUTEST", { &s.QPRC, &s.exact, s.find.ref() });
    // A failed ASSERT returns from this function only; the test that called it goes on.
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_EQ(rt::currentWindow(), window.get());
}

std::string MenuTest::levels() const
{
    std::ostringstream out;
    for (long i = 1; i <= rt::RECORDS(s.QPRC); ++i)
        out << (i > 1 ? " " : "") << s.QPRC.row(i).LEVEL;
    return out.str();
}

// Converts each text from the queue's Windows-1252, so that tests can compare with plain UTF-8
// literals.
std::vector<std::string> MenuTest::texts() const
{
    std::vector<std::string> out;
    for (long i = 1; i <= rt::RECORDS(s.QPRC); ++i)
        out.push_back(s.QPRC.row(i).TEXTO.toUtf8());
    return out;
}

// Keeps the order of the capture, which lets a test match line i with procedure i.
std::vector<std::string> MenuTest::traceLines(std::string_view needle) const
{
    std::vector<std::string> out;
    for (auto& line : rt::trace::captured()) {
        if (line.find(needle) != std::string::npos)
            out.push_back(line);
    }
    return out;
}

}
