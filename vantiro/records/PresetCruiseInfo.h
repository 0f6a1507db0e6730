#pragma once

#include <QMetaType>
#include <QStringList>

// The preset cruise of one device, a row of table PresetCruise.
class PresetCruiseInfo
{
public:
    // -1 until the row exists.
    int uid = -1;
    int did = 0;
    bool enable = false;
    // One step per entry; stored joined with "#".
    QStringList cruise;
};

Q_DECLARE_METATYPE(PresetCruiseInfo)
