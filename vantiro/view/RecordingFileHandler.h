#pragma once

#include "ActionRecording.h"
#include "HeldFolder.h"
#include "PTZDevice.h"
#include "RecordingFileInfo.h"
#include "RecordingFileObj.h"
#include "Util.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class CgiUtil;
class DataHandler;
class QThread;

// Where recordings go and how much room they may take: the recording root
// (settings RecordingFile/path), one folder per camera under it, each camera's
// recording switch and quota (rows of the data model), a check of the disk that
// holds the root, quota passes that delete a camera's oldest recordings, and the
// frame rates a recording needs before it can start. It tells the sessions what
// to do through emitActionRecordingFile(did, ActionRecording) and raises storage
// events for the main page.
//
// A process-wide singleton (TemplateUtil<RecordingFileHandler>) living on the GUI
// thread; quota passes run on its worker thread. getDeviceFolderPath may be
// called from any thread: the root path is read under rootMutex, the device and
// rows under the data model's locks.
class RecordingFileHandler : public QObject
{
    Q_OBJECT

public:
    // Storage events (emitEvent): the root's disk is not usable / nearly full;
    // the quota cannot be kept in the root (quotaNotKeptText() says why).
    enum StorageEvent
    {
        EventFolderNotUsable = 1,
        EventNearlyFull = 2,
        EventQuotaNotKept = 3
    };
    // Storage states.
    enum StorageState
    {
        StateUsable = 0,
        StateNotUsable = 1,
        StateNearlyFull = 2
    };

    // What the handler learns of the disk that holds a path.
    struct StorageFigures
    {
        bool valid = false;
        bool ready = false;
        bool readOnly = false;
        qint64 bytesTotal = 0;
        qint64 bytesFree = 0;
    };
    using StorageProvider = std::function<StorageFigures(const QString &path)>;

    // Periods and waits; values apply to handlers created after setDefaultTiming().
    struct Timing
    {
        int storageIntervalMs = 60000;
        int frameRateIntervalMs = 60000;
        // How long the destructor waits for the worker thread.
        int workerStopWaitMs = 500;
    };
    static void setDefaultTiming(const Timing &timing);
    static Timing defaultTiming();
    // The source of storage figures for handlers created afterwards; an empty
    // function restores the real one (QStorageInfo).
    static void setDefaultStorageProvider(const StorageProvider &provider);
    static StorageFigures realStorageFigures(const QString &path);
    // Whether a disk with these figures can take recordings.
    static bool isUsable(const StorageFigures &figures)
    {
        return figures.valid && figures.ready && !figures.readOnly;
    }
    // The figures of the disk that holds path, from this handler's source.
    StorageFigures storageFiguresOf(const QString &path) const { return storageProvider(path); }

    explicit RecordingFileHandler(QObject *parent = nullptr);
    ~RecordingFileHandler() override;

    // The camera's recording folder "<root>/<name>_<ip>" (both cleaned so the
    // folder stays below the root), created when missing; empty when the device
    // is unknown, no root is set or the root is refused. Any thread.
    QString getDeviceFolderPath(int did);
    // The same folder held open, reached from the root held open and never
    // through a link: a name in the root that is a link or another user's
    // folder (the root may be open to the group) is logged and passed over
    // for the next, "<root>/<did>_<ip>"; when neither serves there is no
    // folder. The root is reached as openRoot() reaches it. Invalid (its
    // path kept for the logs, none when the root was refused) when there is
    // none. Files are made, listed and removed through it. Any thread.
    HeldFolder openDeviceFolder(int did);
    // The recording root held open, reached as the operator sees it
    // (HeldFolder::reach: a link another user could have put or moved on
    // the way is not followed) and never made, and only while it is the
    // folder (device and inode) first reached under its path since the
    // operator chose it: a root that has become another folder since is
    // refused. A refusal is logged and said in *refused; a root that is
    // simply not there (a disk that is gone) gives an invalid folder and no
    // refusal. Any thread.
    HeldFolder openRoot(const QString &rootFolder, QString *refused = nullptr);
    // Copies the camera's row; false when it has none. Any thread.
    bool getRecordingInfo(int did, RecordingFileInfo &out);
    // The rows of all current cameras, in device order. Any thread.
    QList<RecordingFileInfo> getRecordingInfoList();
    // The row's enable; 0 without a row. Any thread.
    int isRecordingEnabled(int did);
    // Stores allocate and enable of the row with info's uid.
    bool modifyRecordingInfo(const RecordingFileInfo &info);
    // Keeps the rows in step with the device list: 0 added, 1 modified, 2 deleted.
    void handleDeviceListChange(int type, PTZDevice device);
    // Asks every authorized camera for its frame rate.
    void queryFrameRateInfo();
    // Asks one camera, whatever its authorization.
    void queryFrameRateInfoByDid(int did);
    // Reads the root path and checks its disk.
    void checkStorage();
    // Starts one quota pass per camera with a quota, when storage is usable
    // and the root is one no other user can put another folder in the place
    // of (quotaProblem()), for each camera folder that passes
    // cameraFolderProblem(). In a root or camera folder that fails, recordings
    // go on and nothing is deleted; the operator is told once for each folder
    // and reason (EventQuotaNotKept) and it is logged.
    void startRecordingFileCheck();
    // Runs the recording settings dialog modally; when it is accepted, checks
    // the disk again if the folder changed, asks for frame rates, starts a
    // quota pass and tells every camera to restart, start or stop recording.
    // The root is taken as it is now only when the operator picked a folder in
    // the chooser; an unchanged save keeps the folder first reached.
    void showRecordingFileDialog();

