#include "RecordingFileHandler.h"

#include "AppLog.h"
#include "CgiUtil.h"
#include "CheckedFolder.h"
#include "DBManager.h"
#include "DataHandler.h"
#include "DialogRecordingFile.h"
#include "OwnMediaFolder.h"
#include "RecordingFileObj.h"
#include "TemplateUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QMutex defaultsMutex;
RecordingFileHandler::Timing defaultTimings;
RecordingFileHandler::StorageProvider defaultProvider;

// More levels than any path can name.
constexpr int MaxLevelsUp = PATH_MAX / 2;

// Where the folder a descriptor holds lies, as the kernel names it, made
// printable from its bytes: for messages only, never opened.
QString pathOf(int fd)
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(self, target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target))
        return QStringLiteral("(a folder that cannot be named)");
    return HeldFolder::printableName(QByteArray(target, int(length)));
}

// Whether others may add entries to the folder `fd` holds (`info` its
// fstat) while its sticky bit keeps them from renaming ours: a level the
// quota's way passes only for that bit.
bool othersAddOnly(int fd, const struct stat &info)
{
    return (info.st_mode & S_ISVTX) && !CheckedFolder::othersMayChange(fd, QString()).isEmpty();
}

// Why the folder `fd` holds, or with `upward` any level above it too, may
// be a folder of the user's that another user moved to where it lies: it
// lies in a sticky folder others may add to, on the same file system, and
// someone else may write it (moving a folder into another needs the right
// to write it, and its sticky bit keeps him from removing the user's files
// in it, which a deletion of ours there would do for him). Empty when none
// may. Each level is the ".." of the one below it as held, never a path.
QString movedInProblem(int fd, bool upward)
{
    int current = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat info;
    if (current < 0 || ::fstat(current, &info) != 0) {
        const int error = errno;
        if (current >= 0)
            ::close(current);
        return QStringLiteral("%1 cannot be checked: %2")
            .arg(pathOf(fd), QString::fromLocal8Bit(std::strerror(error)));
    }
    QString problem;
    for (int levels = 0; levels < MaxLevelsUp; ++levels) {
        const int up = ::openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        struct stat upInfo;
        if (up < 0 || ::fstat(up, &upInfo) != 0) {
            const QString error = QString::fromLocal8Bit(std::strerror(errno));
            problem =
                QStringLiteral("the folder holding %1 cannot be checked: %2").arg(pathOf(current), error);
            if (up >= 0)
                ::close(up);
            break;
        }
        // At "/" ".." is the folder itself; a folder at the top of its file
        // system was never moved there.
        const bool top = upInfo.st_dev == info.st_dev && upInfo.st_ino == info.st_ino;
        if (!top && upInfo.st_dev == info.st_dev && othersAddOnly(up, upInfo)) {
            const QString open = CheckedFolder::othersMayChange(current, pathOf(current));
            if (!open.isEmpty())
                problem = QStringLiteral("%1, in %2, which others may add to").arg(open, pathOf(up));
        }
        ::close(current);
        current = up;
        info = upInfo;
        if (top || !problem.isEmpty() || !upward)
            break;
    }
    ::close(current);
    return problem;
}

// A camera's folder name part as versions before the separators and format
// marks went made it: only "/", "\", NUL and control characters became "_".
QString earlierFolderPart(const QString &text)
{
    QString cleaned = text;
    for (QChar &c : cleaned) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0 ||
            c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    int dots = 0;
    while (dots < cleaned.size() && cleaned.at(dots) == QLatin1Char('.'))
        ++dots;
    return cleaned.mid(dots);
}
} // namespace

void RecordingFileHandler::setDefaultTiming(const Timing &timing)
{
    QMutexLocker lock(&defaultsMutex);
    defaultTimings = timing;
}

RecordingFileHandler::Timing RecordingFileHandler::defaultTiming()
{
    QMutexLocker lock(&defaultsMutex);
    return defaultTimings;
}

