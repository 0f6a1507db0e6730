#pragma once

#include <QString>

#include <functional>

class SimCamera;

// One protocol a simulated camera speaks (HTTP CGI, VISCA over IP, discovery,
// RTSP, ...). A camera starts each module listed in its configuration, in
// order, and stops them in reverse order. Module settings come from the
// camera's JSON object under the module's name (SimCamera::moduleSettings).
class CameraModule
{
public:
    virtual ~CameraModule() = default;

    // The name used in the camera's "modules" list ("http").
    virtual QString name() const = 0;
    // Binds the module's sockets for this camera. False with a reason if it
    // cannot serve; the camera then stops what it had started.
    virtual bool start(SimCamera *camera, QString *error) = 0;
    virtual void stop() = 0;
    // Where it serves, for the start-up report ("http://127.0.0.2:80").
    virtual QString endpoint() const = 0;
    // Where the module reports each exchange as one log line (called on the
    // thread that started the module). Called after start().
    virtual void setLogSink(const std::function<void(const QString &)> &sink) { Q_UNUSED(sink) }
};
