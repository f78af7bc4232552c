#include "DropList.h"

#include "ColumnDelegate.h"
#include "DialogUnits.h"
#include "DisplayStyle.h"
#include "DropListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace qtdisplay {

namespace {

std::vector<std::string> rowTexts(const rt::ControlSnapshot& c)
{
    std::vector<std::string> out;
    for (const auto& row : c.rows)
        out.push_back(row.text);
    return out;
}

}

DropList::DropList(QWidget* parent)
    : QComboBox(parent)
{
    // A list-style pop-up, which keeps to the declared number of rows: the
    // display's style says so, else a style sheet.
    if (!DisplayStyle::forApplication())
        setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    m_delegate = new ColumnDelegate(this);
    // QComboBox says "activated" for a row chosen in the open list and also
    // for each step over the closed one.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_choosing)
            emit rowAccepted(index + 1);
        else
            emit rowSelected(index + 1);
    });
}

void DropList::setRows(const rt::ControlSnapshot& c, const rt::ControlSnapshot* before, int indent, int columnWidth)
{
    QSignalBlocker quiet(this);
    setMaxVisibleItems(c.dropRows > 0 ? c.dropRows : 10);
    m_delegate->setIndent(indent);
    bool rowsChanged = !before || rowTexts(*before) != rowTexts(c);
    if (rowsChanged) {
        clear();
        for (const auto& row : c.rows)
            addItem(fromCp1252(pictured(row.text, c.format.picture)));
    }
    m_columnWidth = columnWidth;
    m_border = c.format.rightBorder;
    m_resizable = c.format.resizable;
    if (m_view)
        m_view->setColumn(m_columnWidth, m_border, m_resizable);
    if (rowsChanged || before->choice != c.choice)
        setCurrentIndex(static_cast<int>(c.choice) - 1);
}

// Opens at least as wide as the column, so that its right edge can be seen
// and taken; never wider than the screen leaves room for.
void DropList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (currentIndex() >= 0)
            emit rowAccepted(currentIndex() + 1);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// The open list closes before it says which row was chosen; the choice is
// told in the same turn of the event loop.
void DropList::hidePopup()
{
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { m_choosing = false; });
}

void DropList::makeView()
{
    if (m_view)
        return;
    m_view = new DropListView;
    setView(m_view);
    m_view->watchEdge();
    setItemDelegate(m_delegate);
    m_view->setColumn(m_columnWidth, m_border, m_resizable);
    // The pop-up is drawn as the drop-down is.
    if (auto* style = qobject_cast<DisplayStyle*>(this->style()))
        style->take(m_view->window());
}

// QComboBox answers a new style by making its pop-up, to give it the
// style's kind of rows; this one makes its own pop-up, when it opens.
void DropList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::StyleChange && !m_view) {
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

void DropList::showPopup()
{
    makeView();
    m_choosing = true;
    QComboBox::showPopup();
    QWidget* popup = m_view->window();
    if (popup == window())
        return;
    // A few pixels beyond the edge set the line apart from the frame and
    // leave room to take the edge from either side.
    constexpr int kBeyondEdge = 4;
    int chrome = popup->width() - m_view->viewport()->width();
    int wanted = m_view->header()->length() + kBeyondEdge + chrome;
    if (wanted <= popup->width())
        return;
    if (QScreen* screen = popup->screen())
        wanted = std::min(wanted, screen->availableGeometry().right() + 1 - popup->x());
    if (wanted > popup->width())
        popup->resize(wanted, popup->height());
}

}
