#pragma once

// The drop-down list control: a combo box showing the text of every row of
// its queue, without levels, colours or indentation by depth. Its pop-up
// is a DropListView that draws the column as its format says and opens
// wide enough to show the whole column, right edge included, as far as the
// screen allows. Row numbers that go back to the runtime are from 1.

#include "runtime/Display.h"

#include <QComboBox>

namespace qtdisplay {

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

signals:
    void rowAccepted(long row);

private:
    DropListView* m_view = nullptr;
};

}
