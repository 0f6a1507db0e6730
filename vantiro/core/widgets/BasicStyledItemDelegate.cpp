/*
 * Paints from a copy of the option, with the focus flag cleared, because the caller's option is
 * const.
 */
#include "BasicStyledItemDelegate.h"

void BasicStyledItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}
