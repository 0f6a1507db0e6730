// Microphone audio to a camera, through a private PulseAudio server
// (scripts/audioenv pulse): a tone is played into the null sink, whose monitor
// is the default input, and the handler sends what it captures as WAV files
// through the real CGI pipeline to simulated cgi-bin cameras, which check every
// header and keep the samples they received.

#include "AppGlobals.h"
#include "AudioDeviceUtil.h"
#include "AudioTestKit.h"
#include "CameraHttpServer.h"
#include "CameraItem.h"
#include "CgiUtil.h"
#include "RecordingHandler.h"
#include "SimCamera.h"
#include "TemplateUtil.h"
#include "TestLogCapture.h"

#include <QAudioInput>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

const QString family6Model = QString::fromLatin1(ModelFamilies::families[6].models[0]); // BX-S800
const QString family2Model = QString::fromLatin1(ModelFamilies::micSendingSupportedModels[0]);
const QString sink = QStringLiteral("braxel_null");

PTZDevice deviceFor(const SimCamera &camera, const QString &firmware)
{
    const CameraConfig c = camera.config();
    PTZDevice device;
    device.did = c.address.section(QLatin1Char('.'), 3).toInt();
    device.cameraName = c.name;
    device.cameraIP = camera.http()->address().toString();
    device.port = QString::number(camera.http()->port());
    device.loginAccount = c.account;
    device.password = c.password;
    device.cameraModel = c.model;
    device.firmwareVer = firmware;
    device.status = 1;
    return device;
}

// Capture streams the server has open (pactl list short source-outputs).
int captureStreams()
{
    QString out;
    if (!AudioTestKit::pactl(
            {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")}, &out))
        return -1;
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
}

QList<CameraEvents::Upload> wavUploads(const SimCamera &camera)
{
    QList<CameraEvents::Upload> list;
    for (const CameraEvents::Upload &u : camera.events().uploads) {
        if (u.target == QLatin1String("/uploadwav/"))
            list << u;
    }
    return list;
}

// A microphone whose sound the test writes: the handler reads what was fed,
// at once, however busy the machine is.
class CaptureFeed : public QIODevice
{
public:
    CaptureFeed() { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return pending.size() + QIODevice::bytesAvailable(); }
    // The handler reads during the call (it listens on the same thread); the
    // device tells again while it still holds sound the handler left.
    void feed(const QByteArray &bytes)
    {
        pending.append(bytes);
        for (int left = -1; !pending.isEmpty() && pending.size() != left;) {
            left = pending.size();
            emit readyRead();
        }
    }
    // Sound that came without a word, as from a back end that tells only
    // once per buffer (PulseAudio's input for a source of a fixed latency
    // of seconds).
    void hold(const QByteArray &bytes) { pending.append(bytes); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const int n = int(qMin<qint64>(maxSize, pending.size()));
        std::memcpy(data, pending.constData(), size_t(n));
        pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray pending;
};

// Interleaved 32-bit float little-endian samples of a sine tone, the same on
// every channel, starting at frame startFrame.
QByteArray floatTone(double hz, int rate, int channels, int frames, double amplitude, qint64 startFrame)
{
    QByteArray out(frames * channels * 4, Qt::Uninitialized);
    char *p = out.data();
    for (int i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(2.0 * M_PI * hz * double(startFrame + i) / rate));
        for (int c = 0; c < channels; ++c, p += 4)
            qToLittleEndian<float>(v, p);
    }
    return out;
}

// The level of the sound: the median RMS of its tenths of a second that are
// not silent (real-time capture on a busy machine may lose samples or play
// silence, which must not count as a quieter tone).
double soundingLevel(const QVector<double> &sound)
{
    QVector<double> levels;
    for (int start = 0; start + 4800 <= sound.size(); start += 4800) {
        const double level = AudioTestKit::rms(sound.mid(start, 4800));
        if (level > 0.01)
            levels << level;
    }
    if (levels.isEmpty())
        return 0;
    std::sort(levels.begin(), levels.end());
    return levels.at(levels.size() / 2);
}

// A 440 Hz tone of `frames` frames in a capture format (8-, 16- or 32-bit
// integers or 32-bit floats, little-endian), the same on every channel.
QByteArray toneIn(const QAudioFormat &format, int frames)
{
    if (format.sampleType() == QAudioFormat::Float)
        return floatTone(440, format.sampleRate(), format.channelCount(), frames, 0.5, 0);
    const int bytes = format.sampleSize() / 8;
    QByteArray out(frames * format.channelCount() * bytes, Qt::Uninitialized);
    char *p = out.data();
    const double full = double((qint64(1) << (format.sampleSize() - 1)) - 1);
    for (int i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * M_PI * 440 * i / format.sampleRate());
        qint64 sample = qint64(std::lround(v * full));
        if (format.sampleType() == QAudioFormat::UnSignedInt)
            sample += qint64(1) << (format.sampleSize() - 1);
        for (int c = 0; c < format.channelCount(); ++c, p += bytes) {
            for (int b = 0; b < bytes; ++b)
                p[b] = char((quint64(sample) >> (8 * b)) & 0xFF);
        }
    }
    return out;
}

// Starts the input, as QAudioInput::start() does, and hands out `device`
// for the handler to read.
RecordingHandler::CaptureStarter startingWith(QIODevice *device)
{
    return [device](QAudioInput *input) {
        input->start();
        return device;
    };
}

// The CGI front end held for the checks of one test, let go however it ends.
struct CgiUtilHold
{
    CgiUtil *util = TemplateUtil<CgiUtil>::acquireInstantiate();
    ~CgiUtilHold() { TemplateUtil<CgiUtil>::release(util); }
};

// 16-bit samples counting up from `first`: each file sent is recognisable.
QByteArray countingSamples(int first, int count)
{
    QByteArray out(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<quint16>(quint16(first + i), out.data() + 2 * i);
    return out;
}

} // namespace

class TstMicRecordingHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void wavHeader();
    void toneToFamily6Camera();
    void stopSendsLastFileThenStop();
    void allowList_data();
    void allowList();
    void volumeIsApplied();
    void otherCaptureFormatIsConverted();
    void filesReachTheCameraInCaptureOrder();
    void longCaptureGoesOutInHalfSeconds_data();
    void longCaptureGoesOutInHalfSeconds();
    void cameraRefusesUploads();
    void deviceGoneWhileSending();
    void deviceGoneBeforeSending();
    void lastFileOnlyAfterSound_data();
    void lastFileOnlyAfterSound();
    void captureRunsOnlyWhenTheInputStarted_data();
    void captureRunsOnlyWhenTheInputStarted();
    void soundIsReadWithoutANotice();
    void sourceGoneWhileSending_data();
    void sourceGoneWhileSending();

private:
    std::unique_ptr<SimCamera> startCamera(const QString &model, int index,
                                           const QString &audioFile = QString());
    std::unique_ptr<CameraItem> itemFor(const SimCamera &camera,
                                        const QString &firmware = QStringLiteral("1.0.0"));
    QByteArray received(const SimCamera &camera);
    void startPlayer();

    QTemporaryDir dir;
    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<PulsePlayer> player;
    std::unique_ptr<RecordingHandler> handler;
};

void TstMicRecordingHandler::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("PULSE_SERVER"), "run through scripts/audioenv pulse");
    QVERIFY(AudioTestKit::pactl({QStringLiteral("info")}));
    startPlayer();
}

