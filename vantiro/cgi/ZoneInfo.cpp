/*
 * Compares zones over all their fields and turns camera reply text into zones or a zone count,
 * where unreadable text gives fewer zones or 0 instead of an error.
 */
#include "ZoneInfo.h"

#include <QStringList>

bool ZoneInfo::operator==(const ZoneInfo &other) const
{
    return zoneIndex == other.zoneIndex && x == other.x && y == other.y && width == other.width &&
           height == other.height && isFocus == other.isFocus && srcWidth == other.srcWidth &&
           srcHeight == other.srcHeight && scaleX == other.scaleX && scaleY == other.scaleY;
}

QList<ZoneInfo> ZoneInfo::parseZoneReply(const QString &text)
{
    // With "focus:1", "zone[0]:5,6,7,8" and "zone[1]:1,2,3,4" on three lines, piece 0 ends in
    // "zone[0" and piece 1 is "5,6,7,8" plus the next line's "zone[1". Numbers therefore stop at
    // the first newline; without one, left(-1) keeps the whole piece.
    const QStringList parts = text.split(QStringLiteral("]:"), Qt::KeepEmptyParts);

    int focus = -1;
    const int focusAt = parts.first().indexOf(QLatin1String("focus:"));
    if (focusAt >= 0) {
        const QString rest = parts.first().mid(focusAt + 6);
        bool ok = false;
        const int value = rest.left(rest.indexOf(QLatin1Char('\n'))).trimmed().toInt(&ok);
        if (ok)
            focus = value;
    }

    QList<ZoneInfo> zones;
    for (int i = 1; i < parts.size() && zones.size() < MaxZones; ++i) {
        const QString &part = parts.at(i);
        const QStringList numbers = part.left(part.indexOf(QLatin1Char('\n'))).split(QLatin1Char(','));
        if (numbers.size() < 4)
            continue;
        int values[4] = {};
        bool allNumbers = true;
        for (int n = 0; n < 4 && allNumbers; ++n)
            values[n] = numbers.at(n).trimmed().toInt(&allNumbers);
        if (!allNumbers)
            continue;
        ZoneInfo zone;
        // Counted by position, not by the k in "zone[k]": if the second of three lines is skipped,
        // the indexes are 0 and 2. A focus of -1 equals none of them.
        zone.zoneIndex = i - 1;
        zone.x = values[0];
        zone.y = values[1];
        zone.width = values[2];
        zone.height = values[3];
        zone.isFocus = zone.zoneIndex == focus;
        zones.append(zone);
    }
    return zones;
}

int ZoneInfo::parseZoneCount(const QString &textAfterKey)
{
    bool ok = false;
    const int count = textAfterKey.trimmed().toInt(&ok);
    if (!ok || count < 0)
        return 0;
    return qMin(count, MaxZones);
}
