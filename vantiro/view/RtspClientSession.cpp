#include "RtspClientSession.h"

#include "ActionRecording.h"
#include "AppLog.h"
#include "AudioDataItem.h"
#include "AudioDeviceManager.h"
#include "FfmpegLogRouter.h"
#include "MediaFileParams.h"
#include "PictureScaler.h"
#include "RecordingFileHandler.h"
#include "RecordingFileInfo.h"
#include "RecordingFileName.h"
#include "TemplateUtil.h"
#include "WriteFileObj.h"

#include <QElapsedTimer>
#include <QList>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <QUrl>

#include <libyuv.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

QMutex timingMutex;
RtspClientSession::Timing timingDefaults;

QMutex objCounterMutex;
int objCounter = 0;

std::atomic<int> liveResources{0};

// Monotonic milliseconds shared by the session's thread and the watch timer.
qint64 monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

int takeObjCounter()
{
    QMutexLocker lock(&objCounterMutex);
    const int n = objCounter;
    objCounter = n >= RtspClientSession::MaxObjCounter ? 0 : n + 1;
    return n;
}

QString ffmpegError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The largest even size of the frame's aspect that fits target; the frame's own
// size when target is empty or not smaller.
QSize fittedSize(int width, int height, const QSize &target)
{
    if (target.width() <= 0 || target.height() <= 0 || (target.width() >= width && target.height() >= height))
        return QSize(width, height);
    const double scale = qMin(double(target.width()) / width, double(target.height()) / height);
    const int w = qMax(2, int(width * scale) & ~1);
    const int h = qMax(2, int(height * scale) & ~1);
    return QSize(w, h);
}

// Pixel buffers of one session's pictures, used again and again: a picture
// wraps a buffer, and when its last copy goes (in the view, possibly after the
// session) the buffer comes back here, so no picture costs an allocation and
// the page faults of fresh memory. Buffers of another size than the current
// pictures' are freed. Any thread.
struct PicturePool
{
    static constexpr size_t KeepFree = 4;

    QMutex mutex;
    size_t bytes = 0;
    std::vector<uchar *> spare;

    ~PicturePool()
    {
        for (uchar *buffer : spare)
            std::free(buffer);
    }
    uchar *take(size_t size)
    {
        {
            QMutexLocker lock(&mutex);
            if (size != bytes) {
                for (uchar *buffer : spare)
                    std::free(buffer);
                spare.clear();
                bytes = size;
            }
            if (!spare.empty()) {
                uchar *buffer = spare.back();
                spare.pop_back();
                return buffer;
            }
        }
        return static_cast<uchar *>(std::malloc(size));
    }
    void give(uchar *buffer, size_t size)
    {
        {
            QMutexLocker lock(&mutex);
            if (size == bytes && spare.size() < KeepFree) {
                spare.push_back(buffer);
                return;
            }
        }
        std::free(buffer);
    }
};

// What a picture's cleanup needs: its pool (kept alive) and its buffer.
struct PictureLease
{
    std::shared_ptr<PicturePool> pool;
    uchar *buffer = nullptr;
    size_t size = 0;
};

void returnPicture(void *info)
{
    auto *lease = static_cast<PictureLease *>(info);
    lease->pool->give(lease->buffer, lease->size);
    delete lease;
}

// A 32-bit RGB picture of that size over a buffer of the pool; null when no
// memory is left.
QImage pooledPicture(const std::shared_ptr<PicturePool> &pool, const QSize &size)
{
    const size_t bytes = size_t(size.width()) * size_t(size.height()) * 4;
    uchar *buffer = pool->take(bytes);
    if (!buffer)
        return QImage();
    return QImage(buffer, size.width(), size.height(), size.width() * 4, QImage::Format_RGB32, returnPicture,
                  new PictureLease{pool, buffer, bytes});
}

} // namespace

struct RtspClientSession::Private
{
    RtspClientSession *q = nullptr;
    Timing timing;

    int did = 0;
    int objId = 0;
    QString url;
    QString logUrl;
    // Used by the session's thread and cleared by detachAudioSink() under audioSinkMutex.
    QMutex audioSinkMutex;
    AudioDeviceManager *audioSink = nullptr;

