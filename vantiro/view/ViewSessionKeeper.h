#pragma once

#include "RtspClientSession.h"

#include <QObject>
#include <QString>

class DataHandler;
class RecordingFileHandler;
class ViewStreamBook;

// Keeps the view's RTSP sessions going without widgets: a session made or
// reused per camera, a failed one let go and tried again after the retry
// delay, a recording-only session for a recorded camera, the recording
// actions passed to the sessions, and nothing started once log-out began.
// The view shows what it tells (failures, tiles to build again).
//
// GUI thread (the thread the sessions live on).
class ViewSessionKeeper : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultRetryDelayMs = 10000;

    // None is owned; all outlive the keeper.
    ViewSessionKeeper(ViewStreamBook *sessions, DataHandler *data, RecordingFileHandler *recording,
                      QObject *parent = nullptr);

    // The first session of did that is not closing (its mode untouched), or
    // a new one started in streamMode (0 one camera, 1 four, 2 sixteen, 5
    // recording only).
    RtspClientSession *open(int did, const QString &url, int streamMode);
    // Hands the first session of did to the release thread.
    void release(int did);
    // Every session; a recording one stays, in mode 5, unless closing.
    void releaseAll();
    // A session's failure; from is null for a report not sent by a session.
    void handleFailure(const QObject *from, int did, RtspClientSession::RtspErrorCode errorCode);
    // A recording-only session when the camera is recorded, then retryDue.
    void retry(int did);
    // RecordingFileHandler::emitActionRecordingFile: 0 stop, 1 start, 2 restart.
    void handleRecordingAction(int did, int action);

    // Log-out began: failures, retries and recording starts do nothing more.
    void setClosing(bool on) { closing = on; }
    bool isClosing() const { return closing; }
    void setRetryDelay(int ms) { retryDelayMs = ms; }
    int retryDelay() const { return retryDelayMs; }

signals:
    // A session of did is about to be made (after reuse found none).
    void aboutToOpen(int did);
    void sessionOpened(int did);
    // A session with a recording file open was let go.
    void recordingSessionReleased();
    // A listed session of did failed; it is let go after this notice.
    void sessionFailed(int did);
    // The camera's tile is to be built again.
    void retryDue(int did);

private:
    ViewStreamBook *sessions = nullptr;
    DataHandler *data = nullptr;
    RecordingFileHandler *recording = nullptr;
    int retryDelayMs = DefaultRetryDelayMs;
    bool closing = false;
};
