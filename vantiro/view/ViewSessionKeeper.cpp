// When the view's RTSP sessions are made, let go and tried again.
#include "ViewSessionKeeper.h"

#include "ActionRecording.h"
#include "AppLog.h"
#include "DataHandler.h"
#include "RecordingFileHandler.h"
#include "RecordingFileInfo.h"
#include "ViewStreamBook.h"

#include <QMetaEnum>
#include <QTimer>

ViewSessionKeeper::ViewSessionKeeper(ViewStreamBook *sessions, DataHandler *data, RecordingFileHandler *recording,
                                     QObject *parent)
    : QObject(parent), sessions(sessions), data(data), recording(recording)
{
}

RtspClientSession *ViewSessionKeeper::open(int did, const QString &url, int streamMode)
{
    if (RtspClientSession *session = sessions->reuse(did))
        return session;
    // Selecting may reach the main page, which may show the camera itself:
    // the list is looked at again before a session is made.
    emit aboutToOpen(did);
    bool created = false;
    RtspClientSession *session = sessions->open(did, url, streamMode, &created);
    if (created)
        emit sessionOpened(did);
    return session;
}

void ViewSessionKeeper::release(int did)
{
    bool wasRecording = false;
    // Its last recording notice was disconnected with it.
    if (sessions->release(did, &wasRecording) && wasRecording)
        emit recordingSessionReleased();
}

void ViewSessionKeeper::releaseAll()
{
    sessions->releaseAll(closing);
}

void ViewSessionKeeper::handleFailure(const QObject *from, int did, RtspClientSession::RtspErrorCode errorCode)
{
    appLog(2, QStringLiteral("StackedWidgetView::handleRtspFailed deviceIdx = %1 errorCode = %2")
                  .arg(did)
                  .arg(QString::fromLatin1(
                      QMetaEnum::fromType<RtspClientSession::RtspErrorCode>().valueToKey(errorCode))));
    if (closing) {
        appLog(2,
               QStringLiteral("StackedWidgetView::handleRtspFailed ready to close , return, deviceIdx = %1")
                   .arg(did));
        return;
    }
    // A report queued by a session that has been let go since (replaced,
    // paged away) must not take down the camera's current session. Only the
    // sender's address is compared: the session may be gone.
    if (from && !sessions->isListed(from)) {
        appLog(4, QStringLiteral("StackedWidgetView::handleRtspFailed deviceIdx = %1 from a released "
                                 "session , ignored")
                      .arg(did));
        return;
    }
    emit sessionFailed(did);
    release(did);
    QTimer::singleShot(retryDelayMs, this, [this, did] { retry(did); });
}

void ViewSessionKeeper::retry(int did)
{
    // A retry that comes due after log-out began starts nothing.
    if (closing)
        return;
    RecordingFileInfo info;
    if (recording->getRecordingInfo(did, info) && info.enable) {
        PTZDevice device;
        if (data->getPTZDeviceData(did, device))
            open(did, ViewStreamBook::rtspUrl(device), ViewStreamBook::RecordingOnlyMode);
    }
    emit retryDue(did);
}

void ViewSessionKeeper::handleRecordingAction(int did, int action)
{
    // Nothing starts once log-out began.
    if (closing)
        return;
    PTZDevice device;
    const bool known = data->getPTZDeviceData(did, device);
    RtspClientSession *session = sessions->sessionByDeviceId(did);
    switch (action) {
    case ActionRecording::stop:
        if (session) {
            // Read before the stop: the session's own thread ends the
            // recording at once, and the view must still hear that a
            // recording session went.
            const bool wasRecording = session->isRecording();
            session->setRecordingAction(ActionRecording::stop);
            // Kept only for the recording.
            if (session->streamMode() == ViewStreamBook::RecordingOnlyMode && sessions->release(did) &&
                wasRecording)
                emit recordingSessionReleased();
        }
        break;
    case ActionRecording::start:
        if (session)
            session->setRecordingAction(ActionRecording::start);
        else if (known &&
                 (device.streamStatus == DEVICE_STREAM_ONLY || device.streamStatus == DEVICE_STREAM_USB))
            open(did, ViewStreamBook::rtspUrl(device), ViewStreamBook::RecordingOnlyMode);
        break;
    case ActionRecording::restart:
        if (session)
            session->setRecordingAction(ActionRecording::restart);
        break;
    default:
        break;
    }
}
