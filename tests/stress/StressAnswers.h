#pragma once

// The control answers the database stress tests write, by writer and
// number, so that the writer program and the tests that read its work back
// name them alike.

#include <string>
#include <string_view>

namespace stresstest {

inline constexpr std::string_view kProcedure = "Qurvo:TreeApp";

inline std::string controlName(int writer, long i) { return "?C" + std::to_string(writer) + "_" + std::to_string(i); }
inline std::string groupName(int writer) { return "G" + std::to_string(writer); }
// Both kinds of answer, in turn: disabled, hidden.
inline std::string answerFor(long i) { return i % 2 == 0 ? "1D" : "1 "; }

}
