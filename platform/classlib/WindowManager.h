#pragma once

// The window manager: runs one window.
//
// Run() calls Init(); when Init() returned 0 it takes the window's events
// one by one and hands each to TakeEvent(), which dispatches it to
// TakeAccepted(), TakeNewSelection() or TakeWindowEvent() (one virtual per
// kind, each doing the manager's own handling); when the window has closed
// it calls Kill() and returns the response code. A non-zero level from
// Init() means that no event is processed; Kill() runs all the same. A
// Fatal level from a Take...() ends the loop; Notify only ends that event.
// The default TakeWindowEvent() closes the window on a close-window event. Levels: 0 benign, 3 fatal, 5 an
// event ended early (notify).
//
// Request codes: 1 insert, 2 change, 3 delete, 6 view only. Response codes:
// 1 completed, 2 cancelled.
//
// A manager writes its steps (Init, Open, Kill, Run, Update, Reset) into the
// trace journal, as calls into the class library. One that runs a module's
// own small window (DOLKI's, a sibling's) is made Quiet: the journal shows
// that window's procedure, and the steps of its loop would only repeat it.

#include "ClassLib.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace rt {
class Window;
}
class ErrorClass;
class ToolbarClass;
class TranslatorClass;

namespace Level {
inline constexpr uint8_t Benign = 0;
inline constexpr uint8_t Fatal = 3;
inline constexpr uint8_t Notify = 5;
}

namespace RequestCode {
inline constexpr uint8_t Insert = 1;
inline constexpr uint8_t Change = 2;
inline constexpr uint8_t Delete = 3;
inline constexpr uint8_t View = 6;
}

namespace ResponseCode {
inline constexpr uint8_t Completed = 1;
inline constexpr uint8_t Cancelled = 2;
}

class CL_API WindowManager {
public:
    enum class Journal : uint8_t { Steps, Quiet };

    explicit WindowManager(Journal journal = Journal::Steps);
    virtual ~WindowManager();

    virtual uint8_t Init();
    virtual uint8_t Kill();
    // Init, the events, Kill; returns the response code.
    virtual uint8_t Run();
    // A procedure-level request for record `number` (the request codes
    // above). This system's windows open no form of their own for it: the
    // request is recorded (lastRunNumber(), lastRunRequest()) and Benign
    // comes back.
    virtual uint8_t Run(uint16_t number, uint8_t request);

    virtual uint8_t TakeEvent();
    virtual uint8_t TakeAccepted();
    virtual uint8_t TakeNewSelection();
    virtual uint8_t TakeWindowEvent();

    // Shows the window, translated by the translator added before (AddItem).
    void Open(rt::Window& window);
    void AddItem(ToolbarClass& toolbar);
    void AddItem(TranslatorClass& translator);
    // Registers the window's alerted keys with the display. The standard
    // keys of this library's windows are those of their toolbars, and this
    // system's toolbars bind none, so no key is added here.
    void SetAlerts();
    // Takes the bound controls' values into their variables. The runtime
    // has already stored them before the event was handed out, so nothing
    // is left to do; the call is traced so that its order can be seen.
    void Update();
    // Redraws the window from its data; `force` redraws even what seems unchanged.
    void Reset(uint8_t force = 0);
    // Ends the window as completed: Response becomes Completed and the
    // window gets a close-window event.
    void PostCompleted();

    // Properties the derived window sets.
    uint8_t Request = 0;
    uint8_t Response = 0;
    long FirstField = 0;
    uint8_t* VCRRequest = nullptr;
    ErrorClass* Errors = nullptr;
    uint8_t FilesOpened = 0;
    bool Dead = false;

    rt::Window* window() const { return m_window; }
    ToolbarClass* toolbar() const { return m_toolbar; }
    TranslatorClass* translator() const { return m_translator; }
    uint16_t lastRunNumber() const { return m_runNumber; }
    uint8_t lastRunRequest() const { return m_runRequest; }

private:
    void traceCall(std::string_view what, std::string_view result = {}) const;

    Journal m_journal;
    rt::Window* m_window = nullptr;
    ToolbarClass* m_toolbar = nullptr;
    TranslatorClass* m_translator = nullptr;
    uint16_t m_runNumber = 0;
    uint8_t m_runRequest = 0;
};
