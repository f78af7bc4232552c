#pragma once

// The style the display's windows are drawn with: the application's own
// style (a second instance of it, made by the style factory), with three
// differences.
//
// - A drop-down list's pop-up is a list that keeps to its declared number
//   of rows, whatever the style's own habit (some open a menu over the
//   current item instead).
// - The style is handed, for each thing it draws, one kept palette of the
//   same colours as the widget's instead of the widget's own. The style
//   caches what it draws under its palette's cache key, and every widget of
//   a new window has a palette of its own (Qt makes one per widget below a
//   window that sets any colour), so without this each window drew its
//   frames, buttons and boxes anew and left them in the pixmap cache until
//   it was full, and Qt keeps the name of every entry ever cached. With it,
//   the next window with the same colours finds what the last one drew.
//
// - The control with the focus is always marked, as most styles mark it
//   only after the focus moved by the keyboard.
//
// Use it from the GUI thread. forApplication() follows the application's
// style as it is when a window opens; windows already open keep the style
// they were drawn with. It is nullptr when the style factory cannot make the
// application's style: the widgets then keep the application's style.

#include <QPalette>
#include <QProxyStyle>

#include <vector>

class QWidget;

namespace qtdisplay {

class DisplayStyle : public QProxyStyle {
    Q_OBJECT
public:
    static DisplayStyle* forApplication();

    // `widget` and every widget inside it are drawn with this style.
    void take(QWidget* widget);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
        QStyleHintReturn* returnData = nullptr) const override;

    // The palette the style is handed in place of `palette` (tests call it
    // by name).
    Q_INVOKABLE QPalette keptPalette(const QPalette& palette) const { return kept(palette); }

private:
    explicit DisplayStyle(QStyle* base);

    const QPalette& kept(const QPalette& palette) const;

    class SharedPalette;
    class MarkedFocus;

    // Most recently used first; a few: one per set of colours in use.
    mutable std::vector<QPalette> m_kept;
};

}