void RecordingFileHandler::setDefaultStorageProvider(const StorageProvider &provider)
{
    QMutexLocker lock(&defaultsMutex);
    defaultProvider = provider;
}

RecordingFileHandler::StorageFigures RecordingFileHandler::realStorageFigures(const QString &path)
{
    const QStorageInfo storage(path);
    StorageFigures figures;
    figures.valid = storage.isValid();
    figures.ready = storage.isReady();
    figures.readOnly = storage.isReadOnly();
    figures.bytesTotal = storage.bytesTotal();
    figures.bytesFree = storage.bytesAvailable();
    return figures;
}

RecordingFileHandler::RecordingFileHandler(QObject *parent)
    : QObject(parent), timings(defaultTiming()), workerShared(std::make_shared<RecordingFileObj::Shared>())
{
    {
        QMutexLocker lock(&defaultsMutex);
        storageProvider = defaultProvider ? defaultProvider : StorageProvider(&realStorageFigures);
    }
    storageTimer.setInterval(timings.storageIntervalMs);
    frameRateTimer.setInterval(timings.frameRateIntervalMs);
    workThread = std::make_unique<QThread>();
    workThread->setObjectName(QStringLiteral("RecordingFileCheck"));
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
    connect(cgiUtil, &CgiUtil::replyFrameRateInfo, this, &RecordingFileHandler::receiveCgiFrameRateInfo);
    loadRows();
    checkStorage();
    startRecordingFileCheck();
    connect(&storageTimer, &QTimer::timeout, this, [this] {
        checkStorage();
        startRecordingFileCheck();
    });
    storageTimer.start();
    connect(&frameRateTimer, &QTimer::timeout, this, &RecordingFileHandler::queryFrameRateInfo);
    frameRateTimer.start();
    workThread->start(QThread::InheritPriority);
}

RecordingFileHandler::~RecordingFileHandler()
{
    closing = true;
    workerShared->closing = true;
    emit emitReadyToClose();
    disconnect(cgiUtil, &CgiUtil::replyFrameRateInfo, this, &RecordingFileHandler::receiveCgiFrameRateInfo);
    storageTimer.stop();
    frameRateTimer.stop();
    workThread->quit();
    if (workThread->wait(qMax(0, timings.workerStopWaitMs))) {
        // Workers whose pass never ran are deleted here; their thread is over.
        QSet<RecordingFileObj *> left;
        {
            QMutexLocker lock(&workerShared->mutex);
            left = workerShared->live;
        }
        qDeleteAll(left);
    } else {
        // A pass stops at its next file; the thread is left to end on its own
        // and deletes itself then, never while it runs.
        appLog(2, QStringLiteral("%1 workThread still running after %2 ms, left to finish")
                      .arg(QStringLiteral("RecordingFileHandler::~RecordingFileHandler"))
                      .arg(timings.workerStopWaitMs));
        QThread *late = workThread.release();
        connect(late, &QThread::finished, late, &QObject::deleteLater);
    }
    TemplateUtil<DataHandler>::release(dataHandler);
    TemplateUtil<CgiUtil>::release(cgiUtil);
}

QString RecordingFileHandler::rootPath() const
{
    QMutexLocker lock(&rootMutex);
    return root;
}

int RecordingFileHandler::liveWorkerCount() const
{
    QMutexLocker lock(&workerShared->mutex);
    return workerShared->live.size();
}

