#include "NDIObj.h"

#include <AppLog.h>
#include <NdiSegmentReader.h>

#include <QMutexLocker>

#include <algorithm>

// The frame buffers of one receiver. A buffer is in use while the receiver
// fills it or an image refers to it; the image's cleanup gives it back.
struct NdiFramePool
{
    QMutex mutex;
    qint64 bytes = 0; // size of each buffer, fixed by the first frame
    std::vector<std::unique_ptr<uchar[]>> buffers;
    std::vector<bool> inUse;

    // A free buffer (allocated when none is free and the cap allows); -1 when
    // all are in use.
    int acquire(int cap)
    {
        QMutexLocker locker(&mutex);
        for (size_t i = 0; i < inUse.size(); ++i)
            if (!inUse[i]) {
                inUse[i] = true;
                return int(i);
            }
        if (int(buffers.size()) >= cap)
            return -1;
        buffers.emplace_back(new uchar[size_t(bytes)]);
        inUse.push_back(true);
        return int(buffers.size()) - 1;
    }
    void release(int index)
    {
        QMutexLocker locker(&mutex);
        inUse[size_t(index)] = false;
    }
};

namespace {
// What an image's cleanup needs: the pool (kept alive) and its buffer.
struct PoolLease
{
    std::shared_ptr<NdiFramePool> pool;
    int index = -1;
};

void releaseLease(void *info)
{
    auto *lease = static_cast<PoolLease *>(info);
    lease->pool->release(lease->index);
    delete lease;
}
} // namespace

std::atomic<int> NDIObj::nextObjNum{0};

NDIObj::NDIObj(int did, QObject *parent)
    : QThread(parent), deviceDid(did), objNum(nextObjNum++), pool(std::make_shared<NdiFramePool>())
{
    connect(this, &NDIObj::emitRunFinished, this, &QObject::deleteLater);
    appLog(7, QStringLiteral("%1 deviceDid = %2 ; objNum = %3")
                  .arg(QStringLiteral("NDIObj::NDIObj"))
                  .arg(deviceDid)
                  .arg(objNum));
    running = true;
    frameRateTimer.setInterval(1000);
    frameRateTimer.setTimerType(Qt::PreciseTimer);
    connect(&frameRateTimer, &QTimer::timeout, this, &NDIObj::handleFrameRateTimer);
    frameRateTimer.start();
}

NDIObj::~NDIObj()
{
    const QString who = QStringLiteral("NDIObj::~NDIObj");
    appLog(7, QStringLiteral("%1 index = %2 ; objNum = %3").arg(who).arg(deviceDid).arg(objNum));
    closing = true;
    running = false;
    receiveFrameTimer.stop();
    frameRateTimer.stop();
    // Deleted after emitRunFinished; the loop may still be winding down.
    wakeUp.wakeAll();
    wait();
    {
        QMutexLocker locker(&queueMutex);
        imageBufferQueue.clear();
    }
    // Buffers still shown by the view go when their last image does.
    pool.reset();
    appLog(7, QStringLiteral("%1 %2 finish").arg(who).arg(deviceDid));
}

int NDIObj::receiveIntervalMs(int value)
{
    const int clamped = std::min(std::max(value, MinFps), MaxFps);
    return 10000 / (clamped * 12);
}

void NDIObj::setReceiveFrameTimer(int newFps)
{
    appLog(7, QStringLiteral("%1 ndi did %2 %3")
                  .arg(QStringLiteral("NDIObj::setReceiveFrameTimer"))
                  .arg(deviceDid)
                  .arg(newFps));
    receiveFrameTimer.stop();
    if (receiveConnection)
        disconnect(receiveConnection);
    receiveConnection =
        connect(&receiveFrameTimer, &QTimer::timeout, this, &NDIObj::addCredit, Qt::DirectConnection);
    receiveFrameTimer.setInterval(receiveIntervalMs(newFps));
    receiveFrameTimer.setTimerType(Qt::PreciseTimer);
    receiveFrameTimer.start();
}

void NDIObj::addCredit()
{
    tickCredits++;
    wakeUp.wakeAll();
    emit getImageNotify(deviceDid);
}

void NDIObj::handleFrameRateTimer()
{
    if (closing)
        return;
    frameRateValue = fetchCount.exchange(0);
}

void NDIObj::readyToClose()
{
    appLog(7, QStringLiteral("%1 ; obj = %2").arg(QStringLiteral("NDIObj::readyToClose")).arg(objNum));
    running = false;
    closing = true;
    frameRateTimer.stop();
    appLog(7, QStringLiteral("%1 ; receiveFrameTimer.stop").arg(QStringLiteral("NDIObj::readyToClose")));
    if (receiveConnection)
        disconnect(receiveConnection);
    receiveFrameTimer.stop();
    wakeUp.wakeAll();
}

void NDIObj::pause(int ms)
{
    QMutexLocker locker(&waitMutex);
    if (!running || closing)
        return;
    wakeUp.wait(&waitMutex, QDeadlineTimer(ms));
}