void TstMicRecordingHandler::cleanupTestCase()
{
    player.reset();
    QVERIFY(AudioTestKit::settleBeforeExit());
}

void TstMicRecordingHandler::startPlayer()
{
    // A 440 Hz tone plays into the null sink all along; its monitor is the
    // default input. One player for the whole run: the first stream of the
    // sink takes the server a second or two to start.
    player = std::make_unique<PulsePlayer>();
    QVERIFY(player->start(sink, AudioTestKit::tone(440, 48000, 1, 48000 * 150, 0.5)));
    PulseRecorder probe;
    QVERIFY(probe.start(sink + QStringLiteral(".monitor")));
    QTRY_VERIFY_WITH_TIMEOUT(
        AudioTestKit::windowsWithTone(AudioTestKit::channel(probe.data(), 1), 48000, 440, 4800) >= 1, 15000);
}

void TstMicRecordingHandler::init()
{
    logs = std::make_unique<TestLogCapture>();
    mainPageActive = true;
    handler = std::make_unique<RecordingHandler>();
    QVERIFY(handler->audioDeviceInfo);
    QCOMPARE(handler->audioDeviceInfo->deviceName(), sink + QStringLiteral(".monitor"));
    QCOMPARE(handler->systemMicName, sink + QStringLiteral(".monitor"));
}

void TstMicRecordingHandler::cleanup()
{
    handler.reset();
    mainPageActive = false;
    QVERIFY(!TemplateUtil<CgiUtil>::exists());
    logs.reset();
}

std::unique_ptr<SimCamera> TstMicRecordingHandler::startCamera(const QString &model, int index,
                                                               const QString &audioFile)
{
    CameraConfig config = CameraConfig::forModel(model, index);
    config.fallbackPort = false;
    config.audioFile = audioFile;
    auto camera = std::make_unique<SimCamera>(config);
    QString error;
    if (!camera->start(&error)) {
        qWarning("camera did not start: %s", qPrintable(error));
        return nullptr;
    }
    return camera;
}

std::unique_ptr<CameraItem> TstMicRecordingHandler::itemFor(const SimCamera &camera, const QString &firmware)
{
    auto item = std::make_unique<CameraItem>();
    item->device = deviceFor(camera, firmware);
    item->updateModelFlags();
    return item;
}