void RecordingFileHandler::loadRows()
{
    dataHandler->loadRecordingFileInfo();
    DBManager *db = dataHandler->getDBManager();
    QList<RecordingFileInfo> stored;
    if (!db || db->queryAllRecordingFileInfo(stored) != 0) {
        appLog(2, QStringLiteral(
                      "RecordingFileHandler::loadRows ; recording rows unreadable, left as they are"));
        return;
    }
    const DeviceList devices = dataHandler->getPTZDeviceList();
    QSet<int> current;
    for (const PTZDevice &device : devices)
        current.insert(device.did);
    // One row per device: the first row of a did keeps its settings; later
    // rows of that did and rows of devices that are gone are deleted.
    QSet<int> kept;
    for (const RecordingFileInfo &row : qAsConst(stored)) {
        if (current.contains(row.did) && !kept.contains(row.did)) {
            kept.insert(row.did);
            continue;
        }
        if (!dataHandler->deleteRecordingFileInfo(row))
            appLog(2, QStringLiteral("RecordingFileHandler::loadRows ; row %1 of did %2 not deleted")
                          .arg(row.uid)
                          .arg(row.did));
    }
    for (const PTZDevice &device : devices) {
        if (kept.contains(device.did))
            continue;
        RecordingFileInfo row;
        row.did = device.did;
        if (!dataHandler->addRecordingFileInfo(row))
            appLog(
                2,
                QStringLiteral("RecordingFileHandler::loadRows ; no row added for did %1").arg(device.did));
        kept.insert(device.did);
    }
}

QString RecordingFileHandler::cleanFolderPart(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    // What a reader does not see goes as the control characters go: the
    // line and paragraph separators break a line in some viewers, and a
    // formatting mark such as a right-to-left override shows the rest of a
    // name reversed. By whole characters: a mark beyond the first plane is
    // one "_", and a letter there keeps both its halves.
    for (int i = 0; i < text.size();) {
        uint code = text.at(i).unicode();
        int length = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        const QChar::Category category = QChar::category(code);
        const bool bad = code == '/' || code == '\\' || code == 0 || category == QChar::Other_Control ||
                         category == QChar::Other_Format || category == QChar::Separator_Line ||
                         category == QChar::Separator_Paragraph;
        if (bad)
            cleaned.append(QLatin1Char('_'));
        else
            cleaned.append(text.midRef(i, length));
        i += length;
    }
    int dots = 0;
    while (dots < cleaned.size() && cleaned.at(dots) == QLatin1Char('.'))
        ++dots;
    return cleaned.mid(dots);
}

QStringList RecordingFileHandler::deviceFolderNames(int did, const QString &cameraName,
                                                    const QString &cameraIP)
{
    const QString ip = cleanFolderPart(cameraIP);
    return {QStringLiteral("%1_%2").arg(cleanFolderPart(cameraName), ip),
            QStringLiteral("%1_%2").arg(QString::number(did), ip)};
}

HeldFolder RecordingFileHandler::openDeviceFolder(int did)
{
    PTZDevice device;
    if (!dataHandler->getPTZDeviceData(did, device))
        return HeldFolder();
    const QString rootFolder = rootPath();
    if (rootFolder.isEmpty()) {
        appLog(4, QStringLiteral("%1 no recording root ; did = %2")
                      .arg(QStringLiteral("RecordingFileHandler::getDeviceFolderPath"))
                      .arg(did));
        return HeldFolder();
    }
    QString refused;
    const HeldFolder root = openRoot(rootFolder, &refused);
    if (!refused.isEmpty())
        return HeldFolder();
    return deviceFolderIn(root, device);
}

void RecordingFileHandler::takeOverEarlierFolder(const HeldFolder &root, const PTZDevice &device)
{
    const QString where = QStringLiteral("RecordingFileHandler::takeOverEarlierFolder");
    const QString current = deviceFolderNames(device.did, device.cameraName, device.cameraIP).first();
    const QString earlier =
        QStringLiteral("%1_%2").arg(earlierFolderPart(device.cameraName), earlierFolderPart(device.cameraIP));
    if (earlier == current || !root.isValid())
        return;
    const QByteArray from = QFile::encodeName(earlier);
    const QByteArray to = QFile::encodeName(current);
    struct stat info;
    if (::fstatat(root.descriptor(), from.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return; // the usual case: no such folder
    const QString shownFrom = HeldFolder::printableName(from);
    const QString shownTo = HeldFolder::printableName(to);
    // Only a folder of ours, never a link or another user's entry; and the
    // current name only while it is free, in one step, so that nothing at
    // that name is ever replaced.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        appLog(2, QStringLiteral("%1 %2 is not a folder of ours, not taken over ; did = %3")
                      .arg(where, shownFrom)
                      .arg(device.did));
        return;
    }
    if (!root.moveAside(earlier, current).isEmpty()) {
        appLog(
            4,
            QStringLiteral("%1 %2 renamed to %3 ; did = %4").arg(where, shownFrom, shownTo).arg(device.did));
        return;
    }
    const int error = errno;
    appLog(error == EEXIST ? 4 : 2, QStringLiteral("%1 %2 kept, not renamed to %3: %4 ; did = %5")
                                        .arg(where, shownFrom, shownTo,
                                             error == EEXIST ? QStringLiteral("that name is taken")
                                                             : QString::fromLocal8Bit(std::strerror(error)))
                                        .arg(device.did));
}

