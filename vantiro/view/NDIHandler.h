#pragma once

#include "NdiFrameItem.h"

#include <NDIDeviceInfo.h>
#include <NDIGroupInfo.h>
#include <NdiMessageType.h>
#include <NdiSocketMessage.h>
#include <PTZDevice.h>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class AudioDeviceManager;
class DBManager;
class MsgHandler;
class NDIClientSocket;
class NDIObj;
class QProcess;

// The program's one link to Lumavex, the NDI service program, owned by the
// log-in window: starts Lumavex beside the program and keeps it running, runs
// the command, video and audio connections to it, sends the view's requests,
// keeps the NDI source table, the NDI group list and the receivers of the
// shown sources, and stops all of it at the close (readyToClose, then delete).
class NDIHandler : public QObject
{
    Q_OBJECT

public:
    // Where Lumavex is and how long each wait lasts; tests shorten them.
    struct Config
    {
        // Folder holding lumavex, NDI5/ and NDI4/; empty: the program's own.
        QString programFolder;
        // The link's server path; empty: the link's own.
        QString serverPath;
        int watchdogMs = 30000;     // checks that Lumavex runs
        int restartDelayMs = 10000; // after asking a Lumavex found at start to quit
        int queryPeriodMs = 30000;  // NDI source list queries
        int processWaitMs = 10000;  // for the Lumavex we started to end at the close
        int connectWaitMs = 5000;   // one connection attempt of a socket
        int reconnectSteps = 100;   // pause after a failed attempt: steps ...
        int reconnectStepMs = 50;   // ... of this many ms
        int threadWaitMs = 10000;   // for each socket thread to end at the close
    };
    // The configuration later handlers start with.
    static Config &defaultConfig();

    // This session's Lumavex for the link at `serverPath`: the live lumavex
    // of our user registered in the pid file beside the socket, else the one
    // listening on the socket; 0 when none. Another session's is never found.
    static qint64 findSessionLumavex(const QString &serverPath);

    explicit NDIHandler(DBManager *db, QObject *parent = nullptr);
    NDIHandler(DBManager *db, const Config &config, QObject *parent = nullptr);
    ~NDIHandler() override;

    // First half of the close: no more restarts, Lumavex asked to quit, the
    // command and video connections stopped, receivers stopped.
    void readyToClose();
    bool isClosing() const { return closing; }

    // The folder the runtime comes from ("<program folder>/NDI5" or ".../NDI4").
    QString runtimeFolder() const { return ndiRuntimeFolder; }
    QString programFolder() const { return programDir; }
    QString servicePath() const { return serviceFile; }
    // The Lumavex started last; null before the first start.
    QProcess *serviceProcess() const { return ndiServiceProc; }
    NDIClientSocket *commandSocket() const { return commandClient; }
    NDIClientSocket *videoSocket() const { return videoClient; }
    NDIClientSocket *audioSocket() const { return audioClient; }
    bool queryTimerActive() const { return queryTimer.isActive(); }
    bool watchdogActive() const { return watchdog.isActive(); }

    // ---- Requests (command connection; none waits for an answer) ----
    // Pan and tilt: 1, 0 or -1 each, as the view passes them.
    void panTiltDrive(int did, int pan, int tilt);
    void panTiltStop(int did);
    // 1 in (tele), -1 out (wide), 0 stop.
    void zoomDrive(int did, int direction);
    // 1 near, -1 far.
    void focusDrive(int did, int direction);
    void setFocusAutoMode(int did, bool on);
    void setPTZSpeed(int did, int speed);
    void recallPreset(int did, int preset);
    void setPreset(int did, int preset);
    // Lumavex forwards (or stops) the source's audio; the receiver keeps the flag.
    void setAudioPlay(int did, bool on);
    // Type 17 for one group (0 add, 1 rename, 2 delete); the remark is not sent.
    void sendGroupNameEdit(const NDIGroupInfo &group, int editType);

    // ---- Receivers ----
    // The view's start request (type 1, built by the view): queued first, then
    // the receiver of its did is created and stored (a receiver the did still
    // had is stopped before).
    void initNDIRequest(const NdiSocketMessage &message);
    // The receiver of a did; null while closing or when there is none.
    NDIObj *getNDIObj(int did);
    // The table lookup itself, for callers that hold the lock.
    NDIObj *findNDIObj(int did) const;
    // The oldest image of the did's receiver; false while closing or without one.
    bool getFrameData(int did, NdiFrameItem &out);
    // Stops the receiver of one NDI source (type 3 when there was one).
    void stopReceive(int did);
    // Stops every receiver.
    void stopReceive();
    // Number of receivers in the table.
    int receiverCount() const;
    // The view's audio playback; NDI audio blocks of the played did go to it.
    void setAudioDeviceManager(AudioDeviceManager *manager);
    AudioDeviceManager *audioDeviceManager() const { return audioManager; }

