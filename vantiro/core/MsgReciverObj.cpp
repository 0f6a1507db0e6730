/*
 * Relays bus messages to one component: the constructor takes a reference to the bus, listenOn
 * connects it, and receiveMsgNotify logs each message and emits it again unchanged.
 */
#include "MsgReciverObj.h"

#include "AppLog.h"
#include "MsgHandler.h"
#include "TemplateUtil.h"

MsgReciverObj::MsgReciverObj(const QString &tagName, QObject *parent) : QObject(parent), tag(tagName)
{
    handler = TemplateUtil<MsgHandler>::acquireInstantiate();
}

MsgReciverObj::~MsgReciverObj()
{
    if (handler)
        TemplateUtil<MsgHandler>::release(handler);
}

void MsgReciverObj::listenOn(QThread *thread)
{
    if (thread)
        moveToThread(thread);
    // The move comes first, and the slot runs on this object's thread, not the bus's. The unique
    // flag keeps a second call from relaying every message twice.
    if (handler)
        connect(handler, &MsgHandler::msgStructNotify, this, &MsgReciverObj::receiveMsgNotify,
                Qt::UniqueConnection);
}

void MsgReciverObj::receiveMsgNotify(MsgStruct &msgData)
{
    appLog(7,
           QStringLiteral("%1 ; call from %2").arg(QStringLiteral("MsgReciverObj::receiveMsgNotify"), tag));
    appLog(7, QStringLiteral("%1 ; emitGetMsgNotify, Data address %2 %3")
                  .arg(QStringLiteral("MsgReciverObj::receiveMsgNotify"))
                  .arg(quintptr(msgData.data), 0, 16)
                  .arg(msgData.msgId));
    emit emitGetMsgNotify(msgData);
}
