/*
 * Serves the local socket on its own thread and links it to the service handler. run() listens
 * there; incoming messages are queued to the thread this object lives on, which keeps the three
 * connection slots (command, video, audio) and calls the handler. A connection first registers as
 * one of these kinds; its other messages are decoded in dispatch(). Handler signals travel the
 * other way and become messages on the connection of the matching kind, or are dropped when that
 * connection is down. After stopServer() the slots and send methods do nothing more than log.
 */
#include "NDIServer.h"

#include "NDILocalServer.h"
#include "NDILocalSocket.h"
#include "Util.h"

#include <NdiLinkEndpoint.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <PidFile.h>

#include <QCoreApplication>

namespace {
// Unknown kinds read as "command", the same fallback registerSocket() uses.
QString kindName(int kind)
{
    switch (kind) {
    case NdiVideoConnection:
        return QStringLiteral("video");
    case NdiAudioConnection:
        return QStringLiteral("audio");
    default:
        return QStringLiteral("command");
    }
}
} // namespace

NDIServer::NDIServer(QObject *parent) : NDIServer(NDIServiceHandler::Timing(), NdiRuntime::instance(), parent)
{
}

// The handler is made on the constructing thread, before the server thread starts, and belongs to
// this object until the destructor deletes it.
NDIServer::NDIServer(const NDIServiceHandler::Timing &timing, const NdiRuntime *runtime, QObject *parent)
    : QThread(parent)
{
    // Messages cross from the server thread in queued signals, and Qt can queue an argument only
    // when its type is registered.
    qRegisterMetaType<NdiSocketMessage>("NdiSocketMessage");
    handler = new NDIServiceHandler(timing, runtime);
    connect(handler, &NDIServiceHandler::emitDeviceStatusUpdate, this, &NDIServer::handleDeviceStatusUpdate);
    connect(handler, &NDIServiceHandler::emitUpdateDeviceList, this, &NDIServer::handleDeviceListUpdate);
    connect(handler, &NDIServiceHandler::emitNDIRunFail, this, &NDIServer::handleNDIRunFail);
    connect(handler, &NDIServiceHandler::emitGetVideoData, this, &NDIServer::handleGetVideoData);
    connect(handler, &NDIServiceHandler::emitGetAudioInfo, this, &NDIServer::handleGetAudioInfo);
    connect(handler, &NDIServiceHandler::emitGetAudioData, this, &NDIServer::handleGetAudioData);
    setObjectName(QStringLiteral("ndiserver"));
}

// Order matters: ask for the end, join the server thread, then delete the handler, so that the
// handler outlives the thread.
NDIServer::~NDIServer()
{
    if (!stopping)
        stopServer();
    // The owner has waited for the thread already; this only joins it.
    wait();
    delete handler;
    handler = nullptr;
}

// Callable from other threads while run() sets the path, hence the lock. Empty until run() has set
// it, or when there is no private folder. A path alone does not prove that the server listens: it
// is set before listen() and stays after a failure or a stop.
QString NDIServer::listenPath() const
{
    QMutexLocker lock(&pathMutex);
    return path;
}

