#pragma once

// Fonts, dialog units, colours and text at the edge between the runtime and
// Qt.
//
// A window's positions are dialog units of its font: a horizontal unit is a
// quarter of the font's average character width, a vertical unit an eighth
// of its height. A declared face that is not installed is replaced by the
// closest sans-serif face that is (Debian ships DejaVu Sans).

#include "runtime/WindowDecl.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

namespace qtdisplay {

QString resolvedFamily(std::string_view face);
QFont resolveFont(const rt::FontDecl& font, const QFont& fallback);

class DialogUnits {
public:
    DialogUnits() = default;
    explicit DialogUnits(const QFont& font);

    int toX(int units) const;
    int toY(int units) const;
    int fromX(int pixels) const;
    int fromY(int pixels) const;

private:
    double m_x = 1.5;
    double m_y = 1.625;
};

// 0x00BBGGRR to a colour; -1 gives an invalid colour ("the platform's own").
QColor colour(long bbggrr);
// The colour for text on `background`: `declared` when it is valid, else
// black or white, whichever stands out more (by the contrast ratio of
// relative luminances). A declared background is never left with the
// desktop's text colour, which a dark theme makes light.
QColor textColourOn(const QColor& background, const QColor& declared = {});

QString fromCp1252(std::string_view cp1252);
std::string toCp1252(const QString& text);

}
