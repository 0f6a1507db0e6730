#include "CruiseTestKit.h"

#include <AccountPassword.h>
#include <GoogleAnalyticsManager.h>
#include <MsgUtil.h>
#include <PTZDevice.h>
#include <TemplateUtil.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

namespace CruiseTestKit {

namespace {
// The form loader loads Qt's Designer plug-ins, among them the web view's,
// which wants shared OpenGL contexts set before the application object.
const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

const QString RawConnection = QStringLiteral("cruise-test-raw");

QSqlDatabase rawDb()
{
    QSqlDatabase db = QSqlDatabase::database(RawConnection, false);
    if (!db.isValid()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), RawConnection);
        db.setDatabaseName(DBManager::databaseFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    }
    if (!db.isOpen())
        db.open();
    return db;
}

void closeRawDb()
{
    {
        QSqlDatabase db = QSqlDatabase::database(RawConnection, false);
        if (db.isValid() && db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(RawConnection);
}

bool runQuery(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant &v : values)
        query.addBindValue(v);
    return query.exec();
}
} // namespace

void initApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
    // The default account's password hash need not be slow here.
    AccountPassword::setIterations(1000);
}

void ModelRig::close()
{
    closeRawDb();
    ModelFileRig::close();
}

int ModelRig::addCamera(const QString &name, const QString &ip, bool authorised)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = ip;
    device.cameraModel = QStringLiteral("VX-20");
    if (!dataHandler || !dataHandler->addDevice(device))
        return -1;
    dataHandler->updatePTZDeviceStatus(device.did, 1);
    dataHandler->updatePTZDeviceAuthCode(device.did, authorised ? DEVICE_AUTH_SUCCESS : DEVICE_AUTH_FAIL, 0);
    return device.did;
}

int ModelRig::addNdiSource(const QString &name)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraModel = QLatin1String(PTZDevice::NdiModel);
    if (!dataHandler || !dataHandler->addDevice(device))
        return -1;
    return device.did;
}

bool ModelRig::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(rawDb());
    return runQuery(query, statement, values);
}

QVariant ModelRig::value(const QString &select, const QVariantList &values)
{
    QSqlQuery query(rawDb());
    if (!runQuery(query, select, values) || !query.next())
        return QVariant();
    return query.value(0);
}

QString ModelRig::storedCruise(int did)
{
    QSqlQuery query(rawDb());
    if (!runQuery(query, QStringLiteral("SELECT enable, cruise FROM PresetCruise WHERE did = ? ORDER BY uid"),
                  {did}) ||
        !query.next())
        return QString();
    return QStringLiteral("%1|%2").arg(query.value(0).toInt()).arg(query.value(1).toString());
}

int ModelRig::storedRowCount(int did)
{
    return value(QStringLiteral("SELECT COUNT(*) FROM PresetCruise WHERE did = ?"), {did}).toInt();
}

bool ModelRig::failCruiseWrites(bool on)
{
    bool ok = true;
    for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
        const QString name = QStringLiteral("fail_cruise_%1").arg(QLatin1String(op));
        ok = exec(on ? QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON PresetCruise BEGIN SELECT "
                                      "RAISE(ABORT, 'refused'); END")
                           .arg(name, QLatin1String(op))
                     : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name)) &&
             ok;
    }
    return ok;
}

EngineRef::EngineRef(int dwellUnitMs)
{
    engine = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
    engine->setDwellUnitMs(dwellUnitMs);
}

EngineRef::~EngineRef()
{
    release();
}

void EngineRef::release()
{
    if (engine)
        TemplateUtil<PresetCruiseHandler>::release(engine);
}

StatsRig::StatsRig()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Braxel"),
              QStringLiteral("Vantiro"))
        .setValue(QStringLiteral("UserDataCollectAgree"), 1);
    gaManager = new GoogleAnalyticsManager();
}

StatsRig::~StatsRig()
{
    delete gaManager;
    gaManager = nullptr;
}

int StatsRig::queued() const
{
    return gaManager ? gaManager->queuedItems() : 0;
}

QList<UsageEvent> usageEvents(const TestLogCapture &capture)
{
    const QString prefix = QStringLiteral("GoogleAnalyticsManager::makeGABody ");
    QList<UsageEvent> events;
    for (const QString &text : capture.texts()) {
        if (!text.startsWith(prefix))
            continue;
        const QJsonObject body = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8()).object();
        const QJsonObject event = body.value(QStringLiteral("events")).toArray().at(0).toObject();
        events.append({event.value(QStringLiteral("name")).toString(),
                       event.value(QStringLiteral("params")).toObject()});
    }
    return events;
}

void whenModal(std::function<void(QWidget *)> action, const char *className)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, className] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || (className && !modal->inherits(className)))
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

bool postDevice(int msgType, int subMsgType, const PTZDevice &device)
{
    MsgUtil poster;
    return poster.postDevice(MsgPoster::DataModel, msgType, subMsgType, device);
}

} // namespace CruiseTestKit
