#pragma once

#include <QMetaType>
#include <QString>

// One NDI source group, a row of table NDIGroupInfo.
class NDIGroupInfo
{
public:
    // -1 until the row exists.
    int uid = -1;
    QString name;
    QString remark;
};

Q_DECLARE_METATYPE(NDIGroupInfo)