    std::atomic<bool> running{false};
    std::atomic<bool> audioReady{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> closing{false};
    // A failure was reported (emitRunFailEvent set stopped); without it a
    // stopped or closing session was let go by its owner.
    std::atomic<bool> failureReported{false};

    // FFmpeg objects: created and freed under resourceMutex; used by the session's thread.
    QMutex resourceMutex;
    bool holdsResources = false;
    AVFormatContext *input = nullptr;
    AVCodecContext *videoDecoder = nullptr;
    AVFrame *videoFrame = nullptr;
    AVCodecParserContext *parser = nullptr;
    AVCodecContext *audioDecoder = nullptr;
    AVFrame *audioFrame = nullptr;
    SwrContext *resampler = nullptr;
    AVPacket *packet = nullptr;
    AVPacket *unit = nullptr;
    int videoIndex = -1;
    int audioIndex = -1;
    std::atomic<int> width{0};
    std::atomic<int> height{0};

    std::atomic<int> streamMode{0};
    std::atomic<int> decodeMode{0};
    int keyFrameSeen = 0; // session thread

    // Audio decoder values (-1 without one) and the resampler's input.
    std::atomic<int> audioCodecId{0};
    std::atomic<int> audioChannels{-1};
    std::atomic<int> audioSampleRate{-1};
    std::atomic<int> audioFrameSize{-1};
    int audioBlockLength = 0;
    std::atomic<bool> audioDecoding{false};
    std::atomic<bool> audioOutput{true};
    int swrFormat = -1;
    int swrRate = 0;
    AVChannelLayout swrLayout{};

    mutable QMutex imageMutex;
    QList<QImage> images;

    std::atomic<int> frameCounter{0};
    std::atomic<int> frameRate{0};
    int readErrors = 0;
    std::atomic<qint64> audioPackets{0};
    std::atomic<qint64> audioBytesRead{0};

    QTimer *frameCountTimer = nullptr;
    QTimer *watchTimer = nullptr;
    QTimer *audioStatsTimer = nullptr;
    // The no-packet watch: the monotonic time of the last packet and the limit
    // that applies now; the watch timer on the creating thread compares them.
    std::atomic<qint64> lastPacketMs{0};
    std::atomic<int> watchLimitMs{0};
    std::atomic<bool> watchArmed{false};
    // Image notifications already queued on the creating thread look here
    // before they touch the session.
    std::shared_ptr<std::atomic<bool>> notifyOpen = std::make_shared<std::atomic<bool>>(true);

    // Interruptible waits of the session's thread.
    std::mutex waitMutex;
    std::condition_variable waitChanged;

    // Target size of the images (GUI thread writes, session thread reads).
    mutable QMutex sizeMutex;
    QSize outputSize;
    PictureScaler scaler; // a frame brought to the tile's size (session thread)
    std::shared_ptr<PicturePool> pictures = std::make_shared<PicturePool>();
    // Off while no tile shows the pictures: frames are decoded, not converted.
    std::atomic<bool> picturesWanted{true};
    std::atomic<bool> toldPixelFormat{false};

    mutable QMutex countersMutex;
    DecodeCounters counters;
    RecordingCounters recording;

    // Recording. The handler reference is used and given back under
    // handlerMutex; the flags cross threads; the rest is the session thread's.
    QMutex handlerMutex;
    RecordingFileHandler *handler = nullptr;
    std::atomic<int> recordFrameRate{-1}; // of the kept RecordingFileInfo
    std::atomic<bool> recordingOff{true};
    std::atomic<bool> cutRequest{false};
    std::atomic<bool> recordingActive{false};
    WriteFileObj *writer = nullptr;
    std::unique_ptr<QThread> workThread;
    QObject *workAnchor = nullptr; // lives on the work thread: queued quit after the writers
    int countdown = 0;
    bool waitingForKey = false; // a new file's packets wait for a video key frame
    bool preBufferFlag = false;
    std::deque<AVPacket *> preBuffer;
    int preBufferVideo = 0;
    qint64 nextCreateAttemptMs = 0;

    bool isOver() const { return stopped.load() || closing.load(); }
    // The owner let the session go (stop, readyToClose) before any failure
    // was reported: what ends now is a teardown, not a fault of the stream.
    bool letGo() const { return isOver() && !failureReported.load(); }

    void wake()
    {
        {
            std::lock_guard<std::mutex> lock(waitMutex);
        }
        waitChanged.notify_all();
    }

    // Waits ms milliseconds, or less when the session is stopped or closing.
    void waitInterruptibly(int ms)
    {
        std::unique_lock<std::mutex> lock(waitMutex);
        waitChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return isOver(); });
    }

    void armWatch(int limitMs)
    {
        lastPacketMs.store(monotonicMs());
        watchLimitMs.store(limitMs);
        watchArmed.store(true);
    }

    static int interruptCallback(void *opaque) { return static_cast<Private *>(opaque)->isOver() ? 1 : 0; }

    template<typename F> void count(F change)
    {
        QMutexLocker lock(&countersMutex);
        change(counters);
    }
};

void RtspClientSession::setDefaultTiming(const Timing &timing)
{
    QMutexLocker lock(&timingMutex);
    timingDefaults = timing;
}

RtspClientSession::Timing RtspClientSession::defaultTiming()
{
    QMutexLocker lock(&timingMutex);
    return timingDefaults;
}

int RtspClientSession::liveResourceCount()
{
    return liveResources.load();
}

QString RtspClientSession::makeUrl(const QString &account, const QString &password, const QString &address)
{
    return QStringLiteral("rtsp://%1:%2@%3/live_st1")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(account)),
             QString::fromLatin1(QUrl::toPercentEncoding(password)), address);
}

QString RtspClientSession::redactedUrl(const QString &url)
{
    return FfmpegLogRouter::redact(url);
}

RtspClientSession::RtspClientSession(int did, const QString &url, int streamMode,
                                     AudioDeviceManager *audioSink, QObject *parent)
    : QThread(parent), d(new Private)
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<RtspClientSession::RtspErrorCode>("RtspClientSession::RtspErrorCode");
        avformat_network_init();
    });
    FfmpegLogRouter::install();

    d->q = this;
    d->timing = defaultTiming();
    d->handler = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
    d->objId = did + 100 * takeObjCounter();
    d->did = did;
    d->url = url;
    d->logUrl = redactedUrl(url);
    d->audioSink = audioSink;
    d->audioOutput = true;
    d->audioDecoding = false;

    d->frameCountTimer = new QTimer(this);
    connect(d->frameCountTimer, &QTimer::timeout, this, &RtspClientSession::frameCntTimeout,
            Qt::DirectConnection);
    d->frameCountTimer->start(d->timing.frameCountMs);

    // Several frames of one packet are announced apart; the notification runs
    // on the creating thread and is dropped once the session is closing.
    connect(this, &RtspClientSession::emitGetImage, this, [this](int interval) {
        std::shared_ptr<std::atomic<bool>> open = d->notifyOpen;
        if (!open->load())
            return;
        const int sessionDid = d->did;
        const int sessionObjId = d->objId;
        // A packet's first frame is announced at once: a timer per picture
        // would cost the GUI thread a timer object and its events each time.
        if (interval <= 1) {
            emit getImageNotify(sessionDid, sessionObjId);
            return;
        }
        QTimer::singleShot(interval, this, [this, open, sessionDid, sessionObjId] {
            if (open->load())
                emit getImageNotify(sessionDid, sessionObjId);
        });
    });

    // The no-packet watch: one timer on the creating thread compares the time
    // of the last packet with the limit that applies (before and after opening).
    d->watchTimer = new QTimer(this);
    connect(d->watchTimer, &QTimer::timeout, this, &RtspClientSession::checkNoPacketWatch);
    connect(this, &RtspClientSession::emitStopResponseTimer, this, &RtspClientSession::stopResponseTimer);

    setStreamMode(streamMode);

    d->audioStatsTimer = new QTimer(this);
    connect(
        d->audioStatsTimer, &QTimer::timeout, this,
        [this] {
            if (d->closing)
                return;
            writeLog(QStringLiteral(
                         "RtspClientSession  ObjId = [%1] ; audio frame data cnt = %2 , total size = %3 KB")
                         .arg(d->objId)
                         .arg(d->audioPackets.exchange(0))
                         .arg(d->audioBytesRead.exchange(0) / 1024),
                     4);
        },
        Qt::DirectConnection);
    d->audioStatsTimer->start(d->timing.audioStatsMs);

    // What the recording handler asks of this camera's recording.
    connect(d->handler, &RecordingFileHandler::emitActionRecordingFile, this,
            [this](int actionDid, int action) {
                if (d->closing || actionDid != d->did)
                    return;
                applyRecordingInfo();
                setRecordingAction(action);
            });
    applyRecordingInfo();
    if (streamMode == 5) {
        d->recordingOff = false;
        if (d->recordFrameRate < 0)
            d->handler->queryFrameRateInfoByDid(d->did);
    }

    d->workThread.reset(new QThread);
    d->workThread->setObjectName(QStringLiteral("RtspWriteFile"));
    d->workAnchor = new QObject;
    d->workAnchor->moveToThread(d->workThread.get());
    d->workThread->start(QThread::InheritPriority);
    writeLog(QStringLiteral("RtspClientSession Create finish ObjId = [%1]").arg(d->objId), 7);
}

