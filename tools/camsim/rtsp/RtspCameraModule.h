#pragma once

#include "CameraModule.h"

#include <QObject>

#include <memory>

class RtspCameraServer;

// RTSP for a simulated camera: an RtspCameraServer on the camera's address,
// port 554 unless its "rtsp" settings say otherwise, with the camera's account
// and password. When that address cannot be bound and the camera allows the
// fallback, a free port of 127.0.0.1 is taken. Lines of the server thread
// reach the log sink on the thread that started the module.
class RtspCameraModule : public QObject, public CameraModule
{
    Q_OBJECT

public:
    RtspCameraModule();
    ~RtspCameraModule() override;

    QString name() const override { return QStringLiteral("rtsp"); }
    bool start(SimCamera *camera, QString *error) override;
    void stop() override;
    QString endpoint() const override;
    void setLogSink(const std::function<void(const QString &)> &sink) override;

    RtspCameraServer *server() const { return rtsp.get(); }
    bool usedFallback() const { return fellBack; }

    // Registers the module with CameraModuleRegistry (not started by default:
    // a camera names it in its "modules" list).
    static void registerModule();

private:
    struct SinkGuard;
    std::shared_ptr<SinkGuard> guard;
    std::unique_ptr<RtspCameraServer> rtsp;
    std::function<void(const QString &)> logSink;
    bool fellBack = false;
};
