#include "OrvenaDLLObject.h"

#include "MedicalLog.h"
#include "MedicalResultCode.h"
#include "OrvenaDbHandler.h"
#include "OrvenaSQLServerHandler.h"
#include "TemplateUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaType>
#include <QSqlDatabase>
#include <QStandardPaths>

namespace {
const QString DllVersion = QStringLiteral("1.1.1001.0");
const QString DefaultClientName = QStringLiteral("Orvena");

QString method(const char *name)
{
    return QStringLiteral("OrvenaDLLObject::") + QLatin1String(name);
}
} // namespace

OrvenaDLLObject::OrvenaDLLObject(const QStringList &clientNameAndDataDir, QObject *parent)
    : BaseDLLObject(parent)
{
    if (clientNameAndDataDir.size() > 0)
        clientName = clientNameAndDataDir.at(0);
    if (clientNameAndDataDir.size() > 1)
        dataDir = clientNameAndDataDir.at(1);
    init();
}

OrvenaDLLObject::OrvenaDLLObject(QObject *parent) : BaseDLLObject(parent)
{
    clientName = DefaultClientName;
    dataDir = defaultDataDir();
    init();
}

OrvenaDLLObject::~OrvenaDLLObject()
{
    if (dbHandler) {
        const QString name = dbHandler->connectionName();
        delete dbHandler;
        dbHandler = nullptr;
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }
    timeoutTimer.stop();
    if (sqlServerHandler) {
        TemplateUtil<OrvenaSQLServerHandler>::release();
        sqlServerHandler = nullptr;
    }
}

QString OrvenaDLLObject::defaultDataDir()
{
    // The root folder the adapter was first written for ("/Vantiro/") is not
    // writable on Linux; the Vantiro data folder is.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantiro/");
}

void OrvenaDLLObject::init()
{
    medicalLog(4, QStringLiteral("%1 DLL_VERSION=%2").arg(method("init"), DllVersion));
    displayName = tr("Orvena");
    qRegisterMetaType<AreaCodeAreaNameMap>("AreaCodeAreaNameMap");
    qRegisterMetaType<BedInfoList>("BedInfoList");
    qRegisterMetaType<OrvenaInfoList>("OrvenaInfoList");
    qRegisterMetaType<SQLServerReplyInfo>("SQLServerReplyInfo");
    timeoutTimer.setInterval(RequestTimeoutMs);
    timeoutTimer.setSingleShot(true);
    // No record reader and no refresh without a complete configuration.
    readSettingInfo();
    dbHandler = new OrvenaDbHandler(dataPath());
}

bool OrvenaDLLObject::readSettingInfo()
{
    // The configuration file is not read yet: the adapter runs as with an
    // incomplete configuration.
    return false;
}

qint64 OrvenaDLLObject::requestAllAreaBed()
{
    const qint64 linkId = utility.nextLinkId();
    medicalLog(2, QStringLiteral("%1 ; no valid %2 configuration, area list not requested")
                      .arg(method("requestAllAreaBed"), clientName));
    // Answered like a request that failed, after the caller has its link id.
    QMetaObject::invokeMethod(
        this,
        [this, linkId] {
            emit replyUpdateCGIState(0, false);
            emit replyRequestAllAreaBedResult(linkId, false);
        },
        Qt::QueuedConnection);
    return linkId;
}

qint64 OrvenaDLLObject::requestAllAreaData()
{
    const qint64 linkId = utility.nextLinkId();
    medicalLog(2, QStringLiteral("%1 ; no valid %2 configuration, area list not requested")
                      .arg(method("requestAllAreaData"), clientName));
    QMetaObject::invokeMethod(
        this, [this, linkId] { emit replyAllAreaData(linkId, false, AreaCodeAreaNameMap()); },
        Qt::QueuedConnection);
    return linkId;
}

qint64 OrvenaDLLObject::requestBedDataByAreaCode(const QString &areaCode)
{
    const qint64 linkId = utility.nextLinkId();
    medicalLog(2, QStringLiteral("%1 ; no valid %2 configuration, beds of area [%3] not requested")
                      .arg(method("requestBedDataByAreaCode"), clientName, areaCode));
    QMetaObject::invokeMethod(
        this, [this, linkId] { emit replyBedDataByAreaCode(linkId, false, BedInfoList()); },
        Qt::QueuedConnection);
    return linkId;
}

BedInfoList OrvenaDLLObject::getBedInfoListByAreaCode(const QString &areaCode)
{
    return areaBedInfoMap[areaCode];
}

QString OrvenaDLLObject::clientDisplayName()
{
    displayName = tr("Orvena");
    return displayName;
}

