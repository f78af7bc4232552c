# QURVO_SANITIZE chooses the run-time checkers the whole build is compiled
# with:
#   ""        none (the default)
#   address   AddressSanitizer with LeakSanitizer and UndefinedBehaviorSanitizer;
#             undefined behaviour stops the program, as a memory fault does
#   thread    ThreadSanitizer
# `make test-asan` and `make test-tsan` (the asan and tsan presets) build with
# the plain build's compiler, GCC 12, into build-asan and build-tsan; clang 14
# builds them too (SANITIZER_CXX=clang++-14). No warning is silenced here:
# warnings stop a sanitized build as they stop the plain one.
#
# Every executable of a sanitized build carries its checkers' settings (see
# DefaultOptions.cpp): the suppression files of this folder, and reports
# written as files into <build>/sanitizer-reports/, so that a report in a
# process a test starts and whose output it does not read is not lost.
# scripts/sanitizer-reports.sh fails when that folder holds any report.
set(QURVO_SANITIZE "" CACHE STRING "Sanitizers: empty (none), address (ASan+UBSan) or thread (TSan)")
set_property(CACHE QURVO_SANITIZE PROPERTY STRINGS "" address thread)

# The option was a switch before; a build folder configured then still holds
# OFF, which means none.
if(QURVO_SANITIZE MATCHES "^(OFF|0|FALSE|NO)$")
  set(QURVO_SANITIZE "" CACHE STRING "" FORCE)
endif()

set(QURVO_SANITIZER_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)

# QURVO_FUZZ builds the libFuzzer programs of fuzz/ (clang only), with the
# whole build instrumented for the coverage that guides them.
option(QURVO_FUZZ "Build the libFuzzer programs of fuzz/ (clang)" OFF)
if(QURVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QURVO_FUZZ needs clang (libFuzzer is part of it): configure with CMAKE_CXX_COMPILER=clang++-14")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(QURVO_SANITIZE STREQUAL "")
  return()
elseif(QURVO_SANITIZE STREQUAL "address")
  set(checks -fsanitize=address,undefined)
  add_compile_options(-fno-sanitize-recover=all)
elseif(QURVO_SANITIZE STREQUAL "thread")
  set(checks -fsanitize=thread)
else()
  message(FATAL_ERROR "QURVO_SANITIZE is \"${QURVO_SANITIZE}\"; it is empty, address or thread")
endif()

add_compile_options(${checks} -fno-omit-frame-pointer)
add_link_options(${checks})

file(MAKE_DIRECTORY ${QURVO_SANITIZER_REPORTS})
add_library(qurvo_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/DefaultOptions.cpp)
target_compile_definitions(qurvo_sanitizer_options PRIVATE
  QURVO_SANITIZER_REPORTS="${QURVO_SANITIZER_REPORTS}"
  QURVO_SUPPRESSIONS="${CMAKE_CURRENT_LIST_DIR}")
# A run-time in a shared library (GCC's) finds the settings only among the
# executable's exported symbols.
target_link_options(qurvo_sanitizer_options INTERFACE
  -Wl,--export-dynamic-symbol=__asan_default_options,--export-dynamic-symbol=__lsan_default_options
  -Wl,--export-dynamic-symbol=__ubsan_default_options,--export-dynamic-symbol=__tsan_default_options)
target_link_libraries(qurvo_sanitizer_options INTERFACE ${CMAKE_DL_LIBS})
