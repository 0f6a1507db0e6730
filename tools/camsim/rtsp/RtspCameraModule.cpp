/*
 * Runs an RTSP server for one simulated camera and passes its log lines to the module's own
 * thread. start() reads the settings, tries the camera's address and, if the configuration allows
 * it, tries once more on the loopback address. Log lines travel from the server's threads through
 * the guard, which outlives the module, and then through the event queue to logSink.
 */
#include "RtspCameraModule.h"

#include "CameraModuleRegistry.h"
#include "RtspCameraServer.h"
#include "SimCamera.h"

#include <QMutex>
#include <QMutexLocker>

// Lines of GStreamer's threads can come after stop() (a client finishing
// late): they reach the module only while it exists.
struct RtspCameraModule::SinkGuard
{
    QMutex mutex;
    RtspCameraModule *module = nullptr;
};

RtspCameraModule::RtspCameraModule() : guard(std::make_shared<SinkGuard>())
{
    guard->module = this;
}

RtspCameraModule::~RtspCameraModule()
{
    stop();
    // Taking the lock waits for a sink call in progress, so none is still posting to the module
    // once the pointer is cleared.
    QMutexLocker lock(&guard->mutex);
    guard->module = nullptr;
}

void RtspCameraModule::registerModule()
{
    CameraModuleRegistry::instance().add(
        QStringLiteral("rtsp"), [] { return std::unique_ptr<CameraModule>(new RtspCameraModule); }, false);
}

bool RtspCameraModule::start(SimCamera *camera, QString *error)
{
    stop();
    const CameraConfig config = camera->config();
    RtspCameraSettings settings;
    if (!RtspCameraSettings::fromJson(camera->moduleSettings(name()), config.frameRate, &settings, error))
        return false;
    rtsp.reset(new RtspCameraServer(camera->hostAddress(), settings, config.account, config.password));
    fellBack = false;
    if (!rtsp->start(error)) {
        if (!config.fallbackPort) {
            rtsp.reset();
            return false;
        }
        // Port 0 lets the system pick a free one; endpoint() shows the real number, since the
        // server's url() uses the bound port.
        settings.port = 0;
        rtsp.reset(new RtspCameraServer(QHostAddress(QHostAddress::LocalHost), settings, config.account,
                                        config.password));
        if (!rtsp->start(error)) {
            rtsp.reset();
            return false;
        }
        fellBack = true;
    }
    // From GStreamer's threads to the thread that started the module; events
    // queued for a deleted module are dropped.
    std::shared_ptr<SinkGuard> g = guard;
    rtsp->setLogSink([g](const QString &line) {
        // Held until the event is posted, so the module cannot be destroyed between the null test
        // and invokeMethod().
        QMutexLocker lock(&g->mutex);
        RtspCameraModule *module = g->module;
        if (!module)
            return;
        QMetaObject::invokeMethod(
            module,
            [module, line] {
                // Read at delivery on the module's thread, so a sink set after start() also gets
                // the lines that follow.
                if (module->logSink)
                    module->logSink(line);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void RtspCameraModule::stop()
{
    if (rtsp)
        rtsp->stop();
    rtsp.reset();
}

QString RtspCameraModule::endpoint() const
{
    if (!rtsp)
        return QString();
    return rtsp->url() + (fellBack ? QStringLiteral(" (fallback)") : QString());
}

void RtspCameraModule::setLogSink(const std::function<void(const QString &)> &sink)
{
    logSink = sink;
}