QByteArray TstMicRecordingHandler::received(const SimCamera &camera)
{
    QFile file(camera.config().audioFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TstMicRecordingHandler::wavHeader()
{
    const QByteArray samples = AudioTestKit::tone(440, 48000, 1, 24001);
    const QByteArray wav = RecordingHandler::buildWav(samples.constData(), samples.size());
    // The header of the table, byte by byte, for 48002 bytes of samples:
    // RIFF size 36 + 48002 = 0xBBA6, 48000 Hz = 0xBB80, 96000 bytes/s = 0x017700.
    const uchar expected[44] = {'R', 'I', 'F',  'F',  0xA6, 0xBB, 0x00, 0x00, 'W',  'A',  'V',
                                'E', 'f', 'm',  't',  ' ',  16,   0,    0,    0,    1,    0,
                                1,   0,   0x80, 0xBB, 0,    0,    0x00, 0x77, 0x01, 0,    2,
                                0,   16,  0,    'd',  'a',  't',  'a',  0x82, 0xBB, 0x00, 0x00};
    const QByteArray header(reinterpret_cast<const char *>(expected), 44);
    QCOMPARE(wav.left(44), header);
    QCOMPARE(wav.mid(44), samples);
    QCOMPARE(RecordingHandler::buildWav(nullptr, 0).size(), 44);
    QCOMPARE(qFromLittleEndian<quint32>(RecordingHandler::buildWav(nullptr, 0).constData() + 40), quint32(0));
}

void TstMicRecordingHandler::toneToFamily6Camera()
{
    auto camera = startCamera(family6Model, 1, dir.filePath(QStringLiteral("family6.pcm")));
    QVERIFY(camera);
    auto item = itemFor(*camera);

    // Nothing is captured before sending starts.
    QVERIFY(!handler->isCapturing());
    QCOMPARE(captureStreams(), 0);

    QVERIFY(handler->startSending(item.get()));
    QVERIFY(handler->isSending());
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStarts, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(captureStreams(), 1, 10000);
    // Half-second files: about two a second, until half a second of the tone
    // arrived clean (a busy machine's real-time capture may take longer).
    const auto cleanWindows = [&] {
        return AudioTestKit::windowsWithTone(AudioTestKit::channel(received(*camera), 1), 48000, 440, 4800, 0.8);
    };
    QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 5 && cleanWindows() >= 5, 30000);

    for (const CameraEvents::Upload &u : wavUploads(*camera)) {
        QVERIFY2(u.wav.valid, qPrintable(u.wav.error));
        QCOMPARE(u.wav.riffSize, u.wav.dataSize + 36);
        QCOMPARE(u.wav.fmtSize, quint32(16));
        QCOMPARE(u.wav.audioFormat, quint16(1));
        QCOMPARE(u.wav.channels, quint16(1));
        QCOMPARE(u.wav.sampleRate, quint32(48000));
        QCOMPARE(u.wav.byteRate, quint32(96000));
        QCOMPARE(u.wav.blockAlign, quint16(2));
        QCOMPARE(u.wav.bitsPerSample, quint16(16));
        QVERIFY2(u.wav.dataSize > 48000 && u.wav.dataSize <= 96000,
                 qPrintable(QString::number(u.wav.dataSize)));
    }
    // What the camera received is the tone.
    const QVector<double> sound = AudioTestKit::channel(received(*camera), 1);
    QVERIFY(sound.size() >= 5 * 24000);
    // Real-time capture on a busy machine may lose samples (a window with a
    // jump in it is not clean) or play silence: the tone must still be most
    // of what sounds, and clean for half a second at least. (That every
    // sample comes out right is checked without real-time capture below.)
    const int windows = sound.size() / 4800;
    int sounding = 0;
    for (int start = 0; start + 4800 <= sound.size(); start += 4800)
        sounding += AudioTestKit::rms(sound.mid(start, 4800)) > 0.01 ? 1 : 0;
    const int withTone = AudioTestKit::windowsWithTone(sound, 48000, 440, 4800, 0.5);
    const int clean = AudioTestKit::windowsWithTone(sound, 48000, 440, 4800, 0.8);
    const QString counts = QStringLiteral("%1 with the tone, %2 clean, of %3 sounding, %4 in all")
                               .arg(withTone)
                               .arg(clean)
                               .arg(sounding)
                               .arg(windows);
    QVERIFY2(withTone * 2 > sounding && clean >= 5, qPrintable(counts));
    QVERIFY(logs->contains(QStringLiteral("RecordingHandler::createWavAndSending ; waveSize = ")));

    handler->stopSending();
    QVERIFY(!handler->isCapturing());
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(captureStreams(), 0, 10000);
}

void TstMicRecordingHandler::stopSendsLastFileThenStop()
{
    auto camera = startCamera(family6Model, 2);
    QVERIFY(camera);
    auto item = itemFor(*camera);

    // No microphone (it was released): the camera is not even told to start.
    {
        CgiUtilHold cgi;
        handler->releaseAudioInput();
        QVERIFY(!handler->startSending(item.get()));
        QCOMPARE(handler->lastRefusal(), RecordingHandler::Refusal::Microphone);
        QVERIFY(!handler->isSending());
        QCOMPARE(cgi.util->registeredCount(), 0);
        handler->stopSending();
        QCOMPARE(handler->sentFiles(), 0);
        QCOMPARE(cgi.util->registeredCount(), 0);
    }
    QVERIFY(logs->contains(QStringLiteral("RecordingHandler::stopSending")));

    // Stopped after some sound: the last file holds what was left, at most half a second.
    handler->changeInputDevice(AudioDeviceUtil::defaultDevice(QAudio::AudioInput));
    QVERIFY(handler->startSending(item.get()));
    QCOMPARE(handler->lastRefusal(), RecordingHandler::Refusal::None);
    QVERIFY(handler->isCapturing());
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStarts, 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 3, 15000);
    const int sent = handler->sentFiles();
    handler->stopSending();
    QCOMPARE(handler->sentFiles(), sent + 1);
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(wavUploads(*camera).size(), sent + 1, 10000);
    for (const CameraEvents::Upload &u : wavUploads(*camera))
        QVERIFY(u.wav.valid && u.wav.dataSize <= 96000);

    // Without a target, stopping sends nothing.
    handler->stopSending();
    QCOMPARE(handler->sentFiles(), sent + 1);
}

void TstMicRecordingHandler::allowList_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("allowed");
    const QString fw = QString::fromLatin1(ModelFamilies::micSendingFirmware);
    for (const char *name : ModelFamilies::micSendingSupportedModels)
        QTest::addRow("%s with %s", name, qPrintable(fw)) << QString::fromLatin1(name) << fw << true;
    QTest::newRow("listed model, other firmware") << family2Model << QStringLiteral("0.0.0004.37") << false;
    QTest::newRow("listed model, no firmware") << family2Model << QString() << false;
    QTest::newRow("listed model in lower case") << family2Model.toLower() << fw << false;
    QTest::newRow("family 6, any firmware") << family6Model << QStringLiteral("9.9") << true;
    QTest::newRow("family 6 in lower case") << family6Model.toLower() << QStringLiteral("1.0.0") << true;
    QTest::newRow("other family 6 model")
        << QString::fromLatin1(ModelFamilies::families[6].models[2]) << QString() << true;
    QTest::newRow("storks model with the firmware")
        << QString::fromLatin1(ModelFamilies::families[0].models[0]) << fw << false;
}

