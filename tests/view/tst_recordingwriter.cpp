// The recording writer: real camera-like packets (ffmpeg-made H.264, HEVC, AAC,
// A-law, µ-law) handed to WriteFileObj on a work thread as a session hands
// them, and the files read back with libavformat and ffprobe. A full disk is
// a small tmpfs in the program's own mount namespace.
#include "CMediaFile.h"
#include "FfmpegLogRouter.h"
#include "FileModes.h"
#include "HeldFolder.h"
#include "OwnMediaFolder.h"
#include "RecordingFileName.h"
#include "RecordingFileObj.h"
#include "RecordingTestKit.h"
#include "SmallDisk.h"
#include "TestLogCapture.h"
#include "WriteFileObj.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace RecordingTestKit;

namespace {
// The NAL units of Annex B parameter sets (start codes removed).
QList<QByteArray> annexBUnits(const QByteArray &bytes)
{
    QList<QByteArray> units;
    int i = 0;
    int start = -1;
    while (i + 3 <= bytes.size()) {
        const bool three = bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1;
        if (three) {
            if (start >= 0) {
                int end = i;
                while (end > start && bytes[end - 1] == 0)
                    --end;
                units << bytes.mid(start, end - start);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start >= 0 && start < bytes.size())
        units << bytes.mid(start);
    return units;
}

// Runs a writer as a session does: on its own work thread, packets appended
// from this thread, closed, and waited for until it has deleted itself.
struct WriterRun
{
    QThread workThread;
    QPointer<WriteFileObj> writer;
    bool created = false;

    WriterRun() { workThread.start(); }
    ~WriterRun()
    {
        workThread.quit();
        workThread.wait();
    }
    bool create(const QString &base, const MediaFileParams &params, qint64 queueLimit = 0)
    {
        writer = new WriteFileObj(7);
        if (queueLimit > 0)
            writer->setQueueLimitBytes(queueLimit);
        writer->moveToThread(&workThread);
        created = writer->initCreateFile(base, params);
        return created;
    }
    void start() { QMetaObject::invokeMethod(writer.data(), &WriteFileObj::doRunning, Qt::QueuedConnection); }
    void append(const QList<RecordedPacket> &packets)
    {
        for (const RecordedPacket &p : packets)
            writer->appendPacket(p.kind, p.data.constData(), p.size, p.keyFrame);
    }
    // Closes and waits until the writer is gone.
    bool finish()
    {
        if (!writer)
            return true;
        // Sleeps in an event loop until the writer's own thread deletes it: a
        // polling loop here would take CPU from that thread on a busy machine.
        QEventLoop loop;
        QObject::connect(writer.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        writer->handleCloseFile();
        if (writer)
            loop.exec();
        return writer.isNull();
    }
};

// What writing the first `count` packets of `in` into a new file gave.
struct Written
{
    bool created = false;
    QString name;
    QList<bool> results;      // per packet, whether WriteData took it
    qint64 beforeTrailer = 0; // bytes on the disk before the file was closed
    qint64 size = 0;          // after
    QString failure;
};

Written writeFile(const QString &base, int mode, const Demuxed &in, int count)
{
    Written w;
    CMediaFile file;
    w.created = file.Create(base, mode, in.params);
    w.name = file.fileName();
    if (!w.created)
        return w;
    for (int i = 0; i < count; ++i) {
        const RecordedPacket &p = in.packets.at(i);
        w.results << file.WriteData(p.data.constData(), p.size, p.keyFrame);
    }
    w.beforeTrailer = QFileInfo(w.name).size();
    file.Close();
    w.size = QFileInfo(w.name).size();
    w.failure = file.writeFailure();
    return w;
}

// A recording named file of `bytes` that takes no room (sparse), `minutesAgo` old.
bool makeOlderRecording(const QString &path, qint64 bytes, int minutesAgo)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.resize(bytes) &&
           file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo),
                            QFileDevice::FileModificationTime);
}
} // namespace

class TestRecordingWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesHoldTheCameraStreams_data();
    void filesHoldTheCameraStreams();
    void queuedPacketsAreWrittenAtClose();
    void fullQueueDropsUpToTheNextKeyFrame();
    void failedCreationIsReported_data();
    void failedCreationIsReported();
    void existingFileIsNeverReplaced();
    void fileNamesGoIntoTheLogPrintable_data();
    void fileNamesGoIntoTheLogPrintable();
    void modeFollowsTheFolder_data();
    void modeFollowsTheFolder();
    void killedWriterLeavesReadableFile();
    void uidsRunToOneThousandAndRepeat();
    void mediaFileModesAndClose();
    void fullDiskEndsTheFileAndRoomComesBack_data();
    void fullDiskEndsTheFileAndRoomComesBack();

