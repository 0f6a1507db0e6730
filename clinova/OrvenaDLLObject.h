#pragma once

#include "BaseDLLObject.h"
#include "BedInfo.h"
#include "MedicalUtil.h"
#include "OrvenaInfo.h"
#include "SQLServerReplyInfo.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class OrvenaDbHandler;
class OrvenaSQLServerHandler;

// The adapter to the outside hospital system Orvena: its configuration, its
// web-service ward data, the local bed-binding table and the ventilator-record
// reader, behind the exported functions and the binding dialogs. A process-wide
// singleton (TemplateUtil) living in the host's GUI thread.
//
// This is the adapter's frame: the binding table and everything answered from
// it, and the hand-over of record queries to the record reader
// (OrvenaSQLServerHandler). The configuration file and the web service are not
// built in yet, so no reader is started and it behaves as with an incomplete
// configuration: ward-data requests fail at once and record queries are
// answered with NoConnection.
class OrvenaDLLObject : public BaseDLLObject
{
    Q_OBJECT

public:
    static constexpr int RequestTimeoutMs = 30000;

    // From loadClinova: [clientName, dataDir]; missing entries stay empty.
    explicit OrvenaDLLObject(const QStringList &clientNameAndDataDir, QObject *parent = nullptr);
    // From a binding dialog opened before loadClinova: client "Orvena" and the
    // default data folder.
    explicit OrvenaDLLObject(QObject *parent = nullptr);
    // Deletes the binding table (and removes its connection), stops the
    // time-out and gives back the record reader.
    ~OrvenaDLLObject() override;

    // The host's Vantiro data folder, writable on Linux (generic data location
    // + "/Vantiro/"), used when no loadClinova named one.
    static QString defaultDataDir();

    bool readSettingInfo() override;

    // Full refresh of areas and beds; the outcome comes as replyUpdateCGIState
    // (did 0) and replyRequestAllAreaBedResult. Returns the request's link id.
    qint64 requestAllAreaBed();
    // The area list for a dialog (replyAllAreaData).
    qint64 requestAllAreaData();
    // The beds of one area for a dialog (replyBedDataByAreaCode).
    qint64 requestBedDataByAreaCode(const QString &areaCode);

    AreaCodeAreaNameMap getAreaCodeAreaNameMap() const { return areaCodeAreaNameMap; }
    // A missing area gets an empty list stored and returned.
    BedInfoList getBedInfoListByAreaCode(const QString &areaCode);
    OrvenaDbHandler *getDbHandler() const { return dbHandler; }
    // tr("Orvena") in the current language.
    QString clientDisplayName();

    // "Area:<areaName> Bed:<bedNo> Anamnesis:<chartNo> Name:<patientName> " of
    // the camera's binding row (labels translated); empty without a row.
    QString bindStateText(int did);
    // [areaCode, areaName, bedNo, chartNo, ipdNo, patientName]; empty without a row.
    QStringList bindStateTextList(int did);
    bool isBindMedicalDevice(int did);
    bool isNeedNoticeMedicalDeviceOffline(int did);
    // Queues a record query for the row's chart number; without a record reader
    // nothing is queued and the answer (NoConnection) comes at once, queued.
    void getMedicalRecordText(int did);
    void getCameraViewMedicalRecordText(int did);
    // Deletes every binding row whose camera is not in dids, with log lines.
    void syncMedicalDataByDidList(QList<int> dids);

    bool isUpdateErrorDid(int did) const { return updateErrorDidSet.contains(did); }
    // true when did was in the set.
    bool removeUpdateErrorDid(int did) { return updateErrorDidSet.remove(did); }

signals:
    void replyAllAreaData(qlonglong linkId, bool ok, AreaCodeAreaNameMap map);
    void replyBedDataByAreaCode(qlonglong linkId, bool ok, BedInfoList list);
    void replyRequestAllAreaBedResult(qlonglong linkId, bool ok);
    void replyUpdateErrorAreaOrvenaList(OrvenaInfoList rows);
    void replyUpdateErrorBedOrvenaList(OrvenaInfoList rows);
    void replyNeedShowRedWarningBorder(int did, bool isRedWarning);
    void replyUpdateCGIState(int did, bool isUpdateCgiResult);
    void replyUpdateConnectSQLServerState(int connectSQLServerResult);
    void replyQuerySQLServerRecord(int did, QString medicalRecord);
    void replyQuerySQLServerCameraViewRecord(int did, QString cameraViewRecord);
    void replyConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo);

private slots:
    void handleUpdateConnectSQLServerState(int connectSQLServerResult);
    void handleQuerySQLServerRecord(int did, QString medicalRecord);
    void handleQuerySQLServerCameraViewRecord(int did, QString cameraViewRecord);
    void handleConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo);

private:
    void init();
    // The record query of both record exports.
    void queryRecord(int did, const char *caller);

    QString hostName;
    QString typeName;
    QString dataSourceName;
    QString userName;
    QString password;
    QString connectionName = QStringLiteral("OrvenaSQLServerConnection");
    QString tableName;
    QStringList connectionParameters;
    QString displayName;
    MedicalUtil utility;
    AreaCodeAreaNameMap areaCodeAreaNameMap;
    QMap<QString, BedInfoList> areaBedInfoMap;
    QMap<QString, BedInfo> bedInfoMap;
    // The record reader; null while the configuration is incomplete.
    OrvenaSQLServerHandler *sqlServerHandler = nullptr;
    QSet<int> updateErrorDidSet;
    QTimer timeoutTimer;
    OrvenaDbHandler *dbHandler = nullptr;
};
