#pragma once

#include <NDIDeviceInfo.h>
#include <NDIGroupInfo.h>
#include <PTZDevice.h>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class DBManager;
class MsgHandler;
class NDIClientSocket;
class QProcess;

// The program's one link to Lumavex, the NDI service program, owned by the
// log-in window: starts Lumavex beside the program and keeps it running, runs
// the command, video and audio connections to it, and stops both at the close
// (readyToClose, then delete).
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

    // Receivers are not built yet: these log and record their call.
    // Stops the receiver of one NDI source.
    void stopReceive(int did);
    // Stops every receiver.
    void stopReceive();
    // For checks: the placeholders called, as "name(arguments)".
    QStringList calls() const { return callLog; }

    // The id of the Lumavex found last (0: none).
    static qint64 serviceProcessId();

    // The NDI source table (company name -> its sources) as Lumavex last
    // reported it; a copy. Until its source lists are read, the table is only
    // what setNDIDeviceMap put there (empty at first).
    QMap<QString, QList<NDIDeviceInfo>> getNDIDeviceMap() const;
    // Replaces the source table (what reading Lumavex's lists will do).
    void setNDIDeviceMap(const QMap<QString, QList<NDIDeviceInfo>> &map);

public slots:
    // Starts Lumavex unless one runs.
    void startNDIService();
    // Sends the NDI group list (type 16).
    void sendAllGroupInfo();
    // Asks Lumavex for its NDI source list (type 4).
    void queryAllDevice();
    // A camera reported its NDI group (CGI NDI information). Placeholder.
    void addSystemGroup(PTZDevice device);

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
    NDIClientSocket *createSocket(int kind);
    void stopSocket(NDIClientSocket *&socket);
    void record(const QString &call);

    Config config;
    MsgHandler *msgHandler = nullptr;
    DBManager *dbManager = nullptr;
    bool closing = false;
    bool videoReconnect = false;
    QString programDir;
    QString serviceFile;
    QString ndiRuntimeFolder;
    bool runtimeFound = false;
    QProcess *ndiServiceProc = nullptr;
    QMutex serviceLock;
    QTimer watchdog;
    QTimer queryTimer;
    NDIClientSocket *commandClient = nullptr;
    NDIClientSocket *videoClient = nullptr;
    NDIClientSocket *audioClient = nullptr;
    QList<NDIGroupInfo> groupList;
    QStringList callLog;
};

// The one handler of the process; set and cleared by the log-in window.
extern NDIHandler *ndiHandler;
