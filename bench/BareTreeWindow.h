#pragma once

// The peer of the tree window: the same widgets as the Qt display makes for
// it (a tab sheet with the search entry, the drop-down of every row, the
// exact-match box and three buttons; a button below; the tree of the menu
// rows), built directly with Qt Widgets and nothing of ours, so that both
// sides lay out and paint the same thing. Qt only: the bare program links it
// without any library of the system.

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <array>
#include <vector>

class QWidget;

namespace bench {

// Where the tree window's widgets are, by the tree window's control numbers
// (1 "Definidos por Usuario", 2 the tree, 3 the sheet, 4 its page, 5 the
// exact box, 6 the search entry, 7 the drop-down, 8 "Expandir Todo", 9 the
// icon button, 10 "Contraer Todo"), with the texts and rows they show.
struct PeerLayout {
    enum Control { Button1 = 1, List1, Sheet1, Tab1, Exact, Find, List2, Button7, Button4, Button8, Count = Button8 };

    QString title;
    QSize size;
    QFont font;
    QFont treeFont;
    QPalette palette;
    QPoint pageOffset; // of the tab page within the window
    std::array<QRect, Count + 1> at;
    std::array<QString, Count + 1> text;
    QIcon icon;
    QSize iconSize;
    QCursor treeCursor;
    int treeIndent = 0;
    struct Row {
        QString text;
        int level; // negative: collapsed
        QColor colour;
    };
    std::vector<Row> rows;
};

// A new, shown top-level window; the caller deletes it.
QWidget* bareTreeWindow(const PeerLayout& l);

}
