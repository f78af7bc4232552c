#pragma once

// The module frame's objects, linked into the test, loaded and unloaded
// through the runtime exactly as the library's constructor and destructor
// do it, with a temporary database and the trace captured.

#include "module/ModuleInitKill.h"
#include "module/ModuleServices.h"

#include "raxo/Raxo.h"
#include "runtime/HeadlessDisplay.h"
#include "runtime/Resources.h"
#include "runtime/Trace.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// A window resource of our own for the frame to carry, as the library's
// entry hands it the tree window's.
inline constexpr rt::WindowDecl kPlantedWindow { .structure = "PLANTED" };
inline constexpr const rt::WindowDecl* kPlantedWindows[] = { &kPlantedWindow };
inline constexpr rt::ResourceDecl kPlantedResource { "planted$res", kPlantedWindows, {} };
inline constexpr const rt::ResourceDecl* kLibraryResources[] = { &kPlantedResource };

class ModuleFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qurvo::setModuleResources(kLibraryResources);
        // Removed when the program ends, after the last test.
        static TempFolder folder;
        raxo::setDatabasePath(folder / "qurvo.db");
        ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
        static rt::HeadlessDisplay display;
        rt::setDisplay(&display);
    }

    void SetUp() override
    {
        rt::trace::clearCaptured();
        rt::trace::startCapture();
    }

    void TearDown() override
    {
        // A handler a test gave Init dies with the test: Kill, as a host
        // does, so that no module keeps it (RAXO hands it to the access
        // objects of new threads) for the tests that follow.
        if (qurvo::initDone() && !qurvo::killDone())
            qurvo::Kill();
        if (qurvo::servicesAlive())
            unload();
        rt::trace::stopCapture();
        qurvo::setModuleErrors(nullptr);
        qurvo::setModuleINI(nullptr);
    }

    static void load() { rt::moduleAttached(qurvo::moduleHooks()); }
    static void unload() { rt::moduleDetached(qurvo::moduleHooks()); }

    // The CALL lines captured since the last clear, without thread and kind.
    static std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        for (const auto& line : rt::trace::captured()) {
            auto at = line.find(" CALL ");
            if (at != std::string::npos)
                out.push_back(line.substr(at + 6));
        }
        return out;
    }

    // The captured CALL lines that start with `prefix`.
    static std::vector<std::string> callsStarting(std::string_view prefix)
    {
        std::vector<std::string> out;
        for (auto& call : calls()) {
            if (std::string_view(call).starts_with(prefix))
                out.push_back(std::move(call));
        }
        return out;
    }
};
