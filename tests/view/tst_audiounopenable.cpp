// A machine whose ALSA "default" device cannot be opened (no sound card behind
// it; here a device of a card that does not exist) and no sound server: ALSA
// prints a block of errors for every failed open, so each start of the audio
// asks the device once, not once for each of its properties. The opens are
// counted from ALSA's own error lines, which name the missing card.

#include "AudioDeviceUtil.h"
#include "CgiUtil.h"
#include "RecordingHandler.h"
#include "TemplateUtil.h"
#include "TestLogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <unistd.h>

namespace {

const char MissingCard[] = "braxel_no_such_card";

// Collects what is written to the process's standard error while it lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        if (!file.open())
            return;
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        ::dup2(file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { finish(); }
    // Stops capturing; the text written meanwhile.
    QString finish()
    {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            saved = -1;
            file.seek(0);
            text = QString::fromLocal8Bit(file.readAll());
        }
        return text;
    }
    bool isCapturing() const { return saved >= 0; }

private:
    QTemporaryFile file;
    int saved = -1;
    QString text;
};

// How many times ALSA failed to open the device, by its error lines.
int failedOpens(const QString &errors)
{
    int n = 0;
    for (const QString &line : errors.split(QLatin1Char('\n')))
        n += line.contains(QLatin1String(MissingCard)) ? 1 : 0;
    return n;
}

QAudioFormat wav()
{
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    return format;
}

} // namespace

class TstAudioUnopenable : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void theDeviceIsListed();
    void formatIsAskedOnce();
    void microphoneAsksOnce();
};

void TstAudioUnopenable::theDeviceIsListed()
{
    // The device is there by name: only opening it fails.
    const QAudioDeviceInfo device = AudioDeviceUtil::defaultDevice(QAudio::AudioInput);
    QCOMPARE(device.deviceName(), QStringLiteral("default"));
    QCOMPARE(device.realm(), QStringLiteral("alsa"));
}

void TstAudioUnopenable::formatIsAskedOnce()
{
    const QAudioDeviceInfo device = AudioDeviceUtil::defaultDevice(QAudio::AudioInput);
    StderrCapture errors;
    QVERIFY(errors.isCapturing());
    bool opens = true;
    const QAudioFormat chosen = AudioDeviceUtil::formatFor(device, wav(), &opens);
    const QString text = errors.finish();
    QVERIFY(!opens);
    QCOMPARE(chosen, wav());
    QVERIFY2(failedOpens(text) == 1, qPrintable(text));
}

void TstAudioUnopenable::microphoneAsksOnce()
{
    capture.clear();
    StderrCapture errors;
    QVERIFY(errors.isCapturing());
    {
        RecordingHandler handler;
        // The device is kept as the microphone, as before.
        QVERIFY(handler.audioDeviceInfo);
        QCOMPARE(handler.audioDeviceInfo->deviceName(), QStringLiteral("default"));
    }
    const QString text = errors.finish();
    QVERIFY2(failedOpens(text) == 1, qPrintable(text));
    QCOMPARE(capture.count(QStringLiteral("3 RecordingHandler::initializeAudio ; default cannot be opened")),
             1);
}

int main(int argc, char **argv)
{
    // Before anything asks ALSA: its default device is one of a card that is
    // not there. Written only into the test's own HOME (scripts/testenv).
    const QString testRoot = qEnvironmentVariable("BRAXEL_TEST_TMP");
    if (testRoot.isEmpty() || !QDir::homePath().startsWith(testRoot + QLatin1Char('/')))
        qFatal("run it through scripts/testenv: it writes the HOME's .asoundrc");
    QFile config(QDir::home().filePath(QStringLiteral(".asoundrc")));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(config.fileName()));
    config.write(QByteArray("pcm.!default { type hw card \"") + MissingCard +
                 "\" hint { description \"A device that cannot be opened\" } }\n");
    config.close();
    QCoreApplication app(argc, argv);
    TstAudioUnopenable test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audiounopenable.moc"
