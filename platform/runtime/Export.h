#pragma once

// Visibility and export names shared by every library of the system.
//
// Libraries are built with hidden visibility; a public class or function of
// the runtime is marked RT_API. A procedure that other modules find by its
// system name ("QURVO:INIT", "WIFTA:BRWPRO") carries that name in the ELF
// symbol table through a quoted assembler label, so that a host can write
// dlsym(handle, "QURVO:TREEAPP") and a linking module can declare it with
// the same label.

#define RT_API __attribute__((visibility("default")))

// Gives a declaration the symbol name `name` (a string literal).
#define RT_EXPORT_NAME(name) __asm__("\"" name "\"")

// Declares an exported procedure under its system name; the definition then
// follows with the same identifier:
//
//     RT_PROCEDURE(void, QurvoInit, "QURVO:INIT", (ErrorClass*, INIClass*));
//     void QurvoInit(ErrorClass* errors, INIClass* ini) { ... }
//
// The label replaces the mangled name, so C++ argument types may cross.
#define RT_PROCEDURE(ret, ident, name, params) RT_API ret ident params RT_EXPORT_NAME(name)
