#include "PerThread.h"

#include "RuntimeInternal.h"

#include <pthread.h>
#include <utility>
#include <vector>

namespace rt {

namespace {

using ExitList = std::vector<std::pair<void (*)(void*), void*>>;

thread_local ExitList* t_exitList = nullptr;

void runList(ExitList* list)
{
    // A function may register another one; run until none is left.
    while (!list->empty()) {
        auto [fn, arg] = list->back();
        list->pop_back();
        fn(arg);
    }
}

// Threads that the runtime did not start run their list from the key's
// destructor, when the thread exits. The main thread's list is left for
// the process end to drop.
void keyDestructor(void* p)
{
    auto* list = static_cast<ExitList*>(p);
    runList(list);
    if (t_exitList == list)
        t_exitList = nullptr;
    delete list;
}

pthread_key_t exitKey()
{
    static pthread_key_t key = [] {
        pthread_key_t k;
        pthread_key_create(&k, keyDestructor);
        return k;
    }();
    return key;
}

}

void atThreadExit(void (*fn)(void*), void* arg)
{
    if (!t_exitList) {
        t_exitList = new ExitList;
        pthread_setspecific(exitKey(), t_exitList);
    }
    t_exitList->emplace_back(fn, arg);
}

namespace detail {

void runThreadExitFunctions()
{
    if (!t_exitList)
        return;
    runList(t_exitList);
    pthread_setspecific(exitKey(), nullptr);
    delete t_exitList;
    t_exitList = nullptr;
}

}

}