void NDIServer::run()
{
    const QString who = QStringLiteral("NDIServer::run");
    // Made inside run() so that it lives on this thread and exec() delivers its events; it is
    // destroyed when run() returns.
    NDILocalServer server;
    // The socket file is the user's only (the folder is private as well).
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // This object lives on the thread that created it, not on the one run() executes, so signals
    // emitted here reach these three slots through that thread's event loop. emitReleaseConnection
    // goes the other way, so a connection is released on the server's thread.
    connect(&server, &NDILocalServer::emitNewConnection, this, &NDIServer::serverNewConnectionHandler);
    connect(&server, &NDILocalServer::emitFrameRead, this, &NDIServer::socketReadyReadHandler);
    connect(&server, &NDILocalServer::emitConnectionDropped, this, &NDIServer::removeClientObj);
    connect(this, &NDIServer::emitReleaseConnection, &server, &NDILocalServer::releaseConnection);

    QString error;
    const QString serverPath = NdiLinkEndpoint::serverPath(&error);
    {
        QMutexLocker lock(&pathMutex);
        path = serverPath;
    }
    if (serverPath.isEmpty()) {
        Util::writeLog(2, QStringLiteral("%1 ; no private folder for the socket %2: %3 ; nothing is served")
                              .arg(who, serverName, error));
        // A run that cannot listen ends with this signal alone; emitReadyToClose follows only a
        // run that did listen.
        emit emitListenResult(false);
        return;
    }
    // A socket file left by a run that crashed would block the name.
    QLocalServer::removeServer(serverPath);
    if (!server.listen(serverPath)) {
        Util::writeLog(2, QStringLiteral("%1 ; cannot listen on %2: %3 ; nothing is served")
                              .arg(who, serverPath, server.errorString()));
        emit emitListenResult(false);
        return;
    }
    // Set before emitListenResult(true), so a slot answering that signal already finds it true.
    listening.store(true);
    Util::writeLog(4, QStringLiteral("%1 ; listening on %2").arg(who, serverPath));
    // Registered beside the socket: Vantiro stops only the Lumavex of its own
    // session, never one another session of the same user runs.
    const QString pidFile = NdiLinkEndpoint::pidFilePath(serverPath);
    const qint64 ownPid = QCoreApplication::applicationPid();
    // A pid file that cannot be written is only logged; the server goes on serving.
    if (!PidFile::write(pidFile, ownPid, &error))
        Util::writeLog(3, QStringLiteral("%1 ; cannot write %2: %3").arg(who, pidFile, error));
    emit emitListenResult(true);

    // A stop between this check and exec() is kept by QThread and ends exec() at once.
    if (!stopRequested.load())
        exec();

    listening.store(false);
    server.close();
    PidFile::removeIfNamed(pidFile, ownPid);
    // Emitted after the socket is closed and the pid file dealt with, but before the server object
    // is destroyed on return.
    emit emitReadyToClose();
    Util::writeLog(
        7,
        QStringLiteral("%1 ; loop ended ; %2 connections to close").arg(who).arg(server.connectionCount()));
    // The server's destructor stops every connection thread.
}

// Asks for the end without waiting for it; the destructor joins the thread. A second call returns
// at once.
void NDIServer::stopServer()
{
    if (stopping)
        return;
    Util::writeLog(7, QStringLiteral("NDIServer::stopServer"));
    // Both flags are set before the handler closes, so that signals it emits meanwhile send
    // nothing. stopping guards the slots and send methods here; stopRequested is what run() checks
    // before entering its loop.
    stopping = true;
    stopRequested.store(true);
    // The sockets go away with the server when run() returns, so no pointer to them is kept past
    // this point.
    commandSocket = videoSocket = audioSocket = nullptr;
    commandDown = videoDown = audioDown = true;
    quit();
    if (handler)
        handler->readyToClose();
}

QString NDIServer::getNDIVersion() const
{
    return handler ? handler->getVersionInfo() : QString();
}

// Has to be called before stopServer(): once stopping is set, sendCmdMessage() drops the message.
void NDIServer::sendAppQuit()
{
    Util::writeLog(4, QStringLiteral("NDIServer::sendAppQuit"));
    sendCmdMessage(NdiSocketMessage(NdiNoDeviceDid, Control_App_Quit, QString()));
}

// A message without a command connection is dropped, not kept for later. A client that registers
// afterwards gets the whole device list instead.
void NDIServer::sendCmdMessage(const NdiSocketMessage &message)
{
    if (stopping || commandDown || !commandSocket)
        return;
    commandSocket->enqueueCmd(message);
}

void NDIServer::sendVideoMessage(const NdiSocketMessage &message)
{
    if (stopping || videoDown || !videoSocket)
        return;
    videoSocket->enqueueVideo(message);
}

// Only logs: a new connection has no role until its Control_Register message arrives.
void NDIServer::serverNewConnectionHandler(int id)
{
    Util::writeLog(7, QStringLiteral("%1 ; connection %2")
                          .arg(QStringLiteral("NDIServer::serverNewConnectionHandler"))
                          .arg(id));
}