private:
    QString fixture(const QString &key) const { return fixtures.value(key); }
    QTemporaryDir fixtureDir;
    QMap<QString, QString> fixtures;
};

void TestRecordingWriter::initTestCase()
{
    QVERIFY(fixtureDir.isValid());
    const QString dir = fixtureDir.path();
    fixtures[QStringLiteral("h264")] = makeVideoFixture(dir, QStringLiteral("h264"), 25, 4);
    fixtures[QStringLiteral("h264_30")] = makeVideoFixture(dir, QStringLiteral("h264"), 30, 3);
    fixtures[QStringLiteral("h264_adts")] = makeVideoFixture(dir, QStringLiteral("h264"), 25, 3, true);
    fixtures[QStringLiteral("hevc")] = makeVideoFixture(dir, QStringLiteral("hevc"), 25, 3);
    fixtures[QStringLiteral("aac")] = makeAudioFixture(dir, QStringLiteral("aac"), 4, 48000, 1);
    fixtures[QStringLiteral("aac_stereo")] = makeAudioFixture(dir, QStringLiteral("aac"), 3, 44100, 2);
    fixtures[QStringLiteral("alaw")] = makeAudioFixture(dir, QStringLiteral("alaw"), 3, 8000, 1);
    fixtures[QStringLiteral("mulaw")] = makeAudioFixture(dir, QStringLiteral("mulaw"), 3, 8000, 1);
    for (auto it = fixtures.cbegin(); it != fixtures.cend(); ++it)
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
}

void TestRecordingWriter::filesHoldTheCameraStreams_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("stampRate");
    QTest::addColumn<int>("videoCodec");
    QTest::addColumn<int>("audioCodec");
    QTest::addColumn<bool>("withoutParameterSets");

    const auto row = [](const char *name, const char *video, const char *audio, int rate, int stampRate,
                        AVCodecID vcodec, AVCodecID acodec, bool withoutSets = false) {
        QTest::newRow(name) << QString::fromLatin1(video) << QString::fromLatin1(audio) << rate << stampRate
                            << int(vcodec) << int(acodec) << withoutSets;
    };
    row("h264 without audio", "h264", "", 25, 25, AV_CODEC_ID_H264, AV_CODEC_ID_NONE);
    row("h264 + aac", "h264", "aac", 25, 25, AV_CODEC_ID_H264, AV_CODEC_ID_AAC);
    row("h264 + stereo aac 44.1k", "h264_30", "aac_stereo", 30, 30, AV_CODEC_ID_H264, AV_CODEC_ID_AAC);
    row("h264 + adts aac, no audio config", "h264_adts", "", 25, 25, AV_CODEC_ID_H264, AV_CODEC_ID_AAC);
    row("hevc + aac", "hevc", "aac", 25, 25, AV_CODEC_ID_HEVC, AV_CODEC_ID_AAC);
    row("h264 + a-law", "h264", "alaw", 25, 25, AV_CODEC_ID_H264, AV_CODEC_ID_PCM_ALAW);
    row("h264 + mu-law", "h264", "mulaw", 25, 25, AV_CODEC_ID_H264, AV_CODEC_ID_PCM_MULAW);
    row("rate 0 stamps at 25", "h264_30", "", 0, 25, AV_CODEC_ID_H264, AV_CODEC_ID_NONE);
    row("nominal rate differs from the stream's", "h264", "", 30, 30, AV_CODEC_ID_H264, AV_CODEC_ID_NONE);
    // Parameter sets only inside the key frames: the header waits for them.
    row("h264, sets only in the stream", "h264", "aac", 25, 25, AV_CODEC_ID_H264, AV_CODEC_ID_AAC, true);
    row("hevc, sets only in the stream", "hevc", "", 25, 25, AV_CODEC_ID_HEVC, AV_CODEC_ID_NONE, true);
}

