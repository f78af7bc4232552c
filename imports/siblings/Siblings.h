#pragma once

// The eight sibling modules and the procedures the launcher starts. Each
// module is a library of its own and exports its Init, Kill and procedures
// under their system names in upper case.

#include "runtime/Export.h"

class ErrorClass;
class INIClass;

#define SIBLING_MODULE(ident, prefix)                                                       \
    RT_PROCEDURE(void, ident##Init, prefix ":INIT", (ErrorClass * errors, INIClass * ini)); \
    RT_PROCEDURE(void, ident##Kill, prefix ":KILL", ())

SIBLING_MODULE(Lonaw, "LONAW");
SIBLING_MODULE(Gavix, "GAVIX");
SIBLING_MODULE(Nopsy, "NOPSY");
SIBLING_MODULE(Wifta, "WIFTA");
SIBLING_MODULE(Yod, "YOD");
SIBLING_MODULE(Kesuf, "KESUF");
SIBLING_MODULE(Beni, "BENI");
SIBLING_MODULE(Hevut, "HEVUT");

#undef SIBLING_MODULE

RT_PROCEDURE(void, BENI_BrwDCM, "BENI:BRWDCM", ());
RT_PROCEDURE(void, YOD_BrwTHY, "YOD:BRWTHY", (const char* param));
RT_PROCEDURE(void, KESUF_SlcPPT, "KESUF:SLCPPT", ());
RT_PROCEDURE(void, KESUF_brwPPT, "KESUF:BRWPPT", ());
RT_PROCEDURE(void, LONAW_SlcAPL, "LONAW:SLCAPL", ());
RT_PROCEDURE(void, LONAW_SlcMDF, "LONAW:SLCMDF", ());
RT_PROCEDURE(void, LONAW_SlcMTZ, "LONAW:SLCMTZ", ());
RT_PROCEDURE(void, LONAW_BrwAPL, "LONAW:BRWAPL", ());
RT_PROCEDURE(void, ZEP_SlcEMP, "ZEP:SLCEMP", ());
RT_PROCEDURE(void, WIFTA_BrwPRO, "WIFTA:BRWPRO", ());
RT_PROCEDURE(void, NOPSY_BrwFUN, "NOPSY:BRWFUN", ());
RT_PROCEDURE(void, HEVUT_BrwARH, "HEVUT:BRWARH", ());
RT_PROCEDURE(void, HEVUT_BrwVSV, "HEVUT:BRWVSV", ());
RT_PROCEDURE(void, HEVUT_BrwBAT, "HEVUT:BRWBAT", ());
