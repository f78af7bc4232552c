#pragma once

// The trace journal: one line per START, thread end, POST, NOTIFY, MESSAGE
// and call across a module boundary, written as it happens.
//
//     2 CALL DOLKI:O_VERIFI user="admin" app="SISDOC" proc="Qurvo:TreeApp" -> 1
//
// The first word is the acting thread's number, the second the kind. Strings
// are quoted, their trailing blanks clipped, '"' and '\' escaped; absent
// references are `null`. The journal goes to the file that QURVO_TRACE
// names (or that openFile() is given) and, while capturing, to memory.

#include "Export.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace rt::trace {

// Writes "<thread> <kind> <rest>".
RT_API void write(std::string_view kind, std::string_view rest);

namespace detail {
// Whether the journal goes anywhere; set when the runtime is loaded (from
// QURVO_TRACE) and whenever a file or the capture starts or stops.
RT_API extern std::atomic<bool> journalOn;
}

// True while the journal goes anywhere (a file, or the capture). Callers on
// hot paths ask first, so that they format nothing when nothing is traced.
inline bool enabled() { return detail::journalOn.load(std::memory_order_acquire); }

// A Windows-1252 text as a quoted UTF-8 trace string.
RT_API std::string quote(std::string_view cp1252);
// A fixed-length field as a quoted trace string; when it carried trailing
// blanks its full length follows in brackets, so that padding stays
// visible: "BENI:BRWDCM"[255].
RT_API std::string quoteField(std::string_view cp1252);
// A reference as 0x… or null.
RT_API std::string ref(const void* p);

// Starts writing the journal to `path`, emptied, or made for its owner
// alone (0600) whatever the umask. Refused, saying why in `problem`, when
// `path` is a symbolic link or anything but a regular file. QURVO_TRACE is
// opened the same way.
RT_API bool openFile(const std::string& path, std::string* problem = nullptr);
RT_API void closeFile();

// Memory capture, for tests.
RT_API void startCapture();
RT_API void stopCapture();
RT_API std::vector<std::string> captured();
RT_API void clearCaptured();

}
