#pragma once

// The procedures to which the demo application (DemoData.cpp) grants
// rights: every procedure of the launcher's menu to "admin", the menu's
// "Consultas" group to "consultas". Upper-cased, as DOLKI stores procedure
// names. The launcher's menu table is the source of these names; it checks
// at compile time that these lists agree with it.

#include <array>
#include <string_view>

namespace dolki::demo {

inline constexpr std::array<std::string_view, 13> kMenuProcedures = { "BENI:BRWDCM", "YOD:BRWTHY", "KESUF:SLCPPT",
    "LONAW:SLCAPL", "LONAW:SLCMDF", "LONAW:SLCMTZ", "ZEP:SLCEMP", "LONAW:BRWAPL", "WIFTA:BRWPRO", "NOPSY:BRWFUN",
    "KESUF:BRWPPT", "HEVUT:BRWARH", "HEVUT:BRWVSV" };

inline constexpr std::array<std::string_view, 5> kConsultas = { "KESUF:SLCPPT", "LONAW:SLCAPL", "LONAW:SLCMDF",
    "LONAW:SLCMTZ", "ZEP:SLCEMP" };

}