QString OrvenaDLLObject::bindStateText(int did)
{
    OrvenaInfo row;
    if (!dbHandler || dbHandler->queryOrvenaInfoByDid(did, row) != MedicalResultCode::Success)
        return QString();
    return tr("Area") + QLatin1Char(':') + row.areaName + QLatin1Char(' ') + tr("Bed") + QLatin1Char(':') +
           row.bedNo + QLatin1Char(' ') + tr("Anamnesis") + QLatin1Char(':') + row.chartNo +
           QLatin1Char(' ') + tr("Name") + QLatin1Char(':') + row.patientName + QLatin1Char(' ');
}

QStringList OrvenaDLLObject::bindStateTextList(int did)
{
    OrvenaInfo row;
    if (!dbHandler || dbHandler->queryOrvenaInfoByDid(did, row) != MedicalResultCode::Success)
        return QStringList();
    return {row.areaCode, row.areaName, row.bedNo, row.chartNo, row.ipdNo, row.patientName};
}

bool OrvenaDLLObject::isBindMedicalDevice(int did)
{
    OrvenaInfo row;
    return dbHandler && dbHandler->queryOrvenaInfoByDid(did, row) == MedicalResultCode::Success &&
           row.bindingEnable;
}

bool OrvenaDLLObject::isNeedNoticeMedicalDeviceOffline(int did)
{
    OrvenaInfo row;
    return dbHandler && dbHandler->queryOrvenaInfoByDid(did, row) == MedicalResultCode::Success &&
           row.warningEnable;
}

void OrvenaDLLObject::getMedicalRecordText(int did)
{
    queryRecord(did, "getMedicalRecordText");
}

void OrvenaDLLObject::getCameraViewMedicalRecordText(int did)
{
    queryRecord(did, "getCameraViewMedicalRecordText");
}

void OrvenaDLLObject::queryRecord(int did, const char *caller)
{
    OrvenaInfo row;
    if (!dbHandler || dbHandler->queryOrvenaInfoByDid(did, row) != MedicalResultCode::Success)
        return;
    if (!sqlServerHandler) {
        // Nowhere to queue the query: answer as the reader answers a query it
        // cannot run, after the caller has returned.
        medicalLog(2, QStringLiteral("%1 ; no Orvena SQL Server connection, record of did=[%2] not queried")
                          .arg(method(caller))
                          .arg(did));
        SQLServerReplyInfo reply;
        reply.queryTime = QDateTime::currentDateTime();
        reply.resultCode = MedicalResultCode::NoConnection;
        reply.did = did;
        reply.medicalRecordText =
            QCoreApplication::translate("OrvenaSQLServerHandler", "Connect Orvena SQL Server failed!");
        reply.cameraViewText = reply.medicalRecordText;
        reply.needRedWarning = true;
        QMetaObject::invokeMethod(
            this, [this, reply] { emit replyConnectSQLServerState(reply); }, Qt::QueuedConnection);
        return;
    }
    sqlServerHandler->enqueueQuery(did, row.chartNo);
}

void OrvenaDLLObject::syncMedicalDataByDidList(QList<int> dids)
{
    OrvenaInfoList rows;
    if (!dbHandler || dbHandler->queryAllOrvenaInfo(rows) != MedicalResultCode::Success)
        return;
    for (const OrvenaInfo &row : qAsConst(rows)) {
        medicalLog(4,
                   QStringLiteral("Orvena Data  did=[%1] areaCode=[%2] areaName=[%3] bedNo=[%4] chartNo=[%5] "
                                  "ipdNo=[%6] patientName=[%7]")
                       .arg(row.did)
                       .arg(row.areaCode, row.areaName, row.bedNo, maskedForLog(row.chartNo),
                            maskedForLog(row.ipdNo), maskedForLog(row.patientName)));
    }
    const QSet<int> keep(dids.cbegin(), dids.cend());
    for (const OrvenaInfo &row : qAsConst(rows)) {
        if (keep.contains(row.did))
            continue;
        const QString text = QStringLiteral("did=[%1] areaCode=[%2] areaName=[%3] bedNo=[%4]")
                                 .arg(row.did)
                                 .arg(row.areaCode, row.areaName, row.bedNo);
        if (dbHandler->deleteItem(row.did) != MedicalResultCode::Success)
            medicalLog(2, QStringLiteral("delete Orvena Data Failed! %1").arg(text));
        else
            medicalLog(4, QStringLiteral("delete Orvena Data  %1").arg(text));
    }
}

void OrvenaDLLObject::handleUpdateConnectSQLServerState(int connectSQLServerResult)
{
    emit replyUpdateConnectSQLServerState(connectSQLServerResult);
}

void OrvenaDLLObject::handleQuerySQLServerRecord(int did, QString medicalRecord)
{
    emit replyQuerySQLServerRecord(did, medicalRecord);
}

void OrvenaDLLObject::handleQuerySQLServerCameraViewRecord(int did, QString cameraViewRecord)
{
    emit replyQuerySQLServerCameraViewRecord(did, cameraViewRecord);
}

void OrvenaDLLObject::handleConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo)
{
    emit replyConnectSQLServerState(sqlServerReplyInfo);
}
