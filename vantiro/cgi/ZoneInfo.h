#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One tracking zone of a camera, as the per-camera CGI session reads it.
class ZoneInfo
{
public:
    // The picture size the zone coordinates of a camera refer to.
    static constexpr int SourceWidth = 1920;
    static constexpr int SourceHeight = 1080;
    // More zones than this in a reply are not believed: the rest is dropped.
    static constexpr int MaxZones = 64;

    int zoneIndex = 0; // position in the camera's reply, from 0
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool isFocus = false;
    int srcWidth = SourceWidth;
    int srcHeight = SourceHeight;
    // Filled by the live view when it draws the zones.
    double scaleX = 1.0;
    double scaleY = 1.0;

    bool operator==(const ZoneInfo &other) const;
    bool operator!=(const ZoneInfo &other) const { return !(*this == other); }

    // The zones of a "GetTrackingDetectZone" answer ("focus:N" then lines
    // "zone[k]:x,y,w,h"), in reply order. A line without four numbers is
    // skipped (its position still counts); at most MaxZones zones; a reply
    // without "focus:" marks no zone as the focus.
    static QList<ZoneInfo> parseZoneReply(const QString &text);
    // The zone count after "trk_detect_num,3=": a decimal number with white
    // space around it, else 0; clamped to 0..MaxZones.
    static int parseZoneCount(const QString &textAfterKey);
};

Q_DECLARE_METATYPE(ZoneInfo)
Q_DECLARE_METATYPE(QList<ZoneInfo>)
