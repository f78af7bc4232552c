// A small program for the trace and process-end tests: it runs with the
// environment and exit path of a real process, which a test cannot give
// itself.

#include "runtime/Cp1252.h"
#include "runtime/ModuleHooks.h"
#include "runtime/Thread.h"
#include "runtime/Trace.h"

#include <chrono>
#include <cstring>
#include <semaphore>
#include <string>
#include <cstdlib>

using namespace rt::literals;

namespace {

const rt::ModuleHooks probeHooks { "PROBE", nullptr, [] { rt::trace::write("CALL", "PROBE:SHUTDOWN"); }, nullptr,
    nullptr };
RT_MODULE(probeHooks)

std::binary_semaphore g_never { 0 };
std::binary_semaphore g_exiting { 0 };

// Registered after the runtime's own handler, so it runs first: the started
// thread is surely still running when the process begins to end.
void announceExit()
{
    rt::trace::write("CALL", "PROBE:EXIT");
    g_exiting.release();
}

}

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "trace") {
        long n = rt::START(
            "PROBE:WORK", [] { rt::trace::write("CALL", "PROBE:WORK text=" + rt::trace::quoteField("añadir    "_cp)); },
            25000);
        return rt::waitForThread(n, std::chrono::seconds(30)) ? 0 : 3;
    }
    if (mode == "slow-thread") {
        rt::START(
            "PROBE:SLOW",
            [] {
                g_exiting.acquire();
                rt::trace::write("CALL", "PROBE:SLOW -> done");
            },
            25000);
        std::atexit(announceExit);
        return 0;
    }
    if (mode == "stuck-thread") {
        rt::START(
            "PROBE:STUCK", [] { g_never.acquire(); }, 25000);
        // The thread never ends: waiting the whole ten seconds for it would
        // show nothing more.
        rt::setExitGrace(std::chrono::milliseconds(200));
        return 0;
    }
    return 2;
}
