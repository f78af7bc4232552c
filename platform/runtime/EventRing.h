#pragma once

// A thread's pending events, first in first out, in a ring of slots that
// keeps its size once grown: a hand-off allocates nothing once the queue has
// held as many events as it holds now. Internal to the runtime; used under
// the queue's lock.

#include "Event.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace rt::detail {

class EventRing {
public:
    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }

    void push(Event&& event)
    {
        if (m_count == m_slots.size())
            grow();
        m_slots[(m_head + m_count) % m_slots.size()] = std::move(event);
        ++m_count;
    }

    // The oldest event; the ring must not be empty.
    Event pop()
    {
        // A moved-from event holds nothing on the heap: the slot keeps no payload.
        Event event = std::move(m_slots[m_head]);
        m_head = (m_head + 1) % m_slots.size();
        --m_count;
        return event;
    }

    void clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_head = 0;
        m_count = 0;
    }

private:
    void grow()
    {
        std::vector<Event> bigger(std::max<std::size_t>(8, m_slots.size() * 2));
        for (std::size_t i = 0; i < m_count; ++i)
            bigger[i] = std::move(m_slots[(m_head + i) % m_slots.size()]);
        m_slots.swap(bigger);
        m_head = 0;
    }

    std::vector<Event> m_slots;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
};

}