void TstMicRecordingHandler::allowList()
{
    QFETCH(QString, model);
    QFETCH(QString, firmware);
    QFETCH(bool, allowed);
    auto camera = startCamera(model, 3);
    QVERIFY(camera);
    auto item = itemFor(*camera, firmware);
    CgiUtil *util = TemplateUtil<CgiUtil>::acquireInstantiate();

    QCOMPARE(handler->startSending(item.get()), allowed);
    QCOMPARE(handler->isSending(), allowed);
    if (allowed) {
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStarts, 1, 10000);
        handler->stopSending();
        QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    } else {
        // Refused: no request was even queued, and nothing is captured.
        QCOMPARE(util->registeredCount(), 0);
        QVERIFY(!handler->isCapturing());
        handler->stopSending();
        QCOMPARE(handler->sentFiles(), 0);
        QCOMPARE(util->registeredCount(), 0);
    }
    TemplateUtil<CgiUtil>::release(util);
}

void TstMicRecordingHandler::volumeIsApplied()
{
    auto camera = startCamera(family6Model, 4, dir.filePath(QStringLiteral("volume.pcm")));
    QVERIFY(camera);
    auto item = itemFor(*camera);

    QCOMPARE(handler->volume, 99.0);
    QCOMPARE(handler->inputVolume, convertMicVolume(99));
    QVERIFY(handler->startSending(item.get()));
    QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 3, 15000);
    QVERIFY(qAbs(handler->appliedInputVolume() - convertMicVolume(99)) < 0.01);
    handler->stopSending();
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    const double loud = soundingLevel(AudioTestKit::channel(received(*camera), 1).mid(24000));

    // The percent chosen in the settings dialog reaches the capture.
    QFile::remove(camera->config().audioFile);
    handler->setVolume(30);
    QCOMPARE(handler->volume, 30.0);
    QVERIFY(handler->startSending(item.get()));
    QVERIFY(qAbs(handler->appliedInputVolume() - convertMicVolume(30)) < 0.01);
    QTRY_VERIFY_WITH_TIMEOUT(received(*camera).size() >= 3 * 48000, 15000);
    handler->stopSending();
    const double quiet = soundingLevel(AudioTestKit::channel(received(*camera), 1).mid(24000));
    const double expected = convertMicVolume(30) / convertMicVolume(99);
    QVERIFY2(loud > 0.3, qPrintable(QString::number(loud)));
    QVERIFY2(quiet / loud > expected * 0.7 && quiet / loud < expected * 1.3,
             qPrintable(QStringLiteral("%1 / %2, expected %3").arg(quiet).arg(loud).arg(expected)));

    // A volume written by the main page applies with the next device.
    handler->volume = 60;
    handler->changeInputDevice(*handler->audioDeviceInfo);
    QCOMPARE(handler->inputVolume, convertMicVolume(60));
}

void TstMicRecordingHandler::otherCaptureFormatIsConverted()
{
    // A microphone that only delivers 44100 Hz stereo float.
    QAudioFormat only;
    only.setSampleRate(44100);
    only.setChannelCount(2);
    only.setSampleSize(32);
    only.setSampleType(QAudioFormat::Float);
    only.setByteOrder(QAudioFormat::LittleEndian);
    only.setCodec(QStringLiteral("audio/pcm"));
    handler->setFormatChooser([only](const QAudioDeviceInfo &, const QAudioFormat &) { return only; });
    handler->changeInputDevice(*handler->audioDeviceInfo);
    QCOMPARE(handler->captureFormat(), only);
    QVERIFY(logs->contains(
        QStringLiteral("RecordingHandler::initializeAudio Default format not supported - trying "
                       "to use nearest")));

    auto camera = startCamera(family6Model, 5, dir.filePath(QStringLiteral("converted.pcm")));
    QVERIFY(camera);
    auto item = itemFor(*camera);

    // The device opens in that format and its sound goes out as WAV files of
    // 48000 Hz mono 16-bit (how much sound, a busy machine decides).
    QVERIFY(handler->startSending(item.get()));
    QVERIFY(handler->isCapturing());
    QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 2, 15000);
    handler->stopSending();
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(wavUploads(*camera).size(), handler->sentFiles(), 10000);

    // Then three seconds of 440 Hz in that format, fed in tenths of a second:
    // all of it must come out at 48000 Hz, still 440 Hz (samples of 44100 Hz
    // declared as 48000 Hz would sound at 479 Hz).
    QFile::remove(camera->config().audioFile);
    const int before = wavUploads(*camera).size();
    CaptureFeed feed;
    handler->setCaptureStarter(startingWith(&feed));
    QVERIFY(handler->startSending(item.get()));
    for (int tenth = 0; tenth < 30; ++tenth)
        feed.feed(floatTone(440, 44100, 2, 4410, 0.5, tenth * 4410));
    QCOMPARE(feed.bytesAvailable(), qint64(0));
    handler->stopSending();
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(wavUploads(*camera).size(), handler->sentFiles(), 10000);
    QVERIFY(wavUploads(*camera).size() - before >= 6);
    for (const CameraEvents::Upload &u : wavUploads(*camera)) {
        QVERIFY2(u.wav.valid, qPrintable(u.wav.error));
        QCOMPARE(u.wav.sampleRate, quint32(48000));
        QCOMPARE(u.wav.channels, quint16(1));
        QCOMPARE(u.wav.bitsPerSample, quint16(16));
        QVERIFY(u.wav.dataSize <= 96000);
    }
    const QVector<double> sound = AudioTestKit::channel(received(*camera), 1);
    // The resampler may still hold a few samples when sending stops.
    QVERIFY2(sound.size() <= 3 * 48000 && sound.size() > 3 * 48000 - 100,
             qPrintable(QString::number(sound.size())));
    const int windows = sound.size() / 4800;
    QCOMPARE(AudioTestKit::windowsWithTone(sound, 48000, 440, 4800, 0.9), windows);
    QCOMPARE(AudioTestKit::windowsWithTone(sound, 48000, 479, 4800, 0.5), 0);
}

