#pragma once

// The sibling modules' procedures that others start, each by the name it is
// exported under: the one table that ties such a name to its code. The
// launcher starts a procedure of its menu through it; a new procedure is a
// row here beside its declaration in Siblings.h.

#include "Siblings.h"

#include "runtime/Thread.h"

#include <string_view>
#include <variant>

namespace sibling {

struct Procedure {
    std::string_view exportName; // "WIFTA:BRWPRO", as in Siblings.h
    // Without a parameter, or the one that takes a STRING.
    std::variant<rt::Procedure0, rt::Procedure1> code;
};

inline constexpr Procedure kProcedures[] = {
    { "BENI:BRWDCM", BENI_BrwDCM },
    { "YOD:BRWTHY", YOD_BrwTHY },
    { "KESUF:SLCPPT", KESUF_SlcPPT },
    { "KESUF:BRWPPT", KESUF_brwPPT },
    { "LONAW:SLCAPL", LONAW_SlcAPL },
    { "LONAW:SLCMDF", LONAW_SlcMDF },
    { "LONAW:SLCMTZ", LONAW_SlcMTZ },
    { "LONAW:BRWAPL", LONAW_BrwAPL },
    { "ZEP:SLCEMP", ZEP_SlcEMP },
    { "WIFTA:BRWPRO", WIFTA_BrwPRO },
    { "NOPSY:BRWFUN", NOPSY_BrwFUN },
    { "HEVUT:BRWARH", HEVUT_BrwARH },
    { "HEVUT:BRWVSV", HEVUT_BrwVSV },
    { "HEVUT:BRWBAT", HEVUT_BrwBAT },
};

// Whether a sibling exports a procedure under `name` (compared as written).
// (A question of names: a compile-time check that compares addresses is
// refused by GCC under AddressSanitizer.)
constexpr bool isExported(std::string_view name)
{
    for (const Procedure& p : kProcedures) {
        if (p.exportName == name)
            return true;
    }
    return false;
}

// The procedure exported under `name` (compared as written), null when no
// sibling exports one.
constexpr const Procedure* exported(std::string_view name)
{
    for (const Procedure& p : kProcedures) {
        if (p.exportName == name)
            return &p;
    }
    return nullptr;
}

}