RtspClientSession::~RtspClientSession()
{
    writeLog(QStringLiteral("RtspClientSession Destroy start ObjId = [%1]").arg(d->objId), 7);
    if (!d->closing)
        readyToClose();
    d->stopped = true;
    d->wake();
    freeResource();
    dropPreBuffer();
    // The writers' thread ends after the writers queued on it (each closes
    // its file and deletes itself); one still busy is left to end by itself.
    QThread *work = d->workThread.get();
    QObject *anchor = d->workAnchor;
    QMetaObject::invokeMethod(
        anchor,
        [work, anchor] {
            delete anchor;
            work->quit();
        },
        Qt::QueuedConnection);
    if (!work->wait(qMax(0, d->timing.workStopWaitMs))) {
        writeLog(QStringLiteral("RtspClientSession workthread still running, left to end ; ObjId = [%1]")
                     .arg(d->objId),
                 2);
        connect(work, &QThread::finished, work, &QObject::deleteLater);
        d->workThread.release();
    }
    // Timers belong to the creating thread; deleted elsewhere they go there to die.
    for (QTimer *timer : {d->frameCountTimer, d->watchTimer, d->audioStatsTimer}) {
        timer->disconnect();
        if (timer->thread() == QThread::currentThread()) {
            delete timer;
        } else {
            timer->setParent(nullptr);
            timer->deleteLater();
        }
    }
    {
        QMutexLocker lock(&d->imageMutex);
        d->images.clear();
    }
    writeLog(QStringLiteral("RtspClientSession Destroy finish ObjId = [%1]").arg(d->objId), 7);
}

void RtspClientSession::startThread()
{
    if (d->closing || d->stopped)
        return;
    // The watch runs on this (creating) thread; run() arms it.
    const int period = qBound(10, qMin(d->timing.openWatchMs, d->timing.streamWatchMs) / 10, 250);
    d->watchTimer->start(period);
    start(QThread::InheritPriority);
}

void RtspClientSession::stop()
{
    d->stopped = true;
    d->wake();
}

void RtspClientSession::readyToClose()
{
    writeLog(QStringLiteral("RtspClientSession readyToClose ObjId = [%1]").arg(d->objId), 7);
    d->closing = true;
    d->notifyOpen->store(false);
    d->wake();
    {
        QMutexLocker lock(&d->handlerMutex);
        if (d->handler) {
            disconnect(d->handler, &RecordingFileHandler::emitActionRecordingFile, this, nullptr);
            TemplateUtil<RecordingFileHandler>::release(d->handler);
        }
    }
    for (QTimer *timer : {d->audioStatsTimer, d->frameCountTimer, d->watchTimer}) {
        timer->disconnect(this);
        if (timer->thread() == QThread::currentThread())
            timer->stop();
        else
            QMetaObject::invokeMethod(timer, &QTimer::stop, Qt::QueuedConnection);
    }
}

void RtspClientSession::detachAudioSink()
{
    QMutexLocker lock(&d->audioSinkMutex);
    d->audioSink = nullptr;
}

bool RtspClientSession::isClosing() const
{
    return d->closing;
}

void RtspClientSession::setStreamMode(int mode)
{
    d->streamMode = mode;
    switch (mode) {
    case 0:
        d->decodeMode = 1;
        d->audioDecoding = true;
        d->audioOutput = true;
        break;
    case 1:
        d->decodeMode = 1;
        d->audioDecoding = false;
        d->audioOutput = false;
        break;
    case 2:
        d->decodeMode = 2;
        d->audioDecoding = false;
        d->audioOutput = false;
        break;
    case 5:
        d->decodeMode = 0;
        d->audioDecoding = false;
        d->audioOutput = false;
        break;
    default:
        d->decodeMode = 0;
        d->audioDecoding = false;
        break;
    }
}

void RtspClientSession::setDecodeMode(int decodeMode, bool audio)
{
    d->decodeMode = decodeMode;
    d->audioDecoding = audio;
    d->audioOutput = audio;
}

void RtspClientSession::setAudioEnable(bool on)
{
    d->audioDecoding = on;
    d->audioOutput = on;
}

void RtspClientSession::setRecordingAction(int action)
{
    switch (action) {
    case ActionRecording::stop:
        d->recordingOff = true;
        break;
    case ActionRecording::start:
        d->recordingOff = false;
        if (d->recordFrameRate < 0) {
            QMutexLocker lock(&d->handlerMutex);
            if (d->handler)
                d->handler->queryFrameRateInfoByDid(d->did);
        }
        break;
    case ActionRecording::restart:
        d->cutRequest = true;
        break;
    default:
        break;
    }
}

bool RtspClientSession::isRecording() const
{
    return d->recordingActive;
}

RtspClientSession::RecordingCounters RtspClientSession::recordingCounters() const
{
    QMutexLocker lock(&d->countersMutex);
    return d->recording;
}

void RtspClientSession::applyRecordingInfo()
{
    QMutexLocker lock(&d->handlerMutex);
    RecordingFileInfo info;
    if (d->handler && d->handler->getRecordingInfo(d->did, info))
        d->recordFrameRate = info.frameRate;
}

