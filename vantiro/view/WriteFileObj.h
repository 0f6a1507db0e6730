#pragma once

#include "MediaFileParams.h"
#include "RecordedPacket.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <memory>

class CMediaFile;
class HeldFolder;

// Writes one recording file: the session hands it the camera's compressed
// packets (appendPacket, any thread), the loop doRunning() on the session's work
// thread writes them in order through CMediaFile, and after handleCloseFile()
// the loop writes what is still queued, closes the file, emits emitRunFinished()
// and the writer deletes itself on its thread.
//
// Life of a writer, as the session drives it:
//   WriteFileObj *w = new WriteFileObj(objId);
//   w->moveToThread(&workThread);
//   connect(this, &Session::emitRunWriteFile, w, &WriteFileObj::doRunning);   // queued
//   if (!w->initCreateFile(base, params)) { w->deleteLater(); /* retry later */ }
//   w->appendPacket(RecordedPacket::Video, data, size, key); ... emit emitRunWriteFile();
//   ... w->handleCloseFile();   // the writer ends and deletes itself
//
// The queue is bounded (queueLimitBytes): past it, packets are dropped up to the
// next video key frame (one level-2 line per gap), so memory stays bounded and
// the file stays decodable. Threads: appendPacket, initCreateFile and
// handleCloseFile on the session's thread, doRunning on the work thread; the
// queue mutex guards the queue, its byte count and the drop state.
class WriteFileObj : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 DefaultQueueLimitBytes = 64LL * 1024 * 1024;
    // Writer uids run 0..MaxUid and then start again at 0.
    static constexpr int MaxUid = 1000;
    // The container mode every recording uses (MP4).
    static constexpr int RecordingMode = 1;

    explicit WriteFileObj(int rtspId, QObject *parent = nullptr);
    ~WriteFileObj() override;

    // Drops anything queued, creates "<path>.mp4" (never replacing an existing
    // file) and declares the streams of params. True when the file was created;
    // on false a level-2 line says why, later packets are dropped, and the writer
    // is good only for being ended (deleteLater(), or doRunning(), which then
    // closes nothing and finishes at once).
    bool initCreateFile(const QString &path, const MediaFileParams &params);
    // The same with the file made directly in a folder held open (path's last
    // part its name there), never through a link.
    bool initCreateFile(const HeldFolder &folder, const QString &path, const MediaFileParams &params);
    // Queues a copy of the packet: kind 0 video, 1 audio; keyFrame from the
    // demuxer's AV_PKT_FLAG_KEY. Any thread.
    void appendPacket(int kind, const void *data, int size, bool keyFrame = false);
    void appendPacket(RecordedPacket packet);
    // Ends the file: the loop writes what is queued, then the trailer. Any thread.
    void handleCloseFile();

    int getUid() const { return uid; }
    int getRtspId() const { return rtspId; }
    // The file's full name with extension, set by initCreateFile.
    QString fileName() const;
    bool isFileCreated() const { return created; }
    bool isRunning() const { return running; }
    // The disk refused the file (full, gone): during the packets, when later
    // packets are dropped unwritten, or at its end. Any thread.
    bool hasFailed() const { return failed; }
    // What the disk said; empty while it has not failed. Any thread.
    QString failure() const;

    // The queue's bound; callable before packets arrive (tests shrink it).
    void setQueueLimitBytes(qint64 bytes);
    // For checks.
    qint64 queuedBytes() const;
    int queuedCount() const;
    qint64 droppedPackets() const { return dropped; }
    qint64 writtenPackets() const { return written; }
    // The uid the next writer takes (tests restart the counter).
    static void setNextUid(int next);
    static int nextUid();

public slots:
    // The writer loop; runs on the work thread until the file is closed.
    void doRunning();

signals:
    // The file is closed; the writer then deletes itself on its thread.
    void emitRunFinished();
    // Once, when the disk refuses the file (hasFailed()): its name and why.
    void emitWriteFailed(const QString &fileName, const QString &why);

private:
    QString uidLine(const QString &where) const;
    bool createIn(const HeldFolder *folder, const QString &path, const MediaFileParams &params);
    void writeOne(const RecordedPacket &packet);
    // Work thread: takes the file's failure, when it has one, and reports it once.
    void takeFailure();
    void clearQueueLocked();

    const int uid;
    const int rtspId;
    std::unique_ptr<CMediaFile> mediaFile;
    std::deque<RecordedPacket> queue;
    mutable QMutex queueMutex;
    QWaitCondition queueChanged;
    qint64 queueBytes = 0;
    qint64 queueLimit = DefaultQueueLimitBytes;
    // Packets are being dropped until the next video key frame.
    bool dropping = false;
    std::atomic<bool> running{true};
    std::atomic<bool> created{false};
    std::atomic<bool> failed{false};
    // Under the queue mutex.
    QString failureText;
    // Set once initCreateFile has run; packets before it are dropped by it anyway.
    std::atomic<bool> createTried{false};
    // doRunning has closed the file (work thread only).
    bool finished = false;
    QString createdName;
    std::atomic<qint64> dropped{0};
    std::atomic<qint64> written{0};

    static std::atomic<int> uidCounter;
};
