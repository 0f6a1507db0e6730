/*
 * Makes test tones, measures how much of a recording is a given tone, and drives the sound server
 * through pactl, parec and pacat. Samples travel as signed 16-bit little-endian bytes; channel()
 * turns them into doubles from -1 to just under 1, which the measuring functions take. The
 * recorder gathers parec's output as the event loop runs, and the player hands pacat one whole
 * mono buffer. Both stop their process when destroyed.
 */
#include "AudioTestKit.h"

#include <QAudioDeviceInfo>
#include <QDeadlineTimer>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace AudioTestKit {

// Gives the same sample to each channel, interleaved. With startFrame at the number of frames
// already made, the next block continues the wave without a jump. The amplitude must stay within 0
// to 1 to fit 16 bits.
QByteArray tone(double hz, int rate, int channels, int frames, double amplitude, qint64 startFrame)
{
    QByteArray out(frames * channels * 2, Qt::Uninitialized);
    char *p = out.data();
    for (int i = 0; i < frames; ++i) {
        const double t = double(startFrame + i) / rate;
        // At amplitude 0.5 the peak is 0.5 * 32767 = 16383.5, rounded to 16384.
        const qint16 v = qint16(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * t)));
        for (int c = 0; c < channels; ++c, p += 2)
            qToLittleEndian<qint16>(v, p);
    }
    return out;
}

QVector<double> channel(const QByteArray &s16, int channels, int index)
{
    QVector<double> x;
    // An incomplete last frame is dropped: 10 bytes of stereo give 10 / 4 = 2 frames.
    const int frames = s16.size() / (2 * channels);
    x.reserve(frames);
    for (int i = 0; i < frames; ++i)
        x.append(qFromLittleEndian<qint16>(s16.constData() + 2 * (i * channels + index)) / 32768.0);
    return x;
}

// The Goertzel algorithm: a two-value recurrence yields the power at one frequency without a full
// transform.
double toneShare(const QVector<double> &x, int rate, double hz)
{
    const int n = x.size();
    if (n == 0)
        return 0;
    const double w = 2.0 * M_PI * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (double v : x) {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += v * v;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Silence has no energy to divide by and counts as no tone.
    if (energy <= 0)
        return 0;
    // Scaled so that a pure tone over whole periods gives about 1 at any loudness: for amplitude
    // A, power is (A * n / 2)^2 and energy is n * A^2 / 2.
    return 2.0 * power / (n * energy);
}

int windowsWithTone(const QVector<double> &x, int rate, double hz, int window, double share)
{
    int count = 0;
    // Windows do not overlap and a short rest is ignored: 2500 samples with a window of 1000 give
    // two. The window must be above 0, or start would not advance.
    for (int start = 0; start + window <= x.size(); start += window) {
        const QVector<double> part = x.mid(start, window);
        // toneShare() ignores loudness, so the level check keeps near-silence from counting as a
        // tone.
        if (rms(part) > 0.01 && toneShare(part, rate, hz) > share)
            ++count;
    }
    return count;
}

double rms(const QVector<double> &x)
{
    if (x.isEmpty())
        return 0;
    double e = 0;
    for (double v : x)
        e += v * v;
    return std::sqrt(e / x.size());
}

// Blocks for up to 15 seconds. A failed start, timeout, crash or non-zero exit gives false and
// leaves output untouched; output may be null.
bool pactl(const QStringList &arguments, QString *output)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), arguments);
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("pactl %s failed: %s", qPrintable(arguments.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
        return false;
    }
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return true;
}

bool settleBeforeExit()
{
    // One deadline serves both waiting loops below.
    QDeadlineTimer deadline(20000);
    // A failing pactl counts as "not quiet yet", so the loop asks again until the deadline.
    auto noStreams = [] {
        QString outputs;
        QString inputs;
        return pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")},
                     &outputs) &&
               pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &inputs) &&
               outputs.trimmed().isEmpty() && inputs.trimmed().isEmpty();
    };
    while (!noStreams()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    const QString quiet = QStringLiteral("braxel_quiet");
    QString sinks;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}, &sinks))
        return false;
    // Loading the sink just when it is missing lets this function run again without adding a
    // second one.
    if (!sinks.contains(quiet) &&
        !pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + quiet}))
        return false;
    const QString monitor = quiet + QStringLiteral(".monitor");
    if (!pactl({QStringLiteral("set-default-source"), monitor}))
        return false;
    // pactl returns once the server has the new default, but Qt may learn of it later; qWait()
    // lets its events through.
    while (QAudioDeviceInfo::defaultInputDevice().deviceName() != monitor) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace AudioTestKit

PulseRecorder::PulseRecorder(QObject *parent) : QObject(parent)
{
    connect(&process, &QProcess::readyReadStandardOutput, this, &PulseRecorder::readMore);
}

PulseRecorder::~PulseRecorder()
{
    stop();
}

bool PulseRecorder::start(const QString &source, int rate)
{
    // The latency is in bytes: 4800 are 2400 mono samples, or 50 ms at 48000 Hz.
    process.start(QStringLiteral("parec"),
                  {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--channels=1"),
                   QStringLiteral("--latency=4800"), QStringLiteral("--device=%1").arg(source)});
    return process.waitForStarted(10000);
}

void PulseRecorder::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks first and kills after 5 seconds. What was recorded stays available.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void PulseRecorder::readMore()
{
    recorded.append(process.readAllStandardOutput());
}

QByteArray PulseRecorder::data()
{
    readMore();
    return recorded;
}

void PulseRecorder::clear()
{
    // Takes in pending bytes first, so that old sound does not turn up in the recording after the
    // clear.
    readMore();
    recorded.clear();
}

qint64 PulseRecorder::size()
{
    readMore();
    return recorded.size();
}

PulsePlayer::PulsePlayer(QObject *parent) : QObject(parent) {}

PulsePlayer::~PulsePlayer()
{
    stop();
}

// The samples must be mono at the given rate, since nothing is converted here.
bool PulsePlayer::start(const QString &sink, const QByteArray &samples, int rate)
{
    process.start(QStringLiteral("pacat"),
                  {QStringLiteral("--playback"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                   QStringLiteral("--rate=%1").arg(rate), QStringLiteral("--channels=1"),
                   // A short latency keeps the sink rendering in short blocks,
                   // so capture streams opened later get sound at once.
                   QStringLiteral("--latency-msec=20"), QStringLiteral("--device=%1").arg(sink)});
    if (!process.waitForStarted(10000))
        return false;
    process.write(samples);
    // The channel closes after the queued samples are written; pacat then sees the end of its
    // input and can finish by itself.
    process.closeWriteChannel();
    return true;
}

// Cuts off sound that is still playing; does nothing when pacat has already ended.
void PulsePlayer::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
