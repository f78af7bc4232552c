#pragma once

// MESSAGE: a modal question to the user.
//
// Blocks the calling thread until the display answers, and returns the
// number of the button pressed. Buttons are given as a sum of BUTTON values;
// a vertical bar in the text starts a new line. Asked while the calling
// thread has a window with a translation (Translation.h), the text and the
// caption are shown through it; the trace keeps them as given.

#include "Export.h"

#include <string>
#include <string_view>

namespace rt {

namespace BUTTON {
inline constexpr int Ok = 1;
inline constexpr int Yes = 2;
inline constexpr int No = 4;
inline constexpr int Abort = 8;
inline constexpr int Retry = 16;
inline constexpr int Ignore = 32;
inline constexpr int Cancel = 64;
inline constexpr int Help = 128;
}

// The system's standard icons.
namespace ICON {
inline constexpr int None = 0;
inline constexpr int Hand = 32513;
inline constexpr int Question = 32514;
inline constexpr int Exclamation = 32515;
inline constexpr int Asterisk = 32516;
}

struct MessageRequest {
    std::string text;    // Windows-1252, bars already turned into line breaks
    std::string caption; // Windows-1252
    int icon = ICON::None;
    int buttons = BUTTON::Ok;
    int defaultButton = 0;
    int style = 0;
    long thread = 0; // the asking thread
};

RT_API int MESSAGE(std::string_view text, std::string_view caption = {}, int icon = ICON::None,
    int buttons = BUTTON::Ok, int defaultButton = 0, int style = 0);

}
