#pragma once

// The pop-up part of a drop-down list: one column of the list's declared
// width, without a header. When the column format asks for a right border,
// a vertical line marks the column's right edge; when it makes the column
// resizable, the user drags that edge, in the rows themselves, to change
// the width. Dragging the edge neither chooses a row nor closes the pop-up.

#include <QTreeView>

namespace qtdisplay {

class DropListView : public QTreeView {
    Q_OBJECT
public:
    explicit DropListView(QWidget* parent = nullptr);

    // Must be called once the combo box has taken the view as its own, so
    // that the edge is handled before the combo box's pop-up sees a click.
    void watchEdge();
    // `width` in pixels; applied only when it differs from the last width
    // given, so that a width the user dragged stays across redraws.
    void setColumn(int width, bool border, bool resizable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The x of the column's right edge in the viewport: where the line is drawn.
    int edge() const;
    bool nearEdge(int x) const;

    int m_declaredWidth = -1;
    bool m_border = false;
    bool m_resizable = false;
    bool m_dragging = false;
};

}
