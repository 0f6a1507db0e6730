#pragma once

// Shared by the tests in which the operator records as a uid of its own while
// another user of the operator's group plants links or swaps folders: older
// recordings of the operator's that must stay whole, a listing of a folder to
// compare, and rounds of recording-only RTSP sessions against the simulator's
// cameras, added up the way the view tries a camera again. Header-only.
#include "PTZDevice.h"
#include "RtspClientSession.h"
#include "RtspTestKit.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace OperatorRecordingKit {

// The simulator cameras' password, and the size of an older recording: three
// fill a quota of 1 GB, so a quota pass there deletes the two oldest.
const QString Password = QStringLiteral("secret");
constexpr qint64 OlderBytes = 600LL << 20;

// Owner (user and group the same number) and mode of a path; a link itself
// gets the owner.
inline bool giveTo(const QString &path, uint uid, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::lchown(native.constData(), uid, uid) == 0 && ::chmod(native.constData(), mode) == 0;
}

// Three recordings of `bytes` each that take no room, 30, 20 and 10 minutes
// old, the owner's, 0664. Their names, oldest first; none when one failed.
inline QStringList makeOlderRecordings(const QString &folder, uint owner, qint64 bytes)
{
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("20240101_100%1.mp4").arg(i);
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes) ||
            !file.setFileTime(QDateTime::currentDateTime().addSecs(-600 * (3 - i)),
                              QFileDevice::FileModificationTime) ||
            !giveTo(file.fileName(), owner, 0664))
            return QStringList();
        names << name;
    }
    return names;
}

// "name size" for each of the names, as contentsOf() lists a plain file.
inline QStringList listedAs(const QStringList &names, qint64 bytes)
{
    QStringList listed;
    for (const QString &name : names)
        listed << name + QLatin1Char(' ') + QString::number(bytes);
    return listed;
}

// Everything in a folder with its size ("name size"), links as "name -> target".
inline QStringList contentsOf(const QString &folder)
{
    QStringList listed;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        listed << (entry.isSymLink() ? entry.fileName() + QStringLiteral(" -> ") + entry.symLinkTarget()
                                     : entry.fileName() + QLatin1Char(' ') + QString::number(entry.size()));
    }
    return listed;
}

// One camera's recording-only sessions in a round, and what they did.
struct CameraRun
{
    PTZDevice device;
    std::unique_ptr<RtspTestKit::SessionRig> session;
    int begun = 0;
    int createFailures = 0;
    int restarts = 0;
    QString lastPath;
};

// One recording-only session per camera, until each has recorded `packets`
// video packets or found no folder to record in (or `timeoutMs` are over);
// one whose stream fails (a busy machine) is replaced, as the view tries a
// camera again, and what it did is added up. The sessions are gone after
// it. The counters of earlier rounds are kept and added to.
inline void recordRound(std::vector<CameraRun> &cameras, const QString &password, int packets,
                        int timeoutMs = 40000)
{
    const auto startSession = [&password](CameraRun &camera) {
        camera.session = std::make_unique<RtspTestKit::SessionRig>(
            camera.device.did, RtspTestKit::urlFor(camera.device.cameraIP, password), 5);
        camera.session->start();
    };
    const auto takeCounters = [](CameraRun &camera) {
        const RtspClientSession::RecordingCounters c = (*camera.session)->recordingCounters();
        camera.begun += c.filesBegun;
        camera.createFailures += c.createFailures;
        if (!c.lastPath.isEmpty())
            camera.lastPath = c.lastPath;
        camera.session->release(); // the writer finishes its file
    };
    const auto settled = [packets](const CameraRun &camera) {
        const RtspClientSession::RecordingCounters c = (*camera.session)->recordingCounters();
        return ((*camera.session)->isRecording() && c.videoPacketsRecorded >= packets) ||
               c.createFailures > 0;
    };
    for (CameraRun &camera : cameras)
        startSession(camera);
    QDeadlineTimer deadline(timeoutMs);
    for (bool all = false; !all && !deadline.hasExpired();) {
        all = true;
        for (CameraRun &camera : cameras) {
            if (settled(camera))
                continue;
            all = false;
            if (!camera.session->fails->isEmpty()) {
                takeCounters(camera);
                ++camera.restarts;
                startSession(camera);
            }
        }
        if (!all)
            QTest::qWait(50);
    }
    for (CameraRun &camera : cameras)
        takeCounters(camera);
}

} // namespace OperatorRecordingKit
