/*
 * Builds the WIFTA library: loading it registers the window, which run() then opens by resource
 * name and structure.
 */
#include "SiblingModule.h"
#include "Siblings.h"

#include "runtime/Cp1252.h"

using namespace rt::literals;

namespace {

constexpr auto kControls = sibling::procedureControls("Módulo WIFTA"_cp);
constexpr rt::WindowDecl kBrwPRO = sibling::procedureWindow("BRWPRO$WINDOW", "WIFTA:BrwPRO", kControls);

}

SIBLING_LIBRARY(Wifta, "WIFTA", &kBrwPRO)

void WIFTA_BrwPRO() { siblingModule.run("WIFTA:BRWPRO", "BRWPRO$WINDOW"); }
