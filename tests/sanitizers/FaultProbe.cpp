// A program with one deliberate fault of each kind that the sanitized builds
// must report: `sanitizer_fault_probe KIND`. The reports test runs it to see
// the report land where the suite's reports are collected.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

// Read through volatile pointers, so that the compiler cannot see the
// faults coming and drop or fold them.
int heapOverflow()
{
    int* volatile p = static_cast<int*>(std::malloc(4 * sizeof(int)));
    int value = p[4];
    std::free(p);
    return value;
}

int signedOverflow(int by)
{
    volatile int big = 0x7fffffff;
    return big + by;
}

void* volatile g_leaked = nullptr;

int leak()
{
    g_leaked = std::malloc(64);
    g_leaked = nullptr;
    return 0;
}

int g_shared = 0;

int race()
{
    // Nothing orders the two writes: the thread's start orders only what
    // came before it.
    std::thread other([] { g_shared = 1; });
    g_shared = 2;
    other.join();
    return 0;
}

}

int main(int argc, char** argv)
{
    const std::string_view kind = argc > 1 ? argv[1] : "";
    if (kind == "heap-overflow")
        return heapOverflow();
    if (kind == "signed-overflow")
        return signedOverflow(argc);
    if (kind == "leak")
        return leak();
    if (kind == "race")
        return race();
    std::fprintf(stderr, "usage: %s heap-overflow|signed-overflow|leak|race\n", argv[0]);
    return 2;
}
