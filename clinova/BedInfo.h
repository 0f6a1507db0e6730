#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

// One bed of a hospital area with its patient, as the outside system's web
// service lists it.
struct BedInfo
{
    QString chartNo;
    QString ipdNo;
    QString bedNo;
    QString patientName;

    bool operator==(const BedInfo &other) const
    {
        return chartNo == other.chartNo && ipdNo == other.ipdNo && bedNo == other.bedNo &&
               patientName == other.patientName;
    }
};

using BedInfoList = QList<BedInfo>;
// areaCode -> areaName of the hospital's areas (wards).
using AreaCodeAreaNameMap = QMap<QString, QString>;

Q_DECLARE_METATYPE(BedInfo)
