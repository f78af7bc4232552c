/*
 * Builds the NOPSY library around one window, whose structure name must be spelled alike in its
 * declaration and in the run() call.
 */
#include "SiblingModule.h"
#include "Siblings.h"

#include "runtime/Cp1252.h"

using namespace rt::literals;

namespace {

constexpr auto kControls = sibling::procedureControls("Módulo NOPSY"_cp);
constexpr rt::WindowDecl kBrwFUN = sibling::procedureWindow("BRWFUN$WINDOW", "NOPSY:BrwFUN", kControls);

}

SIBLING_LIBRARY(Nopsy, "NOPSY", &kBrwFUN)

void NOPSY_BrwFUN() { siblingModule.run("NOPSY:BRWFUN", "BRWFUN$WINDOW"); }
