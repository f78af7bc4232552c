#pragma once

// Catalogues kept as gettext PO files: plain UTF-8 text, one entry per
// text, that a translator edits in any editor or PO tool and that a diff
// reads line by line.
//
//     # comment lines stay with their entry
//     msgctxt "qurvO$qurvo001/P1$WINDOW"      (only for one window)
//     msgid "Contraer Todo"
//     msgstr "Collapse All"
//
// Read: comments (#, #., #:, #|), msgctxt, msgid, msgstr, strings split
// over lines, the escapes \n \r \t \" and \\. The header entry (msgid "")
// may name a charset, which must be UTF-8. An entry marked "#, fuzzy" is
// read as untranslated, as gettext does; plural forms are refused. A fault
// is reported with its line (error Malformed) and nothing of the file is
// used.

#include "Catalogue.h"
#include "ClassLib.h"

#include "runtime/Result.h"

#include <functional>
#include <string>
#include <string_view>

namespace PoError {
inline constexpr int Malformed = 1;  // the text is no PO file this system reads
inline constexpr int Unreadable = 2; // the file is there but cannot be read
inline constexpr int Unwritable = 3; // the file or its folder cannot be written
}

CL_API rt::Result<Catalogue> parsePo(std::string_view utf8);
// The file's text: a header naming `language` and the charset, then every
// entry in order.
CL_API std::string writePo(const Catalogue& catalogue, std::string_view language);

// A file that does not exist reads as an empty catalogue; one that is no
// regular file, or longer than filetext::kCatalogueLimit, is Unreadable.
CL_API rt::Result<Catalogue> readPoFile(const std::string& path);
// Writes the whole file anew, through a temporary file beside it, so that
// a failed write leaves the old one; creates the folder (owner only) when
// it is missing, and a new file for the owner alone (0600).
CL_API rt::Result<void> writePoFile(const std::string& path, const Catalogue& catalogue, std::string_view language);
// Reads the catalogue at `path`, lets `change` change it and writes it
// back, the whole under the file's lock (FileText.h's WriteLock): two
// processes saving into one catalogue at once each keep the other's
// change. Nothing is written when the file cannot be read or locked, or
// when `change` fails (its error is given back).
CL_API rt::Result<void> updatePoFile(
    const std::string& path, std::string_view language, const std::function<rt::Result<void>(Catalogue&)>& change);
