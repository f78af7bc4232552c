#pragma once

// The list control drawn from its queue's rows: a tree when the format has
// a level field, a flat list otherwise.
//
// The signed levels say what is open: a row whose level is negative is drawn
// closed. A branch that opens or closes otherwise (by the user's hand, or
// because the list opens the branches above a current row so that it can be
// seen) is signalled with branchToggled, and the runtime writes it into that
// row's level; the levels of a snapshot are drawn whenever they differ from
// the last ones drawn, so list and queue agree after every event. Row
// numbers that go back to the runtime are positions in the queue, hidden
// rows counted.

#include "runtime/Display.h"

#include <QTreeWidget>

#include <utility>
#include <vector>

class QTreeWidgetItem;

namespace qtdisplay {

class ColumnDelegate;

class TreeList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeList(QWidget* parent = nullptr);

    // `indent` is the column's indent in pixels, `columnWidths` the widths
    // of the declared columns (control.columns) in pixels. The snapshot's
    // choice is applied when `choiceChanged` (the window's code moved it) or
    // when the rows were rebuilt; otherwise the user's newer selection stays.
    void setRows(
        const rt::ControlSnapshot& control, int indent, bool choiceChanged, const std::vector<int>& columnWidths = {});
    // Whether Enter accepts the current row (true) or goes on to the
    // window, which presses its default button.
    void setEnterAccepts(bool accepts) { m_enterAccepts = accepts; }
    // The queue row of the current item, 0 when none.
    long currentRow() const;
    // The item that draws queue row `row` (from 1), nullptr when none.
    QTreeWidgetItem* itemForRow(long row) const;

signals:
    void rowAccepted(long row);
    void rowSelected(long row);
    // The branch of queue row `row` was opened (`open`) or closed, not by a snapshot.
    void branchToggled(long row, bool open);
    // A click on the cell of `row` in a declared column of pictures
    // (`column` from 1); a double click there is two clicks, not an accept.
    void pictureClicked(long row, int column);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void rebuild(const rt::ControlSnapshot& control);
    void setColumns(const rt::ControlSnapshot& control, const std::vector<int>& widths);
    void applyLevels(const std::vector<rt::ListRowView>& rows);
    void selectRow(long row);
    // The column of pictures (from 1) under `at` in the viewport and its row; 0 none.
    std::pair<long, int> pictureAt(const QPoint& at) const;

    std::vector<rt::ListRowView> m_rows;
    std::vector<std::string> m_headings;       // the declared columns' headings drawn
    std::vector<rt::ListColumnView> m_columns; // the declared columns
    std::vector<QTreeWidgetItem*> m_items;     // by queue row - 1
    ColumnDelegate* m_delegate = nullptr;
    bool m_quiet = false;         // selections made for a snapshot
    bool m_settingLevels = false; // branches opened and closed for a snapshot
    bool m_enterAccepts = true;
};

}