    // Why a quota pass may not delete in the camera folders of the folder
    // `root` holds, naming the level; empty when it may. It may where no other
    // user can put another folder at a camera folder's place: every level
    // from "/" down to the root itself (where it really lies, whatever link
    // reached it), the root included, is ours or root's and nobody else may
    // write it (by its mode or an ACL naming another user or group), or is
    // sticky, as CheckedFolder judges a way; that way leads to this very
    // folder. A level in a sticky folder others may add to must be one
    // nobody else may write: whoever may write a folder of the operator's
    // may move it there from a folder he may change (the root's name free),
    // and when it is sticky he may not remove what it holds, which a pass
    // would then remove for him.
    static QString quotaProblem(const HeldFolder &root);
    // Why a quota pass may not delete in the camera folder `folder` (held
    // below a root that passes quotaProblem()); empty when it may. In a
    // sticky root others may add to, another user may take a camera
    // folder's name before it is made, but what he puts there is his
    // (refused by deviceFolderIn()); a folder of the operator's he moved
    // there is one he may write: the camera folder counts only when nobody
    // else may write it (mode and ACL), as the program makes it there. In
    // any root, a sticky camera folder others may write takes files of
    // theirs that a pass would count, deleting the operator's recordings
    // they may not remove: *takesFiles is set then.
    static QString cameraFolderProblem(const HeldFolder &folder, bool *takesFiles = nullptr);
    // The operator's message of the last EventQuotaNotKept, translated.
    QString quotaNotKeptText() const { return quotaText; }

    // Folder name part of a camera: "/", "\", NUL, control characters, the
    // line and paragraph separators and formatting marks (a right-to-left
    // override, say) become "_", leading dots go. A name with none of them
    // keeps its folder.
    static QString cleanFolderPart(const QString &text);
    // The names a camera's folder may have in the root, in the order they are
    // tried: "<name>_<ip>", then "<did>_<ip>" (no file system access).
    static QStringList deviceFolderNames(int did, const QString &cameraName, const QString &cameraIP);

    // Every storage event raised, oldest first; the main page takes the oldest
    // each time it handles emitEvent.
    QList<int> eventList;

    // For checks.
    int storageState() const { return state; }
    QString rootPath() const;
    int totalSizeGB() const { return totalGB; }
    int freeSizeGB() const { return freeGB; }
    int usedSizeGB() const { return usedGB; }
    int freeSizeDivisor() const { return freeDivisor; }
    Timing timing() const { return timings; }
    // Quota workers created and not yet deleted.
    int liveWorkerCount() const;
    QThread *workerThread() const { return workThread.get(); }

signals:
    void emitUpdateStorageInfo(int totalGB, int freeGB, int usedGB);
    void emitActionRecordingFile(int did, int action);
    void emitEvent(int type);
    void emitDoRecordingFileCheck();
    void emitReadyToClose();

public slots:
    void receiveCgiFrameRateInfo(PTZDevice inDevice);

private:
    // Rows by device id: devices without a row get one, rows of devices that are
    // gone are deleted, every other row keeps its settings.
    void loadRows();
    // Every current camera's recording off (stored) with a stop action; raises
    // event when any was on.
    void switchAllOff(int newState, int event);
    void logFrameRateQuery(const PTZDevice &device);
    // The camera's folder in the root held (openDeviceFolder()).
    HeldFolder deviceFolderIn(const HeldFolder &root, const PTZDevice &device);
    // A folder of the camera's that an earlier version named with a line or
    // paragraph separator or a format mark in it, which cleanFolderPart() now
    // names otherwise, is renamed to the current name once, while that name
    // is free: its recordings stay with the camera and count for the quota.
    static void takeOverEarlierFolder(const HeldFolder &root, const PTZDevice &device);
    // Why the quota is not kept in a folder.
    enum QuotaRisk
    {
        RootReplaceable,         // another user could put another root in its place
        CameraFolderReplaceable, // ... another camera folder in its place
        CameraFolderTakesFiles   // others may add files to the camera folder that a pass counts
    };
    // Logs and tells the operator, once for this folder and reason, that the
    // quota is not kept there.
    void tellQuotaNotKept(const QString &folder, const QString &problem, QuotaRisk risk);
    // The root is taken as it is now at its next reach (the operator chose it
    // again, or chose another).
    void forgetRootIdentity();

    // The root's folder as first reached under its path.
    struct RootIdentity
    {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
    };

    const int freeDivisor = 20;
    int state = StateUsable;
    std::atomic<bool> closing{false};
    int totalGB = 0;
    int usedGB = 0;
    int freeGB = 0;
    QString root;
    // Under rootMutex with root.
    RootIdentity rootSeen;
    // The last storage check refused the root (a link, another folder).
    bool rootRefused = false;
    // Roots and reasons the operator was told the quota is not kept for, and
    // the last such message.
    QSet<QString> quotaTold;
    QString quotaText;
    mutable QMutex rootMutex;
    QTimer storageTimer;
    QTimer frameRateTimer;
    DataHandler *dataHandler = nullptr;
    CgiUtil *cgiUtil = nullptr;
    std::unique_ptr<QThread> workThread;
    Util util;

    Timing timings;
    StorageProvider storageProvider;
    // Shared with every quota worker: the closing flag a pass reads between
    // files, and the workers alive.
    std::shared_ptr<RecordingFileObj::Shared> workerShared;
};
