// Lumavex's end of the NDI link as a test runs it as another user (setpriv,
// often inside a user namespace of its own): the link's server on the path
// Lumavex listens on (NdiLinkEndpoint::serverPath), its socket open to every
// user so that only the peer check keeps others out. Says "ready <path>",
// then as they come "accepted <id>", "frame <did> <type>" and "refused
// <text>" (what the peer check reported); when its input closes,
// "result accepted=<n> refused=<n>", and ends.
//   lumavex_link_server
#include "NDILocalServer.h"
#include "NDILocalSocket.h"

#include <HelperOutput.h>
#include <LocalPeer.h>
#include <NdiLinkEndpoint.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cstdio>
#include <unistd.h>

using HelperOutput::say;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<NdiSocketMessage>("NdiSocketMessage");
    LocalPeer::setReporter([](const QString &text) { say(QStringLiteral("refused ") + text); });
    QString error;
    const QString path = NdiLinkEndpoint::serverPath(&error);
    if (path.isEmpty()) {
        say(QStringLiteral("no path ") + error);
        return 1;
    }
    NDILocalServer server;
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    QLocalServer::removeServer(path);
    if (!server.listen(path)) {
        say(QStringLiteral("cannot listen ") + server.errorString());
        return 1;
    }
    std::atomic<int> accepted{0};
    QObject::connect(&server, &NDILocalServer::emitNewConnection, &app, [&accepted](int id) {
        ++accepted;
        say(QStringLiteral("accepted %1").arg(id));
    });
    // On the connection's thread, as the server emits it.
    QObject::connect(
        &server, &NDILocalServer::emitFrameRead, &server,
        [](NDILocalSocket *, const NdiSocketMessage &message) {
            say(QStringLiteral("frame %1 %2").arg(message.did).arg(message.type));
        },
        Qt::DirectConnection);
    // A connection that ended is let go, as Lumavex lets it go.
    QObject::connect(&server, &NDILocalServer::emitConnectionDropped, &server,
                     &NDILocalServer::releaseConnection, Qt::QueuedConnection);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) > 0)
            return;
        input.setEnabled(false);
        say(QStringLiteral("result accepted=%1 refused=%2")
                .arg(accepted.load())
                .arg(server.refusedConnections()));
        QCoreApplication::quit();
    });
    say(QStringLiteral("ready ") + path);
    return app.exec();
}
