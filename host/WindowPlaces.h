#pragma once

// Where the frame and the tree window open, and what is remembered of them.
//
// The first time, the frame opens at a size that fits the screen's free area
// (its title bar and status line included) near its top left corner, and the
// tree beside it when both fit side by side; otherwise over the frame's
// right part, below its menu and tool bars, never over them, and no taller
// than the screen leaves. Each user's last places of the two (position and
// size) are kept in the settings file, in a section of that user's, and
// used again the next time on a screen they still fit on.

#include <QRect>
#include <QString>

#include <optional>

class INIClass;
class QMainWindow;
class QScreen;
class QWidget;

namespace host {

// A window's client area on the screen, as QWidget::geometry() gives it:
// so it is given back, whatever the window manager's decorations.
struct Place {
    QPoint at;
    QSize size;
};

// "x y width height", and back; nullopt for anything else.
QString placeText(const Place& place);
std::optional<Place> placeFromText(const QString& text);

class WindowPlaces {
public:
    // Reads and writes `user`'s places in `ini`; an empty user reads none.
    WindowPlaces(INIClass& ini, QString user);

    // Gives the frame its first place (remembered, or fitted to the screen).
    void placeFrame(QMainWindow& frame) const;
    // Gives the tree window its place, beside or over `frame`.
    void placeTree(QWidget& tree, const QMainWindow& frame) const;

    // Remembers where the two are now; false when the file cannot be written.
    bool save(const QWidget* frame, const std::optional<Place>& tree);

    static Place placeOf(const QWidget& window);

private:
    std::optional<Place> remembered(const char* entry, const QScreen* screen) const;

    INIClass& m_ini;
    QString m_user;
};

}
