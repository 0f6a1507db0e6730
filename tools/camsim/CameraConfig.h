#pragma once

#include "HttpFault.h"

#include "ModelFamilies.h"

#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Everything one simulated camera is: identity, credentials, the values its CGI
// reports and takes, and the faults of its HTTP server. Read from JSON (the
// keys of toJson()) or built in code; values changed by commands live here too.
struct CameraConfig
{
    QString name; // label in logs ("cam1")
    QString address = QStringLiteral("127.0.0.2");
    int port = 80;            // 0: any free port
    bool fallbackPort = true; // address:port taken -> 127.0.0.1:<free port>

    QString model = QString::fromLatin1(ModelFamilies::families[0].models[0]);
    int family = 0; // 0..6, or ModelFamilies::NoFamily
    ModelFamilies::Dialect dialect = ModelFamilies::DialectStorks;
    QString mac = QStringLiteral("02:00:00:00:00:01");
    QString firmware = QStringLiteral("1.0.0");
    QString serial = QStringLiteral("SIM00001");
    QString account = QStringLiteral("admin");
    QString password = QStringLiteral("admin");

    int streamValue = 1; // raw value of the dialect's stream key
    QString ndiCameraId = QStringLiteral("CAMSIM-1");
    QString ndiGroup = QStringLiteral("public");
    int frameRate = 30;

    int tracking = 0;     // trk_tracking / trk_tracking_on
    int trackingMode = 1; // trk_mode 1..3
    int autoZoom = 0;     // trk_auto_zoom
    int updateDetect = 0; // trk_update_detect
    int smartShot = 0;    // smart_shot (storks)
    QList<QRect> zones;   // tracking detection zones
    int focusZone = 0;    // index of the focus zone
    QRect focusZoneSet;   // last TrackingFocusZone set by a client

    QString snapshotFile;                         // JPEG to serve; empty: a generated picture
    QString webuiSnapshot = QStringLiteral("v1"); // "v1" SaveImage road, "v2" jpegFiles road
    bool authenticateByText = false;              // webui log-in probe checks only the query password
    QString bareAuth = QStringLiteral("auto");    // "/": "required", "ifPresent" or "auto" (storks required)
    bool strictUpload = true;                     // uploads must be exactly one part without part headers
    QString audioFile; // the samples of every valid WAV upload are appended here; empty: kept nowhere

    QList<HttpFault> faults;
    QStringList modules;        // protocol modules to start; empty: the registry's defaults
    QJsonObject moduleSettings; // "<module>": {...} for modules other than http

    // A camera of the given model, numbered index (1, 2, ...): address
    // 127.0.0.<index+1>, its own MAC, serial and NDI id.
    static CameraConfig forModel(const QString &model, int index);
    // Reads a camera object; keys not given keep forModel() defaults. Unknown
    // keys are an error unless listed in moduleNames (module settings).
    static bool fromJson(const QJsonObject &object, int index, const QStringList &moduleNames,
                         CameraConfig *out, QString *error);
    // "model=BX-H400,address=127.0.0.3,password=x" -> JSON object of strings and numbers.
    static QJsonObject parseArgument(const QString &argument, QString *error);
    QJsonObject toJson() const;

    static int familyOfModel(const QString &model);
    static QString dialectName(ModelFamilies::Dialect dialect);
    static bool dialectFromName(const QString &name, ModelFamilies::Dialect *dialect);
    // Whether "/" demands Basic authentication even without a header.
    bool bareAddressNeedsAuth() const;
};
