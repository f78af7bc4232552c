/*
 * Builds the KESUF library, whose two procedures each open their own window and return once it is
 * closed.
 */
#include "SiblingModule.h"
#include "Siblings.h"

#include "runtime/Cp1252.h"

using namespace rt::literals;

namespace {

constexpr auto kControls = sibling::procedureControls("Módulo KESUF"_cp);
constexpr rt::WindowDecl kSlcPPT = sibling::procedureWindow("SLCPPT$WINDOW", "KESUF:SlcPPT", kControls);
// The title keeps its lower-case b, while the export name that run() traces is upper case.
constexpr rt::WindowDecl kBrwPPT = sibling::procedureWindow("BRWPPT$WINDOW", "KESUF:brwPPT", kControls);

}

SIBLING_LIBRARY(Kesuf, "KESUF", &kSlcPPT, &kBrwPPT)

void KESUF_SlcPPT() { siblingModule.run("KESUF:SLCPPT", "SLCPPT$WINDOW"); }
void KESUF_brwPPT() { siblingModule.run("KESUF:BRWPPT", "BRWPPT$WINDOW"); }
