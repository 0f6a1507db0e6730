#pragma once

#include "CameraModule.h"

#include <QObject>

class DiscoveryResponder;

// LAN discovery for a simulated camera: the camera joins the process's one
// responder on UDP 0.0.0.0:8000 (made by the first camera, gone with the last)
// and answers each probe with its address, MAC, model, name and firmware.
// Settings ("discovery" object): mask, gateway, name (default: the camera's
// label), broadcast (answer by broadcast), silent, size (a wrong answer size).
class DiscoveryCameraModule : public QObject, public CameraModule
{
    Q_OBJECT

public:
    DiscoveryCameraModule();
    ~DiscoveryCameraModule() override;

    QString name() const override { return QStringLiteral("discovery"); }
    bool start(SimCamera *camera, QString *error) override;
    void stop() override;
    QString endpoint() const override;
    void setLogSink(const std::function<void(const QString &)> &sink) override;

    // The process's responder while some camera runs the module, else null.
    static DiscoveryResponder *sharedResponder();

private:
    QString id;
    QString address;
    DiscoveryResponder *responder = nullptr;
    std::function<void(const QString &)> logSink;
};