HeldFolder RecordingFileHandler::deviceFolderIn(const HeldFolder &root, const PTZDevice &device)
{
    const QString where = QStringLiteral("RecordingFileHandler::getDeviceFolderPath");
    const int did = device.did;
    // Only the camera's folder is made: a missing root (a disk that is gone)
    // is not made again on whatever disk holds its parent. In the program's
    // own folder (as the root held says, whatever path reached it) it is
    // private (0700, narrowed when an older version left it open); under a
    // root the operator chose, as the umask allows. Both names are reached
    // from the root's descriptor, so a name swapped for a link after it was
    // looked at leads nowhere else.
    const bool own = OwnMediaFolder::holds(root);
    // In a sticky root others may add to, a folder of the operator's that
    // another user may write could have been moved to a camera folder's
    // name: the quota counts only a camera folder nobody else may write
    // (cameraFolderProblem()), so one is made so there whatever the umask,
    // and one found there is never narrowed into looking like it.
    struct stat rootInfo;
    const bool othersAdd = root.isValid() && ::fstat(root.descriptor(), &rootInfo) == 0 &&
                           othersAddOnly(root.descriptor(), rootInfo);
    const mode_t makeMode = own ? 0700 : othersAdd ? 0755 : 0777;
    takeOverEarlierFolder(root, device);
    HeldFolder folder;
    for (const QString &name : deviceFolderNames(did, device.cameraName, device.cameraIP)) {
        HeldFolder::Refusal refusal = HeldFolder::NotRefused;
        folder = HeldFolder::below(root, name, makeMode, own && !othersAdd, &refusal);
        if (folder.isValid())
            break;
        // A link or someone else's folder in the root (open to the group,
        // say) would lead recordings, and the quota's deletions, wherever
        // its maker wants: the next name, never that folder.
        if (refusal != HeldFolder::Link && refusal != HeldFolder::NotOurs)
            break;
        appLog(2, QStringLiteral("%1 %2 is %3, not used ; did = %4")
                      .arg(where, HeldFolder::printableName(folder.path()),
                           refusal == HeldFolder::Link ? QStringLiteral("a link")
                                                       : QStringLiteral("another user's folder"))
                      .arg(did));
    }
    if (!folder.isValid()) {
        appLog(4, QStringLiteral("%1 make folderPath fail : %2")
                      .arg(where, HeldFolder::printableName(folder.path())));
        return folder;
    }
    appLog(4, QStringLiteral("%1 folderPath = %2").arg(where, HeldFolder::printableName(folder.path())));
    return folder;
}

