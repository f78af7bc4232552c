/*
 * Provides the BENI library with one procedure, whose window holds two controls and keeps run()
 * waiting until it is closed.
 */
#include "SiblingModule.h"
#include "Siblings.h"

#include "runtime/Cp1252.h"

using namespace rt::literals;

namespace {

constexpr auto kControls = sibling::procedureControls("Módulo BENI"_cp);
constexpr rt::WindowDecl kBrwDCM = sibling::procedureWindow("BRWDCM$WINDOW", "BENI:BrwDCM", kControls);

}

SIBLING_LIBRARY(Beni, "BENI", &kBrwDCM)

void BENI_BrwDCM() { siblingModule.run("BENI:BRWDCM", "BRWDCM$WINDOW"); }
