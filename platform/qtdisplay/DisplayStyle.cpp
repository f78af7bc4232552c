#include "DisplayStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace qtdisplay {

namespace {

// Sets of colours kept at once: each window's own few, and those of the
// other windows open or opened lately.
constexpr std::size_t kKept = 32;

}

// For one call into the base style, the option carries the kept palette of
// its colours. Qt's drawing code hands the style options it made itself, on
// its stack, as const only to say that the style does not change them: the
// palette is put back as it was before the call returns.
class DisplayStyle::SharedPalette {
public:
    SharedPalette(const DisplayStyle& style, const QStyleOption* option)
    {
        if (!option)
            return;
        const QPalette& kept = style.kept(option->palette);
        if (kept.isCopyOf(option->palette))
            return;
        m_option = const_cast<QStyleOption*>(option);
        m_own = std::exchange(m_option->palette, kept);
        m_option->palette.setCurrentColorGroup(m_own.currentColorGroup());
    }
    ~SharedPalette()
    {
        if (m_option)
            m_option->palette = std::move(m_own);
    }
    SharedPalette(const SharedPalette&) = delete;
    SharedPalette& operator=(const SharedPalette&) = delete;

private:
    QStyleOption* m_option = nullptr;
    QPalette m_own;
};

// For one call into the base style, a focused control is drawn as if the
// focus had come from the keyboard: styles mark the focus only then, and a
// window's first focus, or one a click gave, went unmarked. A list marks
// its focus itself (TreeList), around its rows rather than over the
// current one's colours.
class DisplayStyle::MarkedFocus {
public:
    MarkedFocus(const QStyleOption* option, const QWidget* widget)
    {
        if (!option || !(option->state & State_HasFocus) || (option->state & State_KeyboardFocusChange)
            || qobject_cast<const QAbstractItemView*>(widget))
            return;
        m_option = const_cast<QStyleOption*>(option);
        m_option->state |= State_KeyboardFocusChange;
    }
    ~MarkedFocus()
    {
        if (m_option)
            m_option->state &= ~State_KeyboardFocusChange;
    }
    MarkedFocus(const MarkedFocus&) = delete;
    MarkedFocus& operator=(const MarkedFocus&) = delete;

private:
    QStyleOption* m_option = nullptr;
};

DisplayStyle* DisplayStyle::forApplication()
{
    // The application's style this one was made for (or could not be).
    static QPointer<QStyle> madeFor;
    static QPointer<DisplayStyle> current;
    QStyle* application = QApplication::style();
    if (!application)
        return nullptr;
    if (madeFor == application)
        return current;
    madeFor = application;
    current = nullptr;
    if (QStyle* base = QStyleFactory::create(application->name())) {
        // Kept until the application goes, with its own style: a closed
        // window's widgets may be deleted after the display.
        current = new DisplayStyle(base);
        current->setParent(qApp);
    }
    return current;
}

DisplayStyle::DisplayStyle(QStyle* base)
    : QProxyStyle(base)
{
}

void DisplayStyle::take(QWidget* widget)
{
    widget->setStyle(this);
    for (QWidget* inside : widget->findChildren<QWidget*>()) {
        if (!inside->testAttribute(Qt::WA_SetStyle))
            inside->setStyle(this);
    }
}

const QPalette& DisplayStyle::kept(const QPalette& palette) const
{
    auto same = std::find_if(
        m_kept.begin(), m_kept.end(), [&](const QPalette& k) { return k.isCopyOf(palette) || k == palette; });
    if (same == m_kept.end()) {
        if (m_kept.size() == kKept)
            m_kept.pop_back();
        m_kept.insert(m_kept.begin(), palette);
    } else {
        std::rotate(m_kept.begin(), same, same + 1);
    }
    return m_kept.front();
}

void DisplayStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    SharedPalette shared(*this, option);
    MarkedFocus marked(option, widget);
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void DisplayStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    SharedPalette shared(*this, option);
    MarkedFocus marked(option, widget);
    QProxyStyle::drawControl(element, option, painter, widget);
}

void DisplayStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    SharedPalette shared(*this, option);
    MarkedFocus marked(option, widget);
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// A drop-down list opens as a list of its declared number of rows.
int DisplayStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}
