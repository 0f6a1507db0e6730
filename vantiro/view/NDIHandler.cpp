#include "NDIHandler.h"

#include "AudioDeviceManager.h"
#include "NDIClientSocket.h"
#include "NDIObj.h"

#include <AppLog.h>
#include <DBManager.h>
#include <MsgHandler.h>
#include <NdiMessageBody.h>
#include <NdiLinkEndpoint.h>
#include <NdiMessageType.h>
#include <PidFile.h>
#include <ProcessFinder.h>
#include <TemplateUtil.h>
#include <Util.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QReadLocker>
#include <QWriteLocker>

#include <csignal>

#include <sys/types.h>

NDIHandler *ndiHandler = nullptr;

namespace {
// The executable name Lumavex is found by (our user's processes only).
const QString LumavexExecutable = QStringLiteral("lumavex");
} // namespace

NDIHandler::Config &NDIHandler::defaultConfig()
{
    static Config config;
    return config;
}

qint64 NDIHandler::findSessionLumavex(const QString &serverPath)
{
    // Another session of this user (a second display, a remote desktop) runs
    // a Lumavex of its own in its own runtime folder: only the one registered
    // beside this session's socket, or the one listening on that socket, is ours.
    const ProcessFinder finder;
    qint64 pid = PidFile::read(NdiLinkEndpoint::pidFilePath(serverPath));
    if (!finder.isOtherProcessNamed(pid, LumavexExecutable))
        pid = ProcessFinder::listeningProcess(serverPath);
    if (!finder.isOtherProcessNamed(pid, LumavexExecutable))
        pid = 0;
    return pid;
}

qint64 NDIHandler::findLumavex() const
{
    const qint64 found = findSessionLumavex(linkPath);
    if (found > 0)
        return found;
    // The one we started, before it has registered.
    if (ndiServiceProc && ndiServiceProc->state() == QProcess::Running &&
        ProcessFinder().isOtherProcessNamed(ndiServiceProc->processId(), LumavexExecutable)) {
        return ndiServiceProc->processId();
    }
    return 0;
}

NDIHandler::NDIHandler(DBManager *db, QObject *parent) : NDIHandler(db, defaultConfig(), parent) {}

NDIHandler::NDIHandler(DBManager *db, const Config &cfg, QObject *parent) : QObject(parent), config(cfg)
{
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("NDIHandler::NDIHandler")));
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();

    programDir =
        config.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : config.programFolder;
    if (!programDir.endsWith(QLatin1Char('/')))
        programDir += QLatin1Char('/');
    serviceFile = programDir + LumavexExecutable;
    linkPath = config.serverPath.isEmpty() ? NdiLinkEndpoint::serverPath() : config.serverPath;
    chooseRuntimeFolder();

    const qint64 running = findLumavex();
    if (running > 0) {
        appLog(7, QStringLiteral("%1 Braxel NDI service exist id = %2 , ready to restart")
                      .arg(QStringLiteral("NDIHandler::NDIHandler"))
                      .arg(running));
        // A Lumavex left from an earlier run quits in order; ours follows.
        ::kill(pid_t(running), SIGTERM);
        QTimer::singleShot(config.restartDelayMs, this, &NDIHandler::startNDIService);
    } else {
        startNDIService();
    }

    watchdog.setInterval(config.watchdogMs);
    connect(&watchdog, &QTimer::timeout, this, &NDIHandler::startNDIService);
    watchdog.start();

    commandClient = createSocket(NdiCommandConnection);
    connect(commandClient, &NDIClientSocket::emitServerConnected, this, &NDIHandler::handleServerConnected);
    connect(commandClient, &NDIClientSocket::emitControl_App_Quit, this, &NDIHandler::emitLumavexQuit);
    connect(commandClient, &NDIClientSocket::emitControl_QueryAllDevice_Reply, this,
            &NDIHandler::updateNDIDevice);
    connect(commandClient, &NDIClientSocket::emitControl_QueryDevice_Reply, this,
            &NDIHandler::handleQueryDeviceReply);
    connect(commandClient, &NDIClientSocket::emitControl_QueryAllGroupInfo_Request, this,
            &NDIHandler::sendAllGroupInfo);
    connect(commandClient, &NDIClientSocket::emitNDIErrorNotify, this, &NDIHandler::handleNDIError);
    connect(commandClient, &NDIClientSocket::emitAudioInfoReply, this, &NDIHandler::handleAudioInfoReply);
    videoClient = createSocket(NdiVideoConnection);
    connect(videoClient, &NDIClientSocket::emitVideoDataReply, this, &NDIHandler::handleVideoData);
    audioClient = createSocket(NdiAudioConnection);
    connect(audioClient, &NDIClientSocket::emitAudioDataReply, this, &NDIHandler::handleAudioData);

    dbManager = db;
    if (dbManager)
        dbManager->queryAllNDIGroupInfo(groupList);
    // Queued before the threads start: a connection that comes up at once
    // would otherwise put its hello in front of the group list.
    sendAllGroupInfo();

    for (NDIClientSocket *socket : {commandClient, videoClient, audioClient}) {
        connect(socket, &NDIClientSocket::emitServerDisconnect, this, &NDIHandler::handleServerDisonnect);
        socket->start(QThread::InheritPriority);
    }

    queryTimer.setInterval(config.queryPeriodMs);
    connect(&queryTimer, &QTimer::timeout, this, &NDIHandler::queryAllDevice);
}

