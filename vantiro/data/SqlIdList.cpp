/*
 * Turns id text into query parameters: placeholders must get the size of the list that bind later
 * receives, or the counts differ.
 */
#include "SqlIdList.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

bool SqlIdList::parse(const QString &text, QList<int> &ids)
{
    ids.clear();
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        // "3,,4,3" gives 3 and 4, but "3, ,4" fails: a blank part is not empty and trims to no
        // number.
        const int id = part.trimmed().toInt(&ok, 10);
        if (!ok) {
            ids.clear();
            return false;
        }
        if (!ids.contains(id))
            ids.append(id);
    }
    return true;
}

QString SqlIdList::placeholders(int count)
{
    QString text;
    text.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QLatin1Char('?');
    }
    return text;
}

void SqlIdList::bind(QSqlQuery &query, const QList<int> &ids)
{
    for (const int id : ids)
        query.addBindValue(id);
}
