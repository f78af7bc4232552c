#include "TreeList.h"

#include "ColumnDelegate.h"
#include "DialogUnits.h"
#include "ImageConvert.h"

#include "runtime/Resources.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cstdlib>
#include <utility>

namespace qtdisplay {

namespace {

constexpr int kRowRole = Qt::UserRole;
constexpr int kSelectedFgRole = Qt::UserRole + 1;
constexpr int kSelectedBgRole = Qt::UserRole + 2;

bool sameLook(const rt::ListRowView& a, const rt::ListRowView& b)
{
    return a.text == b.text && a.foreground == b.foreground && a.background == b.background
        && a.selectedForeground == b.selectedForeground && a.selectedBackground == b.selectedBackground
        && std::labs(a.level) == std::labs(b.level) && a.cells == b.cells;
}

bool sameLook(const std::vector<rt::ListRowView>& a, const std::vector<rt::ListRowView>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameLook(a[i], b[i]))
            return false;
    }
    return true;
}

// Here the sign counts, so 2 and -2 differ and make setRows reapply the open state.
bool sameLevels(const std::vector<rt::ListRowView>& a, const std::vector<rt::ListRowView>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].level != b[i].level)
            return false;
    }
    return a.size() == b.size();
}

}

TreeList::TreeList(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    header()->setStretchLastSection(true);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    m_delegate = new ColumnDelegate(this);
    setItemDelegate(m_delegate);
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (!m_quiet && item)
            emit rowSelected(item->data(0, kRowRole).toLongLong());
    });
    // A leaf has no branch to open or close, whatever Qt says of it.
    auto toggled = [this](QTreeWidgetItem* item, bool open) {
        if (!m_settingLevels && item && item->childCount() > 0)
            emit branchToggled(item->data(0, kRowRole).toLongLong(), open);
    };
    connect(this, &QTreeWidget::itemExpanded, this, [toggled](QTreeWidgetItem* item) { toggled(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this, [toggled](QTreeWidgetItem* item) { toggled(item, false); });
}

void TreeList::setRows(
    const rt::ControlSnapshot& control, int indent, bool choiceChanged, const std::vector<int>& columnWidths)
{
    m_delegate->setIndent(indent);
    setColumns(control, columnWidths);
    bool tree = control.format.tree;
    setRootIsDecorated(tree);
    setItemsExpandable(tree);
    setToolTip(fromCp1252(control.format.tooltip));
    bool wasQuiet = std::exchange(m_quiet, true);
    bool rebuilt = !sameLook(m_rows, control.rows) || m_items.size() != control.rows.size();
    if (rebuilt)
        rebuild(control);
    else if (!sameLevels(m_rows, control.rows))
        applyLevels(control.rows);
    m_rows = control.rows;
    if (rebuilt || choiceChanged)
        selectRow(control.choice);
    m_quiet = wasQuiet;
}

// Declared columns are real ones, each under its heading, at its width;
// the last takes what is left.
void TreeList::setColumns(const rt::ControlSnapshot& control, const std::vector<int>& widths)
{
    m_columns = control.columns;
    std::vector<std::string> headings;
    for (const auto& column : control.columns)
        headings.push_back(column.heading);
    if (headings == m_headings)
        return;
    m_headings = headings;
    if (headings.empty()) {
        setColumnCount(1);
        header()->hide();
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return;
    }
    // The declared widths fit the list; the last column takes the rest.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColumnCount(static_cast<int>(headings.size()));
    QStringList labels;
    for (const auto& heading : headings)
        labels << fromCp1252(heading);
    setHeaderLabels(labels);
    // The last column takes what the others leave, however little.
    header()->setMinimumSectionSize(fontMetrics().averageCharWidth() * 2);
    for (int i = 0; i + 1 < columnCount() && i < static_cast<int>(widths.size()); ++i)
        setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    header()->show();
}

void TreeList::rebuild(const rt::ControlSnapshot& control)
{
    int scrolled = verticalScrollBar()->value();
    clear();
    m_items.clear();
    QString tip = fromCp1252(control.format.tooltip);
    // The open branch at each depth: a row hangs under the last row above it
    // that lies less deep.
    std::vector<std::pair<long, QTreeWidgetItem*>> open;
    long number = 0;
    for (const auto& row : control.rows) {
        ++number;
        long depth = control.format.tree ? std::labs(row.level) : 0;
        while (!open.empty() && open.back().first >= depth)
            open.pop_back();
        auto* item = open.empty() ? new QTreeWidgetItem(this) : new QTreeWidgetItem(open.back().second);
        if (row.cells.empty()) {
            item->setText(0, fromCp1252(pictured(row.text, control.format.picture)));
        } else {
            for (std::size_t cell = 0; cell < row.cells.size(); ++cell) {
                const rt::ListColumnView* column = cell < m_columns.size() ? &m_columns[cell] : nullptr;
                if (!column || column->image.empty()) {
                    item->setText(static_cast<int>(cell), fromCp1252(row.cells[cell]));
                    continue;
                }
                // A column of pictures: the image for a number that is not 0.
                const bool on = std::strtol(row.cells[cell].c_str(), nullptr, 10) != 0;
                if (const rt::ImageDecl* image = rt::findImage(on ? column->image : column->noImage)) {
                    item->setIcon(static_cast<int>(cell), crispIcon(*image));
                    setIconSize(QSize(image->width, image->height));
                }
                // What a screen reader says of the cell.
                item->setData(static_cast<int>(cell), Qt::AccessibleTextRole, fromCp1252(row.cells[cell]));
            }
        }
        item->setData(0, kRowRole, static_cast<qlonglong>(number));
        item->setTextAlignment(0, columnAlignment(control.format.align));
        if (!tip.isEmpty())
            item->setToolTip(0, tip);
        if (control.format.colours) {
            // A row's own background comes with a text colour that stands
            // out on it when the row declares none; otherwise the list's.
            QColor fg = colour(row.foreground);
            QColor bg = colour(row.background);
            if (bg.isValid()) {
                item->setBackground(0, bg);
                fg = textColourOn(bg, fg);
            }
            if (fg.isValid())
                item->setForeground(0, fg);
            QColor selectedFg = colour(row.selectedForeground);
            QColor selectedBg = colour(row.selectedBackground);
            if (selectedBg.isValid()) {
                item->setData(0, kSelectedBgRole, selectedBg);
                selectedFg = textColourOn(selectedBg, selectedFg);
            }
            if (selectedFg.isValid())
                item->setData(0, kSelectedFgRole, selectedFg);
        }
        m_items.push_back(item);
        open.emplace_back(depth, item);
    }
    applyLevels(control.rows);
    verticalScrollBar()->setValue(scrolled);
}

void TreeList::applyLevels(const std::vector<rt::ListRowView>& rows)
{
    bool was = std::exchange(m_settingLevels, true);
    // Only a row with a branch is opened: a leaf marked open would fold at
    // the first Left instead of going to its parent.
    for (std::size_t i = 0; i < rows.size() && i < m_items.size(); ++i) {
        if (m_items[i]->childCount() > 0)
            m_items[i]->setExpanded(rows[i].level > 0);
    }
    m_settingLevels = was;
}

void TreeList::selectRow(long row)
{
    // A row out of range, such as 0, gives nullptr here and leaves the list without a current
    // item.
    QTreeWidgetItem* item = itemForRow(row);
    if (item == currentItem())
        return;
    if (item)
        setCurrentItem(item);
    else
        setCurrentItem(nullptr);
}

long TreeList::currentRow() const
{
    QTreeWidgetItem* item = currentItem();
    return item ? item->data(0, kRowRole).toLongLong() : 0;
}

QTreeWidgetItem* TreeList::itemForRow(long row) const
{
    // Rows count from 1 and the vector from 0: row 3 is m_items[2].
    if (row < 1 || static_cast<std::size_t>(row) > m_items.size())
        return nullptr;
    return m_items[row - 1];
}

// Qt makes the first row current when a list without a current row takes
// the focus. Nobody chose that row: the window's code would take it for the
// user's selection, so the list stays without one until a key or a click
// picks a row.
void TreeList::focusInEvent(QFocusEvent* event)
{
    bool none = !currentIndex().isValid();
    bool wasQuiet = std::exchange(m_quiet, true);
    QTreeWidget::focusInEvent(event);
    // Undone while m_quiet is still set, so neither Qt's choice nor its removal emits rowSelected.
    if (none && currentIndex().isValid())
        setCurrentIndex(QModelIndex());
    m_quiet = wasQuiet;
}

void TreeList::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_enterAccepts) {
            event->ignore();
            return;
        }
        if (item)
            emit rowAccepted(currentRow());
        event->accept();
        return;
    case Qt::Key_Plus:
        if (item && itemsExpandable() && item->childCount() > 0)
            item->setExpanded(true);
        event->accept();
        return;
    case Qt::Key_Minus:
        if (item && itemsExpandable() && item->childCount() > 0)
            item->setExpanded(false);
        event->accept();
        return;
    default: QTreeWidget::keyPressEvent(event);
    }
}