HeldFolder RecordingFileHandler::openRoot(const QString &rootFolder, QString *refused)
{
    if (refused)
        refused->clear();
    if (rootFolder.isEmpty())
        return HeldFolder();
    HeldFolder held = HeldFolder::reach(QFileInfo(rootFolder).absoluteFilePath());
    QString why;
    if (!held.isValid()) {
        // Not there, or not a folder: no refusal, the camera folder's making
        // fails and says so. A link the rule does not follow, or another
        // user's folder on the way, could lead anywhere its maker wants.
        if (held.errorCode() == ELOOP)
            why = QStringLiteral("leads through a link another user could have put there");
        else if (held.errorCode() == EPERM)
            why = QStringLiteral("leads through a folder of another user's");
    } else {
        struct stat info;
        if (::fstat(held.descriptor(), &info) != 0)
            return HeldFolder();
        QMutexLocker lock(&rootMutex);
        if (rootSeen.path != rootFolder) {
            rootSeen.path = rootFolder;
            rootSeen.device = quint64(info.st_dev);
            rootSeen.inode = quint64(info.st_ino);
        } else if (rootSeen.device != quint64(info.st_dev) || rootSeen.inode != quint64(info.st_ino)) {
            // Renamed away and another folder put in its place (the folder
            // holding it may be open to others), or a disk gone from under it:
            // what lies there now is not what the operator chose.
            why =
                QStringLiteral("is no longer the folder first reached there (device %1 inode %2, now %3 %4)")
                    .arg(rootSeen.device)
                    .arg(rootSeen.inode)
                    .arg(quint64(info.st_dev))
                    .arg(quint64(info.st_ino));
        }
    }
    if (why.isEmpty())
        return held;
    appLog(2, QStringLiteral("%1 recording root %2 %3, not used")
                  .arg(QStringLiteral("RecordingFileHandler::openRoot"),
                       HeldFolder::printableName(rootFolder), why));
    if (refused)
        *refused = why;
    return HeldFolder();
}

void RecordingFileHandler::forgetRootIdentity()
{
    QMutexLocker lock(&rootMutex);
    rootSeen = RootIdentity();
}

QString RecordingFileHandler::getDeviceFolderPath(int did)
{
    return openDeviceFolder(did).path();
}

bool RecordingFileHandler::getRecordingInfo(int did, RecordingFileInfo &out)
{
    return dataHandler->getRecordingFileData(did, out);
}

QList<RecordingFileInfo> RecordingFileHandler::getRecordingInfoList()
{
    return dataHandler->getRecordingFileInfoList();
}

int RecordingFileHandler::isRecordingEnabled(int did)
{
    RecordingFileInfo info;
    return dataHandler->getRecordingFileData(did, info) ? info.enable : 0;
}

bool RecordingFileHandler::modifyRecordingInfo(const RecordingFileInfo &info)
{
    RecordingFileInfo changed = info;
    // The frame rate lives in memory only; a settings change keeps it.
    const QList<RecordingFileInfo> rows = dataHandler->getRecordingFileInfoList();
    for (const RecordingFileInfo &row : rows) {
        if (row.uid == info.uid) {
            changed.frameRate = row.frameRate;
            break;
        }
    }
    return dataHandler->modifyRecordingFileInfo(changed);
}

void RecordingFileHandler::handleDeviceListChange(int type, PTZDevice device)
{
    RecordingFileInfo row;
    const bool hasRow = dataHandler->getRecordingFileData(device.did, row);
    switch (type) {
    case 0:
        if (!hasRow) {
            RecordingFileInfo added;
            added.did = device.did;
            if (!dataHandler->addRecordingFileInfo(added))
                appLog(2, QStringLiteral(
                              "RecordingFileHandler::handleDeviceListChange ; no row added for did %1")
                              .arg(device.did));
        }
        break;
    case 1:
        // NDI sources are never recorded.
        if (hasRow && device.cameraModel == QLatin1String("NDI") && row.enable) {
            row.enable = 0;
            dataHandler->modifyRecordingFileInfo(row);
            emit emitActionRecordingFile(device.did, ActionRecording::stop);
        }
        break;
    case 2:
        if (hasRow)
            dataHandler->deleteRecordingFileInfo(row);
        break;
    default:
        break;
    }
}

void RecordingFileHandler::logFrameRateQuery(const PTZDevice &device)
{
    appLog(4, QStringLiteral("%1 ; device name %2 ; ip = %3")
                  .arg(QStringLiteral("RecordingFileHandler::queryFrameRateInfo"),
                       HeldFolder::printableName(device.cameraName),
                       HeldFolder::printableName(device.cameraIP)));
}

