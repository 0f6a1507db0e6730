// Audio clips sent to a cgi-bin camera's /uploadwav/: the simulated camera
// checks each WAV header against its data, records the header fields of every
// upload, refuses files it could not play, and appends the samples of valid
// ones to its audio file.

#include "CameraHttpServer.h"
#include "HttpTestClient.h"
#include "SimCamera.h"
#include "WavUploadInfo.h"

#include <WavTestFile.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// init gives this to the camera and post logs in with it, so both must keep using the one
// constant.
const QString password = QStringLiteral("wav-pass");

QByteArray samplesOf(int bytes, quint32 seed)
{
    QByteArray s = testBytes(bytes, seed);
    return s;
}

} // namespace

class TstCamsimWavUpload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void headerCheck_data();
    void headerCheck();
    void samplesAppendedToAudioFile();

private:
    ClientReply post(const QByteArray &file);

    // Made anew by init for each test and each data row, so the recorded events start empty and
    // headerCheck can expect exactly one upload.
    std::unique_ptr<SimCamera> camera;
    // Lives as long as the test object, so a file in it outlasts the camera that wrote it.
    QTemporaryDir dir;
    HttpTestClient client;
};

void TstCamsimWavUpload::init()
{
    // Index 1 puts the camera at 127.0.0.2. Entry 6 of the family table must stay a family that
    // serves /uploadwav/, or the uploads have nothing to check them.
    CameraConfig config =
        CameraConfig::forModel(QString::fromLatin1(ModelFamilies::families[6].models[0]), 1);
    config.password = password;
    config.fallbackPort = false;
    config.audioFile = dir.filePath(QStringLiteral("received.pcm"));
    // The camera appends, so samples left by an earlier row would spoil the comparison in
    // headerCheck.
    QFile::remove(config.audioFile);
    camera = std::make_unique<SimCamera>(config);
    QString error;
    QVERIFY2(camera->start(&error), qPrintable(error));
}

void TstCamsimWavUpload::cleanup()
{
    camera.reset();
}

// Sends the file as one authenticated POST and waits for the reply, at most 10 seconds, so uploads
// made one after another reach the camera in that order.
ClientReply TstCamsimWavUpload::post(const QByteArray &file)
{
    ClientRequest request;
    request.method = "POST";
    request.url = camera->http()->baseUrl() + QStringLiteral("/uploadwav/");
    request.auth = true;
    request.user = QStringLiteral("admin");
    request.password = password;
    request.body = file;
    request.forceBody = true;
    request.onePartUpload = true;
    request.timeoutMs = 10000;
    return client.sendCurl(request);
}

void TstCamsimWavUpload::headerCheck_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("why"); // a piece of the refusal text

    // The base of the damaged rows: a 44-byte header and 96000 sample bytes, 96044 in all.
    const QByteArray good = WavTestFile::file(samplesOf(96000, 1));
    // Works on a copy, so each row damages one field and the next starts from the intact file.
    auto changed = [&good](const std::function<void(QByteArray &)> &change) {
        QByteArray f = good;
        change(f);
        return f;
    };
    QTest::newRow("half a second, 48000 Hz mono 16-bit") << good << true << QString();
    QTest::newRow("header only") << WavTestFile::file(QByteArray()) << true << QString();
    // 1764 bytes are 441 frames of 4 bytes: two channels of 2 bytes each.
    QTest::newRow("stereo 44100 Hz") << WavTestFile::file(samplesOf(4 * 441, 2), 2, 44100) << true << QString();
    QTest::newRow("shorter than a header") << good.left(40) << false << QStringLiteral("shorter");
    QTest::newRow("not RIFF") << changed([](QByteArray &f) { f.replace(0, 4, "RIFX"); }) << false
                              << QStringLiteral("RIFF/WAVE");
    QTest::newRow("not WAVE") << changed([](QByteArray &f) { f.replace(8, 4, "AVI "); }) << false
                              << QStringLiteral("RIFF/WAVE");
    QTest::newRow("fmt chunk of 18 bytes")
        << changed([](QByteArray &f) { WavTestFile::put32(f, 16, 18); }) << false
        << QStringLiteral("fmt");
    QTest::newRow("no data chunk") << changed([](QByteArray &f) { f.replace(36, 4, "LIST"); }) << false
                                   << QStringLiteral("data");
    // The RIFF size leaves out the first 8 bytes of the file: 96044 - 8 = 96036, which is 36 +
    // 96000. This row writes 96038.
    QTest::newRow("RIFF size off by two")
        << changed([](QByteArray &f) { WavTestFile::put32(f, 4, 36 + 96000 + 2); }) << false
        << QStringLiteral("RIFF size");
    QTest::newRow("data size larger than sent")
        << changed([](QByteArray &f) { WavTestFile::put32(f, 40, 96002); }) << false
        << QStringLiteral("data size");
    // Only samples are cut: 95944 bytes are sent while both header sizes still describe 96044, so
    // the expected text fits a refusal over either size.
    QTest::newRow("samples cut short") << good.left(good.size() - 100) << false << QStringLiteral("size");
    QTest::newRow("not PCM") << changed([](QByteArray &f) { WavTestFile::put16(f, 20, 3); })
                             << false << QStringLiteral("PCM");
    // A mono 16-bit frame takes 1 * 2 = 2 bytes; 4 would fit two channels.
    QTest::newRow("block align of stereo")
        << changed([](QByteArray &f) { WavTestFile::put16(f, 32, 4); }) << false
        << QStringLiteral("block align");
    // 48000 frames of 2 bytes need 96000 bytes a second; 88200 is 44100 * 2.
    QTest::newRow("byte rate of 44100 Hz")
        << changed([](QByteArray &f) { WavTestFile::put32(f, 28, 88200); }) << false
        << QStringLiteral("byte rate");
    // 1001 bytes make 500 frames of 2 bytes with one byte left over.
    QTest::newRow("odd number of sample bytes")
        << WavTestFile::file(samplesOf(1001, 2)) << false << QStringLiteral("whole frames");
}

