#include "NDIClientObj.h"

#include <AppLog.h>
#include <LocalPeer.h>
#include <NdiFrameWriter.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>

#include <QElapsedTimer>

#include <cstring>

NDIClientObj::NDIClientObj(int kind, QString serverPath, QObject *parent)
    : QObject(parent), socketKind(kind), serverPath(std::move(serverPath)), localSocket(new QLocalSocket),
      reader(kind == NdiAudioConnection)
{
    connect(localSocket.data(), &QLocalSocket::connected, this, &NDIClientObj::socketConnectedHandler);
    connect(localSocket.data(), &QLocalSocket::disconnected, this, &NDIClientObj::socketDisConnectedHandler);
    connect(localSocket.data(), &QLocalSocket::readyRead, this, &NDIClientObj::socketReadyReadHandler);
    connect(localSocket.data(), &QLocalSocket::errorOccurred, this, &NDIClientObj::socketErrorHandler);
}

NDIClientObj::~NDIClientObj()
{
    {
        QMutexLocker locker(&audioMutex);
        for (const NdiAudioBlock &block : qAsConst(audioQueue))
            delete[] block.data;
        audioQueue.clear();
    }
    // The owner is going: no more notifications reach it.
    localSocket->disconnect(this);
    localSocket->abort();
}

void NDIClientObj::connectToServer(int timeoutMs, int sliceMs, const std::function<bool()> &stopRequested)
{
    connectionState = Connecting;
    peerRefused = false;
    localSocket->abort();
    localSocket->connectToServer(serverPath, QIODevice::ReadWrite);
    // A local connect mostly ends at once; a full backlog keeps it pending.
    // The wait runs in slices so that a stop is seen within one slice.
    QElapsedTimer elapsed;
    elapsed.start();
    while (localSocket->state() == QLocalSocket::ConnectingState && !stopRequested() &&
           elapsed.elapsed() < timeoutMs) {
        const int slice = int(qMin<qint64>(sliceMs, timeoutMs - elapsed.elapsed()));
        if (slice <= 0 || localSocket->waitForConnected(slice))
            break;
    }
    // Connected without the notification having run yet.
    if (localSocket->state() == QLocalSocket::ConnectedState && connectionState != Connected && !peerRefused)
        socketConnectedHandler();
    // A refused peer is dropped here, not in the notification: Qt still
    // holds the descriptor while it emits connected.
    if (localSocket->state() != QLocalSocket::ConnectedState || connectionState != Connected) {
        localSocket->abort();
        connectionState = Disconnected;
    }
}

bool NDIClientObj::writeMessage(const NdiSocketMessage &message)
{
    QString error;
    if (!NdiFrameWriter::writeFrame(localSocket.data(), message, NdiFrameWriter::ByteStringMagic, &error)) {
        appLog(3, QStringLiteral("%1 ; kind %2 ; type %3 not written ; %4")
                      .arg(QStringLiteral("NDIClientObj::writeMessage"))
                      .arg(socketKind)
                      .arg(message.type)
                      .arg(error));
        return false;
    }
    return true;
}

void NDIClientObj::socketConnectedHandler()
{
    if (connectionState == Connected || peerRefused)
        return;
    // Only a Lumavex of our own user hears the hello and what follows: a path
    // can lead to another user's socket, the kernel's word on the listener
    // cannot. connectToServer drops a refused connection unwritten.
    if (!LocalPeer::isOwnUser(localSocket->socketDescriptor(),
                              QStringLiteral("NDIClientObj::connectToServer"))) {
        peerRefused = true;
        return;
    }
    connectionState = Connected;
    emit emitObjServerConnected();
}

void NDIClientObj::socketDisConnectedHandler()
{
    if (connectionState == Disconnected)
        return;
    const bool wasConnected = connectionState == Connected;
    connectionState = Disconnected;
    if (wasConnected)
        emit emitObjServerDisconnect();
}

void NDIClientObj::socketErrorHandler(QLocalSocket::LocalSocketError error)
{
    // While Lumavex is still starting (or has ended) connecting fails and a
    // link it closes ends: expected, and retried, so only a debug line of the
    // program's log. Anything else is a fault of the link itself.
    QString what;
    switch (error) {
    case QLocalSocket::ServerNotFoundError:
        what = QStringLiteral("Lumavex is not listening (yet)");
        break;
    case QLocalSocket::ConnectionRefusedError:
        what = QStringLiteral("connection refused");
        break;
    case QLocalSocket::PeerClosedError:
        what = QStringLiteral("closed by Lumavex");
        break;
    case QLocalSocket::SocketTimeoutError:
        what = QStringLiteral("timed out");
        break;
    default:
        appLog(3, QStringLiteral("NDIClientObj::socketErrorHandler kind %1 error %2 ; %3")
                      .arg(socketKind)
                      .arg(int(error))
                      .arg(localSocket->errorString()));
        return;
    }
    appLog(7, QStringLiteral("NDIClientObj::socketErrorHandler kind %1 error %2 ; %3")
                  .arg(socketKind)
                  .arg(int(error))
                  .arg(what));
}

void NDIClientObj::abortMalformed(const QString &reason)
{
    appLog(2, QStringLiteral("%1 ; kind %2 ; not a frame of the link, connection dropped ; %3")
                  .arg(QStringLiteral("NDIClientObj::socketReadyReadHandler"))
                  .arg(socketKind)
                  .arg(reason));
    localSocket->abort();
    socketDisConnectedHandler();
}

