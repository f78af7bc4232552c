// Each sibling procedure, started as the launcher starts it, opens its own
// window on its own thread and ends when the window is closed.

#include "siblings/SiblingProcedures.h"
#include "siblings/Siblings.h"

#include "classlib/ErrorClass.h"
#include "runtime/Cp1252.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <variant>

using namespace std::chrono_literals;
using namespace rt::literals;

namespace {

// One display for all the tests here, made on first use. Being static, it outlives each fixture,
// and so the procedure threads a fixture starts and waits for.
rt::HeadlessDisplay& display()
{
    static rt::HeadlessDisplay d;
    return d;
}

// One procedure and what its window must show. The variant's type has to agree with `param`:
// Procedure1 when there is one, Procedure0 when it is null. A mismatch makes std::get throw in the
// test.
struct ProcedureCase {
    const char* exportName; // as START and the trace name it
    const char* title;      // the procedure's own name
    const char* structure;
    const char* owner; // UTF-8
    std::variant<rt::Procedure0, rt::Procedure1> procedure;
    // Null means the procedure takes no parameter. An empty string is a parameter like any other
    // and is passed on.
    const char* param = nullptr;
    bool closeByWindow = false; // the window's own close instead of the button
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const ProcedureCase& c, std::ostream* out) { *out << c.exportName; }

// YOD:BRWTHY comes twice, once with an empty parameter and once with quotes and a non-ASCII
// letter, to try the conversion and the quoting. The owner does not always follow the prefix:
// ZEP:SLCEMP belongs to GAVIX.
const ProcedureCase kCases[] = {
    { "BENI:BRWDCM", "BENI:BrwDCM", "BRWDCM$WINDOW", "Módulo BENI", BENI_BrwDCM },
    { "YOD:BRWTHY", "YOD:BrwTHY", "BRWTHY$WINDOW", "Módulo YOD", YOD_BrwTHY, "" },
    { "YOD:BRWTHY", "YOD:BrwTHY", "BRWTHY$WINDOW", "Módulo YOD", YOD_BrwTHY, "Año \"2024\"", true },
    { "KESUF:SLCPPT", "KESUF:SlcPPT", "SLCPPT$WINDOW", "Módulo KESUF", KESUF_SlcPPT },
    { "KESUF:BRWPPT", "KESUF:brwPPT", "BRWPPT$WINDOW", "Módulo KESUF", KESUF_brwPPT },
    { "LONAW:SLCAPL", "LONAW:SlcAPL", "SLCAPL$WINDOW", "Módulo LONAW", LONAW_SlcAPL },
    { "LONAW:SLCMDF", "LONAW:SlcMDF", "SLCMDF$WINDOW", "Módulo LONAW", LONAW_SlcMDF },
    { "LONAW:SLCMTZ", "LONAW:SlcMTZ", "SLCMTZ$WINDOW", "Módulo LONAW", LONAW_SlcMTZ, nullptr, true },
    { "LONAW:BRWAPL", "LONAW:BrwAPL", "BRWAPL$WINDOW", "Módulo LONAW", LONAW_BrwAPL },
    { "ZEP:SLCEMP", "ZEP:SlcEMP", "SLCEMP$WINDOW", "Módulo GAVIX", ZEP_SlcEMP },
    { "WIFTA:BRWPRO", "WIFTA:BrwPRO", "BRWPRO$WINDOW", "Módulo WIFTA", WIFTA_BrwPRO },
    { "NOPSY:BRWFUN", "NOPSY:BrwFUN", "BRWFUN$WINDOW", "Módulo NOPSY", NOPSY_BrwFUN },
    { "HEVUT:BRWARH", "HEVUT:BrwARH", "BRWARH$WINDOW", "Módulo HEVUT", HEVUT_BrwARH },
    { "HEVUT:BRWVSV", "HEVUT:BrwVSV", "BRWVSV$WINDOW", "Módulo HEVUT", HEVUT_BrwVSV },
    { "HEVUT:BRWBAT", "HEVUT:BrwBAT", "BRWBAT$WINDOW", "Módulo HEVUT", HEVUT_BrwBAT },
};

// The first control of that name, or null. The pointer leads into the snapshot's own vector, so
// the snapshot must outlive it.
const rt::ControlSnapshot* controlNamed(const rt::WindowSnapshot& snapshot, std::string_view name)
{
    auto it = std::find_if(snapshot.controls.begin(), snapshot.controls.end(),
        [&](const rt::ControlSnapshot& c) { return c.name == name; });
    return it == snapshot.controls.end() ? nullptr : &*it;
}

// The display and the captured trace are shared by the whole program, so each case starts by
// resetting the one and clearing the other.
class SiblingProcedure : public ::testing::TestWithParam<ProcedureCase> {
protected:
    void SetUp() override
    {
        rt::setDisplay(&display());
        display().reset();
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }
    void TearDown() override { rt::trace::stopCapture(); }
};

TEST_P(SiblingProcedure, OpensItsWindowOnItsOwnThreadAndEndsWhenClosed)
{
    const auto& c = GetParam();
    // The parameter goes in as the system's own text, converted from the UTF-8 of the table.
    const long thread = c.param
        ? rt::START(c.exportName, std::get<rt::Procedure1>(c.procedure), 25000, rt::fromUtf8(c.param))
        : rt::START(c.exportName, std::get<rt::Procedure0>(c.procedure), 25000);
    ASSERT_GT(thread, 1);

    // A result of 0 means that no window of this structure opened in time.
    const uint64_t window = display().waitForWindow(c.structure, 30s);
    ASSERT_NE(window, 0u) << c.structure << " never opened";
    const auto shown = display().lastSnapshot(window);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->thread, thread);
    EXPECT_EQ(shown->title, c.title);
    const auto* owner = controlNamed(*shown, "?Modulo");
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(rt::toUtf8(owner->text), c.owner);
    const auto* close = controlNamed(*shown, "?Cerrar");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text, "&Cerrar");
    EXPECT_EQ(close->kind, rt::ControlKind::Button);
    const auto* param = controlNamed(*shown, "?Parametro");
    // The text is put between quotes as it is, without doubling those inside it: an empty
    // parameter shows as Parámetro: "". Without a parameter the control must not exist at all.
    if (c.param) {
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(rt::toUtf8(param->text), std::string("Parámetro: \"") + c.param + "\"");
    } else {
        EXPECT_EQ(param, nullptr);
    }

    // The procedure waits for its window; its thread is still there.
    EXPECT_TRUE(rt::isRunning(thread));
    ASSERT_TRUE(c.closeByWindow ? display().closeWindow(window) : display().click(window, close->number));
    // Waiting for the thread comes before the last checks, so that the window's closing and the
    // trace are complete when they are read.
    ASSERT_TRUE(rt::waitForThread(thread, 30s)) << "the procedure did not return when its window closed";
    EXPECT_FALSE(display().isOpen(window));

    std::string call = std::to_string(thread) + " CALL " + c.exportName;
    if (c.param)
        call += " param=" + rt::trace::quote(rt::fromUtf8(c.param));
    const auto lines = rt::trace::captured();
    // The whole line must match, and only once: on thread 5 it would read "5 CALL BENI:BRWDCM".
    // Other trace lines are allowed.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), call), 1) << call;
}