// Only registration needs the socket. Other requests go on without it, so their replies leave by
// the registered command connection, whichever connection they were read from.
void NDIServer::socketReadyReadHandler(NDILocalSocket *socket, const NdiSocketMessage &message)
{
    // Queued before the stop: the socket may have gone with the server thread.
    if (stopping)
        return;
    Util::writeLog(7, QStringLiteral("%1; cmd.type %2")
                          .arg(QStringLiteral("NDIServer::socketReadyReadHandler"))
                          .arg(message.type));
    // In this message the did field holds the connection kind, not a device.
    if (message.type == Control_Register) {
        registerSocket(socket, message.did);
        return;
    }
    dispatch(message);
}

// Gives the connection its slot, after clearing a slot of another kind it held; a command
// connection registering as video leaves the command slot empty. A newer connection of the same
// kind replaces the older one, which is not closed here: when it drops later, it matches no slot
// in removeClientObj() and stops no receivers.
void NDIServer::registerSocket(NDILocalSocket *socket, int did)
{
    const int kind = did == NdiVideoConnection || did == NdiAudioConnection ? did : int(NdiCommandConnection);
    // A connection serves one kind: registering as another gives the old up.
    if (socket == commandSocket && kind != NdiCommandConnection) {
        commandSocket = nullptr;
        commandDown = true;
    }
    if (socket == videoSocket && kind != NdiVideoConnection) {
        videoSocket = nullptr;
        videoDown = true;
    }
    if (socket == audioSocket && kind != NdiAudioConnection) {
        audioSocket = nullptr;
        audioDown = true;
    }
    Util::writeLog(4, QStringLiteral("%1 ; connection %2 registered as the %3 connection")
                          .arg(QStringLiteral("NDIServer::registerSocket"))
                          .arg(socket->getConnectionId())
                          .arg(kindName(kind)));
    switch (kind) {
    case NdiVideoConnection:
        videoSocket = socket;
        videoDown = false;
        break;
    case NdiAudioConnection:
        audioSocket = socket;
        audioDown = false;
        break;
    default:
        commandSocket = socket;
        // Cleared before the list is sent, as sendCmdMessage() drops messages while it is set.
        commandDown = false;
        // Remembered as what this client was told, so that handleDeviceListUpdate() reports only
        // sources that differ from it.
        sentDeviceList = handler->getDeviceListJson();
        sendCmdMessage(NdiSocketMessage(NdiNoDeviceDid, Control_QueryAllGroupInfo_Request, sentDeviceList));
        break;
    }
}

// Decodes the payload by message type and passes it to the handler. Only the device list and audio
// info requests are answered directly from here. The caller has already checked stopping, so the
// handler is used without a further test.
void NDIServer::dispatch(const NdiSocketMessage &message)
{
    const int did = message.did;
    switch (message.type) {
    case Control_StartReceive_Request: {
        const NdiMessageBody::StartReceive body = NdiMessageBody::decodeStartReceive(message.payload);
        handler->handleStartReceive(did, body.ipAddress, body.bandwidth, body.ndiFullName);
        break;
    }
    case Control_Close_Request:
        // A negative did is ignored here; stopping receivers without naming a did is left to
        // removeClientObj().
        if (did >= 0)
            handler->stopReceive(did);
        break;
    case Control_QueryAllDevice_Request:
        // This reply also becomes the state later list changes are compared with. It carries the
        // did of the request, while unasked updates carry NdiNoDeviceDid.
        sentDeviceList = handler->getDeviceListJson();
        sendCmdMessage(NdiSocketMessage(did, Control_QueryAllDevice_Reply, sentDeviceList));
        break;
    case Control_PanTilt_Request: {
        const NdiMessageBody::PanTilt body = NdiMessageBody::decodePanTilt(message.payload);
        handler->setPanTilt(did, body.panDirection, body.tiltDirection);
        break;
    }
    case Control_PTZSpeed_Request:
        handler->setPTZSpeed(did, NdiMessageBody::decodePtzSpeed(message.payload));
        break;
    case Control_Preset_Request: {
        const NdiMessageBody::Preset body = NdiMessageBody::decodePreset(message.payload);
        // Action 0 recalls and 1 stores the preset; another value, such as 2, is logged and
        // changes nothing.
        if (body.presetAction == 0)
            handler->recallPreset(did, body.presetNumber);
        else if (body.presetAction == 1)
            handler->storePreset(did, body.presetNumber);
        else
            Util::writeLog(7, QStringLiteral("%1 ; did %2 ; PresetAction %3 ignored")
                                  .arg(QStringLiteral("NDIServer::dispatch"))
                                  .arg(did)
                                  .arg(body.presetAction));
        break;
    }
    case Control_Zoom_Request:
        handler->setZoom(did, NdiMessageBody::decodeZoom(message.payload));
        break;
    case Control_Focus_Request:
        handler->setFocus(did, NdiMessageBody::decodeFocus(message.payload));
        break;
    case Control_AutoFocus_Request:
        handler->setAutoFocus(did, NdiMessageBody::decodeAutoFocus(message.payload) != 0);
        break;
    case Control_AudioPlay_Request:
        handler->handleAudioPlayControl(did, NdiMessageBody::decodeAudioPlay(message.payload) != 0);
        break;
    case Control_GroupInfoList_Request:
        setNDIGroupInfoList(message.payload);
        break;
    case Control_GroupInfoEdit_Request: {
        const NdiMessageBody::GroupEdit body = NdiMessageBody::decodeGroupEdit(message.payload);
        handler->editNDIGroupInfo(body.editType, body.group);
        break;
    }
    case Control_AudioInfo_Request:
        sendCmdMessage(NdiSocketMessage(did, Control_AudioInfo_Reply, handler->getAudioInfoJson(did)));
        break;
    default:
        // Read whole and dropped.
        break;
    }
}

