#pragma once

// What the steps of a scripted session share: finding widgets, walking a
// list's rows, the dark palette of the "theme" step, a line of output.
// Internal to the driver.

#include <QAbstractItemModel>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace host::steps {

template <typename T>
T* widgetOrChild(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* t = qobject_cast<T*>(w))
        return t;
    return w->findChild<T*>();
}

inline QString plain(QString text) { return text.remove('&').trimmed().toLower(); }

// Visits the rows depth first, in the order the list shows them, until
// `visit` says no; false then.
inline bool walk(const QAbstractItemModel* model, const QModelIndex& parent, int depth,
    const std::function<bool(const QModelIndex&, int)>& visit)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        if (!visit(index, depth) || !walk(model, index, depth + 1, visit))
            return false;
    }
    return true;
}

// The first row whose text, trimmed, `matches`; invalid when none does.
inline QModelIndex findRow(const QAbstractItemModel* model, const std::function<bool(const QString&)>& matches)
{
    QModelIndex found;
    walk(model, QModelIndex(), 1, [&](const QModelIndex& index, int) {
        if (matches(index.data().toString().trimmed()))
            found = index;
        return !found.isValid();
    });
    return found;
}

// As a desktop's dark theme gives it: light text on dark grounds.
inline QPalette darkPalette()
{
    QPalette dark;
    const QColor window(53, 53, 53), base(35, 35, 35), text(240, 240, 240), accent(42, 130, 218);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::red);
    dark.setColor(QPalette::Link, accent);
    dark.setColor(QPalette::Highlight, accent);
    dark.setColor(QPalette::HighlightedText, Qt::black);
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        dark.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return dark;
}

inline void out(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}
