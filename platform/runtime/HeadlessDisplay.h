#pragma once

// The headless display: draws nothing, remembers everything.
//
// Supports: every window snapshot (the last one per window, and the order in
// which windows were opened), closes, every question asked through MESSAGE,
// answers from a script, and acting as the user. It is the display in force
// when the program installs none, and the one tests install.
//
// Questions are answered from the script in the order answers were pushed;
// with the script empty the first button of the question's set answers (the
// lowest BUTTON value in the sum). Every user action goes through
// rt::deliverInput, so it reaches the window's thread as a real event with
// its payload, exactly as a click on a drawn window would; an action
// returns false when the window no longer exists.
//
// All calls are safe from any thread.

#include "Display.h"
#include "Export.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class RT_API HeadlessDisplay : public Display {
public:
    HeadlessDisplay();
    ~HeadlessDisplay() override;

    // Display.
    void show(const WindowSnapshot& snapshot) override;
    void close(uint64_t window) override;
    int ask(const MessageRequest& request) override;

    // What was shown.
    // The last snapshot of `window`, nullopt when it was never shown.
    std::optional<WindowSnapshot> lastSnapshot(uint64_t window) const;
    // Every window shown so far, in the order it was first shown, closed ones too.
    std::vector<uint64_t> windows() const;
    // Windows shown and not closed yet, in the order they were first shown.
    std::vector<uint64_t> openWindows() const;
    bool isOpen(uint64_t window) const;
    // The most recently first-shown window whose structure matches (case ignored); 0 none.
    uint64_t findWindow(std::string_view structure) const;
    // How many snapshots of `window` have been received.
    std::size_t snapshotCount(uint64_t window) const;

    // Waits until a window of that structure is open (its id) or the timeout
    // passes (0). For tests that drive a window owned by another thread.
    uint64_t waitForWindow(std::string_view structure, std::chrono::milliseconds timeout) const;
    // Waits until `window` has been closed.
    bool waitForClose(uint64_t window, std::chrono::milliseconds timeout) const;
    // Waits until at least `count` questions have been asked.
    bool waitForQuestions(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until `window` has received more than `count` snapshots.
    bool waitForSnapshot(uint64_t window, std::size_t count, std::chrono::milliseconds timeout) const;

    // Questions.
    std::vector<MessageRequest> questions() const;
    // Pushes the answer to the next unanswered question.
    void answer(int button);
    void clearScript();

    // Acting as the user; each posts the event with its payload to the window's thread.
    bool click(uint64_t window, int control);                              // Accepted
    bool accept(uint64_t window, int control);                             // Accepted (Enter on the control)
    bool selectRow(uint64_t window, int control, long row);                // NewSelection with the row
    bool enterText(uint64_t window, int control, std::string_view cp1252); // Accepted with the text
    // A change of an immediate entry, as each key typed into it sends: NewSelection with the text.
    bool change(uint64_t window, int control, std::string_view cp1252);
    // A click on the cell of `row` in a list's column of pictures (`column` from 1): Accepted.
    bool clickCell(uint64_t window, int control, long row, int column);
    // Types into an entry without accepting it: the text rides on the next
    // action on that window, as a drawn window sends it.
    void type(uint64_t window, int control, std::string_view cp1252);
    bool check(uint64_t window, int control, bool checked);            // Accepted with 1/0
    bool resize(uint64_t window, int width, int height);               // Sized with the new client area
    bool setBranch(uint64_t window, int control, long row, bool open); // Expanded or Contracted with the row
    bool pressKey(uint64_t window, int keycode);                       // a key press (AlertKey if alerted)
    bool closeWindow(uint64_t window);                                 // CloseWindow
    // Any event, as it is.
    bool deliver(uint64_t window, Event event);

    // Forgets every window, snapshot, question and scripted answer.
    void reset();

private:
    struct Shown {
        WindowSnapshot last;
        std::size_t count = 0;
        bool open = true;
    };

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<uint64_t, Shown> m_shown;
    std::vector<uint64_t> m_order;
    std::vector<MessageRequest> m_questions;
    std::deque<int> m_script;
    std::map<uint64_t, std::vector<Event::Typed>> m_typed;
};

}