void RecordingFileHandler::queryFrameRateInfo()
{
    const DeviceList devices = dataHandler->getPTZDeviceList();
    for (const PTZDevice &device : devices) {
        logFrameRateQuery(device);
        if (device.isAuthSuccess())
            cgiUtil->sendCgiRequest(CGI_GET_FRAME_RATE, device, false);
    }
}

void RecordingFileHandler::queryFrameRateInfoByDid(int did)
{
    PTZDevice device;
    if (!dataHandler->getPTZDeviceData(did, device))
        return;
    logFrameRateQuery(device);
    cgiUtil->sendCgiRequest(CGI_GET_FRAME_RATE, device, false);
}

void RecordingFileHandler::checkStorage()
{
    const QString path =
        Util::readSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"), QString());
    {
        QMutexLocker lock(&rootMutex);
        root = path;
    }
    rootRefused = false;
    if (path.isEmpty())
        return;
    state = StateUsable;
    // The root is reached here too (its identity is taken the first time):
    // one that is refused takes no recordings, as a disk that is not usable.
    QString refused;
    openRoot(path, &refused);
    if (!refused.isEmpty()) {
        rootRefused = true;
        switchAllOff(StateNotUsable, EventFolderNotUsable);
        return;
    }
    const StorageFigures figures = storageProvider(path);
    if (isUsable(figures)) {
        totalGB = static_cast<int>(figures.bytesTotal >> 30);
        freeGB = static_cast<int>(figures.bytesFree >> 30);
        usedGB = totalGB - freeGB;
        if (freeGB > totalGB / freeDivisor)
            emit emitUpdateStorageInfo(totalGB, freeGB, usedGB);
        else
            switchAllOff(StateNearlyFull, EventNearlyFull);
    } else {
        switchAllOff(StateNotUsable, EventFolderNotUsable);
    }
}

void RecordingFileHandler::switchAllOff(int newState, int event)
{
    bool anyOn = false;
    const QList<RecordingFileInfo> rows = dataHandler->getRecordingFileInfoList();
    for (RecordingFileInfo row : rows) {
        if (row.enable) {
            anyOn = true;
            row.enable = 0;
            if (!dataHandler->modifyRecordingFileInfo(row))
                appLog(2, QStringLiteral(
                              "RecordingFileHandler::checkStorage ; recording of did %1 not stored off")
                              .arg(row.did));
        }
        emit emitActionRecordingFile(row.did, ActionRecording::stop);
    }
    if (anyOn) {
        state = newState;
        eventList.append(event);
        emit emitEvent(event);
    }
}

void RecordingFileHandler::startRecordingFileCheck()
{
    const QString rootFolder = rootPath();
    if (state != StateUsable || rootFolder.isEmpty() || closing)
        return;
    QList<RecordingFileInfo> rows = dataHandler->getRecordingFileInfoList();
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const RecordingFileInfo &row) { return row.allocate <= 0; }),
               rows.end());
    if (rows.isEmpty())
        return;
    QString refused;
    const HeldFolder root = openRoot(rootFolder, &refused);
    if (!refused.isEmpty())
        return;
    // A pass deletes the oldest files of the camera's folder in the root
    // held: only where no other user can have put another folder of the
    // operator's (with recordings the quota must not count) at the root's
    // name, as logrotate rotates only under folders others may not write.
    if (root.isValid()) {
        const QString problem = quotaProblem(root);
        if (!problem.isEmpty()) {
            tellQuotaNotKept(rootFolder, problem, RootReplaceable);
            return;
        }
    }
    bool started = false;
    // Camera folders the quota may not judge, told once the round is on its
    // way (the message may wait for the operator): recordings go on there,
    // the other cameras keep their quota.
    struct Refused
    {
        QString folder;
        QString problem;
        QuotaRisk risk;
    };
    QList<Refused> refusedFolders;
    for (const RecordingFileInfo &row : qAsConst(rows)) {
        PTZDevice device;
        if (!dataHandler->getPTZDeviceData(row.did, device))
            continue;
        HeldFolder folder = deviceFolderIn(root, device);
        if (!folder.isValid())
            continue;
        bool takesFiles = false;
        const QString problem = cameraFolderProblem(folder, &takesFiles);
        if (!problem.isEmpty()) {
            refusedFolders << Refused{folder.path(), problem,
                                      takesFiles ? CameraFolderTakesFiles : CameraFolderReplaceable};
            continue;
        }
        auto *worker = new RecordingFileObj(std::move(folder), row, workerShared);
        connect(worker, &RecordingFileObj::emitFinish, worker, &QObject::deleteLater);
        worker->moveToThread(workThread.get());
        connect(this, &RecordingFileHandler::emitDoRecordingFileCheck, worker,
                &RecordingFileObj::checkAndHandleFile, Qt::QueuedConnection);
        connect(this, &RecordingFileHandler::emitReadyToClose, worker, &RecordingFileObj::setClosing,
                Qt::QueuedConnection);
        started = true;
    }
    // One signal for the whole round; a worker runs its pass once.
    if (started)
        emit emitDoRecordingFileCheck();
    for (const Refused &refusal : qAsConst(refusedFolders))
        tellQuotaNotKept(refusal.folder, refusal.problem, refusal.risk);
}

