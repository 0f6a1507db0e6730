#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One bed-binding row: which hospital bed (and patient) a camera watches, and
// its two switches. A plain value, copied freely.
struct OrvenaInfo
{
    int uid = -1; // row key, given by the database when the row is added
    int did = -1; // device id of the bound camera
    bool warningEnable = false;
    bool bindingEnable = false;
    QString areaCode;
    QString areaName;
    QString bedNo;
    QString chartNo; // key of the patient's ventilator records
    QString ipdNo;
    QString patientName;

    bool operator==(const OrvenaInfo &other) const
    {
        return uid == other.uid && did == other.did && warningEnable == other.warningEnable &&
               bindingEnable == other.bindingEnable && areaCode == other.areaCode &&
               areaName == other.areaName && bedNo == other.bedNo && chartNo == other.chartNo &&
               ipdNo == other.ipdNo && patientName == other.patientName;
    }
    bool operator!=(const OrvenaInfo &other) const { return !(*this == other); }
};

using OrvenaInfoList = QList<OrvenaInfo>;

Q_DECLARE_METATYPE(OrvenaInfo)
