// A small client of the NDI link for tests that must connect as another user
// (run under setpriv): connects to the server path given, registers as the
// command connection and waits for Lumavex's device list.
//   link_client --probe        exits 0 (shows the program can run at all)
//   link_client <server path>  0: answered; 3: could not connect; 4: no answer
#include <NdiFrameReader.h>
#include <NdiFrameWriter.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: link_client --probe | <server path>\n");
        return 2;
    }
    if (arguments.at(1) == QLatin1String("--probe"))
        return 0;

    QLocalSocket socket;
    socket.connectToServer(arguments.at(1));
    if (!socket.waitForConnected(5000)) {
        std::fprintf(stderr, "link_client: cannot connect: %s\n", qPrintable(socket.errorString()));
        return 3;
    }
    const NdiSocketMessage registration(NdiCommandConnection, Control_Register,
                                        NdiMessageBody::registerText(NdiCommandConnection));
    socket.write(NdiFrameWriter::encode(registration, NdiFrameWriter::ByteStringMagic));
    socket.flush();

    NdiFrameReader reader;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        NdiSocketMessage message;
        const NdiFrameReader::Status status = reader.read(&socket, &message);
        if (status == NdiFrameReader::Frame && message.type == Control_QueryAllGroupInfo_Request) {
            std::printf("link_client: device list of %d bytes\n", message.payload.size());
            return 0;
        }
        if (status == NdiFrameReader::Malformed)
            break;
        if (status == NdiFrameReader::NeedMore &&
            !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
    }
    std::fprintf(stderr, "link_client: no answer: %s\n", qPrintable(socket.errorString()));
    return 4;
}
