#pragma once

// The drop-down list control: a combo box showing the text of every row of
// its queue, without levels, colours or indentation by depth. Its pop-up
// is a DropListView that draws the column as its format says and opens
// wide enough to show the whole column, right edge included, as far as the
// screen allows. Row numbers that go back to the runtime are from 1.
//
// Choosing a row accepts it: a click or Enter on a row of the open list, or
// Enter on the closed one. Moving over the rows of the closed list (arrow
// keys, the mouse wheel) only makes a new selection.
//
// The pop-up is made when it first opens: most drop-downs are never opened.

#include "runtime/Display.h"

#include <QComboBox>

namespace qtdisplay {

class ColumnDelegate;
class DropListView;

class DropList : public QComboBox {
    Q_OBJECT
public:
    explicit DropList(QWidget* parent = nullptr);

    // `indent` and `columnWidth` in pixels. `before` is the last snapshot
    // drawn, nullptr the first time: rows and choice change only when the
    // window's code changed them.
    void setRows(const rt::ControlSnapshot& control, const rt::ControlSnapshot* before, int indent, int columnWidth);

    void showPopup() override;
    void hidePopup() override;

signals:
    void rowAccepted(long row);
    void rowSelected(long row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void makeView();

    DropListView* m_view = nullptr; // nullptr until the pop-up first opens
    ColumnDelegate* m_delegate = nullptr;
    int m_columnWidth = 0;
    bool m_border = false;
    bool m_resizable = false;
    bool m_choosing = false; // the open list is up, or has just closed on a choice
};

}
