/*
 * Keeps one Lumavex process running for this session and carries requests, replies, video notices
 * and audio blocks between it and the view over three socket threads. Construction finds or starts
 * the service, connects the sockets' signals, loads and queues the group list, and starts the
 * threads last. Replies either rebuild the source table or look up a receiver by did in
 * didDeviceMap, which deviceLock guards; a stopped receiver is taken out under the lock and ended
 * outside it. Lost connections and the watchdog both lead back to startNDIService, which starts
 * nothing while a Lumavex is found. At the close readyToClose comes first and sets closing; the
 * destructor then waits for the threads and the process.
 */
#include "NDIHandler.h"

#include "AudioDeviceManager.h"
#include "NDIClientSocket.h"
#include "NDIObj.h"

#include <AppLog.h>
#include <DBManager.h>
#include <DBResult.h>
#include <HeldFolder.h>
#include <MsgHandler.h>
#include <NdiDeviceRecord.h>
#include <NdiGroupRules.h>
#include <NdiLinkEndpoint.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <NdiVersionSetting.h>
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
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

NDIHandler *ndiHandler = nullptr;

namespace {
// The executable name Lumavex is found by (our user's processes only).
const QString LumavexExecutable = QStringLiteral("lumavex");
} // namespace

// The static is built on the first call and handed out by reference, so a caller can change it in
// place. A handler copies it at construction, so a later change does not reach a handler that
// already exists.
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
    // The number in the pid file can outlive its process and be reused by another program, so it
    // counts only while a process named lumavex bears it. Otherwise the process listening on the
    // socket is looked up.
    qint64 pid = PidFile::read(NdiLinkEndpoint::pidFilePath(serverPath));
    if (!finder.isOtherProcessNamed(pid, LumavexExecutable))
        pid = ProcessFinder::listeningProcess(serverPath);
    // The second candidate passes the same name check, so another program listening on that path
    // gives 0 and not a pid that callers would send SIGTERM to.
    if (!finder.isOtherProcessNamed(pid, LumavexExecutable))
        pid = 0;
    return pid;
}

// A registered or listening Lumavex goes before our own child, which counts only once it is
// running under its final name. Callers read a positive result as a pid to signal or to leave
// running, and 0 as none.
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

