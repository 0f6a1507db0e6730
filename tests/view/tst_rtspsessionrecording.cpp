// Recording in the RTSP client session against the simulator's RTSP camera,
// with the real recording handler over a database file, the MP4 writer and
// ffprobe: segments with the countdown and the pre-buffer overlap, the stop
// that frees the pre-buffer, a file that cannot be created, and a recording
// asked for before the frame rate is known (the camera's CGI answers it), and
// a disk that fills while a camera is recorded (a small tmpfs in the program's
// own mount namespace).

#include "ActionRecording.h"
#include "CameraModuleRegistry.h"
#include "RecordingHandlerRig.h"
#include "RtspCameraModule.h"
#include "RtspCameraServer.h"
#include "RtspClientSession.h"
#include "RtspTestKit.h"
#include "SmallDisk.h"
#include "TestLogCapture.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace RecordingRig;

namespace {

constexpr int waitMs = 10000;

struct ProbedFile
{
    int exitCode = -1;
    QStringList videoHashes; // per video packet, in file order
    int audioPackets = 0;
    int decodedFrames = -1;
    QString errors;
};

ProbedFile probe(const QString &path)
{
    ProbedFile f;
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_data_hash"),
             QStringLiteral("MD5"), QStringLiteral("-show_entries"),
             QStringLiteral("packet=stream_index,data_hash"), QStringLiteral("-of"),
             QStringLiteral("csv=p=0"), path});
    if (!p.waitForFinished(60000))
        return f;
    f.exitCode = p.exitCode();
    f.errors = QString::fromUtf8(p.readAllStandardError());
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 2)
            continue;
        if (fields[0] == "0")
            f.videoHashes << QString::fromLatin1(fields[1]);
        else
            ++f.audioPackets;
    }
    QProcess count;
    count.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-select_streams"),
                 QStringLiteral("v:0"), QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                 path});
    if (count.waitForFinished(60000) && count.exitCode() == 0)
        f.decodedFrames = count.readAllStandardOutput().trimmed().toInt();
    return f;
}

QStringList recordingsIn(const QString &folder)
{
    QDir dir(folder);
    QStringList files = dir.entryList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Name);
    // By minute ("20261213_0148"), and within a minute the plain one first,
    // then (1), (2), ... (a recording may run into the next minute).
    const auto order = [](const QString &name) {
        const QString base = name.section(QLatin1Char('.'), 0, 0);
        const int open = base.indexOf(QLatin1Char('('));
        if (open < 0)
            return qMakePair(base, 0);
        return qMakePair(base.left(open), base.mid(open + 1, base.size() - open - 2).toInt());
    };
    std::sort(files.begin(), files.end(),
              [&order](const QString &a, const QString &b) { return order(a) < order(b); });
    for (QString &f : files)
        f = dir.filePath(f);
    return files;
}

} // namespace

class TstRtspSessionRecording : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void segmentsOverlapByThePreBuffer();
    void fileNotCreatedIsRetriedLater();
    void recordingOnlyAsksForTheFrameRate();
    void fullDiskEndsTheFileUntilThereIsRoom();

private:
    // A camera device whose recording is on, and the handler over it.
    PTZDevice recordedDevice(const QString &name, const QString &ip)
    {
        const PTZDevice device = rig->addDevice(name, ip);
        rig->storeRow(device.did, 10, 1);
        handler = rig->openHandler([](const QString &) { return figuresGB(100, 50); });
        return device;
    }

    std::unique_ptr<Rig> rig;
    std::unique_ptr<QTemporaryDir> root;
    RecordingFileHandler *handler = nullptr;
};

void TstRtspSessionRecording::initTestCase()
{
    initApplication();
    qRegisterMetaType<PTZDevice>("PTZDevice");
    capture.attach();
}

void TstRtspSessionRecording::init()
{
    root.reset(new QTemporaryDir);
    QVERIFY(root->isValid());
    setRootPath(root->path());
    rig = std::make_unique<Rig>();
    mainPageActive = true;
    capture.clear();
}

void TstRtspSessionRecording::cleanup()
{
    if (QTest::currentTestFailed()) {
        for (const QString &line : capture.texts())
            qInfo("log: %s", qPrintable(line));
    }
    RtspClientSession::setDefaultTiming(RtspClientSession::Timing());
    mainPageActive = false;
    handler = nullptr;
    rig.reset();
    QVERIFY(!TemplateUtil<RecordingFileHandler>::exists());
    QTRY_COMPARE_WITH_TIMEOUT(RtspClientSession::liveResourceCount(), 0, waitMs);
}