void TestRecordingWriter::filesHoldTheCameraStreams()
{
    QFETCH(QString, video);
    QFETCH(QString, audio);
    QFETCH(int, frameRate);
    QFETCH(int, stampRate);
    QFETCH(int, videoCodec);
    QFETCH(int, audioCodec);
    QFETCH(bool, withoutParameterSets);

    const Demuxed in = demux(fixture(video), frameRate, audio.isEmpty() ? QString() : fixture(audio));
    QVERIFY2(in.error.isEmpty(), qPrintable(in.error));
    QCOMPARE(in.params.videoCodecId, videoCodec);
    QVERIFY(in.videoKeyFrames >= 2);
    const QByteArray cameraSets = in.params.videoExtradata;
    MediaFileParams params = in.params;
    if (withoutParameterSets)
        params.videoExtradata.clear();

    QTemporaryDir out;
    const QString base = out.filePath(QStringLiteral("20240105_1432"));
    WriterRun run;
    QVERIFY(run.create(base, params));
    QCOMPARE(run.writer->fileName(), base + QStringLiteral(".mp4"));
    run.start();
    run.append(in.packets);
    QVERIFY(run.finish());

    const FileFacts facts = readFile(base + QStringLiteral(".mp4"));
    QVERIFY2(facts.opened, qPrintable(facts.error));
    QVERIFY(facts.formatName.contains(QLatin1String("mp4")));
    // Fragmented: an empty moov first, then fragments, one per key frame.
    QVERIFY2(facts.boxes.size() > 3, qPrintable(facts.boxes.join(',')));
    QCOMPARE(facts.boxes.at(0), QStringLiteral("ftyp"));
    QCOMPARE(facts.boxes.at(1), QStringLiteral("moov"));
    QCOMPARE(facts.boxes.count(QStringLiteral("moof")), in.videoKeyFrames);

    const StreamFacts v = facts.video();
    QCOMPARE(v.codecId, videoCodec);
    QCOMPARE(v.width, in.params.width);
    QCOMPARE(v.height, in.params.height);
    // The camera's own parameter sets, whatever form the file keeps them in.
    const QList<QByteArray> units = annexBUnits(cameraSets);
    QVERIFY(!units.isEmpty());
    for (const QByteArray &unit : units)
        QVERIFY2(v.extradata.contains(unit), "a parameter set of the camera is missing");
    QCOMPARE(v.packets, in.videoPackets);
    QCOMPARE(v.keyFrames, in.videoKeyFrames);
    // Key flags sit on the packets that were key frames.
    QList<bool> keysIn;
    for (const RecordedPacket &p : in.packets) {
        if (p.kind == RecordedPacket::Video)
            keysIn << p.keyFrame;
    }
    QCOMPARE(v.keys, keysIn);
    // Stamped at the frame index and the nominal rate.
    for (int i = 0; i < v.pts.size(); ++i) {
        QVERIFY2(qAbs(v.pts.at(i) - double(i) / stampRate) < 0.001,
                 qPrintable(QStringLiteral("frame %1 at %2").arg(i).arg(v.pts.at(i))));
    }

    if (audioCodec == AV_CODEC_ID_NONE) {
        QCOMPARE(facts.audioIndex, -1);
        QCOMPARE(facts.streams.size(), 1);
    } else {
        const StreamFacts a = facts.audio();
        QVERIFY(facts.audioIndex >= 0);
        QCOMPARE(a.codecId, audioCodec);
        QCOMPARE(a.packets, in.audioPackets);
        if (audioCodec == AV_CODEC_ID_AAC) {
            QVERIFY(!a.extradata.isEmpty());
            if (!in.params.audioExtradata.isEmpty())
                QCOMPARE(a.extradata, in.params.audioExtradata);
            // From -1024 in steps of 1024 samples.
            for (int i = 0; i < a.pts.size(); ++i) {
                QVERIFY2(qAbs(a.pts.at(i) - (i - 1) * 1024.0 / a.sampleRate) < 0.0005,
                         qPrintable(QStringLiteral("audio packet %1 at %2").arg(i).arg(a.pts.at(i))));
            }
        }
    }
    QCOMPARE(decodeVideoFrames(base + QStringLiteral(".mp4")), in.videoPackets);
    const ProbedFrames probed = ffprobeStreamFrames(base + QStringLiteral(".mp4"));
    QCOMPARE(probed.video, in.videoPackets);
    QCOMPARE(probed.audio, audioCodec == AV_CODEC_ID_NONE ? -1 : in.audioPackets);
}

void TestRecordingWriter::queuedPacketsAreWrittenAtClose()
{
    const Demuxed in = demux(fixture(QStringLiteral("h264")), 25, fixture(QStringLiteral("aac")));
    QVERIFY2(in.error.isEmpty(), qPrintable(in.error));
    QTemporaryDir out;
    const QString base = out.filePath(QStringLiteral("20240105_1432"));
    WriterRun run;
    QVERIFY(run.create(base, in.params));
    // Everything is still queued when the file is ended; the loop starts after.
    run.append(in.packets);
    QCOMPARE(run.writer->queuedCount(), in.packets.size());
    run.writer->handleCloseFile();
    run.start();
    QVERIFY(run.finish());

    const FileFacts facts = readFile(base + QStringLiteral(".mp4"));
    QVERIFY2(facts.opened, qPrintable(facts.error));
    QCOMPARE(facts.video().packets, in.videoPackets);
    QCOMPARE(facts.audio().packets, in.audioPackets);
    QCOMPARE(decodeVideoFrames(base + QStringLiteral(".mp4")), in.videoPackets);
}

