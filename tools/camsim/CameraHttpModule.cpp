#include "CameraHttpModule.h"

#include "CameraHttpServer.h"
#include "SimCamera.h"

CameraHttpModule::CameraHttpModule() = default;

CameraHttpModule::~CameraHttpModule()
{
    stop();
}

bool CameraHttpModule::start(SimCamera *camera, QString *error)
{
    stop();
    const CameraConfig config = camera->config();
    httpServer.reset(new CameraHttpServer(camera));
    httpServer->setFaults(config.faults);
    QString why;
    if (httpServer->listen(QHostAddress(config.address), quint16(config.port), &why)) {
        fellBack = false;
        return true;
    }
    // Outside a private network namespace port 80 (or the address) is often
    // not ours to take: serve on a free loopback port and report it.
    if (config.fallbackPort && httpServer->listen(QHostAddress::LocalHost, 0, nullptr)) {
        fellBack = true;
        return true;
    }
    httpServer.reset();
    if (error)
        *error = why;
    return false;
}

void CameraHttpModule::stop()
{
    if (httpServer)
        httpServer->close();
    httpServer.reset();
}

QString CameraHttpModule::endpoint() const
{
    if (!httpServer)
        return QString();
    return httpServer->baseUrl() + (fellBack ? QStringLiteral(" (fallback)") : QString());
}

void CameraHttpModule::setLogSink(const std::function<void(const QString &)> &sink)
{
    if (!httpServer || !sink)
        return;
    // The server object lives on this thread, so the lines arrive here queued.
    QObject::connect(httpServer.get(), &HttpDouble::requestFinished, httpServer.get(),
                     [sink](int, const QString &line) { sink(line); });
}