void RtspClientSession::setOutputSize(const QSize &size)
{
    QMutexLocker lock(&d->sizeMutex);
    d->outputSize = size;
}

QSize RtspClientSession::outputSize() const
{
    QMutexLocker lock(&d->sizeMutex);
    return d->outputSize;
}

void RtspClientSession::setPicturesWanted(bool on)
{
    d->picturesWanted = on;
}

bool RtspClientSession::picturesWanted() const
{
    return d->picturesWanted;
}

bool RtspClientSession::takeImage(bool newest, QImage &out, int *dropped)
{
    QMutexLocker lock(&d->imageMutex);
    if (dropped)
        *dropped = 0;
    if (d->images.isEmpty())
        return false;
    if (newest) {
        out = d->images.takeLast();
        if (dropped)
            *dropped = d->images.size();
        d->images.clear();
    } else {
        out = d->images.takeFirst();
    }
    return true;
}

int RtspClientSession::imageCount() const
{
    QMutexLocker lock(&d->imageMutex);
    return d->images.size();
}

int RtspClientSession::frameRate() const
{
    return d->frameRate;
}

int RtspClientSession::audioSampleRate() const
{
    return d->audioSampleRate;
}

int RtspClientSession::audioChannels() const
{
    return d->audioChannels;
}

int RtspClientSession::audioFrameSize() const
{
    return d->audioFrameSize;
}

int RtspClientSession::did() const
{
    return d->did;
}

int RtspClientSession::objId() const
{
    return d->objId;
}

bool RtspClientSession::isAudioReady() const
{
    return d->audioReady;
}

int RtspClientSession::videoWidth() const
{
    return d->width;
}

int RtspClientSession::videoHeight() const
{
    return d->height;
}

int RtspClientSession::streamMode() const
{
    return d->streamMode;
}

int RtspClientSession::decodeMode() const
{
    return d->decodeMode;
}

QString RtspClientSession::url() const
{
    return d->url;
}

RtspClientSession::DecodeCounters RtspClientSession::decodeCounters() const
{
    QMutexLocker lock(&d->countersMutex);
    return d->counters;
}

void RtspClientSession::frameCntTimeout()
{
    d->frameRate = d->frameCounter.exchange(0);
}

void RtspClientSession::writeLog(const QString &text, int level) const
{
    appLog(level, QStringLiteral("%1 ; did= %2 ; url= %3").arg(text).arg(d->did).arg(d->logUrl));
}

void RtspClientSession::stopResponseTimer()
{
    if (d->watchTimer->isActive()) {
        writeLog(QStringLiteral("RtspClientSession stopResponseTimer ObjId = [%1]").arg(d->objId), 7);
        d->watchTimer->stop();
    }
}

void RtspClientSession::checkNoPacketWatch()
{
    if (!d->watchArmed || d->isOver())
        return;
    if (monotonicMs() - d->lastPacketMs.load() >= d->watchLimitMs.load())
        emitRunFailEvent(ResposeTimeout);
}

void RtspClientSession::emitRunFailEvent(RtspErrorCode code)
{
    const QString codeName = QString::fromLatin1(QMetaEnum::fromType<RtspErrorCode>().valueToKey(code));
    if (d->stopped.exchange(true)) {
        writeLog(
            QStringLiteral("RtspClientSession::emitRunFailEvent() already stop , do return ; errorcode = %1 "
                           "id = [%2] did = [%3]")
                .arg(codeName)
                .arg(d->objId)
                .arg(d->did),
            2);
        return;
    }
    d->failureReported = true;
    d->wake();
    d->watchArmed = false;
    emit emitStopResponseTimer();
    writeLog(QStringLiteral("RtspClientSession::emitRunFailEvent() errorcode = %1 id = [%2] did = [%3]")
                 .arg(codeName)
                 .arg(d->objId)
                 .arg(d->did),
             2);
    if (d->closing) {
        writeLog(
            QStringLiteral("RtspClientSession::emitRunFailEvent() enix isReadyToClose = true, do nothing"),
            4);
        return;
    }
    emit runFailEvent(d->did, code);
}

void RtspClientSession::run()
{
    // Once the session is stopped or closing, what FFmpeg says of the cut
    // stream is the expected ending, not a fault.
    const FfmpegLogRouter::SessionScope teardown([this] { return d->isOver(); });
    d->armWatch(d->timing.openWatchMs);
    d->running = true;
    if (!init()) {
        d->running = false;
        if (d->letGo())
            writeLog(QStringLiteral("RtspClientSession::run exit, opening ended by stop ObjId = [%1]")
                         .arg(d->objId),
                     4);
        else
            writeLog(QStringLiteral("RtspClientSession::run exit, initial fail ObjId = [%1]").arg(d->objId),
                     2);
        return;
    }
    d->armWatch(d->timing.streamWatchMs);
    while (!d->isOver()) {
        if (!d->recordingActive && !d->recordingOff && monotonicMs() >= d->nextCreateAttemptMs) {
            if (startRecording()) {
                d->recordingActive = true;
                emit emitRecordingChange(d->did);
            }
        }
        decodeStream();
        if (d->recordingActive && (d->recordingOff || d->cutRequest)) {
            const bool cut = d->cutRequest.exchange(false);
            endRecordingFile();
            if (cut)
                d->recordingOff = false;
            else
                dropPreBuffer(); // a stop: nothing is kept for a next file
        } else if (d->recordingActive && d->writer && d->writer->hasFailed()) {
            endFailedRecordingFile();
        }
    }
    d->running = false;
    if (d->recordingActive)
        endRecordingFile();
    writeLog(QStringLiteral("RtspClientSession::run() exit ObjId = [%1]").arg(d->objId), 7);
}

