#pragma once

#include <QString>
#include <QtGlobal>

// The last VISCA packet sent to one camera address (the sequence registry entry).
struct ViscaCmdRecord
{
    QString ip;         // normalised camera address
    QString viscaCmd;   // the VISCA message as lowercase hex, e.g. "81090438ff"
    quint8 cmdType = 0; // 1 command, 9 inquiry
    quint32 seqNum = 0;
};
