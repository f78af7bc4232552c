#pragma once

// MESSAGE drawn as a QMessageBox: caption, text, the standard icon and the
// buttons of the sum, answered with the runtime's number of the button.

#include "runtime/Message.h"

#include <functional>

class QMessageBox;

namespace qtdisplay {

// Runs the question on the calling (GUI) thread. `shown` sees the box just
// before it waits for the user.
int runQuestion(const rt::MessageRequest& request, const std::function<void(QMessageBox*)>& shown);

}