void TestRecordingWriter::fullQueueDropsUpToTheNextKeyFrame()
{
    const Demuxed in = demux(fixture(QStringLiteral("h264")), 25);
    QVERIFY2(in.error.isEmpty(), qPrintable(in.error));
    // The video packets by GOP.
    QList<QList<RecordedPacket>> gops;
    for (const RecordedPacket &p : in.packets) {
        if (p.keyFrame || gops.isEmpty())
            gops.append(QList<RecordedPacket>());
        gops.last().append(p);
    }
    QCOMPARE(gops.size(), 4);
    qint64 limit = 0;
    for (int g = 0; g < 2; ++g) {
        for (const RecordedPacket &p : gops.at(g))
            limit += p.size;
    }
    for (int i = 0; i < 3; ++i)
        limit += gops.at(2).at(i).size;

    TestLogCapture log;
    QTemporaryDir out;
    const QString base = out.filePath(QStringLiteral("20240105_1432"));
    WriterRun run;
    // The loop is held back until the queue has overflowed once.
    QVERIFY(run.create(base, in.params, limit));
    run.append(gops.at(0));
    run.append(gops.at(1));
    run.append(gops.at(2));
    const int gop3 = gops.at(2).size();
    QCOMPARE(run.writer->droppedPackets(), qint64(gop3 - 3));
    QCOMPARE(run.writer->queuedBytes(), limit);
    run.start();
    QTRY_COMPARE_WITH_TIMEOUT(run.writer->queuedCount(), 0, 10000);
    // Room again, but writing resumes only at the next key frame.
    run.writer->appendPacket(gops.at(3).at(1));
    QCOMPARE(run.writer->droppedPackets(), qint64(gop3 - 3 + 1));
    run.append(gops.at(3));
    QCOMPARE(run.writer->droppedPackets(), qint64(gop3 - 3 + 1));
    QVERIFY(run.finish());

    QCOMPARE(log.matching(QStringLiteral("packets dropped up to the next key frame")).size(), 1);
    QCOMPARE(log.levelOf(QStringLiteral("packets dropped up to the next key frame")), 2);
    const int expected = gops.at(0).size() + gops.at(1).size() + 3 + gops.at(3).size();
    const FileFacts facts = readFile(base + QStringLiteral(".mp4"));
    QVERIFY2(facts.opened, qPrintable(facts.error));
    QCOMPARE(facts.video().packets, expected);
    QCOMPARE(facts.video().keyFrames, 4);
    // Every picture written decodes: the gap ends at a key frame.
    QCOMPARE(decodeVideoFrames(base + QStringLiteral(".mp4")), expected);
}

void TestRecordingWriter::failedCreationIsReported_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("noStreams");
    QTest::newRow("missing folder") << QStringLiteral("missing/20240105_1432") << false;
    QTest::newRow("folder is a file") << QStringLiteral("plainfile/20240105_1432") << false;
    QTest::newRow("empty path") << QString() << false;
    QTest::newRow("nothing to record") << QStringLiteral("20240105_1432") << true;
}

void TestRecordingWriter::failedCreationIsReported()
{
    QFETCH(QString, base);
    QFETCH(bool, noStreams);
    const Demuxed in = demux(fixture(QStringLiteral("h264")), 25);
    QTemporaryDir out;
    {
        QFile plain(out.filePath(QStringLiteral("plainfile")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }
    MediaFileParams params = in.params;
    if (noStreams)
        params = MediaFileParams();
    TestLogCapture log;
    WriterRun run;
    const QString path = base.isEmpty() ? QString() : out.filePath(base);
    QVERIFY(!run.create(path, params));
    QVERIFY(!run.writer->isFileCreated());
    QCOMPARE(log.levelOf(QStringLiteral("file not created")), 2);
    // Its packets are dropped, not kept.
    run.append(in.packets.mid(0, 10));
    QCOMPARE(run.writer->queuedCount(), 0);
    QCOMPARE(run.writer->droppedPackets(), qint64(10));
    run.start();
    QVERIFY(run.finish());
    // Nothing was left behind (the folder holds only the plain file).
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"plainfile"});
}

