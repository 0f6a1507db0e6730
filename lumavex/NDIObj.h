#pragma once

#include "NDIAudioBlock.h"
#include "NdiRuntime.h"

#include <NdiLinePacer.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class NDIAudioReceiver;
class NDIVideoObj;

// One NDI source received for one device id (did): owns the runtime receiver,
// captures video on its own thread and hands each frame to its writer
// (NDIVideoObj, video thread) for the shared-memory segment
// "Vantiro_<uid>_<did>", and runs its audio part (NDIAudioReceiver, audio
// thread). It reports arriving video, audio and failures only through signals
// (codes of emitRunFailEvent: NDIErrorCode; Video_Refused, a frame that fails
// its checks or a segment the writer refuses as not this user's alone, ends
// the capture loop; Segment_Unavailable, the system gives no segment for the
// frames, is raised once and the writer goes on trying with each frame).
//
// A connection the runtime reports lost (its connection count falls to 0
// after it was up, before or after the first frame) is made again with
// recv_connect, to the source of that NDI name as the engine lists it now
// (when listed, else as soon as it is listed again); so is one that is not up
// when the capture time-out passes without a frame (it may have come and gone
// unseen). The capture time-out then counts from that reconnection, so the did
// fails (code 1) only when the reconnection brings no frame either. Further
// losses before a frame reconnect as well but give no more time.
//
// The first loss after a connection that held is made again at once. A
// sender that drops every connection soon after it came is backed off: each
// further loss in a row waits longer before connecting again (Timing), until
// a connection holds. The lines of each loss (lost, connected again, frames
// again) are written at most once a period each, with how many there were
// since the last one written.
//
// Life: created idle by the engine, started by initResource, asked to stop by
// readyToClose; once its capture loop has ended (or at once when it never
// ran) it deletes itself later on the thread that owns it, after its own
// thread has finished. The destructor stops the writer and the audio part,
// joins their threads and only then destroys the runtime receiver.
//
// Threads: the engine's thread calls every operation; the capture thread,
// the video thread and the audio thread read the atomics below.
class NDIObj : public QThread
{
    Q_OBJECT

public:
    // Time-outs and waits; tests shorten them.
    struct Timing
    {
        int captureTimeoutMs = 5000;
        // While no frame comes, the connection count is looked at this often
        // (the longest single capture wait); with frames, at most this often.
        int connectionCheckMs = 200;
        // Destruction: waits for the writer loop to end ...
        int writerWaitTries = 12;
        int writerWaitMs = 10;
        // ... and for the audio loop, processing events between the slices.
        int audioWaitTries = 1000;
        int audioWaitMs = 100;
        // PTZ support asked again once frames come: every ptzAskMs until the
        // runtime says true, for ptzSettleMs at most.
        int ptzAskMs = 250;
        int ptzSettleMs = 3000;
        // Each of the three lines of a loss at most once per this; the others
        // are counted into the next one written.
        int lossLineMs = 60000;
        // A connection up this long holds: the next loss is made again at once.
        int connectionHeldMs = 10000;
        // The second loss in a row of connections that did not hold waits
        // this long before connecting again, each further one twice as long
        // up to the maximum. The silence of a wait counts towards the capture
        // time-out: the maximum stays well below it, so that a sender that
        // gives frames with each connection does not fail the did.
        int reconnectBackoffMs = 500;
        int reconnectBackoffMaxMs = 2000;
    };

    static constexpr int DefaultSpeedStep = 9;
    static constexpr float DefaultZoomFactor = 0.5f;
    // The runtime's colour format asked for: BGRX, or BGRA with alpha.
    static constexpr NDIlib_recv_color_format_e ColorFormat = NDIlib_recv_color_format_BGRX_BGRA;

    NDIObj(const NdiSourceList &sources, int ndiIndex, const QString &ip, int did, int bandwidth,
           const NdiRuntime *runtime = NdiRuntime::instance(), QObject *parent = nullptr);
    ~NDIObj() override;

    // Before initResource.
    void setTiming(const Timing &timing) { this->timing = timing; }
    const Timing &getTiming() const { return timing; }

    // Makes the runtime receiver, connects it to the source at ndiIndex and
    // starts the writer, the audio part and the capture loop. A receiver that
    // cannot be made (or an index outside sources) leaves the object idle: no
    // thread runs and nothing is reported.
    void initResource(const NdiSourceList &sources, int ndiIndex);
    // Asks every loop to end: the capture loop at its next check (at most one
    // capture time-out later); an idle receiver is scheduled for deletion at once.
    void readyToClose();
    // The oldest queued audio block; false when none or there is no audio part.
    bool takeAudioData(NDIAudioBlock &out);
    // The engine's audio forwarding switch (this receiver's flag and its audio part's).
    void setAudioPlay(bool on);
    bool isAudioPlay() const { return audioPlay.load(); }
    // Format of the last queued audio block; false without an audio part.
    bool getAudioFormat(int *sampleCount, int *channelCount, int *sampleRate) const;

    int getFps() const { return fps.load(); }
    int getWidth() const { return width.load(); }
    int getHeight() const { return height.load(); }
    int getUid() const { return uid; }
    int getDid() const { return did; }
    int getNdiIndex() const { return ndiIndex.load(); }
    QString getIp() const { return ip; }
    bool isStopRequested() const { return stopRequested.load(); }
    bool isStarted() const { return started.load(); }
    bool isRunFinish() const { return runFinished.load(); }
    // 1 after a captured frame, 0 after a capture that timed out.
    int getFramesArriving() const { return framesArriving.load(); }
    // The runtime's last answer whether the source takes PTZ.
    bool isPtzSupported() const { return ptzSupported.load(); }
    // The engine's sources now (any thread): where a lost connection goes
    // again, the source with this receiver's NDI name; none with that name:
    // not listed, and a lost connection waits for it.
    void updateListing(const NdiSourceList &sources);
    // Connections made again after a loss, and whether the source is listed
    // now (updateListing), for checks.
    int getReconnects() const { return reconnects.load(); }
    bool isSourceListed() const;

