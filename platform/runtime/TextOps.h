#pragma once

// The string operations of the system, on Windows-1252 text.

#include "Export.h"
#include "FixedString.h"

#include <string>
#include <string_view>

namespace rt {

// Upper case, folding the accented letters of Windows-1252 as well.
RT_API std::string UPPER(std::string_view text);

// Position (from 1) of the first occurrence of `part` in `text`, looking from
// position `start` on in steps of `step`; 0 when there is none. An empty
// part occurs at `start` itself, as long as start lies within the text or
// just after it.
RT_API long INSTRING(std::string_view part, std::string_view text, long step = 1, long start = 1);

// A number through a picture: "N03" or "@N03" gives three digits with
// leading zeros, "N5" five characters right-aligned with blanks. A picture
// that is not understood gives the plain decimal number.
RT_API std::string FORMAT(long value, std::string_view picture);

}
