/*
 * Keeps a record of what a program shows and asks, and plays the user's part, with no screen. The
 * display calls show, close and ask write the shared state under one mutex and wake the waiters;
 * the queries and waits read it under the same mutex and return copies. User actions build an
 * Event and go through deliver, which adds text typed earlier and calls deliverInput once the lock
 * is released. The mutex is not recursive, so no method here may call another locking one while
 * holding it.
 */
#include "HeadlessDisplay.h"

#include "Properties.h"

#include <algorithm>
#include <bit>

namespace rt {

namespace {

// Folds ASCII A to Z only, whatever the locale; an accented Windows-1252 letter matches only its
// own byte.
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b)
{
    // Texts of different length are unequal, so trailing blanks count here, unlike in sameText.
    return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

// The lowest button of a set, which a question with nothing scripted gets.
int firstButton(int buttons)
{
    // An empty set has no lowest bit: countr_zero(0) gives the full bit width, and shifting by
    // that is undefined.
    if (buttons <= 0)
        return BUTTON::Ok;
    // For buttons = 6 (binary 110) there is one trailing zero, so the result is 1 << 1 = 2.
    return 1 << std::countr_zero(static_cast<unsigned>(buttons));
}

}

HeadlessDisplay::HeadlessDisplay() = default;
HeadlessDisplay::~HeadlessDisplay() = default;

void HeadlessDisplay::show(const WindowSnapshot& snapshot)
{
    std::lock_guard lock(m_mutex);
    // Only the first snapshot of a window creates an entry, so m_order holds each id once and
    // keeps its place when the window is shown again.
    auto [it, fresh] = m_shown.try_emplace(snapshot.window);
    if (fresh)
        m_order.push_back(snapshot.window);
    it->second.last = snapshot;
    // A snapshot after a close opens the window again; its count carries on from before.
    it->second.open = true;
    ++it->second.count;
    m_changed.notify_all();
}

void HeadlessDisplay::close(uint64_t window)
{
    std::lock_guard lock(m_mutex);
    auto it = m_shown.find(window);
    // An id never shown is ignored. A known one keeps its entry, so its last snapshot and count
    // can still be read after the close.
    if (it != m_shown.end())
        it->second.open = false;
    m_changed.notify_all();
}

int HeadlessDisplay::ask(const MessageRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_questions.push_back(request);
    int answer = firstButton(request.buttons);
    // A scripted answer is returned as it stands, without a check that the question offers that
    // button. Nothing waits here, so the script must be filled before the question comes.
    if (!m_script.empty()) {
        answer = m_script.front();
        m_script.pop_front();
    }
    m_changed.notify_all();
    return answer;
}

std::optional<WindowSnapshot> HeadlessDisplay::lastSnapshot(uint64_t window) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_shown.find(window);
    if (it == m_shown.end())
        return std::nullopt;
    return it->second.last;
}

std::vector<uint64_t> HeadlessDisplay::windows() const
{
    std::lock_guard lock(m_mutex);
    return m_order;
}

std::vector<uint64_t> HeadlessDisplay::openWindows() const
{
    std::lock_guard lock(m_mutex);
    std::vector<uint64_t> out;
    for (uint64_t w : m_order) {
        // at() finds every id of m_order, because show adds to both containers and reset empties
        // both under the lock.
        if (m_shown.at(w).open)
            out.push_back(w);
    }
    return out;
}

bool HeadlessDisplay::isOpen(uint64_t window) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_shown.find(window);
    return it != m_shown.end() && it->second.open;
}

uint64_t HeadlessDisplay::findWindow(std::string_view structure) const
{
    std::lock_guard lock(m_mutex);
    // Goes from the newest window back and also matches closed ones, while waitForWindow takes
    // open ones only.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        if (sameName(m_shown.at(*it).last.structure, structure))
            return *it;
    }
    return 0;
}

std::size_t HeadlessDisplay::snapshotCount(uint64_t window) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_shown.find(window);
    return it == m_shown.end() ? 0 : it->second.count;
}

uint64_t HeadlessDisplay::waitForWindow(std::string_view structure, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    uint64_t found = 0;
    // The condition is tested before the first wait, so a window already open returns at once; on
    // a timeout found is still 0.
    m_changed.wait_for(lock, timeout, [&] {
        for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
            const Shown& s = m_shown.at(*it);
            if (s.open && sameName(s.last.structure, structure)) {
                found = *it;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool HeadlessDisplay::waitForClose(uint64_t window, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        auto it = m_shown.find(window);
        // A window never shown does not count as closed: the wait then lasts until it is shown and
        // closed, or times out.
        return it != m_shown.end() && !it->second.open;
    });
}

bool HeadlessDisplay::waitForQuestions(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_questions.size() >= count; });
}

bool HeadlessDisplay::waitForSnapshot(uint64_t window, std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] {
        auto it = m_shown.find(window);
        // Read snapshotCount before acting and pass it here: with 3, the fourth snapshot ends the
        // wait even if it came before the wait began.
        return it != m_shown.end() && it->second.count > count;
    });
}

