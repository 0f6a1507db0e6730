#pragma once

#include "CameraConfig.h"
#include "CameraEvents.h"
#include "CameraModule.h"

#include <QHostAddress>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class CameraHttpServer;

// One simulated camera: its configuration and current values, what it was told
// to do, and the protocol modules that serve it (HTTP CGI first). The values
// are guarded by a mutex, because modules answer on threads of their own.
class SimCamera : public QObject
{
    Q_OBJECT

public:
    explicit SimCamera(const CameraConfig &config, QObject *parent = nullptr);
    ~SimCamera() override;

    // Starts the modules of the configuration (the registry's defaults when it
    // names none). On failure everything started is stopped again.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return !running.empty(); }
    // Every module's log lines go here (set before start()).
    void setLogSink(const std::function<void(const QString &)> &sink) { logSink = sink; }

    // Current values (thread-safe copies and changes).
    CameraConfig config() const;
    CameraConfig initialConfig() const;
    void update(const std::function<void(CameraConfig &)> &change);
    CameraEvents events() const;
    void updateEvents(const std::function<void(CameraEvents &)> &change);
    // Records an upload: size, SHA-256, and the bytes of the last few.
    void noteUpload(const QString &target, const QByteArray &data);
    // Puts the values a user can change back to the initial ones (identity and
    // credentials stay) and counts the reset.
    void factoryReset();

    QByteArray snapshotJpeg() const;
    QString name() const;
    // The configured address (modules bind it, or fall back).
    QHostAddress hostAddress() const;
    // Settings object of a module (the camera JSON's key of that name).
    QJsonObject moduleSettings(const QString &module) const;

    CameraModule *module(const QString &name) const;
    // The HTTP CGI server, or null when the http module is not running.
    CameraHttpServer *http() const;
    // "cam1 BX-K100 (storks) http://127.0.0.2:80 account admin"
    QString summary() const;

private:
    mutable QMutex mutex;
    const CameraConfig initial;
    CameraConfig current;
    CameraEvents eventLog;
    QByteArray jpeg;
    std::vector<std::unique_ptr<CameraModule>> running;
    std::function<void(const QString &)> logSink;
};
