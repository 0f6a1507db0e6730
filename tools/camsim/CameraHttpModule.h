#pragma once

#include "CameraModule.h"

#include <memory>

class CameraHttpServer;

// The HTTP CGI module of a simulated camera: serves the camera's dialect on
// <address>:<port> (port 80 by default), or on a free port of 127.0.0.1 when
// that cannot be bound and the camera allows the fallback.
class CameraHttpModule : public CameraModule
{
public:
    CameraHttpModule();
    ~CameraHttpModule() override;

    QString name() const override { return QStringLiteral("http"); }
    bool start(SimCamera *camera, QString *error) override;
    void stop() override;
    QString endpoint() const override;
    void setLogSink(const std::function<void(const QString &)> &sink) override;

    CameraHttpServer *server() const { return httpServer.get(); }
    // Whether it had to take the fallback address.
    bool usedFallback() const { return fellBack; }

private:
    std::unique_ptr<CameraHttpServer> httpServer;
    bool fellBack = false;
};
