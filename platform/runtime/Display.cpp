#include "Display.h"

#include "HeadlessDisplay.h"

#include <atomic>

namespace rt {

namespace {

std::atomic<Display*> g_display { nullptr };

}

Display::~Display()
{
    // A display that is destroyed while installed stops being the display.
    Display* self = this;
    g_display.compare_exchange_strong(self, nullptr);
}

void setDisplay(Display* display) { g_display.store(display); }

Display& currentDisplay()
{
    if (Display* d = g_display.load())
        return *d;
    // Never destroyed: windows may still be closed from threads that end
    // after static destruction has begun.
    static HeadlessDisplay* fallback = new HeadlessDisplay;
    return *fallback;
}

}
