// A Vantiro-like client of Lumavex for the session tests: one NDIHandler, as
// the log-in window holds it, starting the lumavex of the program folder given
// as the argument in the runtime folder of its environment (XDG_RUNTIME_DIR).
// It prints "ready" once the handler exists and answers lines on stdin:
//   status -> "status <checks> <started lumavex pid> <command connections>"
//   quit   -> closes the handler as the log-in window does, prints "bye", ends
// End of input closes it the same way.
#include <NDIClientSocket.h>
#include <NDIHandler.h>

#include <QApplication>
#include <QProcess>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: ndi_session_client PROGRAM_FOLDER\n");
        return 2;
    }
    NDIHandler::Config config;
    config.programFolder = QString::fromLocal8Bit(argv[1]);
    config.watchdogMs = 200;
    config.restartDelayMs = 500;
    config.reconnectSteps = 4;
    auto handler = std::make_unique<NDIHandler>(nullptr, config);
    int connections = 0;
    QObject::connect(handler->commandSocket(), &NDIClientSocket::emitServerConnected, &app,
                     [&connections](int) { ++connections; });

    auto say = [](const QByteArray &line) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    auto close = [&] {
        if (!handler)
            return;
        handler->readyToClose();
        handler.reset();
        say("bye");
        QCoreApplication::quit();
    };

    QSocketNotifier notifier(0, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            notifier.setEnabled(false);
            close();
            return;
        }
        pending.append(buffer, int(n));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "status" && handler) {
                const QProcess *process = handler->serviceProcess();
                const qint64 started =
                    process && process->state() == QProcess::Running ? process->processId() : 0;
                say("status " + QByteArray::number(handler->serviceChecks()) + ' ' +
                    QByteArray::number(started) + ' ' + QByteArray::number(connections));
            } else if (line == "quit") {
                notifier.setEnabled(false);
                close();
                return;
            }
        }
    });
    say("ready");
    return app.exec();
}
