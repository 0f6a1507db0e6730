#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One camera as the host hands it to the bed-binding dialog. The three working
// flags are filled by the dialog from the binding table; the host may leave them
// false.
struct MedicalDeviceInfo
{
    int did = -1;
    QString name;
    QString ipAddress;
    QString fwVersion;
    bool warningEnable = false;
    bool bindingEnable = false;
    bool bindingEditable = false;
};

Q_DECLARE_METATYPE(MedicalDeviceInfo)