// The order matters: findLumavex reads linkPath and startNDIService reads serviceFile, so the
// paths are set first, and the group list is loaded and merged before it is queued.
NDIHandler::NDIHandler(DBManager *db, const Config &cfg, QObject *parent) : QObject(parent), config(cfg)
{
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("NDIHandler::NDIHandler")));
    // Paired with the release at the end of the destructor.
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();

    programDir =
        config.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : config.programFolder;
    // The folder must end in a slash because names are simply appended to it: "/opt/app" becomes
    // "/opt/app/", and serviceFile then "/opt/app/lumavex".
    if (!programDir.endsWith(QLatin1Char('/')))
        programDir += QLatin1Char('/');
    serviceFile = programDir + LumavexExecutable;
    // The process look-ups need a real path, so an empty setting is resolved here. The sockets are
    // given config.serverPath as configured, empty or not.
    linkPath = config.serverPath.isEmpty() ? NdiLinkEndpoint::serverPath() : config.serverPath;
    chooseRuntimeFolder();

    const qint64 running = findLumavex();
    // The pid must be strictly positive before it goes to kill, since kill with 0 signals our own
    // whole process group.
    if (running > 0) {
        appLog(7, QStringLiteral("%1 Braxel NDI service exist id = %2 , ready to restart")
                      .arg(QStringLiteral("NDIHandler::NDIHandler"))
                      .arg(running));
        // A Lumavex left from an earlier run quits in order; ours follows.
        ::kill(pid_t(running), SIGTERM);
        // With the defaults this fires after 10 s and the watchdog first after 30 s. If the old
        // process is still there at 10 s, startNDIService finds it and returns, and a later
        // watchdog check or lost connection starts ours.
        QTimer::singleShot(config.restartDelayMs, this, &NDIHandler::startNDIService);
    } else {
        startNDIService();
    }

    watchdog.setInterval(config.watchdogMs);
    connect(&watchdog, &QTimer::timeout, this, &NDIHandler::startNDIService);
    watchdog.start();

    // The signals are connected while the socket threads do not run yet, so nothing they emit
    // early is lost.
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
    // Without a database the group list starts empty, and the rest of the construction is the
    // same.
    if (dbManager)
        dbManager->queryAllNDIGroupInfo(groupList);
    mergeSameNamedGroups();
    // Queued before the threads start: a connection that comes up at once
    // would otherwise put its hello in front of the group list.
    sendAllGroupInfo();

    // The three sockets share one disconnect slot, which tells them apart by the kind it is
    // passed.
    for (NDIClientSocket *socket : {commandClient, videoClient, audioClient}) {
        connect(socket, &NDIClientSocket::emitServerDisconnect, this, &NDIHandler::handleServerDisonnect);
        socket->start(QThread::InheritPriority);
    }

    // Only prepared here: the timer is started when the command connection comes up and stopped
    // when that connection is lost.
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
            // There is no time limit here, since deleting a QThread that still runs aborts the
            // program.
            obj->wait();
            delete obj;
        }
        didDeviceMap.clear();
    }
    // After readyToClose the command and video sockets get stop a second time here; the audio
    // socket gets it for the first time.
    stopSocket(commandClient);
    stopSocket(videoClient);
    stopSocket(audioClient);

    if (ndiServiceProc && ndiServiceProc->state() != QProcess::NotRunning) {
        appLog(7, QStringLiteral("%1 ndiServiceProc->waitForFinished").arg(who));
        // Read before the wait, because QProcess reports a pid of 0 once the process has ended.
        const qint64 pid = ndiServiceProc->processId();
        const bool finished = ndiServiceProc->waitForFinished(config.processWaitMs);
        appLog(7, QStringLiteral("%1 isSuccess %2 ndiServiceProc->processId %3")
                      .arg(who)
                      .arg(finished ? 1 : 0)
                      .arg(pid));
        // waitForFinished also returns false for a process that had already ended, so the state is
        // tested as well before anything is killed.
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

// Records and logs the folder for runtimeFolder(); the start of Lumavex does not pass it on. With
// a program folder "/opt/app/" and version 5 it is "/opt/app/NDI5". A missing folder changes only
// the log entry, and construction goes on.
void NDIHandler::chooseRuntimeFolder()
{
    const QString who = QStringLiteral("NDIHandler::chooseRuntimeFolder");
    // Lumavex reads the same setting and looks for an installed NDI runtime
    // of that version (or newer) before it takes our stand-in from this folder.
    const QString version =
        Util::readSettingString(QStringLiteral("NDISetting"), QStringLiteral("Version"), QStringLiteral("5"));
    ndiRuntimeFolder = programDir + QStringLiteral("NDI%1").arg(NdiVersionSetting::versionOf(version));
    runtimeFound = QFileInfo(ndiRuntimeFolder).isDir();
    if (runtimeFound)
        appLog(
            4,
            QStringLiteral("%1 ; Version %2 ; stand-in NDI runtime %3").arg(who, version, ndiRuntimeFolder));
    else
        appLog(2, QStringLiteral("%1 ; Version %2 ; no stand-in NDI runtime folder %3 ; Lumavex runs on an "
                                 "installed NDI runtime or without one")
                      .arg(who, version, ndiRuntimeFolder));
}

// The socket gets no parent, so the handler's destruction does not delete it by itself. stopSocket
// decides that, because a thread that will not end has to outlive the handler.
NDIClientSocket *NDIHandler::createSocket(int kind)
{
    auto *socket = new NDIClientSocket(kind, config.serverPath);
    NDIClientSocket::Timing timing;
    timing.connectWaitMs = config.connectWaitMs;
    // The pause after a failed attempt is the number of steps times their length, by default 100 x
    // 50 ms = 5 s.
    timing.reconnectSteps = config.reconnectSteps;
    timing.reconnectStepMs = config.reconnectStepMs;
    socket->setTiming(timing);
    return socket;
}

// Takes the member by reference and leaves it null on both ways out, so the null tests before each
// use of a socket also hold during destruction.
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
        // The thread left behind may still emit, and its signals must not reach a handler that is
        // being destroyed.
        socket->disconnect(this);
        socket = nullptr;
        return;
    }
    delete socket;
    socket = nullptr;
}

