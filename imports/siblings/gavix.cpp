/*
 * Builds the GAVIX library, whose one procedure carries the prefix ZEP, not GAVIX, in its title,
 * export name and call trace.
 */
#include "SiblingModule.h"
#include "Siblings.h"

#include "runtime/Cp1252.h"

using namespace rt::literals;

namespace {

constexpr auto kControls = sibling::procedureControls("Módulo GAVIX"_cp);
constexpr rt::WindowDecl kSlcEMP = sibling::procedureWindow("SLCEMP$WINDOW", "ZEP:SlcEMP", kControls);

}

SIBLING_LIBRARY(Gavix, "GAVIX", &kSlcEMP)

void ZEP_SlcEMP() { siblingModule.run("ZEP:SLCEMP", "SLCEMP$WINDOW"); }
