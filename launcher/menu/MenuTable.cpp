// The demo application grants rights by procedure name, in DOLKI's own
// list: it must name the menu's procedures, no more and no fewer.

#include "menu/MenuTable.h"

#include "dolki/DemoRights.h"

namespace qurvo {

static_assert(namesTheMenuProcedures(dolki::demo::kMenuProcedures), "the demo grants admin every menu procedure");
static_assert(namesTheMenuProcedures(dolki::demo::kConsultas, "?Consultas"),
    "the demo grants consultas the procedures of the Consultas group");

}
