#pragma once

#include <QStyledItemDelegate>

// An item delegate that never draws the focus frame.
class BasicStyledItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
