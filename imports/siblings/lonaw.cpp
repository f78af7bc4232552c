/*
 * Builds the LONAW library: four procedures, each pairing an export name with the structure of the
 * window it runs.
 */
#include "SiblingModule.h"
#include "Siblings.h"

#include "runtime/Cp1252.h"

using namespace rt::literals;

namespace {

// One array serves all four windows: each declaration keeps a span of it, so it needs static
// storage, and its two controls make every window 48 high, not 62.
constexpr auto kControls = sibling::procedureControls("Módulo LONAW"_cp);
constexpr rt::WindowDecl kSlcAPL = sibling::procedureWindow("SLCAPL$WINDOW", "LONAW:SlcAPL", kControls);
constexpr rt::WindowDecl kSlcMDF = sibling::procedureWindow("SLCMDF$WINDOW", "LONAW:SlcMDF", kControls);
constexpr rt::WindowDecl kSlcMTZ = sibling::procedureWindow("SLCMTZ$WINDOW", "LONAW:SlcMTZ", kControls);
constexpr rt::WindowDecl kBrwAPL = sibling::procedureWindow("BRWAPL$WINDOW", "LONAW:BrwAPL", kControls);

}

SIBLING_LIBRARY(Lonaw, "LONAW", &kSlcAPL, &kSlcMDF, &kSlcMTZ, &kBrwAPL)

void LONAW_SlcAPL() { siblingModule.run("LONAW:SLCAPL", "SLCAPL$WINDOW"); }
void LONAW_SlcMDF() { siblingModule.run("LONAW:SLCMDF", "SLCMDF$WINDOW"); }
void LONAW_SlcMTZ() { siblingModule.run("LONAW:SLCMTZ", "SLCMTZ$WINDOW"); }
void LONAW_BrwAPL() { siblingModule.run("LONAW:BRWAPL", "BRWAPL$WINDOW"); }