// Test names must be unique and may not hold a colon. The two YOD cases become YOD_BrwTHY and
// YOD_BrwTHY_param_x, since an empty parameter adds no suffix.
INSTANTIATE_TEST_SUITE_P(EveryProcedure, SiblingProcedure, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.title;
    std::replace(name.begin(), name.end(), ':', '_');
    return name + (info.param.param && *info.param.param ? "_param" : "") + (info.param.closeByWindow ? "_x" : "");
});

struct ModuleCase {
    const char* prefix;
    void (*init)(ErrorClass*, INIClass*);
    void (*kill)();
};

void PrintTo(const ModuleCase& c, std::ostream* out) { *out << c.prefix; }

class SiblingModule : public ::testing::TestWithParam<ModuleCase> { };

TEST_P(SiblingModule, InitAndKillAreTracedWithTheirArgumentsAndExportedByName)
{
    const auto& c = GetParam();
    rt::trace::clearCaptured();
    rt::trace::startCapture();
    // A real object is needed only for its address, which the trace must name. The second init
    // call covers the null case.
    ErrorClass host;
    ErrorClass* errors = &host;
    c.init(errors, nullptr);
    c.init(nullptr, nullptr);
    c.kill();
    rt::trace::stopCapture();

    // These calls run on the test's own thread, so its number opens each line.
    const std::string self = std::to_string(rt::THREAD()) + " CALL ";
    const std::vector<std::string> expected = {
        self + c.prefix + ":INIT errors=" + rt::trace::ref(errors) + " ini=null",
        self + c.prefix + ":INIT errors=null ini=null",
        self + c.prefix + ":KILL",
    };
    // Unlike the procedure test, this compares the entire trace: an extra line or another order
    // fails.
    EXPECT_EQ(rt::trace::captured(), expected);

    const std::string prefix = c.prefix;
    // The lookup goes by the name with its colon, which is no C++ identifier, and must give the
    // very function the test calls directly.
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, (prefix + ":INIT").c_str()), reinterpret_cast<void*>(c.init));
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, (prefix + ":KILL").c_str()), reinterpret_cast<void*>(c.kill));
}

INSTANTIATE_TEST_SUITE_P(EveryModule, SiblingModule,
    ::testing::Values(ModuleCase { "LONAW", LonawInit, LonawKill }, ModuleCase { "GAVIX", GavixInit, GavixKill },
        ModuleCase { "NOPSY", NopsyInit, NopsyKill }, ModuleCase { "WIFTA", WiftaInit, WiftaKill },
        ModuleCase { "YOD", YodInit, YodKill }, ModuleCase { "KESUF", KesufInit, KesufKill },
        ModuleCase { "BENI", BeniInit, BeniKill }, ModuleCase { "HEVUT", HevutInit, HevutKill }),
    [](const auto& info) { return std::string(info.param.prefix); });

void* address(const std::variant<rt::Procedure0, rt::Procedure1>& procedure)
{
    return std::visit([](auto fn) { return reinterpret_cast<void*>(fn); }, procedure);
}

TEST(SiblingExports, EveryProcedureIsFoundByItsSystemName)
{
    for (const auto& c : kCases)
        EXPECT_EQ(::dlsym(RTLD_DEFAULT, c.exportName), address(c.procedure)) << c.exportName;
}

// The table the launcher starts procedures through names every procedure,
// each under the symbol its code is exported as.
TEST(SiblingExports, TheTableOfProceduresTiesEachNameToTheCodeExportedUnderIt)
{
    std::set<std::string> named;
    for (const auto& p : sibling::kProcedures) {
        EXPECT_TRUE(named.insert(std::string(p.exportName)).second) << p.exportName << " twice";
        EXPECT_EQ(::dlsym(RTLD_DEFAULT, std::string(p.exportName).c_str()), address(p.code)) << p.exportName;
        EXPECT_EQ(sibling::exported(p.exportName), &p);
    }
    std::set<std::string> exported;
    for (const auto& c : kCases)
        exported.insert(c.exportName);
    EXPECT_EQ(named, exported);
    EXPECT_EQ(sibling::exported("WIFTA:BrwPRO"), nullptr) << "names are compared as written";
}

}
