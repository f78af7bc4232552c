#pragma once

// Per-thread variables: every thread has its own copy of the object.
//
// Declare one at namespace scope as `thread_local rt::PerThread<T> x;`. A
// module's thread-start hook calls construct() and its thread-end hook
// destroy(), so the copy lives exactly as long as the thread is attached.
// get() is the lookup of the calling thread's copy; on a thread whose hooks
// never ran (one the runtime did not start) it creates the copy on first use
// and destroys it when that thread exits. A reference so obtained belongs to
// the thread that obtained it.

#include "Export.h"

#include <memory>
#include <utility>

namespace rt {

// Runs `fn(arg)` when the calling thread exits (after its thread-end hooks).
RT_API void atThreadExit(void (*fn)(void*), void* arg);

// Trivially destructible on purpose: a thread_local with a destructor would
// keep its library from being unloaded while the thread lives.
template <class T>
class PerThread {
public:
    constexpr PerThread() = default;
    PerThread(const PerThread&) = delete;
    PerThread& operator=(const PerThread&) = delete;

    template <class... Args>
    T& construct(Args&&... args)
    {
        destroy();
        m_holder = new std::shared_ptr<T>(std::make_shared<T>(std::forward<Args>(args)...));
        return **m_holder;
    }
    void destroy()
    {
        delete m_holder;
        m_holder = nullptr;
    }
    bool exists() const { return m_holder != nullptr; }

    T& get() { return *shared(); }
    T* operator->() { return &get(); }

    // Shared ownership, so that another object can keep a weak reference
    // that fails safely once this thread's copy is gone.
    const std::shared_ptr<T>& shared()
    {
        if (!m_holder) {
            construct();
            atThreadExit([](void* self) { static_cast<PerThread*>(self)->destroy(); }, this);
        }
        return *m_holder;
    }

private:
    std::shared_ptr<T>* m_holder = nullptr;
};

}
