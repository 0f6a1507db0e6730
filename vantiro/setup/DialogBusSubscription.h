#pragma once

#include <MsgStruct.h>

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>

class MsgHandler;
class MsgReciverObj;

// The message-bus subscription of a setup dialog: a QThread of its own with a
// MsgReciverObj on it, and the acquire / release of each notice around the
// dialog's handler, which runs queued on the GUI thread. A notice that can no
// longer be acquired is logged and shown in an "Error" box. The destructor
// quits the thread and waits for it, then deletes the receiver.
class DialogBusSubscription : public QObject
{
    Q_OBJECT

public:
    // Called with a notice while it is held; only for notices acquired.
    using Handler = std::function<void(MsgStruct &)>;

    // tag: the receiver's tag and the class name in log texts ("<tag>::handleMsgStructNotify").
    DialogBusSubscription(const QString &tag, QObject *owner, Handler handler);
    ~DialogBusSubscription() override;

    // Stops passing notices on (a closing dialog); the thread still runs.
    void disconnectBus();
    MsgReciverObj *receiver() const { return msgReceiver; }

private:
    void handleMsgStructNotify(MsgStruct &msgData);

    QString tag;
    Handler handler;
    QThread thread;
    MsgReciverObj *msgReceiver = nullptr;
    MsgHandler *msgHandler = nullptr;
};
