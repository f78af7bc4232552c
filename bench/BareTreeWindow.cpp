/*
 * Turns a PeerLayout into a live window: first the tab sheet and the controls on its page, then
 * the button and the tree placed straight on the window. The same rows fill the drop-down as a
 * flat list and the tree as nested items. No signals are connected, and deleting the returned
 * window deletes every widget in it.
 */
#include "BareTreeWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace bench {

QWidget* bareTreeWindow(const PeerLayout& l)
{
    using C = PeerLayout::Control;
    auto* top = new QWidget;
    top->setWindowTitle(l.title);
    top->setFont(l.font);
    top->setPalette(l.palette);
    top->setAutoFillBackground(true);
    top->resize(l.size);

    auto* sheet = new QTabWidget(top);
    sheet->setGeometry(l.at[C::Sheet1]);
    auto* page = new QWidget;
    sheet->addTab(page, l.text[C::Tab1]);
    // Rectangles are in window coordinates but the page's children need page ones: with an offset
    // of (7, 27), x 11, y 29 becomes 4, 2.
    auto inPage = [&](QWidget* w, int control) { w->setGeometry(l.at[control].translated(-l.pageOffset)); };

    auto* find = new QLineEdit(page);
    find->setMaxLength(255);
    inPage(find, C::Find);
    auto* flat = new QComboBox(page);
    flat->setMaxVisibleItems(35);
    // The first item added to an empty combo box becomes current, so the reset to -1 must follow
    // this loop.
    for (const auto& row : l.rows)
        flat->addItem(row.text);
    flat->setCurrentIndex(-1); // no choice yet, as the tree window opens
    inPage(flat, C::List2);
    auto* exact = new QCheckBox(l.text[C::Exact], page);
    exact->setToolTip(QStringLiteral("Buscar Exactamente"));
    inPage(exact, C::Exact);
    auto* expand = new QPushButton(l.text[C::Button7], page);
    inPage(expand, C::Button7);
    auto* hide = new QPushButton(page);
    hide->setIcon(l.icon);
    hide->setIconSize(l.iconSize);
    inPage(hide, C::Button4);
    auto* collapse = new QPushButton(l.text[C::Button8], page);
    inPage(collapse, C::Button8);

    auto* userDefined = new QPushButton(l.text[C::Button1], top);
    userDefined->setGeometry(l.at[C::Button1]);

    auto* tree = new QTreeWidget(top);
    tree->setFont(l.treeFont);
    tree->setCursor(l.treeCursor);
    tree->setIndentation(l.treeIndent);
    tree->setHeaderHidden(true);
    tree->setToolTip(QStringLiteral("Nombre del Procedimiento"));
    tree->setGeometry(l.at[C::List1]);
    // The last item seen at each depth is the parent of the next deeper row.
    std::array<QTreeWidgetItem*, 8> parents {};
    std::vector<QTreeWidgetItem*> items;
    for (const auto& row : l.rows) {
        // The sign only marks a collapsed row, so -1 gives depth 1, a top-level item; a level 3
        // row goes under parents[2], or to the top level if that is still null.
        size_t depth = std::min<size_t>(static_cast<size_t>(std::abs(row.level)), parents.size() - 1);
        QTreeWidgetItem* parent = depth > 1 ? parents[depth - 1] : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, row.text);
        if (row.colour.isValid())
            item->setForeground(0, row.colour);
        parents[depth] = item;
        items.push_back(item);
    }
    // items and rows share indexes, one item per row.
    for (size_t i = 0; i < items.size(); ++i)
        items[i]->setExpanded(l.rows[i].level > 0);
    // Shown last, because children added to a visible parent stay hidden until shown themselves.
    top->show();
    return top;
}

}
