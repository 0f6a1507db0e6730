// Runs the simulator's LAN-discovery responder (UDP 0.0.0.0:8000) with any
// number of cameras, driven by text lines on stdin; answers on stdout. Tests
// start it inside a network namespace of its own.
//
//   add <id> key=value ...           -> "ok" | "err <text>"
//   set <id> key=value ...           -> "ok" | "err <text>"  (address= moves the camera)
//   remove <id>                      -> "ok" | "err <text>"
//   answering <0|1>                  -> "ok"   (stop / resume answering probes)
//   waitlog <count> <timeoutMs>      -> "log <n>" then n lines "<source> <port> <hex>"
//   clearlog                         -> "ok"
//   sent                             -> "sent <answers sent so far>"
//   send <from> <to> <port> <hex>    -> "ok <bytes written>" (raw datagram from address <from>)
//   quit
// Keys: address, mac, mask, gateway, model, name, firmware (percent-encoded
// texts, so "name=Hall%20A"; a text as long as its field fills it without a
// NUL), broadcast (0/1: answer by broadcast), silent (0/1), size (answer size,
// 253 unless a wrong size is wanted).
#include "DiscoveryResponder.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

namespace {
QTextStream out(stdout);

void reply(const QString &line)
{
    out << line << '\n';
    out.flush();
}

bool applyKeys(const QStringList &pairs, DiscoveryCameraRecord *camera, QString *error)
{
    for (const QString &pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = QStringLiteral("not key=value: %1").arg(pair);
            return false;
        }
        const QString key = pair.left(eq);
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1).toUtf8()));
        bool ok = true;
        if (key == QLatin1String("address"))
            camera->address = value;
        else if (key == QLatin1String("mac"))
            camera->mac = value;
        else if (key == QLatin1String("mask"))
            camera->mask = value;
        else if (key == QLatin1String("gateway"))
            camera->gateway = value;
        else if (key == QLatin1String("model"))
            camera->model = value;
        else if (key == QLatin1String("name"))
            camera->name = value;
        else if (key == QLatin1String("firmware"))
            camera->firmware = value;
        else if (key == QLatin1String("broadcast"))
            camera->broadcast = value.toInt(&ok) != 0;
        else if (key == QLatin1String("silent"))
            camera->silent = value.toInt(&ok) != 0;
        else if (key == QLatin1String("size"))
            camera->answerSize = value.toInt(&ok);
        else {
            *error = QStringLiteral("unknown key %1").arg(key);
            return false;
        }
        if (!ok || camera->answerSize < 0 || camera->answerSize > 65000) {
            *error = QStringLiteral("bad value for %1").arg(key);
            return false;
        }
    }
    return true;
}

class Host : public QObject
{
public:
    Host() : notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&notifier, &QSocketNotifier::activated, this, &Host::readInput);
    }
    DiscoveryResponder responder;

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n <= 0) {
            // The test went away: end with it.
            notifier.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        buffer.append(chunk, int(n));
        int end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(buffer.left(end)).trimmed();
            buffer.remove(0, end + 1);
            if (!line.isEmpty())
                handle(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        }
    }

    void handle(const QStringList &words)
    {
        const QString command = words.value(0);
        const QString id = words.value(1);
        QString error;
        if (command == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else if (command == QLatin1String("add") || command == QLatin1String("set")) {
            const bool adding = command == QLatin1String("add");
            if (id.isEmpty() || adding == responder.hasCamera(id)) {
                reply(adding ? QStringLiteral("err exists or no id") : QStringLiteral("err no camera"));
                return;
            }
            DiscoveryCameraRecord camera = adding ? DiscoveryCameraRecord() : responder.camera(id);
            const bool ok = applyKeys(words.mid(2), &camera, &error) &&
                            (adding ? responder.addCamera(id, camera, &error)
                                    : responder.updateCamera(id, camera, &error));
            reply(ok ? QStringLiteral("ok") : QStringLiteral("err %1").arg(error));
        } else if (command == QLatin1String("remove")) {
            reply(responder.removeCamera(id) ? QStringLiteral("ok") : QStringLiteral("err no camera"));
        } else if (command == QLatin1String("answering")) {
            responder.setAnswering(id.toInt() != 0);
            reply(QStringLiteral("ok"));
        } else if (command == QLatin1String("clearlog")) {
            responder.clearRecords();
            reply(QStringLiteral("ok"));
        } else if (command == QLatin1String("waitlog")) {
            waitLog(words.value(1).toInt(), words.value(2).toInt());
        } else if (command == QLatin1String("sent")) {
            reply(QStringLiteral("sent %1").arg(responder.answersSent()));
        } else if (command == QLatin1String("send")) {
            const qint64 written =
                responder.sendRaw(words.value(1), QByteArray::fromHex(words.value(4).toLatin1()),
                                  QHostAddress(words.value(2)), quint16(words.value(3).toUInt()));
            reply(QStringLiteral("ok %1").arg(written));
        } else {
            reply(QStringLiteral("err unknown command"));
        }
    }

    // Answers once `count` datagrams are recorded or the time is up; the wait
    // runs in the event loop so datagrams keep coming.
    void waitLog(int count, int timeoutMs)
    {
        if (responder.records().size() >= count) {
            replyLog();
            return;
        }
        auto *deadline = new QTimer(this);
        deadline->setSingleShot(true);
        auto finish = [this, deadline] {
            disconnect(&responder, &DiscoveryResponder::datagramReceived, deadline, nullptr);
            deadline->stop();
            deadline->deleteLater();
            replyLog();
        };
        connect(deadline, &QTimer::timeout, this, finish);
        connect(&responder, &DiscoveryResponder::datagramReceived, deadline, [this, count, finish] {
            if (responder.records().size() >= count)
                finish();
        });
        deadline->start(timeoutMs);
    }

    void replyLog()
    {
        const QList<DiscoveryResponder::Datagram> records = responder.records();
        QString text = QStringLiteral("log %1").arg(records.size());
        for (const DiscoveryResponder::Datagram &r : records)
            text += QStringLiteral("\n%1 %2 %3")
                        .arg(r.source.toString())
                        .arg(r.port)
                        .arg(QString::fromLatin1(r.bytes.toHex()));
        reply(text);
    }

    QSocketNotifier notifier;
    QByteArray buffer;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Host host;
    if (!host.responder.start()) {
        reply(QStringLiteral("err %1").arg(host.responder.errorString()));
        return 1;
    }
    reply(QStringLiteral("ready %1").arg(QCoreApplication::applicationPid()));
    return app.exec();
}
