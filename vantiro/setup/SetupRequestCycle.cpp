#include "SetupRequestCycle.h"

#include <AppLog.h>

#include <QThread>

#include <atomic>

namespace {

#ifdef QT_NO_DEBUG
std::atomic<bool> wrongThreadFatal{false};
#else
std::atomic<bool> wrongThreadFatal{true};
#endif

} // namespace

namespace SetupRequestCycle {

ReplySignal replySignalFor(int msgType)
{
    switch (msgType) {
    case MsgKind::DeviceEdit:
        return &StackedWidgetSetup::replyDeviceChangeResult;
    case MsgKind::GroupEdit:
        return &StackedWidgetSetup::replyGroupChangeResult;
    case MsgKind::AccountEdit:
        return &StackedWidgetSetup::replyAccountChangeResult;
    case MsgKind::GroupDevices:
        return &StackedWidgetSetup::replyGroupDeviceChangeResult;
    default:
        return nullptr;
    }
}

void setWrongThreadFatal(bool fatal)
{
    wrongThreadFatal = fatal;
}

bool onFrameThread(const QObject *frame, const char *method)
{
    if (QThread::currentThread() == frame->thread())
        return true;
    // The request's data lives on the caller's stack and the tables belong to
    // the GUI thread: a call from elsewhere is a fault of the caller.
    const QString text = QStringLiteral("StackedWidgetSetup::%1 ; called on another thread than the setup "
                                        "pages' own, dropped")
                             .arg(QLatin1String(method));
    if (wrongThreadFatal)
        qFatal("%s", qPrintable(text));
    appLog(2, text);
    return false;
}

} // namespace SetupRequestCycle