// Can be called at any time and as often as needed. A Lumavex found for this session, or a child
// still starting, ends the call; otherwise an ended child is reaped and replaced by a new one.
// serviceLock is not recursive, so nothing called from here may call this method again.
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
        // Blocks the calling thread for up to 1 s. Without it the delete below would meet a
        // running process, and QProcess's destructor would have to kill it and wait itself.
        ndiServiceProc->waitForFinished(1000);
    }
    delete ndiServiceProc;
    ndiServiceProc = new QProcess(this);
    ndiServiceProc->setProgram(serviceFile);
    ndiServiceProc->setArguments({QStringLiteral("-iniPath"), Util::getSystemSettingPath()});
    // It inherits our environment as it stands (QProcess's default): Lumavex
    // finds the NDI runtime itself (NDI_RUNTIME_DIR_V<n>, the loader path,
    // then the stand-in beside it).
    // Its output goes where ours goes; nothing of it is kept in memory.
    ndiServiceProc->setProcessChannelMode(QProcess::ForwardedChannels);
    // Lumavex reads end of file from its standard input and does not share the input of our
    // terminal.
    ndiServiceProc->setStandardInputFile(QProcess::nullDevice());
    QProcess *process = ndiServiceProc;
    // Connected before start, so a failure reported during start is logged too. The captured
    // pointer is the sender itself and stays right when ndiServiceProc later points to a newer
    // process. The lambda must not take serviceLock, which may be held while it runs.
    connect(process, &QProcess::errorOccurred, this, [this, process, who](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            appLog(2,
                   QStringLiteral("%1 ; cannot start %2 ; %3").arg(who, serviceFile, process->errorString()));
    });
    ndiServiceProc->start(QIODevice::ReadWrite);
    // start does not wait for the program to come up, so a pid in this entry does not prove that
    // it runs; a failure is reported through errorOccurred.
    appLog(7, QStringLiteral("%1 ; %2 -iniPath %3 ; pid %4")
                  .arg(who, serviceFile, Util::getSystemSettingPath())
                  .arg(ndiServiceProc->processId()));
}

// Hands the message to the command socket and returns without waiting for an answer. Without a
// command socket, as early in the constructor, the message is dropped silently.
void NDIHandler::sendCommand(int did, int type, const QString &payload)
{
    if (commandClient)
        commandClient->sendMessage(NdiSocketMessage(did, type, payload));
}

// Sends the whole list each time, even an empty one. The parameters exist so that the slot fits
// the socket's request signal.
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
    // A stop has no message type of its own: it is a pan and tilt request with both directions 0.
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
    // Recall and store share one message type and differ only in presetAction: 0 here, 1 in
    // setPreset.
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

// The request goes out whether or not the did has a receiver; the flag is kept only when there is
// one.
void NDIHandler::setAudioPlay(int did, bool on)
{
    sendCommand(did, Control_AudioPlay_Request, NdiMessageBody::encodeAudioPlay(on ? 1 : 0));
    if (closing)
        return;
    // The read lock is enough, because the table stays as it is and only a field of the receiver
    // changes.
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
    // Asked at once, because the timer started next first fires after a full period, 30 s by
    // default.
    queryAllDevice();
    queryTimer.start();
    // Set by the loss of the video connection and used up here. A first connection with no loss
    // before it therefore emits nothing, and several losses before this point emit
    // emitNDIReconnect once.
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
            // A copy is taken so that the signals below go out with the lock free. A slot that
            // calls stopReceive needs the write lock, which this thread could not get while it
            // holds the read lock.
            receivers = didDeviceMap.values();
        }
        // During the close the loss of the link is expected, so it is not shown as a failure; the
        // receivers are still stopped.
        if (!closing)
            for (NDIObj *obj : qAsConst(receivers))
                if (!obj->closing)
                    emit obj->emitRunFailEvent(obj->deviceDid, NDIObj::LinkLostCode);
        stopReceive();
    }
}

// The first step of the close, run while the handler still works; the waiting for threads and
// process is left to the destructor.
void NDIHandler::readyToClose()
{
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("NDIHandler::readyToClose")));
    // Set before Lumavex is signalled: its end drops the connections, and handleServerDisonnect
    // would otherwise start it again.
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

// NDIHandler: the NDI group list (database, list, Lumavex).

