#pragma once

#include "StackedWidgetSetup.h"

#include <MsgStruct.h>

#include <QDialog>
#include <QPointer>
#include <QString>

// The setup area's request-and-reply cycle seen from a dialog: which reply
// signal of the frame answers a request kind, running a dialog inside the
// cycle, and the check that a link of the cycle runs on the frame's thread.
// The frame keeps the cycle's two ends (handleDataChange and
// receiveDataChangeResult) and its reply signals.
namespace SetupRequestCycle {

// The frame's reply signal of a msgType (1, 2, 4, 5), or null when it has none.
using ReplySignal = void (StackedWidgetSetup::*)(MsgStruct, bool, QString);
ReplySignal replySignalFor(int msgType);

// Runs a setup dialog inside the cycle: its request signal goes to the
// frame's handleDataChange and the reply signal of msgType to its reply slot
// (both direct), then exec(); afterwards both links are removed and the
// dialog deleted, so at most the open dialog gets answers. `holder` points to
// the dialog while it runs. Returns exec()'s result (0 when the frame went
// away meanwhile).
template<class D>
int runDialog(StackedWidgetSetup *frame, D *dialog, QPointer<QDialog> &holder,
              void (D::*requestSignal)(MsgStruct), int msgType, void (D::*replySlot)(MsgStruct, bool, QString));

// True on the frame's own thread. Elsewhere the call is a fault of the
// caller: it stops the program (debug builds) or is logged at level 2 and
// dropped (release builds, and tests that check it).
bool onFrameThread(const QObject *frame, const char *method);
void setWrongThreadFatal(bool fatal);

template<class D>
int runDialog(StackedWidgetSetup *frame, D *dialog, QPointer<QDialog> &holder,
              void (D::*requestSignal)(MsgStruct), int msgType, void (D::*replySlot)(MsgStruct, bool, QString))
{
    if (!dialog)
        return 0;
    holder = dialog;
    const QMetaObject::Connection request =
        QObject::connect(dialog, requestSignal, frame, &StackedWidgetSetup::handleDataChange, Qt::DirectConnection);
    QMetaObject::Connection reply;
    if (ReplySignal signal = replySignalFor(msgType))
        reply = QObject::connect(frame, signal, dialog, replySlot, Qt::DirectConnection);
    const QPointer<StackedWidgetSetup> self(frame);
    const QPointer<D> guard(dialog);
    const int result = dialog->exec();
    // The frame may have been destroyed while the dialog ran (it deletes its dialogs).
    if (!self)
        return 0;
    QObject::disconnect(request);
    QObject::disconnect(reply);
    holder.clear();
    delete guard.data();
    return result;
}

} // namespace SetupRequestCycle