bool RtspClientSession::init()
{
    if (d->isOver())
        return false;
    // A step that fails is reported, unless the owner let the session go
    // meanwhile: its stop interrupts FFmpeg's calls on purpose.
    const auto failInit = [this](const QString &text) {
        if (d->letGo()) {
            writeLog(text + QStringLiteral(" (stopped while opening)"), 7);
            return false;
        }
        writeLog(text, 2);
        emitRunFailEvent(InitialFail);
        return false;
    };
    QMutexLocker lock(&d->resourceMutex);
    writeLog(QStringLiteral("RtspClientSession init() start ObjId = [%1]").arg(d->objId), 7);
    if (!d->holdsResources) {
        d->holdsResources = true;
        ++liveResources;
    }
    d->input = avformat_alloc_context();
    d->videoFrame = av_frame_alloc();
    d->audioFrame = av_frame_alloc();
    d->packet = av_packet_alloc();
    d->unit = av_packet_alloc();
    if (!d->input || !d->videoFrame || !d->audioFrame || !d->packet || !d->unit) {
        return failInit(
            QStringLiteral("RtspClientSession init error ObjId = [%1]: out of memory").arg(d->objId));
    }
    d->input->interrupt_callback.callback = &Private::interruptCallback;
    d->input->interrupt_callback.opaque = d.get();

    AVDictionary *options = nullptr;
    av_dict_set(&options, "timeout", QByteArray::number(d->timing.socketTimeoutUs).constData(), 0);
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    av_dict_set(&options, "max_delay", "10000", 0);
    // The first picture within half a second: the stream information is read
    // only until every stream has shown one packet (that gives the H.264
    // size), at most 0.1 s of it, with no frame-rate guessing ("analyzeduration"
    // 0 would mean 5 s). The byte limit only bounds a stream whose video is
    // late: it is checked before each packet, so the first video packet is
    // read whatever its size. "fflags" "nobuffer" is not set: it throws away
    // the packets read here, the stream's first key frame among them, so the
    // first picture would wait a whole GOP; with the limits above the packets
    // kept add no more than 0.1 s once.
    av_dict_set(&options, "probesize", "500000", 0);
    av_dict_set(&options, "analyzeduration", "100000", 0);
    av_dict_set(&options, "fpsprobesize", "0", 0);
    const QByteArray url = d->url.toUtf8();
    int rc = avformat_open_input(&d->input, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        d->input = nullptr;
        return failInit(
            QStringLiteral("RtspClientSession init error ObjId = [%1]: avformat_open_input fail (%2)")
                .arg(d->objId)
                .arg(ffmpegError(rc)));
    }
    writeLog(QStringLiteral("RtspClientSession ObjId = [%1] Init avformat_open_input ok.").arg(d->objId), 7);

    rc = avformat_find_stream_info(d->input, nullptr);
    if (rc < 0) {
        return failInit(
            QStringLiteral("RtspClientSession init error ObjId = [%1]: avformat_find_stream_info fail (%2)")
                .arg(d->objId)
                .arg(ffmpegError(rc)));
    }
    writeLog(
        QStringLiteral("RtspClientSession ObjId = [%1] Init avformat_find_stream_info ok.").arg(d->objId), 7);
    av_dump_format(d->input, 0, d->logUrl.toUtf8().constData(), 0);

    for (unsigned i = 0; i < d->input->nb_streams; ++i) {
        const AVMediaType type = d->input->streams[i]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO)
            d->videoIndex = int(i);
        else if (type == AVMEDIA_TYPE_AUDIO)
            d->audioIndex = int(i);
    }
    if (d->videoIndex < 0) {
        return failInit(
            QStringLiteral("RtspClientSession init error ObjId = [%1]: get video stream index fail")
                .arg(d->objId));
    }

    const AVCodecParameters *videoPar = d->input->streams[d->videoIndex]->codecpar;
    const AVCodec *videoCodec = avcodec_find_decoder(videoPar->codec_id);
    d->videoDecoder = avcodec_alloc_context3(videoCodec);
    if (!videoCodec || !d->videoDecoder || avcodec_parameters_to_context(d->videoDecoder, videoPar) < 0) {
        return failInit(QStringLiteral("RtspClientSession init got error ObjId = [%1]: avcodec_open2 fail")
                            .arg(d->objId));
    }
    d->videoDecoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
    d->videoDecoder->thread_count = 1;
    d->width = d->videoDecoder->width;
    d->height = d->videoDecoder->height;
    writeLog(QStringLiteral("RtspClientSession video id = [%3]  width=%1, height=%2")
                 .arg(d->width)
                 .arg(d->height)
                 .arg(d->objId),
             7);
    if (d->width < 1 || d->height < 1) {
        return failInit(QStringLiteral("RtspClientSession init got error id = [%3]: vdo width=%1, height=%2")
                            .arg(d->width)
                            .arg(d->height)
                            .arg(d->objId));
    }
    rc = avcodec_open2(d->videoDecoder, videoCodec, nullptr);
    if (rc < 0) {
        return failInit(QStringLiteral("RtspClientSession init got error ObjId = [%1]: avcodec_open2 fail")
                            .arg(d->objId));
    }
    // A codec without a parser is decoded packet by packet.
    d->parser = av_parser_init(videoPar->codec_id);

    if (d->isOver())
        return false;
    d->audioReady = false;
    if (d->audioIndex >= 0) {
        if (!handleAudioInit()) {
            emitRunFailEvent(InitialFail);
            return false;
        }
        d->audioReady = true;
        if (d->audioOutput)
            emit audioInitReady(d->did, d->objId);
    }
    writeLog(QStringLiteral("RtspClientSession init() exit ObjId = [%1]").arg(d->objId), 7);
    return true;
}

bool RtspClientSession::handleAudioInit()
{
    writeLog(QStringLiteral("RtspClientSession::handleAudioInit() start ObjId = [%1]").arg(d->objId), 7);
    const AVCodecParameters *par = d->input->streams[d->audioIndex]->codecpar;
    d->audioCodecId = int(par->codec_id);
    const AVCodec *codec = avcodec_find_decoder(par->codec_id);
    d->audioDecoder = avcodec_alloc_context3(codec);
    if (!codec || !d->audioDecoder || avcodec_parameters_to_context(d->audioDecoder, par) < 0 ||
        avcodec_open2(d->audioDecoder, codec, nullptr) < 0) {
        writeLog(QStringLiteral(
                     "RtspClientSession Rtsp init audio error: could not open audio codec, ObjId = [%1]")
                     .arg(d->objId),
                 2);
        return false;
    }
    const int channels = d->audioDecoder->ch_layout.nb_channels;
    const int frameSize =
        d->audioDecoder->frame_size > 0 ? d->audioDecoder->frame_size : DefaultAudioFrameSize;
    d->audioChannels = channels;
    d->audioSampleRate = d->audioDecoder->sample_rate;
    d->audioFrameSize = frameSize;
    d->audioBlockLength =
        av_samples_get_buffer_size(nullptr, qMax(1, channels), frameSize, AV_SAMPLE_FMT_S16, 1);
    writeLog(QStringLiteral("RtspClientSession::handleAudioInit() exit ObjId = [%1]").arg(d->objId), 7);
    return true;
}

