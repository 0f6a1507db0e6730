#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// Sound for the audio tests: tones to feed, the measure of how much of a
// recording is one tone, and the private PulseAudio server's tools (parec to
// record what a sink plays, pactl to add, remove and switch devices).
namespace AudioTestKit {

// The form loader loads Qt's Designer plug-ins, among them the web view's,
// which wants shared OpenGL contexts set before the application object.
inline const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Interleaved signed 16-bit little-endian samples of a sine tone, the same on
// every channel, starting at frame startFrame (so blocks join without a click).
QByteArray tone(double hz, int rate, int channels, int frames, double amplitude = 0.5, qint64 startFrame = 0);
// One channel of interleaved 16-bit samples, as values in -1..1.
QVector<double> channel(const QByteArray &s16, int channels, int index = 0);
// How much of the signal's energy is at frequency hz (about 1 for a pure tone
// of that frequency, about 0 for silence or another tone). Windows of `window`
// samples; the frequency should be a whole number of cycles per window.
double toneShare(const QVector<double> &x, int rate, double hz);
// The number of consecutive windows of `window` samples in which the tone
// holds more than `share` of the energy and the level is audible.
int windowsWithTone(const QVector<double> &x, int rate, double hz, int window, double share = 0.5);
double rms(const QVector<double> &x);

// Runs pactl against the test's server; false (with a warning) when it failed.
bool pactl(const QStringList &arguments, QString *output = nullptr);

// Brings the server and Qt's PulseAudio client to rest before the program
// exits. Qt's client disconnects at exit while its own thread may still be
// answering a device event (a stream that just closed changes its device's
// state), and libpulse aborts then. Waits until no stream is left, then makes
// one last change Qt reports (a new default input) and waits until Qt shows
// it: the server delivers events in order, so every earlier one was handled.
// False when a stream stayed or Qt did not follow.
bool settleBeforeExit();

} // namespace AudioTestKit

// Records a PulseAudio source (a sink's monitor) with parec, mono 16-bit.
class PulseRecorder : public QObject
{
    Q_OBJECT

public:
    explicit PulseRecorder(QObject *parent = nullptr);
    ~PulseRecorder() override;

    bool start(const QString &source, int rate = 48000);
    void stop();
    bool isRunning() const { return process.state() == QProcess::Running; }
    // Everything recorded so far, and forgetting it.
    QByteArray data();
    void clear();
    qint64 size();

private:
    void readMore();

    QProcess process;
    QByteArray recorded;
};

// Plays samples into a PulseAudio sink with pacat (mono 16-bit), e.g. a tone
// into the null sink so that its monitor, the default input, captures it.
class PulsePlayer : public QObject
{
    Q_OBJECT

public:
    explicit PulsePlayer(QObject *parent = nullptr);
    ~PulsePlayer() override;

    bool start(const QString &sink, const QByteArray &samples, int rate = 48000);
    void stop();

private:
    QProcess process;
};
