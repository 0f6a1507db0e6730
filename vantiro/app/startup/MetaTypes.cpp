/*
 * Gives Qt's meta-type system each argument type under the name that signals spell, since a queued
 * connection looks the type up by that text before it can store a value for the receiver's thread.
 */
#include "MetaTypes.h"

#include <CgiErrorMsg.h>
#include <CgiFunctionType.h>
#include <CgiLinkData.h>
#include <DeviceList.h>
#include <MsgStruct.h>
#include <PTZDevice.h>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QNetworkAccessManager>

void registerVantiroMetaTypes()
{
    registerMsgStructMetaType(); // "MsgStruct&"
    // Both names alias the one map type Qt already knows (with its iterable view).
    qRegisterMetaType<QMap<int, QList<int>>>("ScheduleMap");
    qRegisterMetaType<QMap<int, QList<int>>>("ScheduleIntMap");
    qRegisterMetaType<CGI_FUNCTION_TYPE>("CGI_FUNCTION_TYPE");
    qRegisterMetaType<CgiErrorMsg>("CgiErrorMsg");
    qRegisterMetaType<PTZDevice>("PTZDevice");
    qRegisterMetaType<DeviceList>("DeviceList");
    // Only the pointer is queued; the manager itself is neither copied nor moved to the receiver's
    // thread.
    qRegisterMetaType<QNetworkAccessManager *>("QNetworkAccessManager *");
    qRegisterMetaType<qint64>("qint64");
    qRegisterMetaType<CgiLinkData>("CgiLinkData");
    qRegisterMetaType<bool>("bool");
    qRegisterMetaType<QDateTime>("QDateTime");
}
