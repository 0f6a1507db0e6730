#pragma once

#include "MsgStruct.h"

#include <QObject>
#include <QString>

class MsgHandler;

// The receiver of one listening component: lives on a thread of its own and
// relays every bus message to its component. Holds a reference to the bus.
class MsgReciverObj : public QObject
{
    Q_OBJECT

public:
    explicit MsgReciverObj(const QString &tag, QObject *parent = nullptr);
    ~MsgReciverObj() override;

    MsgHandler *getHandler() const { return handler; }
    QString getTag() const { return tag; }

    // Moves this object to thread (call on the object's current thread) and
    // connects the bus to it; the component then connects emitGetMsgNotify to
    // its own handler slot.
    void listenOn(QThread *thread);

public slots:
    void receiveMsgNotify(MsgStruct &msgData);

signals:
    void emitGetMsgNotify(MsgStruct &msgData);

private:
    QString tag;
    MsgHandler *handler = nullptr;
};
