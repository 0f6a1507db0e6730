#pragma once

#include "CameraConfig.h"

#include <QList>

// The whole set-up of a simulator run: the cameras and the optional mail
// relay and file server. Read from the JSON file of `camsim --config`.
struct SimulatorConfig
{
    QList<CameraConfig> cameras;

    bool mailRelay = false;
    QString mailRelayAddress = QStringLiteral("127.0.0.1");
    int mailRelayPort = 0;
    QString mailRelayMode = QStringLiteral("ok"); // ok, fail, silent
    QString tlsCertificate;                       // PEM files: the relay speaks HTTPS
    QString tlsKey;

    bool fileServer = false;
    QString fileServerAddress = QStringLiteral("127.0.0.1");
    int fileServerPort = 0;
    QString fileServerRoot;

    // {"cameras": [...], "mailRelay": {...}, "fileServer": {...}}; cameras are
    // numbered from firstIndex in file order (addresses 127.0.0.<n+1>).
    static bool fromJson(const QByteArray &json, const QStringList &moduleNames, int firstIndex,
                         SimulatorConfig *out, QString *error);
    static bool fromFile(const QString &path, const QStringList &moduleNames, int firstIndex,
                         SimulatorConfig *out, QString *error);
    QJsonObject toJson() const;
    // Two cameras on one fixed address and port cannot both be served.
    bool checkAddresses(QString *error) const;
};
