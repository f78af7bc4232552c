/*
 * Draws a one-column list whose right edge can be marked by a line and dragged. The hidden header
 * still holds the width: setColumn() and a drag write it there, and edge() reads it back for the
 * hit test and the painting. The drag runs in the viewport filter that watchEdge() installs, with
 * m_dragging set from press to release.
 */
#include "DropListView.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace qtdisplay {

namespace {

// How far from the edge, in pixels, a press still takes the edge.
constexpr int kGrip = 3;
constexpr int kNarrowest = 8;

}

DropListView::DropListView(QWidget* parent)
    : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    header()->hide();
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(kNarrowest);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
}

void DropListView::watchEdge()
{
    // Qt runs the filter added last first, so adding it again puts this one ahead of those already
    // there.
    viewport()->removeEventFilter(this);
    viewport()->installEventFilter(this);
}

void DropListView::setColumn(int width, bool border, bool resizable)
{
    m_border = border;
    m_resizable = resizable;
    header()->setSectionResizeMode(0, resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    // A width dragged from 100 to 140 survives another call with 100, while a call with 120
    // replaces it; zero or less leaves the size alone.
    if (width > 0 && width != m_declaredWidth) {
        m_declaredWidth = width;
        header()->resizeSection(0, width);
    }
    viewport()->update();
}

int DropListView::edge() const { return header()->sectionViewportPosition(0) + header()->sectionSize(0) - 1; }

// With the column at 0 and 120 wide, the edge is at 119 and presses from 116 to 122 take it.
bool DropListView::nearEdge(int x) const { return m_resizable && std::abs(x - edge()) <= kGrip; }

// Filters the viewport ahead of the combo box's pop-up, which would take
// the release of a drag for the choice of a row.
bool DropListView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != viewport())
        return QTreeView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && nearEdge(mouse->position().toPoint().x())) {
            m_dragging = true;
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int x = mouse->position().toPoint().x();
        if (m_dragging) {
            int left = header()->sectionViewportPosition(0);
            // Undoes edge(), so that the edge lands under the pointer: with left at 0, x 150 gives
            // width 151, and x 2 is held at 8.
            header()->resizeSection(0, std::max(kNarrowest, x - left + 1));
            viewport()->update();
            return true;
        }
        if (nearEdge(x))
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            return true;
        }
        break;
    case QEvent::Leave:
    case QEvent::Hide:
        // A pop-up hidden in mid-drag must not still be dragging when it opens again.
        m_dragging = false;
        viewport()->unsetCursor();
        break;
    default: break;
    }
    return QTreeView::eventFilter(watched, event);
}

void DropListView::paintEvent(QPaintEvent* event)
{
    // The rows go first, or they would paint over the line.
    QTreeView::paintEvent(event);
    if (!m_border)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Dark));
    int x = edge();
    painter.drawLine(x, 0, x, viewport()->height() - 1);
}

}