void TstMicRecordingHandler::filesReachTheCameraInCaptureOrder()
{
    // The camera answers the first file a second late. The files after it,
    // and the stop, must still reach it after that one, in capture order.
    auto camera = startCamera(family6Model, 8, dir.filePath(QStringLiteral("order.pcm")));
    QVERIFY(camera);
    HttpFault late = HttpFault::delay(QStringLiteral("/uploadwav/"), 1000);
    late.times = 1;
    camera->http()->addFault(late);
    auto item = itemFor(*camera);
    QCOMPARE(handler->captureFormat().sampleRate(), 48000);
    QCOMPARE(handler->captureFormat().channelCount(), 1);
    QCOMPARE(handler->captureFormat().sampleSize(), 16);

    CaptureFeed feed;
    handler->setCaptureStarter(startingWith(&feed));
    QVERIFY(handler->startSending(item.get()));
    // One file per feed: a little more than half a second each.
    constexpr int Files = 6;
    constexpr int PerFile = RecordingHandler::chunkBytes / 2 + 1;
    QByteArray fed;
    for (int n = 0; n < Files; ++n) {
        const QByteArray piece = countingSamples(n * PerFile, PerFile);
        fed += piece;
        feed.feed(piece);
        QCOMPARE(handler->sentFiles(), n + 1);
    }
    handler->stopSending(); // and a last file, empty
    QCOMPARE(handler->sentFiles(), Files + 1);

    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(camera->http()->requestLog().size(), Files + 3, 10000);
    QStringList order;
    for (const QString &line : camera->http()->requestLog()) {
        if (line.contains(QLatin1String(" GET /cgi-bin?OnePush=_ ")))
            order << QStringLiteral("start");
        else if (line.contains(QLatin1String(" GET /cgi-bin?OnePush=? ")))
            order << QStringLiteral("stop");
        else if (line.contains(QLatin1String(" POST /uploadwav/ ")))
            order << QStringLiteral("file");
        else
            order << line;
    }
    QStringList expected{QStringLiteral("start")};
    for (int n = 0; n <= Files; ++n)
        expected << QStringLiteral("file");
    expected << QStringLiteral("stop");
    QCOMPARE(order, expected);
    // The camera played the sound as it was captured.
    QCOMPARE(received(*camera).size(), fed.size());
    QVERIFY(received(*camera) == fed);
}

void TstMicRecordingHandler::longCaptureGoesOutInHalfSeconds_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("sampleSize");
    QTest::addColumn<int>("sampleType");
    QTest::addColumn<int>("frames");
    // A busy machine tells late, and the device then holds seconds of sound.
    QTest::newRow("48000 Hz mono 16-bit, 2.5 s at once") << 48000 << 1 << 16 << int(QAudioFormat::SignedInt)
                                                         << 120000;
    // Conversion gives four bytes for every byte read.
    QTest::newRow("24000 Hz mono 8-bit, 2 s at once") << 24000 << 1 << 8 << int(QAudioFormat::UnSignedInt)
                                                      << 48000;
    QTest::newRow("44100 Hz stereo float, 2 s at once") << 44100 << 2 << 32 << int(QAudioFormat::Float) << 88200;
}

void TstMicRecordingHandler::longCaptureGoesOutInHalfSeconds()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, sampleSize);
    QFETCH(int, sampleType);
    QFETCH(int, frames);
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleSize(sampleSize);
    format.setSampleType(QAudioFormat::SampleType(sampleType));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    handler->setFormatChooser([format](const QAudioDeviceInfo &, const QAudioFormat &) { return format; });
    handler->changeInputDevice(*handler->audioDeviceInfo);
    QCOMPARE(handler->captureFormat(), format);

    auto camera = startCamera(family6Model, 9, dir.filePath(QStringLiteral("long%1.pcm").arg(QTest::currentDataTag()).remove(' ')));
    QVERIFY(camera);
    auto item = itemFor(*camera);
    CaptureFeed feed;
    handler->setCaptureStarter(startingWith(&feed));
    QVERIFY(handler->startSending(item.get()));
    const QByteArray fed = toneIn(format, frames);
    feed.feed(fed);
    QCOMPARE(feed.bytesAvailable(), qint64(0));
    handler->stopSending();
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(wavUploads(*camera).size(), handler->sentFiles(), 10000);

    // Half-second files, as when the device tells in time; only the last one
    // (what was left at the stop) may be shorter.
    const QList<CameraEvents::Upload> uploads = wavUploads(*camera);
    const double seconds = double(frames) / rate;
    QVERIFY2(uploads.size() >= int(seconds) + 1, qPrintable(QString::number(uploads.size())));
    for (int i = 0; i < uploads.size(); ++i) {
        const CameraEvents::Upload &u = uploads.at(i);
        QVERIFY2(u.wav.valid, qPrintable(u.wav.error));
        QVERIFY2(u.wav.dataSize <= 96000 && (i == uploads.size() - 1 || u.wav.dataSize > 48000),
                 qPrintable(QStringLiteral("file %1 of %2: %3 bytes").arg(i + 1).arg(uploads.size()).arg(u.wav.dataSize)));
    }
    // All of the sound arrived, in order.
    const QByteArray sound = received(*camera);
    if (rate == 48000 && channels == 1 && sampleSize == 16) {
        QCOMPARE(sound.size(), fed.size());
        QVERIFY(sound == fed);
    } else {
        // The resampler may still hold a few samples when sending stops.
        const int expected = int(seconds * 48000);
        const QVector<double> samples = AudioTestKit::channel(sound, 1);
        QVERIFY2(samples.size() <= expected && samples.size() > expected - 100,
                 qPrintable(QString::number(samples.size())));
        QCOMPARE(AudioTestKit::windowsWithTone(samples, 48000, 440, 4800, 0.9), samples.size() / 4800);
    }
}