void NDIObj::run()
{
    const QString who = QStringLiteral("NDIObj::run");
    appLog(7, QStringLiteral("%1 ndi index = %2 ; objNum = %3 in").arg(who).arg(deviceDid).arg(objNum));
    runStarted = true;
    if (!segment)
        segment.reset(new NdiSegmentReader(deviceDid));
    while (running && !closing) {
        int credits = tickCredits.load();
        if (credits > 0) {
            // Spend one credit; the timer may add more meanwhile.
            while (credits > 0 && !tickCredits.compare_exchange_weak(credits, credits - 1)) {
            }
            const bool taken = getSharedMemoryData();
            if (taken) {
                QThread::msleep(AfterFrameMs);
            } else {
                pause(AfterMissMs);
            }
        } else {
            QMutexLocker locker(&waitMutex);
            if (tickCredits.load() <= 0 && running && !closing)
                wakeUp.wait(&waitMutex, QDeadlineTimer(NoCreditMs));
        }
    }
    emit emitRunFinished();
    segment.reset();
    appLog(7, QStringLiteral("%1 ndi index %2 ; exit").arg(who).arg(deviceDid));
}

bool NDIObj::getSharedMemoryData()
{
    const QString who = QStringLiteral("NDIObj::getSharedMemoryData");
    if (closing || fps <= 0)
        return false;
    if (!segment)
        segment.reset(new NdiSegmentReader(deviceDid));

    if (pool->bytes == 0) {
        // The first sound header sizes the buffers: one a read would take,
        // in the segment it came from, but for the buffer (none yet). Sized
        // from a refused one, the buffers would refuse every later frame.
        const NdiSegmentReader::Result probe = segment->read(lastCounter, nullptr, 0);
        if (probe.status == NdiSegmentReader::Refused && probe.header.byteSize > 0 &&
            probe.header.acceptable(probe.segmentBytes, probe.header.byteSize))
            pool->bytes = probe.header.byteSize;
        else if (probe.status != NdiSegmentReader::Unchanged)
            return logRefusal(probe);
        else
            return false;
    }
    const int slot = pool->acquire(RingBufferCount);
    if (slot < 0) {
        appLog(3, QStringLiteral("%1 ; did = %2 ; all %3 frame buffers still in use, frame left")
                      .arg(who)
                      .arg(deviceDid)
                      .arg(RingBufferCount));
        return false;
    }
    uchar *target = pool->buffers[size_t(slot)].get();
    const NdiSegmentReader::Result result = segment->read(lastCounter, target, pool->bytes);
    if (result.status != NdiSegmentReader::Copied) {
        pool->release(slot);
        return logRefusal(result);
    }
    lastCounter = result.header.counter;
    malformedSaid = false;
    width = result.header.width;
    height = result.header.height;
    NdiFrameItem item;
    item.data = target;
    item.size = result.header.byteSize;
    item.counter = result.header.counter;
    item.image = QImage(target, result.header.width, result.header.height, result.header.width * 4,
                        QImage::Format_RGB32, releaseLease, new PoolLease{pool, slot});
    {
        QMutexLocker locker(&queueMutex);
        cutQueueLocked(who, "ndi did");
        imageBufferQueue.append(item);
    }
    frameCount++;
    return true;
}

bool NDIObj::logRefusal(const NdiSegmentReader::Result &result)
{
    const QString who = QStringLiteral("NDIObj::getSharedMemoryData");
    switch (result.status) {
    case NdiSegmentReader::NoSegment:
        // A key file that names no segment stays so until the writer writes
        // it again: said once, not at every read.
        if (result.malformedKeyFile && malformedSaid)
            break;
        malformedSaid = result.malformedKeyFile;
        appLog(3, QStringLiteral("%1 ; Unable to attach to shared memory segment. did = %2 ; %3")
                      .arg(who)
                      .arg(deviceDid)
                      .arg(result.reason));
        break;
    case NdiSegmentReader::Refused:
        appLog(3, QStringLiteral("%1 ; did = %2").arg(result.logText(who)).arg(deviceDid));
        break;
    case NdiSegmentReader::Untrusted: {
        // Another user's segment: never read, whatever it holds. Met at every
        // read while it stays, so said again only now and then, whatever it
        // says: its holder can change its owner or mode, and with them the
        // text, at every read.
        if (!untrustedLines.pass())
            break;
        QString text = QStringLiteral("%1 ; did = %2").arg(result.logText(who)).arg(deviceDid);
        if (untrustedLines.heldBack() > 0)
            text +=
                QStringLiteral(" ; %1 more reads refused since the last line").arg(untrustedLines.heldBack());
        appLog(2, text);
        break;
    }
    case NdiSegmentReader::Unchanged:
    case NdiSegmentReader::Copied:
        break;
    }
    return false;
}

int NDIObj::bufferCount() const
{
    QMutexLocker locker(&pool->mutex);
    return int(pool->buffers.size());
}

void NDIObj::cutQueueLocked(const QString &who, const char *idName)
{
    if (imageBufferQueue.size() <= FrameSizeLimit)
        return;
    appLog(3,
           QStringLiteral("%1 ; need delete frame ; %5 = %4 ; imageBufferQueue.size() %2 > frameSizeLimit %3")
               .arg(who)
               .arg(imageBufferQueue.size())
               .arg(FrameSizeLimit)
               .arg(deviceDid)
               .arg(QLatin1String(idName)));
    while (imageBufferQueue.size() > FrameQueueKeep)
        imageBufferQueue.removeFirst();
}

bool NDIObj::getFrameData(NdiFrameItem &out)
{
    if (closing)
        return false;
    QMutexLocker locker(&queueMutex);
    if (imageBufferQueue.isEmpty())
        return false;
    cutQueueLocked(QStringLiteral("NDIObj::getFrameData"), "ndi idx");
    out = imageBufferQueue.takeFirst();
    // Only delivered images count: the view asks 1.2 times per frame period,
    // and the rate it shows is the source's, not its own asking.
    fetchCount++;
    return true;
}

int NDIObj::queueSize()
{
    QMutexLocker locker(&queueMutex);
    return imageBufferQueue.size();
}
