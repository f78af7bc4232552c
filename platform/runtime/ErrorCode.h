#pragma once

// ERRORCODE: the result of the calling thread's last runtime operation that
// can fail (a queue read, a file open). 0 means it succeeded.

#include "Export.h"

#include <string_view>

namespace rt {

namespace ErrorCodes {
inline constexpr int EntryNotFound = 30;      // GET by key found no row
inline constexpr int RecordNotAvailable = 33; // GET or PUT by position outside the queue
}

RT_API int ERRORCODE();
RT_API std::string_view ERROR();
RT_API void setErrorCode(int code);

}