std::vector<MessageRequest> HeadlessDisplay::questions() const
{
    std::lock_guard lock(m_mutex);
    return m_questions;
}

void HeadlessDisplay::answer(int button)
{
    std::lock_guard lock(m_mutex);
    m_script.push_back(button);
}

void HeadlessDisplay::clearScript()
{
    std::lock_guard lock(m_mutex);
    m_script.clear();
}

bool HeadlessDisplay::click(uint64_t window, int control)
{
    Event e;
    e.event = EVENT::Accepted;
    e.control = control;
    return deliver(window, e);
}

bool HeadlessDisplay::accept(uint64_t window, int control)
{
    Event e;
    e.event = EVENT::Accepted;
    e.control = control;
    e.keycode = KEY::Enter;
    // Enter on a list accepts the row it shows as current, as a drawn list would.
    if (auto snap = lastSnapshot(window)) {
        // The row comes from a copy of the last snapshot, so a selection the window has not shown
        // since is not seen. Without a snapshot, choice keeps its default.
        for (const auto& c : snap->controls) {
            if (c.number == control && (c.kind == ControlKind::List || c.kind == ControlKind::DropList))
                e.choice = c.choice;
        }
    }
    return deliver(window, e);
}

bool HeadlessDisplay::selectRow(uint64_t window, int control, long row)
{
    Event e;
    e.event = EVENT::NewSelection;
    e.control = control;
    e.choice = row;
    return deliver(window, e);
}

bool HeadlessDisplay::enterText(uint64_t window, int control, std::string_view cp1252)
{
    Event e;
    e.event = EVENT::Accepted;
    e.control = control;
    e.text = std::string(cp1252);
    return deliver(window, e);
}

bool HeadlessDisplay::change(uint64_t window, int control, std::string_view cp1252)
{
    Event e;
    e.event = EVENT::NewSelection;
    e.control = control;
    e.text = std::string(cp1252);
    return deliver(window, e);
}

bool HeadlessDisplay::clickCell(uint64_t window, int control, long row, int column)
{
    Event e;
    e.event = EVENT::Accepted;
    e.control = control;
    e.choice = row;
    e.column = column;
    return deliver(window, e);
}

bool HeadlessDisplay::check(uint64_t window, int control, bool checked)
{
    Event e;
    e.event = EVENT::Accepted;
    e.control = control;
    e.checked = checked ? 1 : 0;
    return deliver(window, e);
}

bool HeadlessDisplay::resize(uint64_t window, int width, int height)
{
    Event e;
    e.event = EVENT::Sized;
    // Only the size is new: the position is taken from the last snapshot, and stays kDefault for a
    // window never shown.
    Rect at { kDefault, kDefault, width, height };
    if (auto snap = lastSnapshot(window)) {
        at.x = snap->at.x;
        at.y = snap->at.y;
    }
    e.size = at;
    return deliver(window, e);
}

bool HeadlessDisplay::setBranch(uint64_t window, int control, long row, bool open)
{
    Event e;
    e.event = open ? EVENT::Expanded : EVENT::Contracted;
    e.control = control;
    e.branch = row;
    return deliver(window, e);
}

bool HeadlessDisplay::pressKey(uint64_t window, int keycode)
{
    Event e;
    e.event = EVENT::AlertKey;
    e.keycode = keycode;
    return deliver(window, e);
}

bool HeadlessDisplay::closeWindow(uint64_t window)
{
    Event e;
    e.event = EVENT::CloseWindow;
    return deliver(window, e);
}

void HeadlessDisplay::type(uint64_t window, int control, std::string_view cp1252)
{
    std::lock_guard lock(m_mutex);
    auto& typed = m_typed[window];
    // Keeps one text per control, the latest, and moves it to the end: "a" in 3, "b" in 4, then
    // "c" in 3 leaves 4 "b", 3 "c".
    std::erase_if(typed, [&](const Event::Typed& t) { return t.control == control; });
    typed.push_back({ control, std::string(cp1252) });
}

bool HeadlessDisplay::deliver(uint64_t window, Event event)
{
    {
        // The inner block frees the lock before deliverInput runs, so the window's thread can call
        // show or ask meanwhile. The typed texts are moved out and erased, so they travel with one
        // event only.
        std::lock_guard lock(m_mutex);
        if (auto it = m_typed.find(window); it != m_typed.end()) {
            for (auto& t : it->second)
                event.typed.push_back(std::move(t));
            m_typed.erase(it);
        }
    }
    return deliverInput(window, std::move(event));
}

void HeadlessDisplay::reset()
{
    std::lock_guard lock(m_mutex);
    m_shown.clear();
    m_order.clear();
    m_questions.clear();
    m_script.clear();
    m_typed.clear();
    // Woken waiters test the emptied state. Counts start again from zero, so one read before the
    // reset no longer suits waitForSnapshot.
    m_changed.notify_all();
}

}
