#pragma once

#include "CameraModule.h"

#include <QObject>

#include <memory>

class ViscaCameraSim;

// VISCA over IP for a simulated camera: the VISCA camera of camsim_visca on the
// camera's address, UDP port 52381 unless its "visca" settings say otherwise.
// Settings: port, silent, replyDelayMs, powerErrorForm, wrongSequence.
class ViscaCameraModule : public QObject, public CameraModule
{
    Q_OBJECT

public:
    ViscaCameraModule();
    ~ViscaCameraModule() override;

    QString name() const override { return QStringLiteral("visca"); }
    bool start(SimCamera *camera, QString *error) override;
    void stop() override;
    QString endpoint() const override;
    void setLogSink(const std::function<void(const QString &)> &sink) override;

    ViscaCameraSim *sim() const { return visca.get(); }

private:
    std::unique_ptr<ViscaCameraSim> visca;
    std::function<void(const QString &)> logSink;
};
