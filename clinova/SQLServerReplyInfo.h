#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// The answer to one ventilator-record query of a camera, as the host receives it
// through Clinova::replyConnectSQLServerState. Registered with the meta-type
// system as "SQLServerReplyInfo" so that it can travel through queued signals.
struct SQLServerReplyInfo
{
    // Local time at which the request was taken up.
    QDateTime queryTime;
    // 0 success; 0xC0000005 no SQL Server connection; 0xC0000004 the statement
    // failed; 0xC0000002 no data. Any other value than 0 is a failure.
    int resultCode = 0;
    int did = -1;
    // The full record text; on failure the failure message.
    QString medicalRecordText;
    // The short text for the camera view; on failure the same failure message.
    QString cameraViewText;
    // The host is to draw the red warning border; always true on failure.
    bool needRedWarning = false;
};

Q_DECLARE_METATYPE(SQLServerReplyInfo)