bool NDIHandler::editNDIGroupInfo(int editType, NDIGroupInfo &group)
{
    const QString who = QStringLiteral("NDIHandler::editNDIGroupInfo");
    // This test protects the rows: the branches below treat every number other than 0 and 1 as a
    // delete.
    if (editType < 0 || editType > 2)
        return false;
    int result = DB_OK;
    // Without a database (a handler for checks) only the list is kept.
    if (dbManager) {
        // The group is the caller's own object, so the uid the database gives on an add reaches
        // the list, the message and the caller alike.
        if (editType == 0)
            result = dbManager->createNDIGroupInfoItem(group);
        else if (editType == 1)
            result = dbManager->writeNDIGroupInfo(group);
        else
            result = dbManager->deleteNDIGroupInfo(group);
    }
    // A refused write leaves list, database and Lumavex agreeing.
    if (result != DB_OK) {
        appLog(2, QStringLiteral("%1 ; edit %2 of group %3 (%4) refused by the database ; %5")
                      .arg(who)
                      .arg(editType)
                      .arg(group.uid)
                      .arg(HeldFolder::printableName(group.name))
                      .arg(result));
        return false;
    }
    if (editType == 0) {
        groupList.append(group);
    } else {
        // Rows are matched by uid, since a rename changes the name. The loop must end after a
        // removal, which shifts the later indexes. A uid that is not in the list leaves the list
        // alone, but the edit is still sent and true returned.
        for (int i = 0; i < groupList.size(); ++i) {
            if (groupList.at(i).uid != group.uid)
                continue;
            if (editType == 1)
                groupList[i] = group;
            else
                groupList.removeAt(i);
            break;
        }
    }
    appLog(4, QStringLiteral("%1 ; edit %2 ; uid %3 ; %4")
                  .arg(who)
                  .arg(editType)
                  .arg(group.uid)
                  .arg(HeldFolder::printableName(group.name)));
    sendGroupNameEdit(group, editType);
    return true;
}

// With "Public" stored under uid 1, "public" counts as used, but as unused when exceptUid is 1. A
// negative exceptUid leaves no group aside, not even one whose own uid is -1, as a group added
// without a database can have.
bool NDIHandler::isGroupNameUnused(const QString &name, int exceptUid) const
{
    for (const NDIGroupInfo &group : groupList)
        if (NdiGroupRules::sameName(group.name, name) && !(exceptUid >= 0 && group.uid == exceptUid))
            return false;
    return true;
}

void NDIHandler::mergeSameNamedGroups()
{
    // Rows that differ only in letter case (a camera's "public" added beside
    // the built-in "Public" by older versions) are one NDI group.
    const QString who = QStringLiteral("NDIHandler::mergeSameNamedGroups");
    // The result holds the merged list, the groups whose row must be rewritten and the groups
    // whose row must go. Nothing dropped means no two names were the same.
    const NdiGroupRules::Merge merge = NdiGroupRules::mergeSameNames(groupList);
    if (merge.dropped.isEmpty())
        return;
    // The list is replaced before the database is touched, so this run works with merged groups
    // even when a write is refused. The rows then left in the database are merged again at the
    // next construction.
    groupList = merge.groups;
    if (!dbManager)
        return;
    // The remarks that stay are written before the rows they came from go,
    // so a refused write loses no row.
    for (const NDIGroupInfo &group : merge.changed) {
        const int result = dbManager->writeNDIGroupInfo(group);
        if (result != DB_OK) {
            appLog(2, QStringLiteral(
                          "%1 ; group %2 (%3) not written ; %4 ; same-named rows kept in the database")
                          .arg(who)
                          .arg(group.uid)
                          .arg(HeldFolder::printableName(group.name))
                          .arg(result));
            return;
        }
    }
    // A refused delete leaves only a duplicate row behind, so it is logged and the loop goes on
    // with the others.
    for (const NDIGroupInfo &group : merge.dropped) {
        const int result = dbManager->deleteNDIGroupInfo(group);
        appLog(result == DB_OK ? 4 : 2,
               QStringLiteral("%1 ; group %2 (%3) merged into its same-named group ; %4")
                   .arg(who)
                   .arg(group.uid)
                   .arg(HeldFolder::printableName(group.name))
                   .arg(result));
    }
}

void NDIHandler::addSystemGroup(PTZDevice device)
{
    const QString who = QStringLiteral("NDIHandler::addSystemGroup");
    const QString name = device.ndiGroupName;
    // A camera without an NDI group reports nothing to add.
    if (name.trimmed().isEmpty())
        return;
    // Cameras can report the same group again and again; only the first report of a name adds a
    // row.
    if (!isGroupNameUnused(name))
        return;
    NDIGroupInfo group;
    // A placeholder until the database gives the real uid in editNDIGroupInfo.
    group.uid = -1;
    group.name = name;
    group.remark = NdiGroupRules::systemRemark();
    appLog(4, QStringLiteral("%1 ; did %2 ; new group %3").arg(who).arg(device.did).arg(name));
    if (!editNDIGroupInfo(0, group))
        return;
    // editNDIGroupInfo emits nothing itself, so views learn of a group they did not add through
    // this signal, and only after the add succeeded.
    emit emitNDIGroupInfoChange();
}