QString RecordingFileHandler::quotaProblem(const HeldFolder &root)
{
    // The problem goes to a log line and the operator's message: every name
    // in it made printable (a level's name is its maker's choice).
    const QString shownRoot = HeldFolder::printableName(root.path());
    if (!root.isValid())
        return QStringLiteral("%1 is not open").arg(shownRoot);
    struct stat held;
    if (::fstat(root.descriptor(), &held) != 0)
        return QStringLiteral("%1 cannot be checked: %2")
            .arg(shownRoot, QString::fromLocal8Bit(std::strerror(errno)));
    // Where the folder held really lies (a link on the way resolved), as the
    // kernel names its descriptor; only read here, the way down to it is
    // checked and then compared with what is held.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", root.descriptor());
    char target[PATH_MAX];
    const ssize_t length = ::readlink(self, target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target) || target[0] != '/')
        return QStringLiteral("%1: where it lies cannot be told").arg(shownRoot);
    const QByteArray nativeReal(target, int(length));
    // Every level from "/" down to the folder holding the camera folders,
    // that folder included: another user who may change the root itself
    // may rename a camera folder away and put another folder of the
    // operator's at its name. The camera folder itself is taken only when
    // it is the operator's (deviceFolderIn()). Looked up by the bytes the
    // kernel gave: a level whose name is no UTF-8 decodes into a name that
    // is not there.
    const CheckedFolder way = CheckedFolder::lookNative(nativeReal);
    if (!way.isValid())
        return way.problem();
    // The way nobody else may change leads to this very folder.
    struct stat reached;
    if (::fstat(way.folder().descriptor(), &reached) != 0 || reached.st_dev != held.st_dev ||
        reached.st_ino != held.st_ino)
        return QStringLiteral("%1 is no longer the folder held").arg(HeldFolder::printableName(nativeReal));
    // A sticky level passes only because nobody else renames what is ours
    // in it: what lies in it may still be a folder of ours someone else
    // moved there.
    return movedInProblem(root.descriptor(), true);
}

QString RecordingFileHandler::cameraFolderProblem(const HeldFolder &folder, bool *takesFiles)
{
    if (takesFiles)
        *takesFiles = false;
    if (!folder.isValid())
        return QStringLiteral("%1 is not open").arg(HeldFolder::printableName(folder.path()));
    const QString moved = movedInProblem(folder.descriptor(), false);
    if (!moved.isEmpty())
        return moved;
    struct stat info;
    if (::fstat(folder.descriptor(), &info) != 0)
        return QStringLiteral("%1 cannot be checked: %2")
            .arg(HeldFolder::printableName(folder.path()), QString::fromLocal8Bit(std::strerror(errno)));
    // Open and not sticky, others may remove the recordings themselves; a
    // pass there does nothing they could not.
    if (!(info.st_mode & S_ISVTX))
        return QString();
    const QString open = CheckedFolder::othersMayChange(folder.descriptor(), pathOf(folder.descriptor()));
    if (takesFiles && !open.isEmpty())
        *takesFiles = true;
    return open;
}

