// Runs one simulated VISCA camera, driven by text lines on stdin; answers on
// stdout. Tests start it inside a network namespace of its own.
//
//   bind <address> [port]        -> "ok" | "err <text>"
//   set <key> <value>            -> "ok" | "err <text>"   (keys below)
//   state                        -> "state key=value ..."
//   waitlog <count> <timeoutMs>  -> "log <n>" then n lines "<source> <port> <hex>"
//   clearlog                     -> "ok"
//   send <address> <port> <hex>  -> "ok <bytes written>"
//   quit
// Keys: silent, delay, powererror, wrongseq (faults); power, focusmode,
// focuspos, zoompos, wb, ae, backlight, wdr (state; numbers may be 0x-hex).
#include "ViscaCameraSim.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
QTextStream out(stdout);

// Flushes after every reply, because output to a pipe is buffered and the other side would wait
// for a line that has not left.
void reply(const QString &line)
{
    out << line << '\n';
    out.flush();
}

// Only a lower-case 0x selects hex; other text is read as decimal, so 010 is ten. On failure ok is
// false and the result is 0.
int toInt(const QString &text, bool *ok)
{
    return text.startsWith(QLatin1String("0x")) ? text.mid(2).toInt(ok, 16) : text.toInt(ok, 10);
}

QString stateLine(const ViscaCameraState &s)
{
    // Each arg() fills the lowest-numbered place left, so the calls below must keep the order of
    // the numbers. Values come out in decimal (a focus position of 0x1000 prints as 4096), and
    // presets is how many are stored.
    return QStringLiteral(
               "state power=%1 focusmode=%2 focuspos=%3 zoompos=%4 wb=%5 ae=%6 backlight=%7 wdr=%8 "
               "redgain=%9 bluegain=%10 iris=%11 gain=%12 shutter=%13 expcomp=%14 bright=%15 "
               "colourgain=%16 hue=%17 onepushwb=%18 onepushaf=%19 pantilt=%20 panspeed=%21 "
               "tiltspeed=%22 pan=%23 tilt=%24 presets=%25 recalled=%26")
        .arg(s.power)
        .arg(s.focusMode)
        .arg(s.focusPosition)
        .arg(s.zoomPosition)
        .arg(s.whiteBalance)
        .arg(s.exposure)
        .arg(s.backLight)
        .arg(s.wdr)
        .arg(s.redGain)
        .arg(s.blueGain)
        .arg(s.iris)
        .arg(s.gain)
        .arg(s.shutter)
        .arg(s.exposureCompensation)
        .arg(s.bright)
        .arg(s.colourGain)
        .arg(s.hue)
        .arg(s.onePushWhiteBalanceCount)
        .arg(s.onePushFocusCount)
        .arg(s.panTiltDrive)
        .arg(s.panSpeed)
        .arg(s.tiltSpeed)
        .arg(s.panPosition)
        .arg(s.tiltPosition)
        .arg(s.presets.size())
        .arg(s.lastRecalledPreset);
}

// Turns stdin lines into calls on at most one camera. The stdin notifier and the camera's socket
// share one event loop, so a handler that blocked would also stop the camera from answering.
class Host : public QObject
{
public:
    Host() : notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&notifier, &QSocketNotifier::activated, this, &Host::readInput);
    }