// NDIHandler: the receivers of the shown NDI sources (video notices, frames,
// audio format and blocks, start and stop).

void NDIHandler::initNDIRequest(const NdiSocketMessage &message)
{
    const QString who = QStringLiteral("NDIHandler::initNDIRequest");
    // Replies return through the event loop, so on the handler's thread none is handled before the
    // receiver below is stored.
    if (commandClient)
        commandClient->sendMessage(message);
    const int did = message.did;
    NDIObj *old = nullptr;
    {
        QWriteLocker locker(&deviceLock);
        // Taking the old receiver and inserting the new one happen under one write lock, so no
        // reader finds the did missing in between.
        old = didDeviceMap.take(did);
        appLog(7, QStringLiteral("%1 didDeviceMap insert = %2").arg(who).arg(did));
        // Only created here; its thread starts with the first video notice in handleVideoData.
        didDeviceMap.insert(did, new NDIObj(did));
    }
    // A receiver the did still had would be orphaned with its thread.
    if (old) {
        appLog(4, QStringLiteral("%1 ; did %2 still had a receiver, stopped").arg(who).arg(did));
        // stopReceive is not used here: it would take the new receiver out of the table and queue
        // a close request for this did behind the start request just sent.
        finishReceiver(old);
    }
}

// The lock covers only the look-up, not the use of the returned pointer. Receivers are deleted on
// the GUI thread, so the pointer is meant for use there.
NDIObj *NDIHandler::getNDIObj(int did)
{
    if (closing)
        return nullptr;
    QReadLocker locker(&deviceLock);
    return findNDIObj(did);
}

// Takes no lock itself, because deviceLock is not recursive and a thread that locks it twice can
// block itself.
NDIObj *NDIHandler::findNDIObj(int did) const
{
    return didDeviceMap.value(did, nullptr);
}

int NDIHandler::receiverCount() const
{
    QReadLocker locker(&deviceLock);
    return didDeviceMap.size();
}

// Unlike getNDIObj, this keeps the read lock while the image is fetched, so the receiver cannot be
// taken out of the table halfway.
bool NDIHandler::getFrameData(int did, NdiFrameItem &out)
{
    if (closing)
        return false;
    QReadLocker locker(&deviceLock);
    NDIObj *obj = findNDIObj(did);
    return obj && obj->getFrameData(out);
}

// The manager is not owned and is never deleted here, so it must stay alive while it is set. With
// null, audio blocks are taken and discarded.
void NDIHandler::setAudioDeviceManager(AudioDeviceManager *manager)
{
    audioManager = manager;
}

// The notice brings no picture. It marks the receiver, fits its timer to the reported frame rate
// and starts its thread if needed. A notice for a did without a receiver, or with a closing one,
// is dropped.
void NDIHandler::handleVideoData(int did, int w, int h, int fps)
{
    Q_UNUSED(w);
    Q_UNUSED(h);
    if (closing)
        return;
    NDIObj *obj = nullptr;
    {
        QReadLocker locker(&deviceLock);
        obj = findNDIObj(did);
    }
    if (!obj || obj->closing)
        return;
    obj->videoNotifyFlag = 1;
    // A rate of 0 or less tells nothing, so the receiver keeps the one it has.
    if (fps > 0 && fps != obj->fps) {
        // Out-of-range rates are clamped for the interval, and kept clamped.
        const int clamped = std::min(std::max(fps, int(NDIObj::MinFps)), int(NDIObj::MaxFps));
        if (clamped != fps)
            appLog(3, QStringLiteral("%1 ; did %2 fps %3 clamped to %4")
                          .arg(QStringLiteral("NDIHandler::handleVideoData"))
                          .arg(did)
                          .arg(fps)
                          .arg(clamped));
        // A source that keeps reporting an out-of-range rate gets this far at every notice,
        // because obj->fps holds the clamped value. This second test keeps the timer from being
        // set anew each time.
        if (clamped != obj->fps) {
            obj->fps = clamped;
            obj->setReceiveFrameTimer(clamped);
        }
    }
    // isRunning covers a thread already started; runStarted keeps a late notice from starting
    // again a receiver that has had its run.
    if (!obj->isRunning() && !obj->runStarted)
        obj->start(QThread::InheritPriority);
}

