#pragma once

#include <QTableWidgetItem>

// A table cell that sorts IPv4 addresses by their parts, whole numbers as
// numbers and anything else as text.
class IntTableWidgetItem : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;

    bool operator<(const QTableWidgetItem &other) const override;

    // The comparison on two texts.
    static bool lessThan(const QString &a, const QString &b);
};