void TestRecordingWriter::existingFileIsNeverReplaced()
{
    const Demuxed in = demux(fixture(QStringLiteral("h264")), 25);
    QTemporaryDir out;
    const QString base = out.filePath(QStringLiteral("20240105_1432"));
    {
        QFile earlier(base + QStringLiteral(".mp4"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier recording");
    }
    TestLogCapture log;
    WriterRun run;
    QVERIFY(!run.create(base, in.params));
    QVERIFY(log.matching(QStringLiteral("file not created"))
                .constFirst()
                .contains(QLatin1String("cannot create")));
    run.start();
    QVERIFY(run.finish());
    QFile earlier(base + QStringLiteral(".mp4"));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("an earlier recording"));
    // The name the naming rule gives instead is free and is written.
    const QString next =
        RecordingFileName::makeFileBase(out.path(), QDateTime(QDate(2024, 1, 5), QTime(14, 32)));
    QCOMPARE(next, base + QStringLiteral("(1)"));
    WriterRun second;
    QVERIFY(second.create(next, in.params));
    second.start();
    second.append(in.packets);
    QVERIFY(second.finish());
    QCOMPARE(readFile(next + QStringLiteral(".mp4")).video().packets, in.videoPackets);
}

void TestRecordingWriter::fileNamesGoIntoTheLogPrintable_data()
{
    // A folder on the recording's way (the root on a shared disk, a level
    // above it) is named by whoever made it.
    QTest::addColumn<QString>("folder");
    QTest::newRow("a line break and a forged line")
        << QStringLiteral("rec\nFATAL         12:00:00.000 Vantiro : FORGED the recordings were deleted");
    QTest::newRow("a carriage return") << QStringLiteral("rec\rFATAL FORGED");
    QTest::newRow("line and paragraph separators") << QString::fromUtf8("rec\u2028FATAL FORGED\u2029");
    QTest::newRow("a right-to-left override") << QString::fromUtf8("rec\u202Egpj.exe");
}

void TestRecordingWriter::fileNamesGoIntoTheLogPrintable()
{
    QFETCH(QString, folder);
    // As in the program, where the stream sessions route FFmpeg's own lines
    // (its dump of the new file among them) into the log.
    FfmpegLogRouter::install();
    const Demuxed in = demux(fixture(QStringLiteral("h264")), 25);
    QVERIFY2(in.error.isEmpty(), qPrintable(in.error));
    QTemporaryDir out;
    const QString where = out.filePath(folder);
    QVERIFY(QDir().mkdir(where));
    const QString base = where + QStringLiteral("/20240105_1432");
    {
        QFile earlier(base + QStringLiteral(".mp4"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
    }
    TestLogCapture log;
    // One refused (a recording of the same minute stands at its name), one
    // written.
    WriterRun refused;
    QVERIFY(!refused.create(base, in.params));
    refused.start();
    QVERIFY(refused.finish());
    WriterRun run;
    QVERIFY(run.create(base + QStringLiteral("(1)"), in.params));
    run.start();
    run.append(in.packets);
    QVERIFY(run.finish());
    QCOMPARE(readFile(base + QStringLiteral("(1).mp4")).video().packets, in.videoPackets);

    const QString shownWhere = HeldFolder::printableName(where);
    QVERIFY(shownWhere != where);
    QCOMPARE(log.matching(QStringLiteral("CMediaFile::Create ") + shownWhere +
                          QStringLiteral("/20240105_1432.mp4"))
                 .size(),
             1);
    QCOMPARE(log.matching(QStringLiteral("CMediaFile::Create ") + shownWhere +
                          QStringLiteral("/20240105_1432(1).mp4"))
                 .size(),
             1);
    QVERIFY(
        log.matching(QStringLiteral("file not created"))
            .constFirst()
            .contains(QStringLiteral("cannot create ") + shownWhere + QStringLiteral("/20240105_1432.mp4")));
    QVERIFY(!log.matching(QStringLiteral("FFmpeg: Output #0")).isEmpty());
    // No line holds what would break it or turn it round.
    for (const QString &line : log.texts()) {
        for (const QChar c : line) {
            const QChar::Category category = c.category();
            QVERIFY2(category != QChar::Other_Control && category != QChar::Other_Format &&
                         category != QChar::Separator_Line && category != QChar::Separator_Paragraph,
                     qPrintable(HeldFolder::printableName(line)));
        }
    }
}

void TestRecordingWriter::modeFollowsTheFolder_data()
{
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("mode");
    QTest::newRow("the program's own folder") << true << "600";
    QTest::newRow("a folder the operator chose") << false << FileModes::umaskFile();
}

// Under the umask of a user with a group of its own (002): a recording in the
// program's own folder is the user's alone, also when the camera folder was
// made by an older version with the umask; in a folder the operator chose (a
// shared disk, say) it follows the umask. FFmpeg writes through the
// descriptor of the claim, never opening the name again, so the claim's mode
// is the file's (tst_recordinglinkrace: a link swapped over the name).
void TestRecordingWriter::modeFollowsTheFolder()
{
    QFETCH(bool, own);
    QFETCH(QString, mode);
    FileModes::useGroupUmask();
    const Demuxed in = demux(fixture(QStringLiteral("h264")), 25);
    QVERIFY2(in.error.isEmpty(), qPrintable(in.error));
    QTemporaryDir out;
    const QString folder = own ? OwnMediaFolder::root() + QStringLiteral("/Picture/Lobby_10.0.0.5")
                               : out.filePath(QStringLiteral("cam"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString base = folder + QStringLiteral("/20240105_1432");
    // A second of the stream is enough to show the file is whole.
    const QList<RecordedPacket> packets = in.packets.mid(0, 25);
    WriterRun run;
    QVERIFY(run.create(base, in.params));
    run.start();
    run.append(packets);
    QVERIFY(run.finish());
    QCOMPARE(FileModes::octal(base + QStringLiteral(".mp4")), mode);
    QCOMPARE(readFile(base + QStringLiteral(".mp4")).video().packets, packets.size());
    QDir(folder).removeRecursively();
}

void TestRecordingWriter::killedWriterLeavesReadableFile()
{
    const Demuxed in = demux(fixture(QStringLiteral("h264")), 25);
    QCOMPARE(in.videoKeyFrames, 4);
    QTemporaryDir out;
    const QString base = out.filePath(QStringLiteral("20240105_1432"));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--write-and-hang"), fixture(QStringLiteral("h264")), base});
    QVERIFY(child.waitForStarted(10000));
    QVERIFY2(child.waitForReadyRead(30000), qPrintable(child.readAllStandardError()));
    QCOMPARE(child.readLine().trimmed(), QByteArray("written"));
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    // The last fragment is cut at the next key frame, which never came: the
    // file reads up to the end of the third GOP.
    int readable = 0;
    int keysSeen = 0;
    for (const RecordedPacket &p : in.packets) {
        keysSeen += p.keyFrame ? 1 : 0;
        if (keysSeen == 4)
            break;
        ++readable;
    }
    const FileFacts facts = readFile(base + QStringLiteral(".mp4"));
    QVERIFY2(facts.opened, qPrintable(facts.error));
    QCOMPARE(facts.video().packets, readable);
    QString probe;
    QCOMPARE(ffprobeVideoFrames(base + QStringLiteral(".mp4"), &probe), readable);
    QCOMPARE(decodeVideoFrames(base + QStringLiteral(".mp4")), readable);
}

void TestRecordingWriter::uidsRunToOneThousandAndRepeat()
{
    WriteFileObj::setNextUid(999);
    QList<int> uids;
    for (int i = 0; i < 4; ++i) {
        WriteFileObj writer(1);
        uids << writer.getUid();
    }
    QCOMPARE(uids, (QList<int>{999, 1000, 0, 1}));
}

void TestRecordingWriter::mediaFileModesAndClose()
{
    const Demuxed h264 = demux(fixture(QStringLiteral("h264")), 25);
    const Demuxed hevc = demux(fixture(QStringLiteral("hevc")), 25);
    QTemporaryDir out;

    CMediaFile never;
    never.Close();
    never.Close();
    QVERIFY(!never.isOpen());
    QVERIFY(!never.WriteData("x", 1, true));
    QVERIFY(!never.WritePacket("x", 1));

    struct Case
    {
        const Demuxed *in;
        int mode;
        QString extension;
        QString format;
    };
    const QList<Case> cases{{&hevc, CMediaFile::ModeAvi, QStringLiteral(".mp4"), QStringLiteral("mp4")},
                            {&h264, CMediaFile::ModeAvi, QStringLiteral(".avi"), QStringLiteral("avi")},
                            {&h264, CMediaFile::ModeMkv, QStringLiteral(".mkv"), QStringLiteral("matroska")}};
    int n = 0;
    for (const Case &c : cases) {
        const QString base = out.filePath(QStringLiteral("mode%1").arg(n++));
        CMediaFile file;
        QVERIFY2(file.Create(base, c.mode, c.in->params), qPrintable(file.errorText()));
        QCOMPARE(file.fileName(), base + c.extension);
        for (const RecordedPacket &p : c.in->packets)
            QVERIFY(file.WriteData(p.data.constData(), p.size, p.keyFrame));
        file.Close();
        file.Close();
        QVERIFY(!file.isOpen());
        const FileFacts facts = readFile(base + c.extension);
        QVERIFY2(facts.formatName.contains(c.format), qPrintable(facts.formatName));
        QCOMPARE(facts.video().packets, c.in->videoPackets);
    }
}

void TestRecordingWriter::fullDiskEndsTheFileAndRoomComesBack_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("atTrailer"); // the disk fills only at the trailer, else during the packets
    const auto row = [](const char *name, int mode, bool atTrailer) {
        QTest::newRow(name) << mode << atTrailer;
    };
    row("mp4, full during the packets", CMediaFile::ModeMp4, false);
    row("mp4, full at the trailer", CMediaFile::ModeMp4, true);
    row("mkv, full during the packets", CMediaFile::ModeMkv, false);
    row("mkv, full at the trailer", CMediaFile::ModeMkv, true);
    row("avi, full during the packets", CMediaFile::ModeAvi, false);
    row("avi, full at the trailer", CMediaFile::ModeAvi, true);
}

// A disk that fills while a file is written (ENOSPC on a small tmpfs): from
// the first write it refuses nothing more is written, the file says why and
// the log has it at level 2; once there is room again the next file is whole,
// and a quota pass over the folder still deletes the oldest recording.
void TestRecordingWriter::fullDiskEndsTheFileAndRoomComesBack()
{
    QFETCH(int, mode);
    QFETCH(bool, atTrailer);
    if (!SmallDisk::available())
        QSKIP("no mount namespace of the program's own for a small disk");
    const Demuxed in = demux(fixture(QStringLiteral("h264")), 25);
    QVERIFY2(in.error.isEmpty(), qPrintable(in.error));
    QTemporaryDir out;

    // How the file grows, on a disk with room: the bytes before the trailer
    // and after it. For a disk that fills at the trailer, the trailer must
    // need a page the packets did not: fewer packets until it does.
    int count = in.packets.size();
    Written roomy = writeFile(out.filePath(QStringLiteral("roomy")), mode, in, count);
    QVERIFY(roomy.created);
    QVERIFY2(roomy.failure.isEmpty(), qPrintable(roomy.failure));
    while (atTrailer && count > in.packets.size() / 2 &&
           SmallDisk::pagesFor(roomy.size) == SmallDisk::pagesFor(roomy.beforeTrailer)) {
        QVERIFY(QFile::remove(roomy.name));
        roomy = writeFile(out.filePath(QStringLiteral("roomy")), mode, in, --count);
    }
    if (atTrailer) {
        QVERIFY2(SmallDisk::pagesFor(roomy.size) > SmallDisk::pagesFor(roomy.beforeTrailer),
                 qPrintable(QStringLiteral("%1 bytes before the trailer, %2 after")
                                .arg(roomy.beforeTrailer)
                                .arg(roomy.size)));
    }
    const qint64 room =
        atTrailer ? SmallDisk::pagesFor(roomy.beforeTrailer) : SmallDisk::pagesFor(roomy.beforeTrailer) / 2;

    // The disk: that room free beside a filler that is deleted later, and two
    // older recordings of 600 MB each that take no room.
    const QString folder = out.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(folder));
    const qint64 fillerPages = SmallDisk::pagesFor(1 << 20);
    SmallDisk disk;
    QString why;
    QVERIFY2(disk.mount(folder, room + fillerPages, &why), qPrintable(why));
    const QString filler = folder + QStringLiteral("/filler");
    {
        QFile file(filler);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes(int(fillerPages * SmallDisk::pageSize()), 'f');
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        QVERIFY(file.flush());
    }
    const QString oldest = folder + QStringLiteral("/20240101_1000.mp4");
    const QString older = folder + QStringLiteral("/20240101_1001.mp4");
    QVERIFY(makeOlderRecording(oldest, 600LL << 20, 20));
    QVERIFY(makeOlderRecording(older, 600LL << 20, 10));

    TestLogCapture log;
    const Written full = writeFile(folder + QStringLiteral("/20240105_1432"), mode, in, count);
    QVERIFY2(full.created, qPrintable(full.name));
    const int taken = full.results.contains(false) ? int(full.results.indexOf(false)) : count;
    if (atTrailer) {
        QCOMPARE(taken, count);
    } else {
        QVERIFY2(taken > 0 && taken < count,
                 qPrintable(QStringLiteral("%1 of %2 written").arg(taken).arg(count)));
    }
    // From the first refusal on, nothing more was taken.
    QCOMPARE(full.results.mid(taken), QVector<bool>(count - taken, false).toList());
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    // The file says why; during the packets it was the refused write, else
    // its end (the trailer, or its last bytes when they reached the disk
    // only at the close).
    QVERIFY2(full.failure.endsWith(QStringLiteral(": ") + noSpace), qPrintable(full.failure));
    QCOMPARE(full.failure.startsWith(QLatin1String("not written: ")), !atTrailer);
    const QString refused =
        QStringLiteral("CMediaFile::WriteData %1 ; not written: %2").arg(full.name, noSpace);
    QCOMPARE(log.matching(refused).size(), atTrailer ? 0 : 1);
    if (!atTrailer)
        QCOMPARE(log.levelOf(refused), 2);
    // Its end is missing, and the log says so with why.
    const QStringList ends = log.matching(QStringLiteral("CMediaFile::Close %1 ; ").arg(full.name));
    QVERIFY2(!ends.isEmpty() && ends.constFirst().endsWith(noSpace), qPrintable(ends.join('\n')));
    QCOMPARE(log.levelOf(QStringLiteral("CMediaFile::Close %1 ; ").arg(full.name)), 2);

    // While the disk is still full a new file is refused, at its creation
    // when its header needs room (MKV, AVI) or once its first fragment is
    // written (an MP4 header waits for it), and leaves nothing behind.
    const Written refusedAgain = writeFile(folder + QStringLiteral("/20240105_1434"), mode, in, count);
    QCOMPARE(refusedAgain.created, mode == CMediaFile::ModeMp4);
    QVERIFY(refusedAgain.results.contains(false) || !refusedAgain.created);
    QVERIFY2(!refusedAgain.created || refusedAgain.failure.endsWith(noSpace),
             qPrintable(refusedAgain.failure));
    QVERIFY(!QFileInfo::exists(refusedAgain.name));
    // Room again: the next file is whole.
    QVERIFY(QFile::remove(filler));
    log.clear();
    const Written next = writeFile(folder + QStringLiteral("/20240105_1433"), mode, in, in.packets.size());
    QVERIFY2(next.created, qPrintable(next.name));
    QCOMPARE(next.results, QVector<bool>(in.packets.size(), true).toList());
    QVERIFY2(next.failure.isEmpty(), qPrintable(next.failure));
    QCOMPARE(log.levelOf(QStringLiteral("not written")), -1);
    QCOMPARE(readFile(next.name).video().packets, in.videoPackets);
    QCOMPARE(decodeVideoFrames(next.name), in.videoPackets);

    // A quota pass of 1 GB over the folder: the oldest recording goes, the
    // rest stays.
    RecordingFileInfo info;
    info.allocate = 1;
    RecordingFileObj worker(HeldFolder::open(folder), info, std::make_shared<RecordingFileObj::Shared>());
    worker.checkAndHandleFile();
    QVERIFY(!QFileInfo::exists(oldest));
    QVERIFY(QFileInfo::exists(older));
    QVERIFY(QFileInfo::exists(full.name));
    QVERIFY(QFileInfo::exists(next.name));
}

// Child mode of killedWriterLeavesReadableFile: writes a fixture's packets
// into a file that is never closed, says "written" and waits to be killed.
static int writeAndHang(const QString &fixturePath, const QString &base)
{
    const Demuxed in = demux(fixturePath, 25);
    if (!in.error.isEmpty())
        return 2;
    QThread workThread;
    workThread.start();
    auto *writer = new WriteFileObj(1);
    writer->moveToThread(&workThread);
    if (!writer->initCreateFile(base, in.params))
        return 3;
    QMetaObject::invokeMethod(writer, &WriteFileObj::doRunning, Qt::QueuedConnection);
    for (const RecordedPacket &p : in.packets)
        writer->appendPacket(p);
    QDeadlineTimer deadline(20000);
    while (writer->writtenPackets() < in.packets.size() && !deadline.hasExpired())
        QThread::msleep(10);
    fputs("written\n", stdout);
    fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--write-and-hang") == 0) {
        QCoreApplication app(argc, argv);
        return writeAndHang(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    // Before any thread: the small disks are mounted where only this program sees them.
    SmallDisk::enterPrivateMounts();
    QCoreApplication app(argc, argv);
    TestRecordingWriter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordingwriter.moc"