void TstMicRecordingHandler::cameraRefusesUploads()
{
    auto camera = startCamera(family6Model, 6, dir.filePath(QStringLiteral("refused.pcm")));
    QVERIFY(camera);
    HttpFault refuse;
    refuse.path = QStringLiteral("/uploadwav/");
    refuse.status = 503;
    camera->http()->addFault(refuse);
    auto item = itemFor(*camera);

    QVERIFY(handler->startSending(item.get()));
    QTRY_VERIFY_WITH_TIMEOUT(handler->sentFiles() >= 3, 15000);
    // Every file reached the camera and was turned away; the handler goes on.
    QTRY_VERIFY_WITH_TIMEOUT(camera->http()->requests().size() >= 4, 15000);
    QVERIFY(handler->isCapturing());
    handler->stopSending();
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QCOMPARE(wavUploads(*camera).size(), 0);
    QCOMPARE(received(*camera), QByteArray());
}

void TstMicRecordingHandler::deviceGoneWhileSending()
{
    auto camera = startCamera(family6Model, 7);
    QVERIFY(camera);
    auto item = itemFor(*camera);
    QVERIFY(handler->startSending(item.get()));
    QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 1, 15000);

    // The microphone disappears mid-stream; the main page then releases it,
    // and whoever sends is told the microphone is lost.
    QSignalSpy lost(handler.get(), &RecordingHandler::inputLost);
    player.reset();
    QVERIFY(AudioTestKit::pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")}));
    QTest::qWait(300);
    handler->releaseAudioInput();
    QCOMPARE(lost.count(), 1);
    QVERIFY(!handler->audioDeviceInfo);
    QVERIFY(!handler->isCapturing());
    QVERIFY(handler->isSending());
    // What was captured before still goes out (no file when nothing was
    // left), then the stop: the camera has every sample captured.
    const int sent = handler->sentFiles();
    handler->stopSending();
    QVERIFY(handler->sentFiles() == sent || handler->sentFiles() == sent + 1);
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QCOMPARE(wavUploads(*camera).size(), handler->sentFiles());
    qint64 arrived = 0;
    for (const CameraEvents::Upload &u : wavUploads(*camera)) {
        QVERIFY(u.wav.valid);
        QVERIFY(u.wav.dataSize > 0);
        arrived += u.wav.dataSize;
    }
    QCOMPARE(arrived, handler->capturedInSending());
    // Released again without sending: nobody is told.
    handler->releaseAudioInput();
    QCOMPARE(lost.count(), 1);

    // Put the server back for the tests after this one.
    QVERIFY(AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=") + sink}));
    QVERIFY(AudioTestKit::pactl({QStringLiteral("set-default-sink"), sink}));
    QVERIFY(AudioTestKit::pactl({QStringLiteral("set-default-source"), sink + QStringLiteral(".monitor")}));
    startPlayer();
}

void TstMicRecordingHandler::deviceGoneBeforeSending()
{
    // The microphone in use is a sink's monitor that goes away while the
    // handler holds it (no device notice reaches the handler).
    QString module;
    QVERIFY(AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=braxel_gone")},
                                &module));
    const auto input = [] {
        for (const QAudioDeviceInfo &device : AudioDeviceUtil::devices(QAudio::AudioInput)) {
            if (device.deviceName() == QLatin1String("braxel_gone.monitor"))
                return device;
        }
        return QAudioDeviceInfo();
    };
    QTRY_VERIFY_WITH_TIMEOUT(!input().isNull(), 10000);
    handler->changeInputDevice(input());
    QCOMPARE(handler->audioDeviceInfo->deviceName(), QStringLiteral("braxel_gone.monitor"));
    QVERIFY(AudioTestKit::pactl({QStringLiteral("unload-module"), module.trimmed()}));
    QTRY_VERIFY_WITH_TIMEOUT(input().isNull(), 10000);

    auto camera = startCamera(family6Model, 10);
    QVERIFY(camera);
    auto item = itemFor(*camera);
    CgiUtilHold cgi;
    CgiUtil *util = cgi.util;
    // Refused at once, and the camera is sent nothing.
    QVERIFY(!handler->startSending(item.get()));
    QCOMPARE(handler->lastRefusal(), RecordingHandler::Refusal::Microphone);
    QVERIFY(!handler->isSending());
    QVERIFY(!handler->isCapturing());
    QCOMPARE(util->registeredCount(), 0);
    QVERIFY(
        logs->contains(QStringLiteral("RecordingHandler::startSending ; the audio input braxel_gone.monitor "
                                      "is no longer there")));
    handler->stopSending();
    QCOMPARE(util->registeredCount(), 0);
    QCOMPARE(handler->sentFiles(), 0);

    // Back under the same name: it opens again.
    QVERIFY(AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=braxel_gone")},
                                &module));
    QTRY_VERIFY_WITH_TIMEOUT(!input().isNull(), 10000);
    QVERIFY(handler->startSending(item.get()));
    QVERIFY(handler->isCapturing());
    handler->stopSending();
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QCOMPARE(camera->events().recordingStarts, 1);
    QVERIFY(AudioTestKit::pactl({QStringLiteral("unload-module"), module.trimmed()}));
}

