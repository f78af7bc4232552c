/*
 * Builds the HEVUT library: three windows that differ only in structure and title, each run by its
 * own procedure.
 */
#include "SiblingModule.h"
#include "Siblings.h"

#include "runtime/Cp1252.h"

using namespace rt::literals;

namespace {

constexpr auto kControls = sibling::procedureControls("Módulo HEVUT"_cp);
constexpr rt::WindowDecl kBrwARH = sibling::procedureWindow("BRWARH$WINDOW", "HEVUT:BrwARH", kControls);
constexpr rt::WindowDecl kBrwVSV = sibling::procedureWindow("BRWVSV$WINDOW", "HEVUT:BrwVSV", kControls);
constexpr rt::WindowDecl kBrwBAT = sibling::procedureWindow("BRWBAT$WINDOW", "HEVUT:BrwBAT", kControls);

}

// A window left out of this list is missing from the resource under whose name run() opens its
// structure.
SIBLING_LIBRARY(Hevut, "HEVUT", &kBrwARH, &kBrwVSV, &kBrwBAT)

void HEVUT_BrwARH() { siblingModule.run("HEVUT:BRWARH", "BRWARH$WINDOW"); }
void HEVUT_BrwVSV() { siblingModule.run("HEVUT:BRWVSV", "BRWVSV$WINDOW"); }
void HEVUT_BrwBAT() { siblingModule.run("HEVUT:BRWBAT", "BRWBAT$WINDOW"); }