void RtspClientSession::decodeStream()
{
    if (d->isOver())
        return;
    const int rc = av_read_frame(d->input, d->packet);
    if (rc < 0) {
        if (++d->readErrors >= 100) {
            writeLog(QStringLiteral("RtspClientSession::decodeStream() av_read_frame error , ObjId = [%1]")
                         .arg(d->objId),
                     2);
            d->readErrors = 0;
        }
        // The watch decides when silence is a failure; a stop ends the wait.
        d->waitInterruptibly(d->timing.readErrorWaitMs);
        return;
    }
    d->lastPacketMs.store(monotonicMs());
    d->count([](DecodeCounters &c) { ++c.packetsRead; });
    if (d->preBufferFlag)
        keepInPreBuffer(d->packet);

    const bool keyPacket = (d->packet->flags & AV_PKT_FLAG_KEY) != 0;
    if (d->packet->stream_index == d->videoIndex && d->waitingForKey && keyPacket)
        d->waitingForKey = false;
    if (d->packet->stream_index == d->videoIndex) {
        if (d->recordingActive && d->writer && !d->waitingForKey) {
            d->writer->appendPacket(RecordedPacket::Video, d->packet->data, d->packet->size, keyPacket);
            --d->countdown;
            const int fps = d->recordFrameRate;
            if (d->countdown == d->timing.preBufferSeconds * fps) {
                d->preBufferFlag = true;
                QMutexLocker lock(&d->countersMutex);
                ++d->recording.preBufferFlagSets;
            }
            if (d->countdown < 0)
                d->cutRequest = true;
            QMutexLocker lock(&d->countersMutex);
            d->recording.countdown = d->countdown;
            ++d->recording.videoPacketsRecorded;
        }
        if (d->decodeMode != 0) {
            if (!d->parser) {
                decodeVideoUnit(d->packet->data, d->packet->size, d->packet->flags & AV_PKT_FLAG_KEY);
            } else {
                // The parser hands out an access unit once the next one begins,
                // so each unit is decoded one packet after it was read.
                const uint8_t *data = d->packet->data;
                int size = d->packet->size;
                while (size > 0 && !d->isOver()) {
                    uint8_t *out = nullptr;
                    int outSize = 0;
                    const int used = av_parser_parse2(d->parser, d->videoDecoder, &out, &outSize, data, size,
                                                      AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
                    if (used < 0 || (used == 0 && outSize == 0))
                        break;
                    data += used;
                    size -= used;
                    if (outSize > 0)
                        decodeVideoUnit(out, outSize, d->parser->key_frame == 1);
                }
            }
        }
    } else if (d->packet->stream_index == d->audioIndex) {
        if (d->recordingActive && d->writer && !d->waitingForKey)
            d->writer->appendPacket(RecordedPacket::Audio, d->packet->data, d->packet->size, false);
        ++d->audioPackets;
        d->audioBytesRead += d->packet->size;
        if (d->audioDecoding && d->audioDecoder)
            decodeAudioPacket();
    }
    av_packet_unref(d->packet);
}

void RtspClientSession::decodeVideoUnit(const uint8_t *data, int size, bool keyFrame)
{
    d->count([](DecodeCounters &c) { ++c.unitsParsed; });
    const int mode = d->decodeMode;
    const int stream = d->streamMode;
    if (keyFrame)
        d->keyFrameSeen = mode;
    const bool wanted =
        d->keyFrameSeen == 1 || ((stream == 1 || stream == 2) && (mode == 1 || (mode == 2 && keyFrame)));
    if (!wanted)
        return;

    av_packet_unref(d->unit);
    d->unit->data = const_cast<uint8_t *>(data);
    d->unit->size = size;
    if (keyFrame)
        d->unit->flags |= AV_PKT_FLAG_KEY;
    const int sent = avcodec_send_packet(d->videoDecoder, d->unit);
    d->unit->data = nullptr;
    d->unit->size = 0;
    if (sent < 0) {
        writeLog(QStringLiteral("RtspClientSession ObjId = [%1] video_decoder avcodec_send_packet error ")
                     .arg(d->objId),
                 2);
        return;
    }
    d->count([keyFrame](DecodeCounters &c) {
        ++c.unitsSent;
        if (keyFrame)
            ++c.keyUnitsSent;
        if (c.firstSentKey < 0)
            c.firstSentKey = keyFrame ? 1 : 0;
    });

    int n = 0;
    while (!d->isOver() && avcodec_receive_frame(d->videoDecoder, d->videoFrame) == 0) {
        ++n;
        AVFrame *f = d->videoFrame;
        d->count([](DecodeCounters &c) { ++c.framesDecoded; });
        if (f->width != d->width) {
            writeLog(QStringLiteral(
                         "RtspClientSession id = [%3] pAVFame->width != videoDstWidth  pAVFame->width =%1 "
                         "videoDstWidth=%2")
                         .arg(f->width)
                         .arg(d->width)
                         .arg(d->objId),
                     2);
            av_frame_unref(f);
            emitRunFailEvent(VideoSizeChange);
            return;
        }
        if (f->height != d->height) {
            writeLog(
                QStringLiteral(
                    "RtspClientSession id = [%3] pAVFrame->height != videoDstHeight  pAVFrame->height =%1 "
                    "videoDstHeight=%2")
                    .arg(f->height)
                    .arg(d->height)
                    .arg(d->objId),
                2);
            av_frame_unref(f);
            emitRunFailEvent(VideoSizeChange);
            return;
        }

        const AVPixelFormat format = AVPixelFormat(f->format);
        if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUVJ420P) {
            if (!d->toldPixelFormat.exchange(true))
                writeLog(QStringLiteral("RtspClientSession ObjId = [%1] pixel format %2 is not shown")
                             .arg(d->objId)
                             .arg(QString::fromLatin1(av_get_pix_fmt_name(format))),
                         2);
            av_frame_unref(f);
            continue;
        }
        if (!d->picturesWanted) {
            // Nobody looks: the decoder keeps its references, nothing more.
            av_frame_unref(f);
            ++d->frameCounter;
            continue;
        }
        const bool fullRange = format == AV_PIX_FMT_YUVJ420P || f->color_range == AVCOL_RANGE_JPEG;
        const QSize outSize = fittedSize(d->width, d->height, outputSize());
        // Converted straight into the picture's own pixels (B, G, R, A bytes).
        QImage image = pooledPicture(d->pictures, outSize);
        if (image.isNull()) {
            av_frame_unref(f);
            continue;
        }
        const uint8_t *y = f->data[0];
        const uint8_t *u = f->data[1];
        const uint8_t *v = f->data[2];
        int ys = f->linesize[0], us = f->linesize[1], vs = f->linesize[2];
        if (outSize != QSize(d->width, d->height)) {
            const PictureScaler::Planes scaled =
                d->scaler.scale({y, u, v, ys, us, vs}, QSize(d->width, d->height), outSize);
            y = scaled.y, u = scaled.u, v = scaled.v;
            ys = scaled.yStride, us = scaled.uStride, vs = scaled.vStride;
        }
        if (fullRange)
            libyuv::J420ToARGB(y, ys, u, us, v, vs, image.bits(), image.bytesPerLine(), outSize.width(),
                               outSize.height());
        else
            libyuv::I420ToARGB(y, ys, u, us, v, vs, image.bits(), image.bytesPerLine(), outSize.width(),
                               outSize.height());
        av_frame_unref(f);

        const int rate = d->frameRate;
        bool cleared = false;
        int clearedSize = 0;
        {
            QMutexLocker lock(&d->imageMutex);
            if (d->images.size() > qMax(10, 2 * rate)) {
                clearedSize = d->images.size();
                d->images.clear();
                cleared = true;
            }
            d->images.append(image);
        }
        if (cleared)
            writeLog(QStringLiteral(
                         "RtspClientSession::decodeStream id = [%3] imageBufferList.clear buffersize = %1, "
                         "framerate = %2")
                         .arg(clearedSize)
                         .arg(rate)
                         .arg(d->objId),
                     7);
        d->count([cleared, clearedSize, rate](DecodeCounters &c) {
            ++c.imagesListed;
            if (cleared) {
                ++c.listClears;
                c.lastClearSize = clearedSize;
                c.lastClearRate = rate;
            }
        });
        emit emitGetImage(n == 1 ? 1 : 1000 / (rate + 1));
        ++d->frameCounter;
    }
}

