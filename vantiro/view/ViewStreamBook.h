#pragma once

#include "PTZDevice.h"
#include "RtspClientSession.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

class AudioDeviceManager;
class FreeRtspResourceThread;

// The live view's RTSP sessions: at most one live session per camera, made or
// reused in a stream mode, their decode modes, the frames taken for painting,
// and sessions let go on a release thread so that nothing waits for one.
//
// GUI thread (the thread the sessions live on); the session list is guarded so
// that a look-up from a nested call stays consistent.
class ViewStreamBook : public QObject
{
    Q_OBJECT

public:
    // Stream mode of a session kept only for its recording.
    static constexpr int RecordingOnlyMode = 5;

    // What became of the frames the sessions announced.
    struct FrameCounters
    {
        int notices = 0;         // image notices taken
        int staleNotices = 0;    // dropped: no session, closing or replaced
        int painted = 0;         // images painted (each on one or two tiles)
        int dropped = 0;         // images dropped by taking the newest
        int guiScaled = 0;       // tile pictures scaled on the GUI thread
        int imagesDiscarded = 0; // images of recording-only sessions
    };

    // audioSink receives the sessions' audio (may be null; not owned).
    explicit ViewStreamBook(AudioDeviceManager *audioSink, QObject *parent = nullptr);
    // Every session goes to the release thread, which ends once they are deleted.
    ~ViewStreamBook() override;

    // "rtsp://<account>:<password>@<cameraIP>/live_st1", both percent-encoded.
    static QString rtspUrl(const PTZDevice &device);
    // The first session of did, closing or not; null without one.
    static RtspClientSession *sessionByDeviceId(const QList<RtspClientSession *> &sessions, int did);
    RtspClientSession *sessionByDeviceId(int did) const;
    // The first session of did has a recording file open.
    bool hasRecordingSession(int did) const;
    // The object is one of the listed sessions (compared by address only).
    bool isListed(const QObject *session) const;
    QList<RtspClientSession *> sessions() const;
    FreeRtspResourceThread *releaseThread() const { return freeThread; }

    // The session of did that is not closing, logged as reused; null without one.
    RtspClientSession *reuse(int did);
    // reuse(did), or a new session started in streamMode (0 one camera, 1
    // four, 2 sixteen, 5 recording only); *created tells which.
    RtspClientSession *open(int did, const QString &url, int streamMode, bool *created = nullptr);

    // No more frames, failures or recording notices from the session.
    void disconnectSession(RtspClientSession *session);
    // Hands the first session of did to the release thread; false without
    // one. *wasRecording tells whether it had a recording file open.
    bool release(int did, bool *wasRecording = nullptr);
    // Every session; unless closing, a recording one stays in recording-only mode.
    void releaseAll(bool closing);

    // The grid's decode modes: the selected camera's session in full.
    void setGridDecodeModes(int gridMode, int selectedDid);
    // The full view of did: its session decodes every frame with sound, the
    // others only key frames without sound. did's first session, or null.
    RtspClientSession *focusFullView(int did);

    // The frame announced by (did, objId), when its session is still live:
    // the newest when more than a second's worth waits; nothing for a
    // recording-only session. The session, or null when nothing is to be painted.
    RtspClientSession *takeFrame(int did, int objId, QImage &image);
    void countPainted() { ++frameCount.painted; }
    void countGuiScaled() { ++frameCount.guiScaled; }
    FrameCounters frameCounters() const { return frameCount; }

    // The size a camera's pictures are wanted at (empty when not shown), and
    // whether pictures are wanted at all (the view can be seen).
    void setOutputSizeSource(std::function<QSize(int did)> source) { outputSizeOf = std::move(source); }
    void setPicturesWanted(bool wanted);
    // Frames scaled on the decode threads; off, full frames reach the GUI thread.
    void setDecodeThreadScaling(bool on);
    void updateOutputSize(RtspClientSession *session);
    void updateOutputSizes();

signals:
    void frameNotice(int did, int objId);
    // from is the reporting session, which may have been let go since.
    void sessionFailed(QObject *from, int did, RtspClientSession::RtspErrorCode errorCode);
    void audioReady(int did, int objId);
    void recordingChanged();

private:
    RtspClientSession *liveSession(int did) const;
    void handOver(const QList<RtspClientSession *> &released);
    void relayFailure(RtspClientSession *session, int objId, int did,
                      RtspClientSession::RtspErrorCode errorCode);

    AudioDeviceManager *audioSink = nullptr;
    mutable QMutex sessionMutex;
    // Creation order, owned; at most one per did that is not closing.
    QList<RtspClientSession *> sessionList;
    // Released sessions are deleted there; it outlives the book.
    FreeRtspResourceThread *freeThread = nullptr;
    std::function<QSize(int)> outputSizeOf;
    bool picturesWanted = false;
    bool decodeThreadScaling = true;
    FrameCounters frameCount;
};