void TstCamsimWavUpload::headerCheck()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, valid);
    QFETCH(QString, why);

    const ClientReply reply = post(file);
    // A refused upload is recorded too, so the checks on the events below run for both outcomes.
    QCOMPARE(reply.status, valid ? 200 : 400);
    if (!valid)
        QVERIFY2(reply.body.contains(why.toUtf8()), reply.body.constData());

    const CameraEvents events = camera->events();
    QCOMPARE(events.uploads.size(), 1);
    const CameraEvents::Upload &upload = events.uploads.first();
    QCOMPARE(upload.target, QStringLiteral("/uploadwav/"));
    QCOMPARE(upload.size, qint64(file.size()));
    QCOMPARE(upload.wav.valid, valid);
    if (file.size() >= 44) {
        // The recorded fields are the ones sent, valid or not.
        QVERIFY(upload.wav.parsed);
        QCOMPARE(upload.wav.riffSize, qFromLittleEndian<quint32>(file.constData() + 4));
        QCOMPARE(upload.wav.channels, qFromLittleEndian<quint16>(file.constData() + 22));
        QCOMPARE(upload.wav.sampleRate, qFromLittleEndian<quint32>(file.constData() + 24));
        QCOMPARE(upload.wav.byteRate, qFromLittleEndian<quint32>(file.constData() + 28));
        QCOMPARE(upload.wav.blockAlign, qFromLittleEndian<quint16>(file.constData() + 32));
        QCOMPARE(upload.wav.bitsPerSample, qFromLittleEndian<quint16>(file.constData() + 34));
        QCOMPARE(upload.wav.dataSize, qFromLittleEndian<quint32>(file.constData() + 40));
    } else {
        QVERIFY(!upload.wav.parsed);
    }
    // Only sound that a camera could play reaches its audio file.
    QFile received(camera->config().audioFile);
    // A header-only file of 44 bytes is valid but brings no samples, so it takes the other branch,
    // where the audio file may be missing or empty.
    if (valid && file.size() > 44) {
        QVERIFY(received.open(QIODevice::ReadOnly));
        QCOMPARE(received.readAll(), file.mid(44));
    } else {
        QVERIFY(!received.exists() || received.size() == 0);
    }
}

void TstCamsimWavUpload::samplesAppendedToAudioFile()
{
    // The two clips differ in size and seed, so that a lost, repeated or swapped clip shows in the
    // 98002 bytes expected at the end.
    const QByteArray first = samplesOf(48002, 7);
    const QByteArray second = samplesOf(50000, 8);
    QCOMPARE(post(WavTestFile::file(first)).status, 200);
    // These 500 bytes are the 44-byte header and 456 of the 1000 sample bytes it announces; none
    // of them may reach the audio file.
    QCOMPARE(post(WavTestFile::file(samplesOf(1000, 9)).left(500)).status, 400);
    QCOMPARE(post(WavTestFile::file(QByteArray())).status, 200);
    QCOMPARE(post(WavTestFile::file(second)).status, 200);

    QFile received(camera->config().audioFile);
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), first + second);
    const CameraEvents events = camera->events();
    QCOMPARE(events.uploads.size(), 4);
    // Uploads are listed in the order sent, refused ones included: index 1 is the cut clip, index
    // 2 the header-only one.
    QCOMPARE(events.uploads.at(1).wav.valid, false);
    QCOMPARE(events.uploads.at(2).wav.dataSize, quint32(0));
}

QTEST_GUILESS_MAIN(TstCamsimWavUpload)
#include "tst_camsim_wavupload.moc"
