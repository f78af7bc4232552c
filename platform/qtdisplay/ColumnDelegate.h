#pragma once

// Draws a list column's cells with the column's indent: the text starts
// that many pixels from the cell's edge (from the right edge for a
// right-aligned column), while the row's background still fills the cell.

#include <QStyledItemDelegate>

#include <string>
#include <string_view>

namespace qtdisplay {

class ColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setIndent(int pixels) { m_indent = pixels; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_indent = 0;
};

// Qt's alignment for a format's letter (L, R, C, D).
Qt::Alignment columnAlignment(char letter);

// A cell's text through the column's picture: "sN" shows at most N
// characters; trailing blanks are clipped.
std::string_view pictured(std::string_view text, const std::string& picture);

}
