#pragma once

#include "BaseDLLObject.h"
#include "BedInfo.h"
#include "MedicalUtil.h"
#include "OrvenaInfo.h"
#include "SQLServerReplyInfo.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

class OrvenaDbHandler;
class OrvenaSQLServerHandler;
class QNetworkAccessManager;
class QNetworkReply;

// The adapter to the outside hospital system Orvena: its configuration file,
// the ward data of its web service, the local bed-binding table kept current
// from that data, and the ventilator-record reader, behind the exported
// functions and the binding dialogs. A process-wide singleton (TemplateUtil)
// living in the host's GUI thread; the reader's answers arrive queued.
//
// Web requests are plain GETs through one network manager, made on demand and
// discarded requestTimeoutMs after the latest request; requests still pending
// then are aborted, so every request gets its answer (false). Each answer
// signal carries the link id of its request.
class OrvenaDLLObject : public BaseDLLObject
{
    Q_OBJECT

public:
    static constexpr int RequestTimeoutMs = 30000;
    // How long after a binding rewrite its new errors are shown.
    static constexpr int UpdateErrorMessageDelayMs = 1000;

    // From loadClinova: [clientName, dataDir]; missing entries stay empty.
    explicit OrvenaDLLObject(const QStringList &clientNameAndDataDir, QObject *parent = nullptr);
    // From a binding dialog opened before loadClinova: client "Orvena" and the
    // default data folder.
    explicit OrvenaDLLObject(QObject *parent = nullptr);
    // Deletes the binding table (and removes its connection), stops the
    // time-out, drops the network manager with its pending requests (no answer
    // then) and gives back the record reader.
    ~OrvenaDLLObject() override;

    // The host's Vantiro data folder, writable on Linux (generic data location
    // + "/Vantiro/"), used when no loadClinova named one.
    static QString defaultDataDir();

    // Reads dataPath() + "PhysicServerInfo.ini", writing the template first
    // when the file is missing; true when all six values are there (they then
    // make connectionParameters).
    bool readSettingInfo() override;

    // The web-service addresses of a host.
    static QUrl areaListUrl(const QString &host);
    static QUrl patientListUrl(const QString &host, const QString &areaCode);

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
    // Queues a record query for the chart number of a bound row. No query (and
    // no answer) without a row, for a row whose binding is off or that has no
    // chart number. Without a record reader nothing is queued and the answer
    // (NoConnection) comes at once, queued.
    void getMedicalRecordText(int did);
    void getCameraViewMedicalRecordText(int did);
    // Deletes every binding row whose camera is not in dids, with log lines.
    void syncMedicalDataByDidList(QList<int> dids);

    bool isUpdateErrorDid(int did) const { return updateErrorDidSet.contains(did); }
    // true when did was in the set.
    bool removeUpdateErrorDid(int did) { return updateErrorDidSet.remove(did); }

    // Time-outs (tests shorten them). Setting the request time-out while it
    // runs restarts it with the new length.
    void setRequestTimeoutMs(int ms);
    int getRequestTimeoutMs() const { return requestTimeoutMs; }
    void setUpdateErrorMessageDelayMs(int ms) { updateErrorMessageDelayMs = ms; }

    // For checks.
    QString getHostName() const { return hostName; }
    QStringList getConnectionParameters() const { return connectionParameters; }
    OrvenaSQLServerHandler *getSqlServerHandler() const { return sqlServerHandler; }
    bool hasNetworkManager() const { return networkManager != nullptr; }
    bool isRequestTimerActive() const { return timeoutTimer.isActive(); }
    // Patient requests of the current refresh not answered yet.
    int pendingPatientRequests() const { return replyAreaCodeMap.size(); }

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
    // What went wrong with a reply; failed false when it is usable.
    struct ReplyFailure
    {
        bool failed = false;
        int code = 0;
        QString text;
    };

    void init();
    void connectSQLServerDB();
    void ensureNetworkManager();
    void handleRequestTimeout();
    // GET through the manager, with the body bound.
    QNetworkReply *get(const QUrl &url);
    ReplyFailure replyFailure(QNetworkReply *reply) const;
    // The critical message and the level-2 line of a failed request.
    void reportFailure(QNetworkReply *reply, const ReplyFailure &failure);
    // The level-2 line of a body that was refused.
    void reportParseFailure(QNetworkReply *reply, const char *caller, const QString &error);
    // The level-2 line of entries left out of a body.
    void reportSkipped(QNetworkReply *reply, const char *caller, int skipped);

    // Full refresh: the area list, then one patient request per area.
    qint64 requestHisBedAreaList();
    void handleAreaListReply(QNetworkReply *reply, qint64 linkId);
    void requestAllAreaPatients();
    void requestAreaPatientList(const QString &areaCode);
    void handlePatientListReply(QNetworkReply *reply);
    // parseAreaList/parsePatientList with update-all: replace the adapter's
    // data; false (data kept) when the body is refused.
    bool parseAreaList(QNetworkReply *reply, const QByteArray &body, AreaCodeAreaNameMap &map,
                       bool updateAll);
    bool parsePatientList(QNetworkReply *reply, const QByteArray &body, BedInfoList &list);
    // The binding rewrite from the data of the latest complete refresh.
    void updateMedicalDBByLastCGIInfo();
    void showUpdateErrorMessage(const QSet<int> &dids);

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
    // Created by the first request, discarded by the time-out; no parent.
    QNetworkAccessManager *networkManager = nullptr;
    AreaCodeAreaNameMap areaCodeAreaNameMap;
    QMap<QString, BedInfoList> areaBedInfoMap;
    // Patient requests of the current refresh still pending -> their area.
    QMap<QNetworkReply *, QString> replyAreaCodeMap;
    // A patient request of the current refresh failed: no rewrite.
    bool refreshFailed = false;
    // The record reader; null while the configuration is incomplete.
    OrvenaSQLServerHandler *sqlServerHandler = nullptr;
    QSet<int> updateErrorDidSet;
    QTimer timeoutTimer;
    // Guards creating and discarding networkManager.
    QMutex networkMutex;
    OrvenaDbHandler *dbHandler = nullptr;
    int requestTimeoutMs = RequestTimeoutMs;
    int updateErrorMessageDelayMs = UpdateErrorMessageDelayMs;
};