void NDIHandler::handleAudioInfoReply(int did, int noSample, int noChannel, int sampleRate)
{
    if (closing)
        return;
    // The empty reply (no receiver, no audio yet) and nonsense values change nothing.
    if (noSample <= 0 || noChannel <= 0 || sampleRate <= 0) {
        appLog(5, QStringLiteral("%1 ; did %2 ; ignored %3 / %4 / %5")
                      .arg(QStringLiteral("NDIHandler::handleAudioInfoReply"))
                      .arg(did)
                      .arg(noSample)
                      .arg(noChannel)
                      .arg(sampleRate));
        return;
    }
    NDIObj *obj = nullptr;
    {
        QReadLocker locker(&deviceLock);
        obj = findNDIObj(did);
    }
    if (!obj || obj->closing)
        return;
    // Each exchange is a statement of its own because all three values must be stored. In one ||
    // chain, going from 1024/2/48000 to 960/1/48000 would stop after the first difference and
    // leave the channels at 2.
    const bool changed = obj->audioSamples.exchange(noSample) != noSample;
    const bool channelsChanged = obj->audioChannels.exchange(noChannel) != noChannel;
    const bool rateChanged = obj->audioSampleRate.exchange(sampleRate) != sampleRate;
    // A reply that repeats the known format stays silent, so listeners set up their audio only for
    // a real change.
    if (changed || channelsChanged || rateChanged)
        emit obj->audioInitReady(did, obj->objNum);
}

void NDIHandler::handleAudioData()
{
    if (!audioClient)
        return;
    NdiAudioBlock block;
    // The signal carries no data, and one block is taken for each signal. It is taken before the
    // tests below, so blocks nobody plays leave the connection too.
    if (!audioClient->takeAudioData(block))
        return;
    bool handed = false;
    // Only the did chosen in the audio manager is played; blocks of the other sources are dropped.
    if (audioManager && !closing && audioManager->getCurrentDevice() == block.did) {
        QReadLocker locker(&deviceLock);
        NDIObj *obj = findNDIObj(block.did);
        if (obj && !obj->closing) {
            // The playback frees what it takes; the block's own bytes go here.
            if (AudioDataItem *item = AudioDataItem::copyOf(block.data, block.size))
                handed = audioManager->appendAudioData(block.did, item);
        }
    }
    Q_UNUSED(handed);
    // Every path after a successful take ends here, played or not, so the block's bytes are freed
    // exactly once.
    delete[] block.data;
}

void NDIHandler::finishReceiver(NDIObj *obj)
{
    // Outside the lock: the view's slots on these signals may look receivers up.
    obj->readyToClose();
    emit obj->emitReadyToClose(obj->deviceDid);
    // A thread that never ran cannot report its own end, so this is done for it. obj is not
    // touched after this signal, and the callers do not use it afterwards either.
    if (!obj->runStarted)
        emit obj->emitRunFinished();
}

// Taking the receiver out of the table first makes a repeated call harmless, also one from a slot
// of the signals below: it finds nothing and sends no second close request.
void NDIHandler::stopReceive(int did)
{
    const QString who = QStringLiteral("NDIHandler::stopReceive");
    appLog(7, QStringLiteral("%1 index %2").arg(who).arg(did));
    NDIObj *obj = nullptr;
    {
        QWriteLocker locker(&deviceLock);
        obj = didDeviceMap.take(did);
    }
    if (!obj)
        return;
    finishReceiver(obj);
    if (commandClient)
        commandClient->sendMessage(NdiSocketMessage(did, Control_Close_Request, QString()));
    appLog(7, QStringLiteral("%1 ; Control_Close_Request did = %2").arg(who).arg(did));
    appLog(7, QStringLiteral("%1 ; didDeviceMap.remove = %2").arg(who).arg(did));
}