NDIHandler::~NDIHandler()
{
    const QString who = QStringLiteral("NDIHandler::~NDIHandler");
    appLog(7, who);
    watchdog.stop();
    queryTimer.stop();
    // Receivers still in the table (no readyToClose before): stopped and
    // waited for here, since no event loop may run their deferred deletion.
    {
        QWriteLocker locker(&deviceLock);
        for (NDIObj *obj : qAsConst(didDeviceMap)) {
            obj->disconnect(this);
            obj->readyToClose();
            obj->wait();
            delete obj;
        }
        didDeviceMap.clear();
    }
    stopSocket(commandClient);
    stopSocket(videoClient);
    stopSocket(audioClient);

    if (ndiServiceProc && ndiServiceProc->state() != QProcess::NotRunning) {
        appLog(7, QStringLiteral("%1 ndiServiceProc->waitForFinished").arg(who));
        const qint64 pid = ndiServiceProc->processId();
        const bool finished = ndiServiceProc->waitForFinished(config.processWaitMs);
        appLog(7, QStringLiteral("%1 isSuccess %2 ndiServiceProc->processId %3")
                      .arg(who)
                      .arg(finished ? 1 : 0)
                      .arg(pid));
        if (!finished && ndiServiceProc->state() != QProcess::NotRunning) {
            // It did not follow SIGTERM within the wait: it is ended for good.
            appLog(2, QStringLiteral("%1 ; Lumavex %2 still runs after %3 ms, killed")
                          .arg(who)
                          .arg(pid)
                          .arg(config.processWaitMs));
            ndiServiceProc->kill();
            ndiServiceProc->waitForFinished(config.processWaitMs);
        }
    }
    delete ndiServiceProc;
    ndiServiceProc = nullptr;

    TemplateUtil<MsgHandler>::release(msgHandler);
    appLog(7, QStringLiteral("%1 finish").arg(who));
}

void NDIHandler::chooseRuntimeFolder()
{
    const QString who = QStringLiteral("NDIHandler::chooseRuntimeFolder");
    // Exactly "5" selects the version 5 runtime; any other text the version 4 one.
    const QString version =
        Util::readSettingString(QStringLiteral("NDISetting"), QStringLiteral("Version"), QStringLiteral("5"));
    ndiRuntimeFolder =
        programDir + (version == QLatin1String("5") ? QStringLiteral("NDI5") : QStringLiteral("NDI4"));
    runtimeFound = QFileInfo(ndiRuntimeFolder).isDir();
    if (runtimeFound)
        appLog(4, QStringLiteral("%1 ; Version %2 ; NDI runtime %3").arg(who, version, ndiRuntimeFolder));
    else
        appLog(2,
               QStringLiteral("%1 ; Version %2 ; no NDI runtime folder %3 ; Lumavex runs without a runtime")
                   .arg(who, version, ndiRuntimeFolder));
}