void TstMicRecordingHandler::lastFileOnlyAfterSound_data()
{
    QTest::addColumn<int>("fedBytes");
    QTest::addColumn<bool>("lost");            // the microphone went before the stop
    QTest::addColumn<QList<int>>("fileSizes"); // bytes of sound in each file sent
    // The device started but gave nothing (a release before its first block,
    // or a silent device): no file, only the stop.
    QTest::newRow("no sound") << 0 << false << QList<int>{};
    QTest::newRow("a little sound") << 1000 << false << QList<int>{1000};
    // Half a second and a sample went out while held: the last file is the
    // header alone.
    QTest::newRow("one whole file") << RecordingHandler::chunkBytes + 2 << false
                                    << QList<int>{RecordingHandler::chunkBytes + 2, 0};
    // Lost: what was captured before still goes, but no empty file after it.
    QTest::newRow("a little sound, then lost") << 1000 << true << QList<int>{1000};
    QTest::newRow("one whole file, then lost")
        << RecordingHandler::chunkBytes + 2 << true << QList<int>{RecordingHandler::chunkBytes + 2};
    QTest::newRow("no sound, then lost") << 0 << true << QList<int>{};
}

void TstMicRecordingHandler::lastFileOnlyAfterSound()
{
    QFETCH(int, fedBytes);
    QFETCH(bool, lost);
    QFETCH(QList<int>, fileSizes);
    auto camera = startCamera(family6Model, 11);
    QVERIFY(camera);
    auto item = itemFor(*camera);
    CaptureFeed feed;
    handler->setCaptureStarter(startingWith(&feed));
    QVERIFY(handler->startSending(item.get()));
    if (fedBytes > 0)
        feed.feed(countingSamples(0, fedBytes / 2));
    QCOMPARE(handler->capturedInSending(), qint64(fedBytes));
    if (lost) {
        // The device went (the page releases it); the sending ends after.
        QSignalSpy lostSpy(handler.get(), &RecordingHandler::inputLost);
        handler->releaseAudioInput();
        QCOMPARE(lostSpy.count(), 1);
    }
    handler->stopSending();
    QCOMPARE(handler->sentFiles(), fileSizes.size());
    // The stop goes after every file: once it is there, so are they.
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QCOMPARE(camera->events().recordingStarts, 1);
    QList<int> sizes;
    for (const CameraEvents::Upload &u : wavUploads(*camera)) {
        QVERIFY2(u.wav.valid, qPrintable(u.wav.error));
        sizes << int(u.wav.dataSize);
    }
    QCOMPARE(sizes, fileSizes);
    QCOMPARE(
        logs->contains(QStringLiteral("RecordingHandler::stopSending ; the microphone gave no sound, no file "
                                      "is sent")),
        fedBytes == 0);
    // Lost after all its sound went out in whole files: nothing was left.
    const bool nothingLeft = lost && fedBytes > RecordingHandler::chunkBytes;
    QCOMPARE(
        logs->contains(QStringLiteral("RecordingHandler::stopSending ; the microphone was lost, no empty "
                                      "file is sent")),
        nothingLeft);
}

void TstMicRecordingHandler::captureRunsOnlyWhenTheInputStarted_data()
{
    QTest::addColumn<bool>("startsInput");
    QTest::addColumn<bool>("handsOutDevice");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("started, its device handed out") << true << true << true;
    // A back end that hands out its device and stops at once: it could not
    // open the device.
    QTest::newRow("device handed out, input stopped") << false << true << false;
    QTest::newRow("started, no device handed out") << true << false << false;
}

void TstMicRecordingHandler::captureRunsOnlyWhenTheInputStarted()
{
    QFETCH(bool, startsInput);
    QFETCH(bool, handsOutDevice);
    QFETCH(bool, accepted);
    auto camera = startCamera(family6Model, 12);
    QVERIFY(camera);
    auto item = itemFor(*camera);
    CaptureFeed feed;
    handler->setCaptureStarter([&](QAudioInput *input) -> QIODevice * {
        if (startsInput)
            input->start();
        return handsOutDevice ? &feed : nullptr;
    });
    CgiUtilHold cgi;
    QCOMPARE(handler->startSending(item.get()), accepted);
    QCOMPARE(handler->isSending(), accepted);
    QCOMPARE(handler->isCapturing(), accepted);
    QCOMPARE(logs->contains(QStringLiteral("RecordingHandler::startSending ; the audio input did not start")),
             !accepted);
    if (!accepted) {
        QCOMPARE(handler->lastRefusal(), RecordingHandler::Refusal::Microphone);
        // The camera is not even told to start, and what the device gives
        // afterwards reaches nobody.
        QCOMPARE(cgi.util->registeredCount(), 0);
        feed.feed(countingSamples(0, 1000));
        handler->stopSending();
        QCOMPARE(handler->sentFiles(), 0);
        QCOMPARE(cgi.util->registeredCount(), 0);
        return;
    }
    feed.feed(countingSamples(0, 1000));
    handler->stopSending();
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QCOMPARE(camera->events().recordingStarts, 1);
    QCOMPARE(wavUploads(*camera).size(), 1);
}

