#pragma once

// A question over a window that the person answers "Sí" or "No", without a
// loop of its own: it returns at once, and `yes` runs when the answer is
// "Sí". Enter, Esc and the session's end (which answers every open question
// with its escape button) all say no. The texts are the system's own.

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace host {

QMessageBox* confirm(QWidget* parent, const QString& title, const QString& question, std::function<void()> yes);

}