NDIClientSocket *NDIHandler::createSocket(int kind)
{
    auto *socket = new NDIClientSocket(kind, config.serverPath);
    NDIClientSocket::Timing timing;
    timing.connectWaitMs = config.connectWaitMs;
    timing.reconnectSteps = config.reconnectSteps;
    timing.reconnectStepMs = config.reconnectStepMs;
    socket->setTiming(timing);
    return socket;
}

void NDIHandler::stopSocket(NDIClientSocket *&socket)
{
    if (!socket)
        return;
    socket->stop();
    if (!socket->wait(QDeadlineTimer(config.threadWaitMs))) {
        // Never delete a running thread: it is left, and so is its object.
        appLog(2, QStringLiteral("%1 ; socket thread of kind %2 still runs after %3 ms, left running")
                      .arg(QStringLiteral("NDIHandler::~NDIHandler"))
                      .arg(socket->kind())
                      .arg(config.threadWaitMs));
        socket->disconnect(this);
        socket = nullptr;
        return;
    }
    delete socket;
    socket = nullptr;
}

void NDIHandler::startNDIService()
{
    QMutexLocker locker(&serviceLock);
    const QString who = QStringLiteral("NDIHandler::startNDIService");
    ++serviceCheckCount;
    const qint64 running = findLumavex();
    if (running > 0) {
        Util::getProcessMemoryInfo(running);
        return;
    }
    // Between fork and exec our child is not yet named lumavex.
    if (ndiServiceProc && ndiServiceProc->state() == QProcess::Starting)
        return;
    if (ndiServiceProc && ndiServiceProc->state() != QProcess::NotRunning) {
        // Not found: it has ended and only waits to be reaped.
        ndiServiceProc->kill();
        ndiServiceProc->waitForFinished(1000);
    }
    delete ndiServiceProc;
    ndiServiceProc = new QProcess(this);
    ndiServiceProc->setProgram(serviceFile);
    ndiServiceProc->setArguments({QStringLiteral("-iniPath"), Util::getSystemSettingPath()});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (runtimeFound) {
        const QString loaderPath = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
        environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                           loaderPath.isEmpty() ? ndiRuntimeFolder
                                                : ndiRuntimeFolder + QLatin1Char(':') + loaderPath);
    }
    ndiServiceProc->setProcessEnvironment(environment);
    // Its output goes where ours goes; nothing of it is kept in memory.
    ndiServiceProc->setProcessChannelMode(QProcess::ForwardedChannels);
    ndiServiceProc->setStandardInputFile(QProcess::nullDevice());
    QProcess *process = ndiServiceProc;
    connect(process, &QProcess::errorOccurred, this, [this, process, who](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            appLog(2,
                   QStringLiteral("%1 ; cannot start %2 ; %3").arg(who, serviceFile, process->errorString()));
    });
    ndiServiceProc->start(QIODevice::ReadWrite);
    appLog(7, QStringLiteral("%1 ; %2 -iniPath %3 ; pid %4")
                  .arg(who, serviceFile, Util::getSystemSettingPath())
                  .arg(ndiServiceProc->processId()));
}

void NDIHandler::sendCommand(int did, int type, const QString &payload)
{
    if (commandClient)
        commandClient->sendMessage(NdiSocketMessage(did, type, payload));
}

void NDIHandler::sendAllGroupInfo(int did, QString payload)
{
    Q_UNUSED(did);
    Q_UNUSED(payload);
    sendCommand(NdiNoDeviceDid, Control_GroupInfoList_Request, NdiMessageBody::encodeGroupList(groupList));
}

void NDIHandler::sendGroupNameEdit(const NDIGroupInfo &group, int editType)
{
    sendCommand(NdiNoDeviceDid, Control_GroupInfoEdit_Request,
                NdiMessageBody::encodeGroupEdit(group, editType));
}

