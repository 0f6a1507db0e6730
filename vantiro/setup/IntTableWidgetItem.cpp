/*
 * Orders table cells by meaning rather than by spelling: operator< hands both cell texts to
 * lessThan, which tries IPv4, then whole numbers, then plain text.
 */
#include "IntTableWidgetItem.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QStringList>

namespace {
bool isIPv4Text(const QString &text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}
} // namespace

bool IntTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    return lessThan(text(), other.text());
}

bool IntTableWidgetItem::lessThan(const QString &a, const QString &b)
{
    if (isIPv4Text(a) && isIPv4Text(b)) {
        // Empty parts are kept so both lists line up part by part.
        const QStringList partsA = a.split(QLatin1Char('.'));
        const QStringList partsB = b.split(QLatin1Char('.'));
        const int count = qMax(partsA.size(), partsB.size());
        for (int i = 0; i < count; ++i) {
            const qlonglong valueA = i < partsA.size() ? partsA.at(i).toLongLong() : 0;
            const qlonglong valueB = i < partsB.size() ? partsB.at(i).toLongLong() : 0;
            if (valueA != valueB)
                return valueA < valueB;
        }
    }
    bool numberA = false;
    bool numberB = false;
    const qlonglong valueA = a.toLongLong(&numberA);
    const qlonglong valueB = b.toLongLong(&numberB);
    // One non-number, as in "9" and "abc", sends the pair to the text comparison.
    if (numberA && numberB)
        return valueA < valueB;
    return a < b;
}
