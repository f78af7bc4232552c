/*
 * Builds the YOD library, whose procedure shows its parameter; a null one becomes an empty text,
 * so the prompt still appears, with empty quotes.
 */
#include "SiblingModule.h"
#include "Siblings.h"

#include "runtime/Cp1252.h"

using namespace rt::literals;

namespace {

constexpr auto kControls = sibling::procedureControlsWithParam("Módulo YOD"_cp);
constexpr rt::WindowDecl kBrwTHY = sibling::procedureWindow("BRWTHY$WINDOW", "YOD:BrwTHY", kControls);

}

SIBLING_LIBRARY(Yod, "YOD", &kBrwTHY)

void YOD_BrwTHY(const char* param) { siblingModule.run("YOD:BRWTHY", "BRWTHY$WINDOW", param ? param : ""); }
