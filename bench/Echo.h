#pragma once

// The answering side of the hand-off benchmarks: a thread started with
// START that answers every notification with one of its own, back to the
// sender, until it gets code 0. answerNotificationsPinned does the same on
// the second allowed CPU (Pinning.h).

#include "Pinning.h"

#include "runtime/EventQueue.h"

namespace bench {

inline void answerNotifications()
{
    for (;;) {
        rt::Event e = rt::waitEvent();
        if (e.event != rt::EVENT::Notify)
            continue;
        if (e.notifyCode == 0)
            return;
        rt::NOTIFY(e.notifyCode, e.notifyThread, e.param);
    }
}

inline void answerNotificationsPinned()
{
    PinnedThread pinned(1);
    answerNotifications();
}

}