void TstRtspSessionRecording::segmentsOverlapByThePreBuffer()
{
    // 30 fps, files of 3 s with a 1 s pre-buffer: 91 video packets a file, the
    // last 30 of one the first 30 of the next.
    RtspClientSession::Timing timing;
    timing.segmentSeconds = 3;
    timing.preBufferSeconds = 1;
    RtspClientSession::setDefaultTiming(timing);
    QString why;
    auto camera = RtspTestKit::startCamera(QStringLiteral("127.0.0.41"),
                                           QJsonObject{{"size", "640x360"}, {"frameRate", 30}},
                                           QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    const PTZDevice device = recordedDevice(QStringLiteral("door"), QStringLiteral("127.0.0.41"));
    rig->model->setRecordingFileFrameRate(device.did, 30);

    RtspTestKit::SessionRig session(
        device.did, RtspTestKit::urlFor(QStringLiteral("127.0.0.41"), QStringLiteral("secret")), 1);
    QSignalSpy changes(session.get(), &RtspClientSession::emitRecordingChange);
    session.start();
    QTRY_VERIFY_WITH_TIMEOUT(session->decodeCounters().packetsRead > 0, waitMs);
    QVERIFY(!session->isRecording());
    emit handler->emitActionRecordingFile(device.did, ActionRecording::start);
    QTRY_VERIFY_WITH_TIMEOUT(session->isRecording(), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(session->recordingCounters().filesBegun >= 3, 3 * waitMs);
    emit handler->emitActionRecordingFile(device.did, ActionRecording::stop);
    QTRY_VERIFY_WITH_TIMEOUT(!session->isRecording(), waitMs);
    // The stop frees the pre-buffer; each file's start and end was announced.
    QTRY_COMPARE_WITH_TIMEOUT(session->recordingCounters().preBufferPackets, 0, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 2 * session->recordingCounters().filesBegun, waitMs);
    const RtspClientSession::RecordingCounters c = session->recordingCounters();
    // The pre-buffer flag came at 1 s x 30 before each cut; the pre-buffer
    // never held more than that, and the stop freed it.
    QVERIFY(c.preBufferFlagSets >= 2);
    QCOMPARE(c.maxPreBufferVideo, 30);
    QCOMPARE(changes.first().at(0).toInt(), device.did);
    QCOMPARE(session.fails->size(), 0);
    session.release(); // the writers finish their files

    const QString folder = handler->getDeviceFolderPath(device.did);
    const QStringList files = recordingsIn(folder);
    QCOMPARE(files.size(), c.filesBegun);
    QList<ProbedFile> probed;
    for (const QString &file : files) {
        probed << probe(file);
        const ProbedFile &f = probed.last();
        QVERIFY2(f.exitCode == 0, qPrintable(file + QLatin1Char(' ') + f.errors));
        QVERIFY2(f.audioPackets > 0, qPrintable(file));
        QVERIFY2(f.decodedFrames > 0, qPrintable(file));
    }
    // Every file but the last was cut after segment x rate + 1 video packets.
    for (int i = 0; i + 1 < probed.size(); ++i)
        QCOMPARE(probed[i].videoHashes.size(), 91);
    // Consecutive files overlap by the pre-buffer: the packets read after the
    // one that set the flag (countdown 29 .. -1), of which it keeps the newest
    // 1 s x 30.
    for (int i = 0; i + 1 < probed.size(); ++i) {
        const QStringList tail = probed[i].videoHashes.mid(probed[i].videoHashes.size() - 30);
        const QStringList head = probed[i + 1].videoHashes.mid(0, 30);
        QCOMPARE(head, tail);
        QVERIFY(
            !probed[i + 1].videoHashes.contains(probed[i].videoHashes.at(probed[i].videoHashes.size() - 31)));
    }
}

void TstRtspSessionRecording::fileNotCreatedIsRetriedLater()
{
    RtspClientSession::Timing timing;
    timing.createRetryMs = 5000;
    RtspClientSession::setDefaultTiming(timing);
    QString why;
    auto camera = RtspTestKit::startCamera(QStringLiteral("127.0.0.42"),
                                           QJsonObject{{"size", "640x360"}, {"audio", false}},
                                           QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    const PTZDevice device = recordedDevice(QStringLiteral("gate"), QStringLiteral("127.0.0.42"));
    rig->model->setRecordingFileFrameRate(device.did, 30);
    // The camera's folder is taken by a file: no recording can be created there.
    const QString folder = handler->getDeviceFolderPath(device.did);
    QVERIFY(QDir(folder).removeRecursively());
    {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    RtspTestKit::SessionRig session(
        device.did, RtspTestKit::urlFor(QStringLiteral("127.0.0.42"), QStringLiteral("secret")), 1);
    QSignalSpy changes(session.get(), &RtspClientSession::emitRecordingChange);
    session.start();
    QTRY_VERIFY_WITH_TIMEOUT(session->decodeCounters().packetsRead > 0, waitMs);
    session->setRecordingAction(ActionRecording::start);
    QTRY_COMPARE_WITH_TIMEOUT(session->recordingCounters().createFailures, 1, waitMs);
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    const qint64 packetsAtFailure = session->decodeCounters().packetsRead;
    QVERIFY(!session->isRecording());
    QCOMPARE(changes.size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        capture.contains(
            QStringLiteral("RtspClientSession::startRecording ObjId = [%1]").arg(session->objId())),
        waitMs);
    // Not tried again before the retry time, however many packets pass
    // (seen from here a little late, so checked over its first part only).
    while (sinceFailure.elapsed() < 2000) {
        QCOMPARE(session->recordingCounters().createFailures, 1);
        QTest::qWait(100);
    }
    // However slowly the machine streams just now.
    QTRY_VERIFY_WITH_TIMEOUT(session->decodeCounters().packetsRead > packetsAtFailure, waitMs);
    // The folder becomes usable: the retry begins a file.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkpath(folder));
    QTRY_VERIFY_WITH_TIMEOUT(session->isRecording(), waitMs);
    QVERIFY(sinceFailure.elapsed() >= 3000);
    QCOMPARE(session->recordingCounters().createFailures, 1);
    QCOMPARE(session->recordingCounters().filesBegun, 1);
    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 1, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(session->recordingCounters().videoPacketsRecorded >= 10, waitMs);
    session.release();
    QCOMPARE(recordingsIn(folder).size(), 1);
    QVERIFY(probe(recordingsIn(folder).first()).decodedFrames > 0);
}

void TstRtspSessionRecording::recordingOnlyAsksForTheFrameRate()
{
    // The camera answers the frame-rate query over its CGI and streams over RTSP.
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-H400"), 1);
    config.address = QStringLiteral("127.0.0.43");
    config.password = QStringLiteral("admin");
    config.frameRate = 30;
    config.fallbackPort = false;
    config.modules = QStringList{QStringLiteral("http"), QStringLiteral("rtsp")};
    config.moduleSettings.insert(QStringLiteral("rtsp"), QJsonObject{{"size", "640x360"}});
    if (!CameraModuleRegistry::instance().contains(QStringLiteral("rtsp")))
        RtspCameraModule::registerModule();
    SimCamera camera(config);
    QString why;
    QVERIFY2(camera.start(&why), qPrintable(why));
    const PTZDevice device = recordedDevice(QStringLiteral("hall"), QStringLiteral("127.0.0.43"));
    RecordingFileInfo row;
    QVERIFY(handler->getRecordingInfo(device.did, row));
    QCOMPARE(row.frameRate, -1);

    // Stream mode 5: recording only, wanted from the start.
    RtspTestKit::SessionRig session(
        device.did, RtspTestKit::urlFor(QStringLiteral("127.0.0.43"), QStringLiteral("admin")), 5);
    session.start();
    QTRY_VERIFY_WITH_TIMEOUT(session->isRecording(), 2 * waitMs);
    QVERIFY(camera.http()->requests().size() >= 1);
    QVERIFY(camera.http()->requests().at(0).rawTarget.contains("vdo_net_stm_fr"));
    QCOMPARE(session->decodeCounters().unitsParsed, 0);
    // A file of 300 s x 30 video packets, counted down from its first key frame.
    QTRY_VERIFY_WITH_TIMEOUT(session->recordingCounters().videoPacketsRecorded >= 30, waitMs);
    const RtspClientSession::RecordingCounters c = session->recordingCounters();
    QCOMPARE(c.countdown + c.videoPacketsRecorded, 300 * 30);
    session.release();
    const QStringList files = recordingsIn(handler->getDeviceFolderPath(device.did));
    QCOMPARE(files.size(), 1);
    const ProbedFile f = probe(files.first());
    QCOMPARE(f.exitCode, 0);
    QVERIFY(f.videoHashes.size() >= 30);
    QVERIFY(f.audioPackets > 0);
}

// A disk that fills while a camera is recorded: the file ends there and the
// view is told the camera is no longer recorded, the log says which file and
// why, new files are tried after the retry time, and once there is room again
// the camera is recorded into a whole file; the quota pass over its folder
// still deletes the oldest recording.
void TstRtspSessionRecording::fullDiskEndsTheFileUntilThereIsRoom()
{
    if (!SmallDisk::available())
        QSKIP("no mount namespace of the program's own for a small disk");
    RtspClientSession::Timing timing;
    timing.createRetryMs = 300;
    RtspClientSession::setDefaultTiming(timing);
    QString why;
    auto camera = RtspTestKit::startCamera(QStringLiteral("127.0.0.44"),
                                           QJsonObject{{"size", "640x360"}, {"frameRate", 30}},
                                           QStringLiteral("secret"), &why);
    QVERIFY2(camera, qPrintable(why));
    // The recording root is a small disk: four pages free beside a filler
    // that is deleted later.
    const qint64 fillerPages = SmallDisk::pagesFor(8 << 20);
    SmallDisk disk;
    QVERIFY2(disk.mount(root->path(), 4 + fillerPages, &why), qPrintable(why));
    const QString filler = root->filePath(QStringLiteral("filler"));
    {
        QFile file(filler);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray bytes(int(fillerPages * SmallDisk::pageSize()), 'f');
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    const PTZDevice device = rig->addDevice(QStringLiteral("yard"), QStringLiteral("127.0.0.44"));
    rig->storeRow(device.did, 1, 1);
    handler = rig->openHandler([](const QString &) { return figuresGB(100, 50); });
    rig->model->setRecordingFileFrameRate(device.did, 30);
    QVERIFY(rig->waitForQuotaPasses());
    // Two older recordings of 600 MB each that take no room.
    const QString folder = handler->getDeviceFolderPath(device.did);
    const QString oldest = folder + QStringLiteral("/20240101_1000.mp4");
    const QString older = folder + QStringLiteral("/20240101_1001.mp4");
    for (const QString &path : {oldest, older}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(600LL << 20));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(path == oldest ? -1200 : -600),
                                 QFileDevice::FileModificationTime));
    }

    RtspTestKit::SessionRig session(
        device.did, RtspTestKit::urlFor(QStringLiteral("127.0.0.44"), QStringLiteral("secret")), 1);
    QSignalSpy changes(session.get(), &RtspClientSession::emitRecordingChange);
    session.start();
    QTRY_VERIFY_WITH_TIMEOUT(session->decodeCounters().packetsRead > 0, waitMs);
    session->setRecordingAction(ActionRecording::start);
    QTRY_VERIFY_WITH_TIMEOUT(session->recordingCounters().writeFailures >= 1, waitMs);
    // The log names the file and what the disk said, at level 2.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QString ended =
        QStringLiteral("RtspClientSession::run ObjId = [%1] ; recording ").arg(session->objId());
    QTRY_VERIFY_WITH_TIMEOUT(!capture.matching(ended).isEmpty(), waitMs);
    const QString line = capture.matching(ended).constFirst();
    QVERIFY2(line.contains(QStringLiteral(".mp4 ended: not written: ") + noSpace), qPrintable(line));
    QCOMPARE(capture.levelOf(ended), 2);
    // The view was told the recording began and ended.
    QTRY_VERIFY_WITH_TIMEOUT(changes.size() >= 2, waitMs);
    QCOMPARE(session.fails->size(), 0);

    // Room again: a later try records a whole file.
    QVERIFY(QFile::remove(filler));
    QTRY_VERIFY_WITH_TIMEOUT(
        session->isRecording() && session->recordingCounters().videoPacketsRecorded >= 60, 3 * waitMs);
    session->setRecordingAction(ActionRecording::stop);
    QTRY_VERIFY_WITH_TIMEOUT(!session->isRecording(), waitMs);
    const RtspClientSession::RecordingCounters c = session->recordingCounters();
    session.release(); // the writer finishes its file
    const QString last = c.lastPath + QStringLiteral(".mp4");
    const ProbedFile f = probe(last);
    QVERIFY2(f.exitCode == 0, qPrintable(last + QLatin1Char(' ') + f.errors));
    QVERIFY2(f.decodedFrames >= 60, qPrintable(last));
    // No file the full disk took nothing of is left.
    for (const QFileInfo &file : QDir(folder).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files))
        QVERIFY2(file.size() > 0, qPrintable(file.fileName()));

    // The quota pass of 1 GB: the oldest recording goes, the rest stays.
    handler->startRecordingFileCheck();
    QVERIFY(rig->waitForQuotaPasses());
    QVERIFY(!QFileInfo::exists(oldest));
    QVERIFY(QFileInfo::exists(older));
    QVERIFY(QFileInfo::exists(last));
}

int main(int argc, char **argv)
{
    // Before any thread: the small disk is mounted where only this program sees it.
    SmallDisk::enterPrivateMounts();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstRtspSessionRecording test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_rtspsessionrecording.moc"