void RtspClientSession::decodeAudioPacket()
{
    if (avcodec_send_packet(d->audioDecoder, d->packet) < 0)
        return;
    while (avcodec_receive_frame(d->audioDecoder, d->audioFrame) == 0) {
        AVFrame *f = d->audioFrame;
        if (!d->audioOutput || f->nb_samples <= 0 || f->ch_layout.nb_channels <= 0) {
            av_frame_unref(f);
            continue;
        }
        // Every codec through the resampler: interleaved signed 16-bit at the
        // stream's own rate and channels. Rebuilt when the input changes.
        if (!d->resampler || d->swrFormat != f->format || d->swrRate != f->sample_rate ||
            av_channel_layout_compare(&d->swrLayout, &f->ch_layout) != 0) {
            swr_free(&d->resampler);
            av_channel_layout_uninit(&d->swrLayout);
            av_channel_layout_copy(&d->swrLayout, &f->ch_layout);
            d->swrFormat = f->format;
            d->swrRate = f->sample_rate;
            if (swr_alloc_set_opts2(&d->resampler, &f->ch_layout, AV_SAMPLE_FMT_S16, f->sample_rate,
                                    &f->ch_layout, AVSampleFormat(f->format), f->sample_rate, 0,
                                    nullptr) < 0 ||
                swr_init(d->resampler) < 0) {
                writeLog(QStringLiteral("RtspClientSession ObjId = [%1] audio resampler fail").arg(d->objId),
                         2);
                swr_free(&d->resampler);
                av_frame_unref(f);
                continue;
            }
        }
        const int channels = f->ch_layout.nb_channels;
        const int capacity = swr_get_out_samples(d->resampler, f->nb_samples);
        if (capacity <= 0) {
            av_frame_unref(f);
            continue;
        }
        std::unique_ptr<char[]> block(new char[size_t(capacity) * channels * 2]);
        uint8_t *out[1] = {reinterpret_cast<uint8_t *>(block.get())};
        const int converted = swr_convert(d->resampler, out, capacity,
                                          const_cast<const uint8_t **>(f->extended_data), f->nb_samples);
        av_frame_unref(f);
        if (converted <= 0)
            continue;
        const int bytes = converted * channels * 2;
        // The sink queues it only while this camera is the one it plays, and
        // frees it otherwise; without a sink it goes at once.
        bool queued = false;
        {
            QMutexLocker lock(&d->audioSinkMutex);
            if (d->audioSink)
                queued = d->audioSink->appendAudioData(d->did, new AudioDataItem(block.release(), bytes));
        }
        d->count([bytes, queued](DecodeCounters &c) {
            ++c.audioBlocks;
            c.audioBytes += bytes;
            if (queued)
                ++c.audioBlocksQueued;
        });
    }
}