    // PTZ state kept per receiver; commands go to getReceiverInstance().
    int getSpeedStep() const { return speedStep; }
    void setSpeedStep(int step) { speedStep = step; }
    float getZoomFactor() const { return zoomFactor; }
    // The runtime receiver; null while idle.
    NDIlib_recv_instance_t getReceiverInstance() const { return receiverInstance; }
    const NdiRuntime *getRuntime() const { return runtime; }

    // Why a captured video frame cannot be written; "" when it can: FourCC
    // BGRX or BGRA, width and height 1..8192, pixels present, stride of at
    // least width × 4 bytes (a longer stride is copied row by row).
    static QString checkVideoFrame(const NDIlib_video_frame_v2_t &frame);

    // For checks.
    NDIVideoObj *videoWriter() const { return showVideoObj; }
    NDIAudioReceiver *audioReceiver() const { return audioPart; }

signals:
    void emitRun();
    void getImage(int index, QImage image, int uid);
    void getImageNotify(int deviceDid, int objUid);
    void audioInitReady(int deviceIndex, int uid);
    void audioDataOut(int did, int objNum);
    void emitRunFinished();
    void emitShowVideo();
    void emitStartAudioRecv();
    void emitRunFailEvent(int deviceDid, int errorCode);
    void emitGetObjVideoInfo(int);
    void emitGetObjAudioInfo(int);
    void emitGetVideoInfo(int);
    void emitSetNDITimer();

protected:
    // The video capture loop.
    void run() override;

private:
    // One captured video frame; false when the loop must end (Video_Refused).
    bool handleVideoFrame(const NDIlib_video_frame_v2_t &frame);
    void askPtzOnceConnected();
    // Capture thread: looks at the connection count (every connectionCheckMs,
    // and at once when the runtime reported a status change) and connects
    // again after a loss; true when it did (the capture time-out counts from
    // then).
    bool watchConnection(bool statusChanged);
    // Capture thread, at the capture time-out without a frame: connects again
    // when the runtime has no connection and the source is listed; true when
    // it did.
    bool connectAgainAfterSilence();
    // Capture thread: recv_connect to target, logged.
    void connectAgain(const NdiSource &target);
    // Capture thread: a connection up for connectionHeldMs ends a row of
    // losses; what its lines did not tell yet is told.
    void noteConnectionHeld(const NdiSource &target);
    // The wait before connecting again after the given loss in a row.
    int reconnectWaitMs(int lossInRow) const;
    bool listedSourceNow(NdiSource *out) const;
    // Any capture thread, on a status change: notes a connection that is up.
    void noteConnectionStatus();
    void logRateLimited(int level, const QString &text);
    // Writes text through pacer, with the count since the last line written
    // ("; N <what> since the last line") when lines were held back.
    static void writePaced(NdiLinePacer &pacer, int level, QString text, const char *what);

    static std::atomic<int> uidCounter;

    Timing timing;
    std::atomic<int> framesArriving{0};
    std::atomic<bool> audioPlay{false};
    const QString ip;
    std::atomic<bool> stopRequested{false};
    NDIAudioReceiver *audioPart = nullptr;
    std::atomic<bool> runFinished{false};
    std::atomic<bool> started{false};
    QThread audioThread;
    const int bandwidth;
    NDIVideoObj *showVideoObj = nullptr;
    QThread videoThread;
    std::atomic<int> width{0};
    std::atomic<int> height{0};
    NdiSource source;
    NDIlib_recv_instance_t receiverInstance = nullptr;
    const int uid;
    std::atomic<int> ndiIndex;
    const int did;
    std::atomic<int> fps{-1};
    int speedStep = DefaultSpeedStep;
    float zoomFactor = DefaultZoomFactor;

    const NdiRuntime *runtime;
    // Capture thread only.
    bool firstFrame = true;
    // Segment_Unavailable raised (once per receiver).
    bool segmentFailureSaid = false;
    QElapsedTimer windowClock;
    int framesInWindow = 0;
    QElapsedTimer lineClock;
    // Since the first frame; since the last question.
    QElapsedTimer ptzClock;
    QElapsedTimer ptzAsked;
    bool ptzSettled = false;
    std::atomic<bool> ptzSupported{false};

    // The listed source of this receiver's NDI name (updateListing).
    mutable QMutex listingMutex;
    NdiSource listedSource;
    bool sourceListed = false;
    std::atomic<int> reconnects{0};
    // A status change found the connection up (noteConnectionStatus).
    std::atomic<bool> connectionSeenUp{false};
    // Capture thread only: the runtime counted a connection since the last
    // connect; a lost one waits for its source to be listed; when the count
    // was looked at last.
    bool connectionUp = false;
    bool reconnectPending = false;
    QElapsedTimer connectionClock;
    QElapsedTimer lostClock;
    // Capture thread only: since the count was first seen up after the last
    // connect; losses in a row of connections that did not hold; when a
    // pending reconnection may be made.
    QElapsedTimer upClock;
    int lossesInRow = 0;
    QDeadlineTimer reconnectAt;
    NdiLinePacer lostLines{0};
    NdiLinePacer againLines{0};
    NdiLinePacer framesAgainLines{0};
};
