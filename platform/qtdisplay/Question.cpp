/*
 * Shows a modal message box built from a MessageRequest and turns the user's answer back into a
 * button number. One table serves both ways: its numbers are tested as bits of the request to add
 * the buttons, and after exec() the clicked standard button is looked up in it again.
 */
#include "Question.h"

#include "DialogUnits.h"

#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <utility>

namespace qtdisplay {

namespace {

// Table order decides which button counts as the first one, whatever order the box lays them out
// in on screen.
constexpr std::array<std::pair<int, QMessageBox::StandardButton>, 8> kButtons = { {
    { rt::BUTTON::Ok, QMessageBox::Ok },
    { rt::BUTTON::Yes, QMessageBox::Yes },
    { rt::BUTTON::No, QMessageBox::No },
    { rt::BUTTON::Abort, QMessageBox::Abort },
    { rt::BUTTON::Retry, QMessageBox::Retry },
    { rt::BUTTON::Ignore, QMessageBox::Ignore },
    { rt::BUTTON::Cancel, QMessageBox::Cancel },
    { rt::BUTTON::Help, QMessageBox::Help },
} };

QMessageBox::Icon iconOf(int icon)
{
    switch (icon) {
    case rt::ICON::Hand: return QMessageBox::Critical;
    case rt::ICON::Question: return QMessageBox::Question;
    case rt::ICON::Exclamation: return QMessageBox::Warning;
    case rt::ICON::Asterisk: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

}

int runQuestion(const rt::MessageRequest& request, const std::function<void(QMessageBox*)>& shown)
{
    QMessageBox box;
    box.setWindowTitle(fromCp1252(request.caption));
    box.setText(fromCp1252(request.text));
    // Plain text keeps a message containing something like <b> from being drawn as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setIcon(iconOf(request.icon));
    int buttons = request.buttons & 0xFF ? request.buttons : rt::BUTTON::Ok;
    int first = 0;
    for (const auto& [number, standard] : kButtons) {
        if (!(buttons & number))
            continue;
        QPushButton* button = box.addButton(standard);
        // The mnemonic mark is taken out of the spoken name: "&Yes" is read as "Yes".
        button->setAccessibleName(button->text().remove(QLatin1Char('&')));
        if (!first)
            first = number;
        if (number == request.defaultButton)
            box.setDefaultButton(standard);
    }
    // Closing the box without a button answers as Escape would: Cancel, else
    // No, else the first button.
    int escape = buttons & rt::BUTTON::Cancel ? rt::BUTTON::Cancel : buttons & rt::BUTTON::No ? rt::BUTTON::No : first;
    if (shown)
        shown(&box);
    box.exec();
    // With no clicked button this yields NoButton, which matches no table entry, so the loop falls
    // through to the escape answer.
    auto standard = box.standardButton(box.clickedButton());
    for (const auto& [number, candidate] : kButtons) {
        if (candidate == standard && (buttons & number))
            return number;
    }
    return escape;
}

}