private:
    void readInput()
    {
        char chunk[4096];
        // One read per notification takes what is there without waiting for more; the notifier
        // fires again if data is left. A chunk may end in the middle of a line.
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n <= 0) {
            // The test went away: end with it.
            notifier.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        buffer.append(chunk, int(n));
        int end;
        // Handles the complete lines and leaves the rest for the next read: "sta" followed by
        // "te\n" makes one state command.
        while ((end = buffer.indexOf('\n')) >= 0) {
            // Decoding waits for the whole line, so a UTF-8 character split between two reads
            // stays intact. Trimming also removes a carriage return.
            const QString line = QString::fromUtf8(buffer.left(end)).trimmed();
            buffer.remove(0, end + 1);
            if (!line.isEmpty())
                handle(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        }
    }

    void handle(const QStringList &words)
    {
        // value() gives an empty string for a missing word, so short commands need no length
        // check. bind and quit are tested before the check for a camera, since they must work
        // without one.
        const QString command = words.value(0);
        if (command == QLatin1String("quit")) {
            // Only asks the event loop to end; lines already in the buffer are still handled and
            // answered.
            QCoreApplication::quit();
        } else if (command == QLatin1String("bind")) {
            if (camera) {
                reply(QStringLiteral("err already bound"));
                return;
            }
            // Stays true when no port is given, so the default port passes the check below.
            bool ok = true;
            const quint16 port =
                words.size() > 2 ? quint16(words.at(2).toUInt(&ok)) : quint16(ViscaCameraSim::DefaultPort);
            // Created before the port text is judged, because the failure reply takes its text
            // from the camera. The reset after a failure lets a later bind try again.
            camera = std::make_unique<ViscaCameraSim>(QHostAddress(words.value(1)), port);
            if (!ok || !camera->start()) {
                reply(QStringLiteral("err %1").arg(camera->errorString()));
                camera.reset();
                return;
            }
            reply(QStringLiteral("ok"));
        } else if (!camera) {
            reply(QStringLiteral("err not bound"));
        } else if (command == QLatin1String("set")) {
            set(words.value(1), words.value(2));
        } else if (command == QLatin1String("state")) {
            reply(stateLine(camera->state()));
        } else if (command == QLatin1String("clearlog")) {
            camera->clearRecords();
            reply(QStringLiteral("ok"));
        } else if (command == QLatin1String("waitlog")) {
            // A count that is missing or not a number becomes 0, which is answered at once with
            // the present log.
            waitLog(words.value(1).toInt(), words.value(2).toInt());
        } else if (command == QLatin1String("send")) {
            // A failed write is reported as "ok -1", so callers have to look at the number.
            const qint64 written =
                camera->sendRaw(QByteArray::fromHex(words.value(3).toLatin1()), QHostAddress(words.value(1)),
                                quint16(words.value(2).toUInt()));
            reply(QStringLiteral("ok %1").arg(written));
        } else {
            reply(QStringLiteral("err unknown command"));
        }
    }

    void set(const QString &key, const QString &value)
    {
        bool ok = false;
        const int v = toInt(value, &ok);
        if (!ok) {
            reply(QStringLiteral("err bad value"));
            return;
        }
        // State keys change a copy that is written back whole, while fault keys act on the camera
        // directly. Values are not range-checked here, so zoompos can exceed what a VISCA command
        // could reach, and no stateChanged() is emitted.
        ViscaCameraState s = camera->state();
        if (key == QLatin1String("silent"))
            camera->setSilent(v != 0);
        else if (key == QLatin1String("delay"))
            camera->setReplyDelayMs(v);
        else if (key == QLatin1String("powererror"))
            camera->setPowerErrorForm(v != 0);
        else if (key == QLatin1String("wrongseq"))
            camera->setWrongSequence(v != 0);
        else if (key == QLatin1String("power"))
            s.power = v;
        else if (key == QLatin1String("focusmode"))
            s.focusMode = v;
        else if (key == QLatin1String("focuspos"))
            s.focusPosition = quint16(v);
        else if (key == QLatin1String("zoompos"))
            s.zoomPosition = quint16(v);
        else if (key == QLatin1String("wb"))
            s.whiteBalance = v;
        else if (key == QLatin1String("ae"))
            s.exposure = v;
        else if (key == QLatin1String("backlight"))
            s.backLight = v;
        else if (key == QLatin1String("wdr"))
            s.wdr = v;
        else {
            reply(QStringLiteral("err unknown key"));
            return;
        }
        camera->setState(s);
        reply(QStringLiteral("ok"));
    }

    // Answers once `count` datagrams are recorded or the time is up, whichever
    // comes first; the wait runs in the event loop so datagrams keep coming.
    void waitLog(int count, int timeoutMs)
    {
        // The count is the total since the last clearlog, not the number of new arrivals, so
        // datagrams that came before the command count too.
        if (camera->records().size() >= count) {
            replyLog();
            return;
        }
        // Serves as the time limit and as the receiver of the datagram connection, which gives
        // each wait a connection of its own to remove.
        auto *deadline = new QTimer(this);
        deadline->setSingleShot(true);
        auto finish = [this, deadline] {
            // Without this, later datagrams would call finish again and print a second log for the
            // same wait.
            disconnect(camera.get(), &ViscaCameraSim::datagramReceived, deadline, nullptr);
            deadline->stop();
            // Deletion is deferred because finish can be running inside this timer's own timeout
            // signal.
            deadline->deleteLater();
            replyLog();
        };
        connect(deadline, &QTimer::timeout, this, finish);
        // The camera emits this after recording a datagram but before acting on it, so the log can
        // be printed ahead of the state change. A state command sent after seeing the log is read
        // in a later loop turn and shows the effect.
        connect(camera.get(), &ViscaCameraSim::datagramReceived, deadline, [this, count, finish] {
            if (camera->records().size() >= count)
                finish();
        });
        // Returns to the loop at once, so commands that arrive during the wait are answered ahead
        // of its log.
        deadline->start(timeoutMs);
    }

    // Prints the whole record list, which may exceed the count waited for, and does not clear it.
    // Each record brings its own leading newline, so an empty list gives just "log 0".
    void replyLog()
    {
        const QList<ViscaDatagramRecord> records = camera->records();
        QString text = QStringLiteral("log %1").arg(records.size());
        for (const ViscaDatagramRecord &r : records)
            text += QStringLiteral("\n%1 %2 %3")
                        .arg(r.source.toString())
                        .arg(r.sourcePort)
                        .arg(QString::fromLatin1(r.bytes.toHex()));
        reply(text);
    }

    QSocketNotifier notifier;
    // Bytes received after the last newline, kept until their line is complete.
    QByteArray buffer;
    // Null until a bind succeeds, and then kept until the program ends.
    std::unique_ptr<ViscaCameraSim> camera;
};
} // namespace

int main(int argc, char **argv)
{
    // Must exist before Host, whose socket notifier needs the application's event dispatcher.
    QCoreApplication app(argc, argv);
    Host host;
    // Greets the driver with the process id once stdin is being watched; commands sent from then
    // on wait in the pipe until exec() runs the loop.
    reply(QStringLiteral("ready %1").arg(QCoreApplication::applicationPid()));
    return app.exec();
}
