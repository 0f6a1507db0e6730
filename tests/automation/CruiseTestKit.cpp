/*
 * Lets a preset-cruise test drive the real data model and check its result in the database from
 * outside. Devices go in through dataHandler, while SQL statements run over a separate connection
 * that every ModelRig in the process shares. EngineRef holds the cruise engine by acquire and
 * release, and has to let go of it before the rig closes.
 */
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
const DialogTestKit::RawConnection raw(QStringLiteral("cruise-test-raw"));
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
    // The destructor comes through here too, so a rig the test closed itself is closed twice.
    raw.close();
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
    // Both updates find the camera by the did that addDevice has put into device, so they can only
    // follow it.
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
    QSqlQuery query(raw.db());
    return DialogTestKit::RawConnection::run(query, statement, values);
}

// First column of the first row. A failed statement and an empty result both give an invalid
// QVariant, so storedRowCount turns a failed query into 0.
QVariant ModelRig::value(const QString &select, const QVariantList &values)
{
    QSqlQuery query(raw.db());
    if (!DialogTestKit::RawConnection::run(query, select, values) || !query.next())
        return QVariant();
    return query.value(0);
}

// Reads the row with the lowest uid: enable 1 and cruise "x" give "1|x". Further rows for the did
// show only in storedRowCount.
QString ModelRig::storedCruise(int did)
{
    QSqlQuery query(raw.db());
    if (!DialogTestKit::RawConnection::run(
            query, QStringLiteral("SELECT enable, cruise FROM PresetCruise WHERE did = ? ORDER BY uid"),
            {did}) ||
        !query.next())
        return QString();
    return QStringLiteral("%1|%2").arg(query.value(0).toInt()).arg(query.value(1).toString());
}

int ModelRig::storedRowCount(int did)
{
    return value(QStringLiteral("SELECT COUNT(*) FROM PresetCruise WHERE did = ?"), {did}).toInt();
}

// The triggers are part of the database schema, so they also stop the model's own connection. They
// fire per row: an UPDATE or DELETE that matches nothing still succeeds.
bool ModelRig::failCruiseWrites(bool on)
{
    bool ok = true;
    for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
        const QString name = QStringLiteral("fail_cruise_%1").arg(QLatin1String(op));
        // exec stands before "&& ok" so that one failure does not skip the remaining triggers.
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

bool postDevice(int msgType, int subMsgType, const PTZDevice &device)
{
    MsgUtil poster;
    return poster.postDevice(MsgPoster::DataModel, msgType, subMsgType, device);
}

} // namespace CruiseTestKit
