#pragma once

// Why the host could not read one of its files (rt::readWholeFile), in the
// words of its messages: "it is a named pipe, not a regular file".

#include "runtime/WholeFile.h"

#include <QString>

#include <cstddef>

namespace host {

// Far beyond any real one, and still little to hold in memory.
inline constexpr std::size_t kScriptLimit = std::size_t(1) << 20;        // 1 MiB
inline constexpr std::size_t kPasswordFileLimit = std::size_t(64) << 10; // 64 KiB
inline constexpr std::size_t kPrintedTraceLimit = std::size_t(64) << 20; // 64 MiB

QString fileProblem(const rt::FileFault& fault);

}
