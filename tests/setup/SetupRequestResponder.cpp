/*
 * Plays the answering side of the setup frame's request cycle. Each request is copied into a
 * record that outlives the sender's data, may be acted on by the apply hook, and is then answered
 * from the script or the default answer through the reply signal.
 */
#include "SetupRequestResponder.h"

#include <StackedWidgetSetup.h>

#include <QCoreApplication>
#include <QThread>

SetupRequestResponder::SetupRequestResponder(StackedWidgetSetup *frame) : frame(frame)
{
    // A direct connection runs the handler in the emitting thread before the emit returns, so the
    // data pointer can still be read and the thread check reflects the sender.
    connect(frame, &StackedWidgetSetup::requestDataChange, this,
            &SetupRequestResponder::handleSetupDataChange, Qt::DirectConnection);
    connect(this, &SetupRequestResponder::replySetupDataChangeResult, frame,
            &StackedWidgetSetup::receiveDataChangeResult, Qt::DirectConnection);
}

SetupRequestResponder::~SetupRequestResponder() = default;

void SetupRequestResponder::handleSetupDataChange(MsgStruct requestMsg)
{
    Request request;
    request.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    if (!request.onGuiThread)
        ++offThread;
    request.hadData = requestMsg.data != nullptr;
    if (requestMsg.data) {
        switch (requestMsg.msgType) {
        case MsgKind::DeviceEdit:
            request.device = *static_cast<PTZDevice *>(requestMsg.data);
            break;
        case MsgKind::GroupEdit:
            request.group = *static_cast<PTZGroup *>(requestMsg.data);
            break;
        case MsgKind::AccountEdit:
            request.account = *static_cast<PTZAccount *>(requestMsg.data);
            break;
        case MsgKind::GroupDevices:
            request.members = *static_cast<QList<GroupDeviceInfo> *>(requestMsg.data);
            break;
        case MsgKind::DeviceListRequest:
            request.deviceList = *static_cast<DeviceList *>(requestMsg.data);
            break;
        default:
            break;
        }
    }
    request.msg = requestMsg;
    // The pointer belongs to the sender, so the kept record drops it and relies on the copies made
    // above.
    request.msg.data = nullptr;
    if (apply)
        apply(request, requestMsg);
    const Answer answer = script ? script(request) : defaultAnswer;
    seen.append(request);
    // A silent defaultAnswer suppresses the reply even when a script supplied the answer.
    if (!answer.silent && !defaultAnswer.silent)
        emit replySetupDataChangeResult(requestMsg, answer.result, answer.text);
}
