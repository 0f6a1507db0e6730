#pragma once

#include <QMetaType>
#include <QString>

// One group of cameras: its members as dids joined by "," and its display position.
class PTZGroup
{
public:
    int gid = 0;
    QString groupName;
    QString ownCamera;
    // 1-based display position; 0 while unset.
    int gOrder = 0;

    bool hasId(int id) const { return gid == id; }
    bool hasGroupName(const QString &name) const { return groupName == name; }
};

Q_DECLARE_METATYPE(PTZGroup)