void RecordingFileHandler::tellQuotaNotKept(const QString &folder, const QString &problem, QuotaRisk risk)
{
    const QString cause = folder + QLatin1Char('\n') + problem;
    if (quotaTold.contains(cause))
        return;
    quotaTold.insert(cause);
    // The problem names its levels made printable already; the folder as well.
    const QString shown = HeldFolder::printableName(folder);
    appLog(2, QStringLiteral("%1 %2 %3: %4 ; the quota is not kept there, nothing is deleted")
                  .arg(QStringLiteral("RecordingFileHandler::startRecordingFileCheck"),
                       risk == RootReplaceable ? QStringLiteral("recording root")
                                               : QStringLiteral("camera folder"),
                       shown, problem));
    if (risk == CameraFolderTakesFiles)
        quotaText = tr("The recording quota cannot be kept in %1: other users may add files there that it "
                       "would count (%2). Recordings go on there, but none is deleted.")
                        .arg(QDir::toNativeSeparators(shown), problem);
    else
        quotaText = tr("The recording quota cannot be kept in %1: another user could put another folder in "
                       "its place (%2). Recordings go on there, but none is deleted.")
                        .arg(QDir::toNativeSeparators(shown), problem);
    eventList.append(EventQuotaNotKept);
    emit emitEvent(EventQuotaNotKept);
}

void RecordingFileHandler::showRecordingFileDialog()
{
    const std::unique_ptr<DialogRecordingFile> dialog = std::make_unique<DialogRecordingFile>();
    // The dialog shows what this check finds.
    checkStorage();
    if (dialog->exec() != QDialog::Accepted)
        return;
    const bool folderChanged = dialog->folderChanged;
    // A folder the operator picked in the chooser (the same one again too:
    // a disk mounted anew) is the one chosen as it is now. An unchanged save
    // keeps the folder first reached: another user may have put another one
    // at its name meanwhile.
    if (dialog->folderChosen)
        forgetRootIdentity();
    if (folderChanged || rootRefused)
        checkStorage();
    queryFrameRateInfo();
    startRecordingFileCheck();
    const QList<RecordingFileInfo> rows = dataHandler->getRecordingFileInfoList();
    for (const RecordingFileInfo &row : rows) {
        const int action = !row.enable     ? ActionRecording::stop
                           : folderChanged ? ActionRecording::restart
                                           : ActionRecording::start;
        emit emitActionRecordingFile(row.did, action);
    }
}

void RecordingFileHandler::receiveCgiFrameRateInfo(PTZDevice inDevice)
{
    if (closing)
        return;
    RecordingFileInfo row;
    const bool hasRow = dataHandler->getRecordingFileData(inDevice.did, row);
    if (!hasRow) {
        row.did = -1;
        row.enable = 0;
        row.frameRate = -1;
    }
    appLog(4, QStringLiteral("%1 ; info fps = %2 ; inDevice ip =%3 fps = %4 ")
                  .arg(QStringLiteral("RecordingFileHandler::receiveCgiFrameRateInfo"))
                  .arg(row.frameRate)
                  .arg(inDevice.cameraIP)
                  .arg(inDevice.frameRate));
    int action = ActionRecording::stop;
    if (row.enable && inDevice.frameRate > 0) {
        action = ActionRecording::start;
        if (row.frameRate > 0 && row.frameRate != inDevice.frameRate) {
            appLog(4, QStringLiteral("%1 ; info fps = %2 != inDevice fps = %3 , ActionRecording::restart")
                          .arg(QStringLiteral("RecordingFileHandler::receiveCgiFrameRateInfo"))
                          .arg(row.frameRate)
                          .arg(inDevice.frameRate));
            action = ActionRecording::restart;
        }
    }
    if (hasRow)
        dataHandler->setRecordingFileFrameRate(row.did, inDevice.frameRate);
    emit emitActionRecordingFile(row.did, action);
}
