/*
 * Holds one code per thread, which setErrorCode() replaces and reading leaves in place; ERROR()
 * words it, empty for 0.
 */
#include "ErrorCode.h"

namespace rt {

namespace {
thread_local int t_errorCode = 0;
}

int ERRORCODE() { return t_errorCode; }

std::string_view ERROR()
{
    switch (t_errorCode) {
    case 0: return {};
    case ErrorCodes::EntryNotFound: return "Entry Not Found";
    case ErrorCodes::RecordNotAvailable: return "Record Not Available";
    default: return "Unknown Error";
    }
}

void setErrorCode(int code) { t_errorCode = code; }

}