    // ---- NDI groups ----
    // 0 add (the database gives the uid), 1 modify, 2 delete: the database
    // first, then the list, then type 17. False when the database refused; the
    // list is kept and nothing is sent then.
    bool editNDIGroupInfo(int editType, NDIGroupInfo &group);
    // True when no group has this name (NDI's comparison: letter case does
    // not count), the group of uid exceptUid (the one being edited) left aside.
    bool isGroupNameUnused(const QString &name, int exceptUid = -1) const;
    // All groups, in list order.
    QList<NDIGroupInfo> groupInfoList() const { return groupList; }

    // ---- NDI sources ----
    // Adds the device's address (or the given one) to the registered set.
    int registerDevice(const PTZDevice &device);
    void registerDeviceIP(const QString &ip);
    QSet<QString> registeredIPs() const { return registeredAddresses; }
    // Every device can be received.
    bool isDeviceReceivable(const PTZDevice &device) const;

    // How many times the handler checked that Lumavex runs (for checks).
    int serviceChecks() const { return serviceCheckCount; }

    // The NDI source table (company name -> its sources, in the order
    // received) as Lumavex last reported it; a copy. GUI thread.
    QMap<QString, QList<NDIDeviceInfo>> getNDIDeviceMap() const { return ndiDeviceMap; }
    // Replaces the source table, as a list reply does (for checks of its readers).
    void setNDIDeviceMap(const QMap<QString, QList<NDIDeviceInfo>> &map) { ndiDeviceMap = map; }

public slots:
    // Starts Lumavex unless one runs.
    void startNDIService();
    // Sends the NDI group list (type 16); the arguments (those of the type 15
    // it answers) are not used.
    void sendAllGroupInfo(int did = NdiNoDeviceDid, QString payload = QString());
    // Asks Lumavex for its NDI source list (type 4), unless closing.
    void queryAllDevice();
    // A camera reported its NDI group (CGI NDI information): a name the list
    // lacks becomes a group "Added by system!".
    void addSystemGroup(PTZDevice device);

    // Replies of Lumavex (queued from the socket threads).
    // Type 5: the whole source table.
    void updateNDIDevice(int did, QString json);
    // Type 6: one source's online state, or a new source.
    void handleQueryDeviceReply(int did, QString json);
    // Type 18: the did's receiver is failed with the code (unless closing, or
    // the did has none) and stopped.
    void handleNDIError(int did, int code);
    // Type 25: a frame of the did is published.
    void handleVideoData(int did, int w, int h, int fps);
    // Type 23: the did's audio format.
    void handleAudioInfoReply(int did, int noSample, int noChannel, int sampleRate);
    // Type 27: one audio block waits in the audio connection.
    void handleAudioData();

signals:
    void emitUpdateDeviceList();
    void emitUpdateOneDevice(int did, int inOnlineStatus);
    void emitNDIGroupInfoChange();
    void emitReadyToClose();
    void emitNDIReconnect();
    // Lumavex announced that it quits (message type 19).
    void emitLumavexQuit(int type, QString text);

private slots:
    void handleServerConnected(int kind);
    void handleServerDisonnect(int kind);

private:
    void chooseRuntimeFolder();
    // One list row (and database row) per NDI group name.
    void mergeSameNamedGroups();
    // This session's Lumavex, or the one we started before it registered.
    qint64 findLumavex() const;
    NDIClientSocket *createSocket(int kind);
    void stopSocket(NDIClientSocket *&socket);
    // Ends a receiver taken out of the table (GUI thread, no lock held).
    void finishReceiver(NDIObj *obj);
    void sendCommand(int did, int type, const QString &payload);

    Config config;
    MsgHandler *msgHandler = nullptr;
    DBManager *dbManager = nullptr;
    bool closing = false;
    bool videoReconnect = false;
    QString programDir;
    QString serviceFile;
    QString linkPath; // the socket Lumavex serves this session at
    QString ndiRuntimeFolder;
    bool runtimeFound = false;
    QProcess *ndiServiceProc = nullptr;
    QMutex serviceLock;
    int serviceCheckCount = 0;
    QTimer watchdog;
    QTimer queryTimer;
    NDIClientSocket *commandClient = nullptr;
    NDIClientSocket *videoClient = nullptr;
    NDIClientSocket *audioClient = nullptr;
    QList<NDIGroupInfo> groupList;
    QMap<QString, QList<NDIDeviceInfo>> ndiDeviceMap;
    QSet<QString> registeredAddresses;
    mutable QReadWriteLock deviceLock; // guards didDeviceMap
    QMap<int, NDIObj *> didDeviceMap;
    AudioDeviceManager *audioManager = nullptr;
};

// The one handler of the process; set and cleared by the log-in window.
extern NDIHandler *ndiHandler;
