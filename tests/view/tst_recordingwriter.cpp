// The recording writer: real camera-like packets (ffmpeg-made H.264, HEVC, AAC,
// A-law, µ-law) handed to WriteFileObj on a work thread as a session hands
// them, and the files read back with libavformat and ffprobe.
#include "CMediaFile.h"
#include "RecordingFileName.h"
#include "RecordingTestKit.h"
#include "TestLogCapture.h"
#include "WriteFileObj.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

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
        writer->handleCloseFile();
        QDeadlineTimer deadline(30000);
        while (writer && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return writer.isNull();
    }
};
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
    void killedWriterLeavesReadableFile();
    void uidsRunToOneThousandAndRepeat();
    void mediaFileModesAndClose();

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
        QCOMPARE(ffprobeFrames(base + QStringLiteral(".mp4"), QStringLiteral("a:0")), in.audioPackets);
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
    QCOMPARE(ffprobeVideoFrames(base + QStringLiteral(".mp4")), in.videoPackets);
}

void TestRecordingWriter::queuedPacketsAreWrittenAtClose()
{
}

void TestRecordingWriter::fullQueueDropsUpToTheNextKeyFrame()
{
}

void TestRecordingWriter::failedCreationIsReported_data()
{
}

void TestRecordingWriter::failedCreationIsReported()
{
}

void TestRecordingWriter::existingFileIsNeverReplaced()
{
}

void TestRecordingWriter::killedWriterLeavesReadableFile()
{
}

void TestRecordingWriter::uidsRunToOneThousandAndRepeat()
{
}

void TestRecordingWriter::mediaFileModesAndClose()
{
}

QTEST_GUILESS_MAIN(TestRecordingWriter)
#include "tst_recordingwriter.moc"
