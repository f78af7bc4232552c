#pragma once

// QURVO's Init and Kill, which Entry.cpp exports as QURVO:INIT and
// QURVO:KILL. Each acts only the first time it is called while the library
// is loaded; the two once-flags are independent.
//
// Init lets the caller impose its own error handler and INI manager (a null
// argument keeps QURVO's own), registers the error handler in use with the
// calling thread's access objects of every data file QURVO refers to (the
// data module's 351, in the order of raxo::accessLabels()), and
// passes its two arguments, exactly as received, to the nine dependent
// modules. Kill passes the shutdown to the same nine, in the same order.

#include <cstdint>

class ErrorClass;
class INIClass;

namespace qurvo {

void Init(ErrorClass* errors, INIClass* ini);
void Kill();

bool initDone();
bool killDone();
// A freshly loaded library starts with both flags clear; the start-up hook
// sees to it, so that a reload behaves like the first load.
void resetOnceFlags();

}