std::pair<long, int> TreeList::pictureAt(const QPoint& at) const
{
    const QModelIndex index = indexAt(at);
    const auto column = static_cast<std::size_t>(index.column());
    if (!index.isValid() || column >= m_columns.size() || m_columns[column].image.empty())
        return { 0, 0 };
    QTreeWidgetItem* item = itemFromIndex(index);
    return { item ? item->data(0, kRowRole).toLongLong() : 0, index.column() + 1 };
}

void TreeList::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (auto [row, column] = pictureAt(event->position().toPoint()); row > 0)
        emit pictureClicked(row, column);
}

void TreeList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (auto [row, column] = pictureAt(event->position().toPoint()); row > 0 && event->button() == Qt::LeftButton) {
        emit pictureClicked(row, column);
        event->accept();
        return;
    }
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item && event->button() == Qt::LeftButton) {
        setCurrentItem(item);
        emit rowAccepted(currentRow());
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

// The focus is marked on the list as a whole too: with no current row (as
// when the window opens) there is no row to mark it on. The mark is the
// list's frame drawn in the colour of a selection, outside the rows.
bool TreeList::event(QEvent* event)
{
    const bool handled = QTreeWidget::event(event);
    if (event->type() == QEvent::Paint && hasFocus() && frameWidth() > 0) {
        QPainter painter(this);
        const int width = frameWidth();
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(width / 2.0, width / 2.0, -width / 2.0, -width / 2.0));
    }
    return handled;
}

// A row's own colours for its selected state; -1 fields keep the list's.
void TreeList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    QVariant fg = index.data(kSelectedFgRole);
    QVariant bg = index.data(kSelectedBgRole);
    // Both groups are set so that the row keeps its colours when the window is no longer active.
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        if (bg.isValid())
            opt.palette.setColor(group, QPalette::Highlight, bg.value<QColor>());
        if (fg.isValid())
            opt.palette.setColor(group, QPalette::HighlightedText, fg.value<QColor>());
    }
    QTreeWidget::drawRow(painter, opt, index);
}

}