bool RtspClientSession::startRecording()
{
    const int fps = d->recordFrameRate;
    if (fps <= 0)
        return false; // wanted, but no frame rate yet: tried again next turn
    const AVCodecParameters *video = d->input->streams[d->videoIndex]->codecpar;
    const AVCodecParameters *audio =
        d->audioIndex >= 0 ? d->input->streams[d->audioIndex]->codecpar : nullptr;
    const MediaFileParams params = MediaFileParams::fromStreams(fps, video, audio);
    // The camera's folder held open: the file is named and made through it,
    // whatever a name in the recording root leads to meanwhile.
    HeldFolder folder;
    {
        QMutexLocker lock(&d->handlerMutex);
        if (d->handler)
            folder = d->handler->openDeviceFolder(d->did);
    }
    const QString path = RecordingFileName::makeFileBase(folder);
    auto failed = [this](const QString &why) {
        writeLog(QStringLiteral("RtspClientSession::startRecording ObjId = [%1] ; %2 ; next try in %3 ms")
                     .arg(d->objId)
                     .arg(why)
                     .arg(d->timing.createRetryMs),
                 2);
        d->nextCreateAttemptMs = monotonicMs() + d->timing.createRetryMs;
        QMutexLocker lock(&d->countersMutex);
        ++d->recording.createFailures;
        return false;
    };
    if (path.isEmpty())
        return failed(QStringLiteral("no recording folder"));

    disconnect(this, &RtspClientSession::emitRunWriteFile, nullptr, nullptr);
    auto *w = new WriteFileObj(d->objId);
    w->moveToThread(d->workThread.get());
    if (!w->initCreateFile(folder, path, params)) {
        w->deleteLater();
        return failed(QStringLiteral("file %1 not created").arg(HeldFolder::printableName(path)));
    }
    connect(this, &RtspClientSession::emitRunWriteFile, w, &WriteFileObj::doRunning, Qt::QueuedConnection);
    d->writer = w;
    d->preBufferFlag = false;
    d->cutRequest = false; // a restart asked before this file began is done by it
    d->countdown = d->timing.segmentSeconds * fps;
    // A file that does not continue the previous one begins with a key frame,
    // so that it plays from its first picture.
    d->waitingForKey = d->preBuffer.empty();
    // The end of the previous file begins this one.
    for (AVPacket *p : d->preBuffer) {
        const bool isVideo = p->stream_index == d->videoIndex;
        w->appendPacket(isVideo ? RecordedPacket::Video : RecordedPacket::Audio, p->data, p->size,
                        isVideo && (p->flags & AV_PKT_FLAG_KEY));
        if (isVideo)
            --d->countdown;
    }
    dropPreBuffer();
    {
        QMutexLocker lock(&d->countersMutex);
        ++d->recording.filesBegun;
        d->recording.lastPath = path;
        d->recording.videoPacketsRecorded = 0;
        d->recording.countdown = d->countdown;
    }
    writeLog(QStringLiteral("RtspClientSession::startRecording ObjId = [%1] ; file %2")
                 .arg(d->objId)
                 .arg(HeldFolder::printableName(path)),
             4);
    emit emitRunWriteFile();
    return true;
}

void RtspClientSession::endFailedRecordingFile()
{
    // The disk refused the file (full, gone): it ends here, so the view stops
    // showing a recording that is not being made, and a new file is tried
    // after the retry time, as for one that could not be created.
    const QString why = d->writer->failure();
    const QString file = d->writer->fileName();
    endRecordingFile();
    dropPreBuffer();
    d->nextCreateAttemptMs = monotonicMs() + d->timing.createRetryMs;
    writeLog(
        QStringLiteral("RtspClientSession::run ObjId = [%1] ; recording %2 ended: %3 ; next try in %4 ms")
            .arg(d->objId)
            .arg(HeldFolder::printableName(file), why)
            .arg(d->timing.createRetryMs),
        2);
    QMutexLocker lock(&d->countersMutex);
    ++d->recording.writeFailures;
}

void RtspClientSession::endRecordingFile()
{
    if (d->writer)
        d->writer->handleCloseFile(); // the writer finishes and deletes itself
    d->writer = nullptr;
    d->lastPacketMs.store(monotonicMs());
    d->recordingActive = false;
    emit emitRecordingChange(d->did);
}

void RtspClientSession::keepInPreBuffer(const AVPacket *packet)
{
    AVPacket *copy = av_packet_clone(packet);
    if (!copy)
        return;
    d->preBuffer.push_back(copy);
    if (packet->stream_index == d->videoIndex)
        ++d->preBufferVideo;
    // Never more than the pre-buffer's length of video (with its audio): the
    // oldest go first.
    const int limit = qMax(1, d->timing.preBufferSeconds * qMax(1, d->recordFrameRate.load()));
    while (d->preBufferVideo > limit && !d->preBuffer.empty()) {
        AVPacket *old = d->preBuffer.front();
        d->preBuffer.pop_front();
        if (old->stream_index == d->videoIndex)
            --d->preBufferVideo;
        av_packet_free(&old);
    }
    QMutexLocker lock(&d->countersMutex);
    d->recording.preBufferVideo = d->preBufferVideo;
    d->recording.preBufferPackets = int(d->preBuffer.size());
    d->recording.maxPreBufferVideo = qMax(d->recording.maxPreBufferVideo, d->preBufferVideo);
}

void RtspClientSession::dropPreBuffer()
{
    for (AVPacket *p : d->preBuffer)
        av_packet_free(&p);
    d->preBuffer.clear();
    d->preBufferVideo = 0;
    d->preBufferFlag = false;
    QMutexLocker lock(&d->countersMutex);
    d->recording.preBufferVideo = 0;
    d->recording.preBufferPackets = 0;
}

void RtspClientSession::freeResource()
{
    writeLog(QStringLiteral("RtspClientSession::freeResource() start ObjId = [%1]").arg(d->objId), 7);
    // The thread ends cooperatively (stop/closing and the interrupt callback).
    while (isRunning() && !wait(1000))
        writeLog(QStringLiteral("Wait rtspThread stop!"), 4);
    // Closing the input ends the RTSP session with the camera (which may be gone).
    const FfmpegLogRouter::SessionScope teardown([] { return true; });
    QMutexLocker lock(&d->resourceMutex);
    avformat_close_input(&d->input);
    avcodec_free_context(&d->videoDecoder);
    av_frame_free(&d->videoFrame);
    av_frame_free(&d->audioFrame);
    avcodec_free_context(&d->audioDecoder);
    av_packet_free(&d->packet);
    av_packet_free(&d->unit);
    if (d->parser) {
        av_parser_close(d->parser);
        d->parser = nullptr;
    }
    swr_free(&d->resampler);
    av_channel_layout_uninit(&d->swrLayout);
    d->scaler.release();
    if (d->holdsResources) {
        d->holdsResources = false;
        --liveResources;
    }
    writeLog(QStringLiteral("RtspClientSession::freeResource() exit  ObjId = [%1]").arg(d->objId), 7);
}
