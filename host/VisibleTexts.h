#pragma once

// Every text a person can read on a window: its title, its widgets' texts,
// tooltips and status tips, list rows, the menus and tool bars with their
// actions, a question's text and buttons, and the context menu that a
// right click on a text field opens. For scripted sessions that check
// which language a window speaks.

#include <QStringList>

class QWidget;

namespace host {

// The texts of `window` and its visible children, plain (no markup, no
// mnemonic marks), each once, in the order met.
QStringList visibleTexts(QWidget* window);

}