void NDIClientObj::socketReadyReadHandler()
{
    // A signal handled below can run a nested wait that delivers readyRead
    // again; the outer loop reads what comes.
    if (reading)
        return;
    reading = true;
    if (socketKind == NdiCommandConnection && localSocket->bytesAvailable() >= 4)
        appLog(4, QStringLiteral("%1").arg(QStringLiteral("NDIClientObj::socketReadyReadHandler")));
    // Every whole frame is taken now: the peer may send several in one write,
    // and no further notification comes for bytes already received.
    while (connectionState == Connected && localSocket->bytesAvailable() > 0) {
        NdiSocketMessage message;
        QString reason;
        const NdiFrameReader::Status status = reader.read(localSocket.data(), &message, &reason);
        if (status == NdiFrameReader::NeedMore)
            break;
        if (status == NdiFrameReader::Malformed) {
            abortMalformed(reason);
            break;
        }
        if (socketKind == NdiCommandConnection)
            handleCommand(message);
        else if (socketKind == NdiVideoConnection)
            handleVideo(message);
        else
            handleAudio(message);
    }
    reading = false;
}

QString NDIClientObj::errorName(int code)
{
    switch (code) {
    case Frame_Type_None:
        return QStringLiteral("NDIErrorCode::Frame_Type_None");
    case Frame_Type_Error:
        return QStringLiteral("NDIErrorCode::Frame_Type_Error");
    case Video_Size_Change:
        return QStringLiteral("NDIErrorCode::Video_Size_Change");
    case Video_Refused:
        // Lumavex refused the video for safety: a frame of the runtime that
        // failed its checks, or a segment that is not ours alone.
        return QStringLiteral("NDIErrorCode::Video_Refused");
    case Segment_Unavailable:
        // The system gave Lumavex no shared memory for the frames.
        return QStringLiteral("NDIErrorCode::Segment_Unavailable");
    default:
        return QStringLiteral("debug info");
    }
}

void NDIClientObj::handleCommand(const NdiSocketMessage &message)
{
    switch (message.type) {
    case Control_QueryAllDevice_Reply:
        emit emitObjControl_QueryAllDevice_Reply(message.did, message.payload);
        break;
    case Control_QueryDevice_Reply:
        emit emitObjControl_QueryDevice_Reply(message.did, message.payload);
        break;
    case Control_QueryAllGroupInfo_Request:
        emit emitObjControl_QueryAllGroupInfo_Request(message.did, message.payload);
        break;
    case Control_NDIError_Notify: {
        const int code = NdiMessageBody::decodeNdiError(message.payload);
        appLog(3, QStringLiteral("%1; Get error from Lumavex ; did %2 ; error code %3 ; msg:  %4")
                      .arg(QStringLiteral("NDIClientObj::socketReadyReadHandler"))
                      .arg(message.did)
                      .arg(code)
                      .arg(errorName(code)));
        emit emitObjNDIErrorNotify(message.did, code);
        break;
    }
    case Control_App_Quit:
        emit emitObjContorl_App_Quit(message.did, message.payload);
        break;
    case Control_VideoInfo_Reply:
        emit emitObjVideoInfoReply(message.did, message.payload);
        break;
    case Control_AudioInfo_Reply: {
        const NdiMessageBody::AudioInfo info = NdiMessageBody::decodeAudioInfo(message.payload);
        emit emitObjAudioInfoReply(message.did, info.audioNoSample, info.audioNoChannel,
                                   info.audioSampleRate);
        break;
    }
    case Video_Data_Notify: {
        const NdiMessageBody::VideoNotify notify = NdiMessageBody::decodeVideoNotify(message.payload);
        emit emitObjVideoDataReply(message.did, notify.width, notify.height, notify.fps);
        break;
    }
    default:
        // Read and dropped: no other message is meant for Vantiro.
        break;
    }
}

void NDIClientObj::handleVideo(const NdiSocketMessage &message)
{
    // Every frame of this connection is a new-frame notice; its type is not
    // looked at.
    const NdiMessageBody::VideoNotify notify = NdiMessageBody::decodeVideoNotify(message.payload);
    emit emitObjVideoDataReply(message.did, notify.width, notify.height, notify.fps);
}

void NDIClientObj::handleAudio(const NdiSocketMessage &message)
{
    const int declared = NdiMessageBody::decodeAudioData(message.payload);
    // Samples are 16-bit: a negative or odd count cannot describe them.
    if (declared < 0 || declared % 2 != 0) {
        appLog(3, QStringLiteral("%1 ; did %2 ; AudioRawDataSize %3 is no sample count, block dropped")
                      .arg(QStringLiteral("NDIClientObj::socketReadyReadHandler"))
                      .arg(message.did)
                      .arg(declared));
        return;
    }
    // Never more than the samples that came.
    const int size = qMin(declared, message.samples.size());
    NdiAudioBlock block;
    block.did = message.did;
    block.size = size;
    block.data = new uchar[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(block.data, message.samples.constData(), size_t(size));
    if (!audioMutex.tryLock(100)) {
        delete[] block.data;
        return;
    }
    audioQueue.append(block);
    audioMutex.unlock();
    emit emitObjAudioDataReply();
}

bool NDIClientObj::takeAudioData(NdiAudioBlock &out)
{
    QMutexLocker locker(&audioMutex);
    if (audioQueue.isEmpty())
        return false;
    const bool overfull = audioQueue.size() > AudioQueueLimit;
    out = audioQueue.takeFirst();
    if (overfull) {
        // A stalled consumer gets the newest audio, not a backlog.
        while (audioQueue.size() > AudioQueueKeep)
            delete[] audioQueue.takeFirst().data;
    }
    return true;
}

int NDIClientObj::audioQueueSize()
{
    QMutexLocker locker(&audioMutex);
    return audioQueue.size();
}
