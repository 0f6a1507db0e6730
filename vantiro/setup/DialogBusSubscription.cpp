/*
 * Carries bus notices from a receiver on its own thread to a dialog's handler on the GUI thread.
 * Each notice is acquired by its id before the handler sees it and released afterwards. A null
 * msgHandler marks the subscription as ended, and handleMsgStructNotify() checks it before and
 * after the handler.
 */
#include "DialogBusSubscription.h"

#include <AppLog.h>
#include <MsgHandler.h>
#include <MsgReciverObj.h>
#include <TemplateUtil.h>
#include <WidgetUtil.h>

DialogBusSubscription::DialogBusSubscription(const QString &tag, QObject *owner, Handler handler)
    : QObject(owner), tag(tag), handler(std::move(handler))
{
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();
    thread.setObjectName(tag);
    msgReceiver = new MsgReciverObj(tag);
    msgReceiver->listenOn(&thread);
    thread.start(QThread::InheritPriority);
    // Queued onto this object's (the GUI) thread; the notice stays valid while held.
    connect(msgReceiver, &MsgReciverObj::emitGetMsgNotify, this,
            &DialogBusSubscription::handleMsgStructNotify);
}

DialogBusSubscription::~DialogBusSubscription()
{
    // Notices stop first, then the thread, and the receiver goes last, when no code can still be
    // running on its thread. The wait is also needed because destroying a running QThread aborts
    // the program.
    disconnectBus();
    // The receiver's loop ends by itself once quit; never terminated.
    thread.quit();
    thread.wait();
    delete msgReceiver;
    msgReceiver = nullptr;
}

// May be called repeatedly; the destructor calls it again after a dialog has.
void DialogBusSubscription::disconnectBus()
{
    if (msgReceiver)
        disconnect(msgReceiver, &MsgReciverObj::emitGetMsgNotify, this,
                   &DialogBusSubscription::handleMsgStructNotify);
    if (msgHandler) {
        TemplateUtil<MsgHandler>::release(msgHandler);
        msgHandler = nullptr;
    }
}

void DialogBusSubscription::handleMsgStructNotify(MsgStruct &msgData)
{
    // A call queued before disconnectBus() still arrives after it and is dropped here.
    if (!msgHandler)
        return;
    const QString where = tag + QStringLiteral("::handleMsgStructNotify");
    if (!msgHandler->accquireData(msgData.msgId)) {
        appLog(2, QStringLiteral("%1 ; msgHandler->accquireData(%2) false !!").arg(where).arg(msgData.msgId));
        WidgetUtil::showMessage(
            QStringLiteral("Error"),
            QStringLiteral("%1 ; msgHandler->accquireData(%2) false !!").arg(where).arg(msgData.msgId),
            nullptr);
        return;
    }
    appLog(7, QStringLiteral("[%1] msgType=[%2] subMsgType=[%3] thread Id=[0x%4]")
                  .arg(where)
                  .arg(msgData.msgType)
                  .arg(msgData.subMsgType)
                  .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()), 0, 16));
    // A notice without data skips the handler but is still released below.
    if (handler && msgData.data)
        handler(msgData);
    // The handler may have run a nested event loop; the bus may be gone by now.
    appLog(7, QStringLiteral("[%1] msgHandler->releaseData(%2)").arg(where).arg(msgData.msgId));
    if (msgHandler)
        msgHandler->releaseData(msgData.msgId);
}
