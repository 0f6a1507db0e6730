/*
 * Keeps a camera's configuration twice, as given and as changed since, with a log of what was done
 * to it, and runs the modules that serve it. start() prepares the snapshot and then starts the
 * modules in order; stop() takes them down in reverse. Current values, log and snapshot are copied
 * out or changed under one mutex, while the initial configuration is const and read without it.
 */
#include "SimCamera.h"

#include "CameraHttpModule.h"
#include "CameraModuleRegistry.h"
#include "SnapshotImage.h"

#include <QCryptographicHash>
#include <QMutexLocker>

namespace {
// Uploads can be firmware of many megabytes: keep the bytes of the newest only.
constexpr int keptUploadData = 4;
} // namespace

SimCamera::SimCamera(const CameraConfig &config, QObject *parent)
    : QObject(parent), initial(config), current(config)
{
}

SimCamera::~SimCamera()
{
    // Modules were started with a pointer to this object, so they must stop before its members go.
    stop();
}

bool SimCamera::start(QString *error)
{
    // A second start() is a restart, not a second set of modules.
    stop();
    QString why;
    QByteArray picture;
    if (initial.snapshotFile.isEmpty()) {
        bool ok = false;
        // The name from its fourth character on is the seed if it is a number: "cam12" gives 12,
        // while "door" leaves "r" and falls back to a hash of the name.
        const int seed = initial.name.mid(3).toInt(&ok);
        picture = SnapshotImage::generate(ok ? seed : qHash(initial.name));
    } else if (!SnapshotImage::load(initial.snapshotFile, &picture, &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(initial.name, why);
        return false;
    }
    {
        // Set before any module starts, so the first request already finds a picture.
        QMutexLocker lock(&mutex);
        jpeg = picture;
    }

    const CameraModuleRegistry &registry = CameraModuleRegistry::instance();
    const QStringList names = initial.modules.isEmpty() ? registry.defaultModules() : initial.modules;
    for (const QString &moduleName : names) {
        std::unique_ptr<CameraModule> m = registry.create(moduleName);
        if (!m) {
            why = QStringLiteral("unknown module \"%1\"").arg(moduleName);
        } else if (m->start(this, &why)) {
            if (logSink)
                m->setLogSink(logSink);
            running.push_back(std::move(m));
            continue;
        }
        // Both failures above end here. The module that failed was never added to running, so this
        // stops only the ones started before it.
        stop();
        if (error)
            *error = QStringLiteral("%1: %2").arg(initial.name, why);
        return false;
    }
    if (error)
        error->clear();
    return true;
}

void SimCamera::stop()
{
    while (!running.empty()) {
        running.back()->stop();
        running.pop_back();
    }
}

CameraConfig SimCamera::config() const
{
    QMutexLocker lock(&mutex);
    return current;
}

CameraConfig SimCamera::initialConfig() const
{
    return initial;
}

// The change runs with the mutex held, and QMutex is not recursive: calling config(), events() or
// update() from inside it would deadlock.
void SimCamera::update(const std::function<void(CameraConfig &)> &change)
{
    QMutexLocker lock(&mutex);
    change(current);
}

CameraEvents SimCamera::events() const
{
    QMutexLocker lock(&mutex);
    return eventLog;
}

void SimCamera::updateEvents(const std::function<void(CameraEvents &)> &change)
{
    QMutexLocker lock(&mutex);
    change(eventLog);
}

void SimCamera::noteUpload(const QString &target, const QByteArray &data)
{
    // Hashing and WAV parsing are done before locking, so a large upload does not hold up threads
    // that want the camera's values.
    CameraEvents::Upload upload;
    upload.target = target;
    upload.size = data.size();
    upload.sha256 = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    upload.data = data;
    upload.time = QDateTime::currentDateTime();
    if (target == QLatin1String("/uploadwav/"))
        upload.wav = WavUploadInfo::parse(data);
    QMutexLocker lock(&mutex);
    eventLog.uploads.append(upload);
    // With six uploads this clears the data of entries 0 and 1; their size, digest and WAV result
    // stay. With four or fewer the loop does not run.
    for (int i = 0; i < eventLog.uploads.size() - keptUploadData; ++i)
        eventLog.uploads[i].data.clear();
}

void SimCamera::factoryReset()
{
    QMutexLocker lock(&mutex);
    current.streamValue = initial.streamValue;
    current.ndiGroup = initial.ndiGroup;
    current.frameRate = initial.frameRate;
    current.tracking = initial.tracking;
    current.trackingMode = initial.trackingMode;
    current.autoZoom = initial.autoZoom;
    current.updateDetect = initial.updateDetect;
    current.smartShot = initial.smartShot;
    current.zones = initial.zones;
    current.focusZone = initial.focusZone;
    // Becomes a null rectangle instead of taking the initial value.
    current.focusZoneSet = QRect();
    ++eventLog.factoryResets;
}

QByteArray SimCamera::snapshotJpeg() const
{
    QMutexLocker lock(&mutex);
    return jpeg;
}

QString SimCamera::name() const
{
    return initial.name;
}

QHostAddress SimCamera::hostAddress() const
{
    return QHostAddress(initial.address);
}

QJsonObject SimCamera::moduleSettings(const QString &module) const
{
    // A missing key, or one that is not an object, gives an empty object.
    return initial.moduleSettings.value(module).toObject();
}

CameraModule *SimCamera::module(const QString &moduleName) const
{
    for (const auto &m : running) {
        if (m->name() == moduleName)
            return m.get();
    }
    return nullptr;
}

CameraHttpServer *SimCamera::http() const
{
    // The cast is unchecked: whatever module is named "http" has to be a CameraHttpModule.
    auto *m = static_cast<CameraHttpModule *>(module(QStringLiteral("http")));
    return m ? m->server() : nullptr;
}

QString SimCamera::summary() const
{
    QStringList endpoints;
    for (const auto &m : running)
        endpoints << m->endpoint();
    return QStringLiteral("%1 %2 (%3) %4 account %5")
        .arg(initial.name, initial.model, CameraConfig::dialectName(initial.dialect),
             endpoints.join(QLatin1Char(' ')), initial.account);
}