void NDIHandler::stopReceive()
{
    const QString who = QStringLiteral("NDIHandler::stopReceive");
    appLog(7, QStringLiteral("%1 all").arg(who));
    QList<int> dids;
    {
        QReadLocker locker(&deviceLock);
        // The keys are copied because each stopReceive(did) takes the write lock itself and
        // changes the table.
        dids = didDeviceMap.keys();
    }
    for (int did : qAsConst(dids))
        stopReceive(did);
    {
        QWriteLocker locker(&deviceLock);
        // Receivers started meanwhile by a slot of the signals above.
        const QList<NDIObj *> left = didDeviceMap.values();
        didDeviceMap.clear();
        // Released early because finishReceiver emits signals whose slots may need the lock; the
        // locker's destructor then has nothing left to release.
        locker.unlock();
        for (NDIObj *obj : left)
            finishReceiver(obj);
    }
    appLog(7, QStringLiteral("%1 ; didDeviceMap.clear").arg(who));
}

// The failure is announced before the stop, while the receiver is still in the table. During the
// close it is stopped without the announcement.
void NDIHandler::handleNDIError(int did, int code)
{
    if (!closing) {
        NDIObj *obj = nullptr;
        {
            QReadLocker locker(&deviceLock);
            obj = findNDIObj(did);
        }
        // GUI thread: only this thread deletes receivers, so obj stays valid.
        if (obj && !obj->closing)
            emit obj->emitRunFailEvent(did, code);
    }
    stopReceive(did);
}

// NDIHandler: the NDI source table built from Lumavex's list replies, and the
// registered NDI addresses.

namespace {
NDIDeviceInfo toDeviceInfo(const NdiDeviceRecord &record)
{
    NDIDeviceInfo info;
    info.companyName = record.companyName;
    info.deviceName = record.deviceName;
    info.ndiFullName = record.ndiFullName;
    info.ipAddress = record.ipAddress;
    info.ndiIndex = record.ndiIndex;
    info.deviceDid = record.deviceDid;
    info.bandwidth = record.bandwidth;
    info.fps = record.fps;
    // The record holds a number and the table a bool, so any value other than 0 counts as online.
    info.onlineStatus = record.onlineStatus != 0;
    return info;
}
} // namespace

// Replaces the whole table, so a source missing from the reply disappears from it. A reply whose
// list has no entries empties the table.
void NDIHandler::updateNDIDevice(int did, QString json)
{
    Q_UNUSED(did);
    const QString who = QStringLiteral("NDIHandler::updateNDIDevice");
    if (closing)
        return;
    appLog(4, QStringLiteral("%1").arg(who));
    const NdiMessageBody::DeviceList list = NdiMessageBody::decodeDeviceList(json);
    // A broken reply says nothing about the sources: the table stays.
    if (!list.hasList) {
        appLog(3,
               QStringLiteral("%1 ; reply without a \"List\" array ignored ; %2").arg(who, json.left(200)));
        return;
    }
    // Built aside and then assigned in one step. Records from companies A, B, A give A its first
    // and third record, in that order, and B the second.
    QMap<QString, QList<NDIDeviceInfo>> table;
    for (const NdiDeviceRecord &record : list.list)
        table[record.companyName].append(toDeviceInfo(record));
    ndiDeviceMap = table;
    emit emitUpdateDeviceList();
}

// Updates one source between two full lists. It is searched by did among the sources of its own
// company and appended when it is not there.
void NDIHandler::handleQueryDeviceReply(int did, QString json)
{
    Q_UNUSED(did);
    if (closing)
        return;
    const NDIDeviceInfo info = toDeviceInfo(NdiMessageBody::decodeDevice(json));
    // The index operator adds an empty entry for a company not seen before, which the append below
    // then fills.
    QList<NDIDeviceInfo> &sources = ndiDeviceMap[info.companyName];
    bool found = false;
    for (NDIDeviceInfo &known : sources) {
        if (known.deviceDid == info.deviceDid) {
            // Only the online state is taken over; the other fields of a known source stay as they
            // are until the next full list.
            known.onlineStatus = info.onlineStatus;
            found = true;
            break;
        }
    }
    if (!found)
        sources.append(info);
    // Emitted for every reply, even when the state is the same as before.
    emit emitUpdateOneDevice(info.deviceDid, info.onlineStatus ? 1 : 0);
}

// The result is 0 in every case and says nothing about whether the address was new.
int NDIHandler::registerDevice(const PTZDevice &device)
{
    registerDeviceIP(device.cameraIP);
    return 0;
}

void NDIHandler::registerDeviceIP(const QString &ip)
{
    // The addresses form a set, so registering one twice changes nothing.
    registeredAddresses.insert(ip);
}

bool NDIHandler::isDeviceReceivable(const PTZDevice &device) const
{
    Q_UNUSED(device);
    return true;
}