// A wrong count does not reject the message: with a count of 3 and two groups listed, the
// difference is logged and the two groups are set.
void NDIServer::setNDIGroupInfoList(const QString &payload)
{
    const NdiMessageBody::GroupList body = NdiMessageBody::decodeGroupList(payload);
    if (body.groupInfoCnt != body.groups.size())
        Util::writeLog(7, QStringLiteral("%1 ; GroupInfoCnt %2 but %3 groups listed ; the list counts")
                              .arg(QStringLiteral("NDIServer::setNDIGroupInfoList"))
                              .arg(body.groupInfoCnt)
                              .arg(body.groups.size()));
    handler->setNDIGroupInfoList(body.groups);
}

// Losing the video or audio connection also stops receivers; losing the command connection, or one
// that holds no slot, leaves them running. The else-if chain is enough because registerSocket()
// keeps a socket in one slot at most.
void NDIServer::removeClientObj(NDILocalSocket *socket)
{
    if (stopping)
        return;
    QString kind = QStringLiteral("unregistered or replaced");
    bool stopReceivers = false;
    // Only the dropped connection's own channel goes down, so a Vantiro that
    // opens it again is served on the others meanwhile.
    if (socket == videoSocket) {
        videoSocket = nullptr;
        videoDown = true;
        stopReceivers = true;
        kind = kindName(NdiVideoConnection);
    } else if (socket == audioSocket) {
        audioSocket = nullptr;
        audioDown = true;
        stopReceivers = true;
        kind = kindName(NdiAudioConnection);
    } else if (socket == commandSocket) {
        commandSocket = nullptr;
        commandDown = true;
        kind = kindName(NdiCommandConnection);
    }
    Util::writeLog(4, QStringLiteral("%1 ; connection %2 (%3) dropped")
                          .arg(QStringLiteral("NDIServer::removeClientObj"))
                          .arg(socket->getConnectionId())
                          .arg(kind));
    if (stopReceivers)
        handler->stopReceive();
    // Comes last because the socket is still read for the log line above; after this the server's
    // thread may let it go.
    emit emitReleaseConnection(socket);
}

// Finds the receiver a queued signal came from, or null when it is no longer the current one. A
// did can be started again: if did 4 ran as uid 11 and now runs as uid 12, a late signal for (4,
// 11) gets null. Receivers delete themselves after they are stopped, so the pointer must not be
// kept beyond the calling slot.
NDIObj *NDIServer::currentReceiver(int did, int objUid) const
{
    if (stopping)
        return nullptr;
    // None while the engine closes.
    NDIObj *receiver = handler->getNDIObjLocked(did);
    if (!receiver || receiver->isStopRequested() || receiver->getUid() != objUid)
        return nullptr;
    return receiver;
}

void NDIServer::handleDeviceStatusUpdate(int did, QString strInfo)
{
    Util::writeLog(7, QStringLiteral("%1; Control_QueryDevice_Reply inDid %2")
                          .arg(QStringLiteral("NDIServer::handleDeviceStatusUpdate"))
                          .arg(did));
    sendCmdMessage(NdiSocketMessage(did, Control_QueryDevice_Reply, strInfo));
}

