// The settings every executable of a sanitized build starts with. The
// checkers ask for them before main(); an XSAN_OPTIONS variable in the
// environment still overrides any one of them.
//
// Reports go into files (<prefix>.<pid>) rather than standard error: a test
// that starts the host as a child process reads only the child's answer, so
// a report on the child's standard error would pass unseen. The files are
// collected by scripts/sanitizer-reports.sh after the suite.

#include <dlfcn.h>

#define QURVO_EXPORT extern "C" __attribute__((visibility("default"), used))

QURVO_EXPORT const char* __asan_default_options()
{
    // Not strict_string_checks: it takes strndup(s, n) to read all of s up to
    // its NUL, and libxkbcommon rightly hands strndup names of X atoms that
    // have none.
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1"
           ":detect_stack_use_after_return=1"
           ":log_path=" QURVO_SANITIZER_REPORTS "/asan";
}

QURVO_EXPORT const char* __lsan_default_options()
{
    return "suppressions=" QURVO_SUPPRESSIONS "/lsan.supp:print_suppressions=0";
}

QURVO_EXPORT const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1:log_path=" QURVO_SANITIZER_REPORTS "/ubsan";
}

QURVO_EXPORT const char* __tsan_default_options()
{
    return "suppressions=" QURVO_SUPPRESSIONS "/tsan.supp:print_suppressions=0:second_deadlock_stack=1"
           ":log_path=" QURVO_SANITIZER_REPORTS "/tsan";
}

#if defined(__SANITIZE_ADDRESS__) && !defined(__clang__)
// GCC keeps UBSan in a run-time of its own beside ASan's, each with its own
// report file. UBSan names its file through __sanitizer_set_report_path,
// which both run-times export and which so reaches ASan's copy: UBSan's own
// reports would still go to standard error. Name its file in its own copy.
__attribute__((constructor)) static void ubsanReportsToFiles()
{
    void* ubsan = dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!ubsan)
        return;
    if (auto* setPath = reinterpret_cast<void (*)(const char*)>(dlsym(ubsan, "__sanitizer_set_report_path")))
        setPath(QURVO_SANITIZER_REPORTS "/ubsan");
    dlclose(ubsan);
}
#endif
