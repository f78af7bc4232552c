#pragma once

// TreeWindow: the window manager of one TreeApp call.
//
// Init checks the user's right to the window, opens VCO and the window,
// builds and collapses the menu, applies the per-control security answers,
// tells the host frame (notify code 1) and reopens the tree at the caller's
// procedure. The three Take... operations give each control its action;
// Ctrl+K, or the frame's word for it, opens the quick launcher, whose
// choice starts as an accepted row of the tree list does. Kill closes what
// Init opened. Everything runs on the window's thread.

#include "protocol/FrameProtocol.h"

#include "classlib/WindowManager.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace qurvo {

struct TreeAppState;

// The procedure name under which the window asks for its rights and answers.
inline constexpr std::string_view kTreeProcedure = "Qurvo:TreeApp";

// The controls the security module may hide or disable, in the order of the
// pass; their names are also what WAMQUEUECTL hands to WAM045.
struct SecuredControl {
    std::string_view name;
    int control;
};
extern const std::array<SecuredControl, 5> kSecuredControls;

// The key code the flat list presses before it launches its row.
inline constexpr int kFlatListKey = 5;

class TreeWindow : public WindowManager {
public:
    explicit TreeWindow(TreeAppState& state);

    uint8_t Init() override;
    uint8_t Kill() override;
    using WindowManager::Run;
    uint8_t Run(uint16_t number, uint8_t request) override;
    uint8_t TakeAccepted() override;
    uint8_t TakeNewSelection() override;
    uint8_t TakeWindowEvent() override;

private:
    void ControlSecurityPass();
    void ReopenAtCaller();
    bool AcceptedTreeRow();
    void AcceptedFlatList();
    void TranslationFields();
    void QuickLaunch();
    uint8_t SecurityDefinition();

    TreeAppState& m_state;
};

}
