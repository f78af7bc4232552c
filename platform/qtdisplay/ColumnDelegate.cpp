#include "ColumnDelegate.h"

#include <QApplication>
#include <QPainter>

#include <cstdlib>

namespace qtdisplay {

void ColumnDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The list marks its focus around its rows (TreeList): a focus frame of
    // the style's over the current row would blur the row's own colours.
    QStyleOptionViewItem unfocused(option);
    unfocused.state &= ~QStyle::State_HasFocus;
    if (m_indent <= 0) {
        QStyledItemDelegate::paint(painter, unfocused, index);
        return;
    }
    QStyleOptionViewItem panel(unfocused);
    initStyleOption(&panel, index);
    panel.text.clear();
    panel.icon = QIcon();
    panel.state &= ~QStyle::State_HasFocus;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &panel, painter, widget);

    QStyleOptionViewItem text(unfocused);
    bool right = option.displayAlignment & Qt::AlignRight || index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
    if (right)
        text.rect.setRight(text.rect.right() - m_indent);
    else
        text.rect.setLeft(text.rect.left() + m_indent);
    QStyledItemDelegate::paint(painter, text, index);
}

QSize ColumnDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    return { size.width() + m_indent, size.height() };
}

Qt::Alignment columnAlignment(char letter)
{
    switch (letter) {
    case 'R':
    case 'D': return Qt::AlignRight | Qt::AlignVCenter;
    case 'C': return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

std::string_view pictured(std::string_view text, const std::string& picture)
{
    if (picture.size() > 1 && (picture[0] == 's' || picture[0] == 'S')) {
        std::size_t n = std::strtoul(picture.c_str() + 1, nullptr, 10);
        if (n > 0 && text.size() > n)
            text = text.substr(0, n);
    }
    auto end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view {} : text.substr(0, end + 1);
}

}
