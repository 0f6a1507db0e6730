// Vantiro's end of the NDI link as a test runs it as another user (setpriv,
// often inside a user namespace of its own): connects as Vantiro connects,
// the server path found anew each time (NdiLinkEndpoint::serverPath), the
// command connection's client object, and says hello on every connection
// it keeps. Reports what the link's checks refused as they come
// ("refused <text>", "folder <text>"), then
// "result attempts=<n> connected=<n> nopath=<n> paths=<every path used, by ','>".
//   ndi_link_victim <attempts>
#include <HelperOutput.h>
#include <LocalPeer.h>
#include <NDIClientObj.h>
#include <NdiLinkEndpoint.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <PrivateRuntimeDir.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using HelperOutput::say;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ndi_link_victim <attempts>\n");
        return 2;
    }
    LocalPeer::setReporter([](const QString &text) { say(QStringLiteral("refused ") + text); });
    PrivateRuntimeDir::setReporter([](const QString &text) { say(QStringLiteral("folder ") + text); });
    const int attempts = QByteArray(argv[1]).toInt();
    int connected = 0;
    int noPath = 0;
    QStringList paths;
    for (int i = 0; i < attempts; ++i) {
        const QString path = NdiLinkEndpoint::serverPath();
        if (path.isEmpty()) {
            ++noPath;
            continue;
        }
        if (!paths.contains(path))
            paths << path;
        NDIClientObj client(NdiCommandConnection, path);
        client.connectToServer(5000, 50, [] { return false; });
        if (client.state() != NDIClientObj::Connected)
            continue;
        ++connected;
        client.writeMessage(NdiSocketMessage(NdiCommandConnection, Control_Register,
                                             NdiMessageBody::registerText(NdiCommandConnection)));
        client.socket()->waitForBytesWritten(5000);
    }
    say(QStringLiteral("result attempts=%1 connected=%2 nopath=%3 paths=%4")
            .arg(attempts)
            .arg(connected)
            .arg(noPath)
            .arg(paths.join(QLatin1Char(','))));
    return 0;
}
