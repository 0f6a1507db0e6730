#pragma once

#include <QMetaType>
#include <QString>

// One NDI source group: a row of Vantiro's table NDIGroupInfo, and an entry of
// the NDI link's group bodies (types 16 and 17), which carry uid and name only.
class NDIGroupInfo
{
public:
    // -1 until the row exists.
    int uid = -1;
    QString name;
    QString remark;

    bool operator==(const NDIGroupInfo &other) const
    {
        return uid == other.uid && name == other.name && remark == other.remark;
    }
    bool operator!=(const NDIGroupInfo &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(NDIGroupInfo)
