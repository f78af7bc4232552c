/*
 * Checks an error handler whose Throw reports an error and, under some conditions, also records it
 * in a status object. The status is written only when a shared pointer owns it, it is still alive
 * and the throwing thread is the one that tied it. Reports are observed from outside, through a
 * headless display for the message box and captured trace lines for the log. The fixture sets up
 * both before each test and undoes them afterwards.
 */
#include "classlib/ErrorClass.h"
#include "classlib/ErrorStatusClass.h"

#include "runtime/HeadlessDisplay.h"
#include "runtime/PerThread.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Each thread gets its own instance, destroyed when that thread ends. That is how the first test
// leaves the handler tied to a status that no longer exists.
thread_local rt::PerThread<ErrorStatusClass> t_status;
// Hands the handler to a started thread, whose entry function captures nothing. It points at a
// local of the running test, so set it before rt::START.
ErrorClass* g_handler = nullptr;
// Only compared and printed, never dereferenced, because the object is gone once the thread has
// ended.
std::atomic<const void*> g_startedStatus { nullptr };

// A started thread ties the handler to its own status and ends.
void tieToOwnStatus()
{
    g_handler->Init(t_status.get());
    g_startedStatus = &t_status.get();
}

bool hasLine(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

class ErrorClassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt::setDisplay(&display);
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }
    void TearDown() override
    {
        rt::trace::stopCapture();
        // The display is a member of this fixture and dies after TearDown, so the runtime must let
        // go of it here.
        rt::setDisplay(nullptr);
    }
    rt::HeadlessDisplay display;
};

TEST_F(ErrorClassTest, StatusOfAnEndedThreadIsNeverUsed)
{
    ErrorClass errors;
    errors.setSilent(true);
    g_handler = &errors;
    long thread = rt::START("TEST:TIE", tieToOwnStatus, 25000);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
    ASSERT_NE(g_startedStatus.load(), nullptr);
    EXPECT_FALSE(errors.hasStatus());

    // The status died with its thread; the handler still reports.
    EXPECT_EQ(errors.Throw(7, "Archivo perdido"), 7);
    EXPECT_EQ(errors.reportedCount(), 1);
    EXPECT_EQ(errors.lastCode(), 7);
    auto lines = rt::trace::captured();
    EXPECT_TRUE(hasLine(lines, "CALL ErrorClass.Init status=" + rt::trace::ref(g_startedStatus.load())));
    EXPECT_TRUE(hasLine(lines, "ERROR code=7 proc=\"\" text=\"Archivo perdido\""));
    EXPECT_TRUE(display.questions().empty());
}

TEST_F(ErrorClassTest, RecordsOnlyInTheStatusOfTheThrowingThread)
{
    // Shared ownership is needed here: a status without it is ignored, and the checks on code 33
    // would fail.
    auto own = std::make_shared<ErrorStatusClass>();
    ErrorClass errors;
    errors.setSilent(true);
    errors.Init(*own);
    EXPECT_TRUE(errors.hasStatus());
    errors.Throw(33, "primero");
    EXPECT_EQ(own->code(), 33);
    EXPECT_EQ(own->message(), "primero");

    // Thrown from another thread: reported, but this thread's status stays as it was.
    g_handler = &errors;
    long thread = rt::START(
        "TEST:THROW", [] { g_handler->Throw(44, "desde otro hilo"); }, 25000);
    ASSERT_TRUE(rt::waitForThread(thread, 30s));
    EXPECT_EQ(own->code(), 33);
    EXPECT_EQ(errors.reportedCount(), 2);
    EXPECT_EQ(errors.lastCode(), 44);
}

TEST_F(ErrorClassTest, StatusNotOwnedBySharedPointerIsIgnored)
{
    ErrorStatusClass onStack;
    ErrorClass errors;
    errors.setSilent(true);
    errors.Init(onStack);
    EXPECT_FALSE(errors.hasStatus());
    errors.Throw(5, "x");
    EXPECT_EQ(onStack.code(), 0);
    EXPECT_EQ(errors.reportedCount(), 1);
}

TEST_F(ErrorClassTest, ShowsTheErrorWithTheProcedureName)
{
    // Not silent, unlike the other tests, so Throw puts a message box on the display.
    ErrorClass errors;
    errors.SetProcedureName("Qurvo:TreeApp");
    EXPECT_EQ(errors.ProcedureName(), "Qurvo:TreeApp");
    errors.Throw(2, "No se pudo abrir el archivo de datos VCO.");

    auto questions = display.questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].text.find("No se pudo abrir el archivo de datos VCO."), std::string::npos);
    EXPECT_NE(questions[0].text.find("Procedimiento: Qurvo:TreeApp"), std::string::npos);
    EXPECT_EQ(questions[0].caption, "Error");
    EXPECT_EQ(questions[0].icon, rt::ICON::Hand);
    EXPECT_EQ(questions[0].buttons, rt::BUTTON::Ok);

    auto lines = rt::trace::captured();
    EXPECT_TRUE(hasLine(lines, "CALL ErrorClass.SetProcedureName proc=\"Qurvo:TreeApp\""));
    EXPECT_TRUE(
        hasLine(lines, "ERROR code=2 proc=\"Qurvo:TreeApp\" text=\"No se pudo abrir el archivo de datos VCO.\""));

    errors.SetProcedureName();
    EXPECT_EQ(errors.ProcedureName(), "");
}

}