void TstMicRecordingHandler::soundIsReadWithoutANotice()
{
    // The input holds a second and a half of sound and says nothing of it:
    // PulseAudio's input tells once per buffer, and a source of a fixed
    // latency makes that buffer seconds long. The files must still leave
    // while sending, not all at the stop: all but the last half second at
    // most, which waits for more sound or the stop.
    auto camera = startCamera(family6Model, 13, dir.filePath(QStringLiteral("unannounced.pcm")));
    QVERIFY(camera);
    auto item = itemFor(*camera);
    CaptureFeed feed;
    handler->setCaptureStarter(startingWith(&feed));
    QVERIFY(handler->startSending(item.get()));
    const QByteArray sound = countingSamples(0, 3 * RecordingHandler::chunkBytes / 2 + 5);
    feed.hold(sound);
    QTRY_VERIFY_WITH_TIMEOUT(received(*camera).size() >= sound.size() - RecordingHandler::chunkBytes, 15000);
    QVERIFY(handler->isSending());
    QCOMPARE(camera->events().recordingStops, 0);
    QCOMPARE(feed.bytesAvailable(), qint64(0));
    QVERIFY(sound.startsWith(received(*camera)));
    handler->stopSending();
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QCOMPARE(received(*camera), sound);
}

void TstMicRecordingHandler::sourceGoneWhileSending_data()
{
    // The server moves the capture of a source that goes to its default
    // source, and the input says nothing of it.
    QTest::addColumn<bool>("toSilence");
    QTest::newRow("moved to a source that sounds") << false;
    QTest::newRow("moved to a silent source") << true;
}

void TstMicRecordingHandler::sourceGoneWhileSending()
{
    QFETCH(bool, toSilence);
    const auto input = [](const QString &name) {
        for (const QAudioDeviceInfo &device : AudioDeviceUtil::devices(QAudio::AudioInput)) {
            if (device.deviceName() == name)
                return device;
        }
        return QAudioDeviceInfo();
    };
    // The microphone in use: the monitor of a sink of its own with a voice in it.
    QString module;
    QVERIFY(AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=braxel_away")},
                                &module));
    QTRY_VERIFY_WITH_TIMEOUT(!input(QStringLiteral("braxel_away.monitor")).isNull(), 10000);
    PulsePlayer voice;
    QVERIFY(voice.start(QStringLiteral("braxel_away"), AudioTestKit::tone(660, 48000, 1, 48000 * 60, 0.5)));
    QString silentModule;
    if (toSilence) {
        QVERIFY(AudioTestKit::pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                     QStringLiteral("sink_name=braxel_silent")},
                                    &silentModule));
        QVERIFY(AudioTestKit::pactl(
            {QStringLiteral("set-default-source"), QStringLiteral("braxel_silent.monitor")}));
    }
    handler->changeInputDevice(input(QStringLiteral("braxel_away.monitor")));
    QVERIFY(handler->audioDeviceInfo);

    auto camera = startCamera(family6Model, 14);
    QVERIFY(camera);
    auto item = itemFor(*camera);
    QSignalSpy lost(handler.get(), &RecordingHandler::inputLost);
    QVERIFY(handler->startSending(item.get()));
    QTRY_VERIFY_WITH_TIMEOUT(wavUploads(*camera).size() >= 1, 15000);
    voice.stop();
    QVERIFY(AudioTestKit::pactl({QStringLiteral("unload-module"), module.trimmed()}));

    // Told once, and nothing more is captured.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
    QVERIFY(!handler->isCapturing());
    QVERIFY(handler->isSending());
    QVERIFY(logs->contains(QStringLiteral(
        "RecordingHandler::handleCaptureTick ; the audio input braxel_away.monitor went while capturing")));
    QTRY_COMPARE_WITH_TIMEOUT(captureStreams(), 0, 10000);
    // What was captured goes out with the stop, and no file without sound.
    handler->stopSending();
    QTRY_COMPARE_WITH_TIMEOUT(camera->events().recordingStops, 1, 10000);
    QCOMPARE(wavUploads(*camera).size(), handler->sentFiles());
    qint64 sent = 0;
    for (const CameraEvents::Upload &u : wavUploads(*camera)) {
        QVERIFY2(u.wav.valid, qPrintable(u.wav.error));
        QVERIFY(u.wav.dataSize > 0);
        sent += u.wav.dataSize;
    }
    QCOMPARE(sent, handler->capturedInSending());
    QCOMPARE(lost.count(), 1);

    // Pressed again with the device still gone: refused at once.
    QVERIFY(!handler->startSending(item.get()));
    QCOMPARE(handler->lastRefusal(), RecordingHandler::Refusal::Microphone);
    if (toSilence) {
        QVERIFY(
            AudioTestKit::pactl({QStringLiteral("set-default-source"), sink + QStringLiteral(".monitor")}));
        QVERIFY(AudioTestKit::pactl({QStringLiteral("unload-module"), silentModule.trimmed()}));
    }
}

QTEST_MAIN(TstMicRecordingHandler)
#include "tst_micrecordinghandler.moc"