// Reduces a device list to what identifies its sources: three lines per record, so name Cam,
// address A and index 2 give "Cam", "A", "2". Other fields are left out and do not count as a
// change; a different order of the same records does.
QString NDIServer::sourcesOf(const QString &deviceListBody)
{
    QStringList sources;
    for (const NdiDeviceRecord &record : NdiMessageBody::decodeDeviceList(deviceListBody).list)
        sources
            << QStringLiteral("%1\n%2\n%3").arg(record.ndiFullName, record.ipAddress).arg(record.ndiIndex);
    return sources.join(QLatin1Char('\n'));
}

// Without a command connection the remembered list stays as it is; registering sends and remembers
// a fresh one.
void NDIServer::handleDeviceListUpdate()
{
    if (stopping || commandDown || !commandSocket)
        return;
    // Online states alone wait for Vantiro's next query.
    const QString body = handler->getDeviceListJson();
    if (sourcesOf(body) == sourcesOf(sentDeviceList))
        return;
    // The whole body is kept, although only its sources are compared.
    sentDeviceList = body;
    Util::writeLog(7, QStringLiteral("%1 ; the list changed ; Control_QueryAllDevice_Reply sent")
                          .arg(QStringLiteral("NDIServer::handleDeviceListUpdate")));
    sendCmdMessage(NdiSocketMessage(NdiNoDeviceDid, Control_QueryAllDevice_Reply, body));
}

// The receiver is stopped even when no command connection is there to take the notice.
void NDIServer::handleNDIRunFail(int did, int errorCode)
{
    Util::writeLog(3, QStringLiteral("%1 ; did %2 ; NDIErrorCode %3 ; receiver stopped")
                          .arg(QStringLiteral("NDIServer::handleNDIRunFail"))
                          .arg(did)
                          .arg(errorCode));
    if (stopping)
        return;
    // Stopped first, so Vantiro may start it again as soon as it reads the notice.
    handler->stopReceive(did);
    sendCmdMessage(NdiSocketMessage(did, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(errorCode)));
}

// The message holds only size and rate, as the pixels go through the shared-memory segment. The
// values are read now, not when the frame was captured. NDIObj starts fps at -1, so the body can
// carry that until a rate is stored.
void NDIServer::handleGetVideoData(int did, int objUid)
{
    NDIObj *receiver = currentReceiver(did, objUid);
    if (!receiver)
        return;
    NdiMessageBody::VideoNotify body;
    body.width = receiver->getWidth();
    body.height = receiver->getHeight();
    body.fps = receiver->getFps();
    sendVideoMessage(NdiSocketMessage(did, Video_Data_Notify, NdiMessageBody::encodeVideoNotify(body)));
}

// The argument serves as the did, both for the lookup and in the reply.
void NDIServer::handleGetAudioInfo(int ndiIdx)
{
    if (stopping)
        return;
    sendCmdMessage(NdiSocketMessage(ndiIdx, Control_AudioInfo_Reply, handler->getAudioInfoJson(ndiIdx)));
}

// Empties the receiver's queue, so one signal may send several blocks and a later one may find
// none. The connection is checked first: without it no block is taken from the queue.
void NDIServer::handleGetAudioData(int did, int objUid)
{
    if (stopping || audioDown || !audioSocket)
        return;
    NDIObj *receiver = currentReceiver(did, objUid);
    if (!receiver)
        return;
    NDIAudioBlock block;
    while (receiver->takeAudioData(block)) {
        QByteArray samples = block.data;
        // Only the used part of the buffer is sent: 4096 bytes with size 3840 give 3840. A
        // negative size, or one beyond the buffer, leaves the data whole.
        if (block.size >= 0 && block.size < samples.size())
            samples.truncate(block.size);
        // The size of this block, not of the last one the receiver queued.
        const NdiSocketMessage message(did, Audio_Data_Notify,
                                       NdiMessageBody::encodeAudioData(samples.size()), samples);
        audioSocket->enqueueAudio(message);
        // The next take starts from an empty block, so no field of this one carries over.
        block = NDIAudioBlock();
    }
}