void NDIHandler::panTiltDrive(int did, int pan, int tilt)
{
    NdiMessageBody::PanTilt body;
    body.panDirection = pan;
    body.tiltDirection = tilt;
    sendCommand(did, Control_PanTilt_Request, NdiMessageBody::encodePanTilt(body));
}

void NDIHandler::panTiltStop(int did)
{
    panTiltDrive(did, 0, 0);
}

void NDIHandler::zoomDrive(int did, int direction)
{
    sendCommand(did, Control_Zoom_Request, NdiMessageBody::encodeZoom(direction));
}

void NDIHandler::focusDrive(int did, int direction)
{
    sendCommand(did, Control_Focus_Request, NdiMessageBody::encodeFocus(direction));
}

void NDIHandler::setFocusAutoMode(int did, bool on)
{
    sendCommand(did, Control_AutoFocus_Request, NdiMessageBody::encodeAutoFocus(on ? 1 : 0));
}

void NDIHandler::setPTZSpeed(int did, int speed)
{
    sendCommand(did, Control_PTZSpeed_Request, NdiMessageBody::encodePtzSpeed(speed));
}

void NDIHandler::recallPreset(int did, int preset)
{
    NdiMessageBody::Preset body;
    body.presetAction = 0;
    body.presetNumber = preset;
    sendCommand(did, Control_Preset_Request, NdiMessageBody::encodePreset(body));
}

void NDIHandler::setPreset(int did, int preset)
{
    NdiMessageBody::Preset body;
    body.presetAction = 1;
    body.presetNumber = preset;
    sendCommand(did, Control_Preset_Request, NdiMessageBody::encodePreset(body));
}

void NDIHandler::setAudioPlay(int did, bool on)
{
    sendCommand(did, Control_AudioPlay_Request, NdiMessageBody::encodeAudioPlay(on ? 1 : 0));
    if (closing)
        return;
    QReadLocker locker(&deviceLock);
    if (NDIObj *obj = findNDIObj(did))
        obj->audioPlay = on;
}

void NDIHandler::queryAllDevice()
{
    if (closing || !commandClient)
        return;
    commandClient->sendMessage(NdiSocketMessage(NdiNoDeviceDid, Control_QueryAllDevice_Request, QString()));
}

void NDIHandler::handleServerConnected(int kind)
{
    if (kind != NdiCommandConnection)
        return;
    queryAllDevice();
    queryTimer.start();
    if (videoReconnect) {
        videoReconnect = false;
        emit emitNDIReconnect();
    }
}

void NDIHandler::handleServerDisonnect(int kind)
{
    appLog(4,
           QStringLiteral("%1 ; kind %2").arg(QStringLiteral("NDIHandler::handleServerDisonnect")).arg(kind));
    if (!closing)
        startNDIService();
    if (kind == NdiCommandConnection) {
        queryTimer.stop();
    } else if (kind == NdiVideoConnection) {
        videoReconnect = true;
        // Without the video connection no receiver gets notices: each is
        // failed (the view shows it) and stopped.
        QList<NDIObj *> receivers;
        {
            QReadLocker locker(&deviceLock);
            receivers = didDeviceMap.values();
        }
        if (!closing)
            for (NDIObj *obj : qAsConst(receivers))
                if (!obj->closing)
                    emit obj->emitRunFailEvent(obj->deviceDid);
        stopReceive();
    }
}

void NDIHandler::readyToClose()
{
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("NDIHandler::readyToClose")));
    closing = true;
    const qint64 running = findLumavex();
    if (running > 0) {
        appLog(7, QStringLiteral("%1 ; SIGTERM to Lumavex %2")
                      .arg(QStringLiteral("NDIHandler::readyToClose"))
                      .arg(running));
        ::kill(pid_t(running), SIGTERM);
    }
    // Ours, when the look-up missed it (still starting, or renamed).
    if (ndiServiceProc && ndiServiceProc->state() != QProcess::NotRunning &&
        ndiServiceProc->processId() != running)
        ndiServiceProc->terminate();
    if (commandClient)
        commandClient->stop();
    if (videoClient)
        videoClient->stop();
    emit emitReadyToClose();
    stopReceive();
}
