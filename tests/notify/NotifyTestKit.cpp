/*
 * Backs the notification tests with a real data model, a TLS mail relay, a settable clock and
 * scripted firmware verdicts. ModelRig changes data through the program's own DataHandler and
 * DBManager, while exec() and column() go round them over a second connection. RelayRig::start()
 * makes the program trust its certificate, starts the relay double and stores its URL in the
 * settings. ScriptedVerdicts installs a factory in FirmwareCheckObj, and the objects that factory
 * makes share one mutex-guarded State with the script.
 */
#include "NotifyTestKit.h"

#include <AccountPassword.h>
#include <BraxelNotification.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <FirmwareCheckObj.h>
#include <MsgStruct.h>
#include <MsgUtil.h>
#include <NotifyTls.h>
#include <PTZGroup.h>
#include <TemplateUtil.h>
#include <Util.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdlib>

namespace NotifyTestKit {

namespace {
const DialogTestKit::RawConnection raw(QStringLiteral("notify-test-raw"));

// Builds the text form in which a group keeps its members: {3, 7} gives "3,7" and an empty list
// gives an empty string.
QString joinIds(const QList<int> &ids)
{
    QStringList texts;
    for (const int id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}
} // namespace

void initApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
    // The default account's password hash need not be slow here.
    AccountPassword::setIterations(1000);
}

// ---- ModelRig ----

void ModelRig::close()
{
    raw.close();
    ModelFileRig::close();
}

// Deletes through the second connection in one transaction, then reloads the model's three lists,
// which would otherwise still hold the deleted rows. It returns false when the model is not open,
// when a statement fails or when a device is left in the list.
bool ModelRig::reset()
{
    if (!dbManager || !dataHandler)
        return false;
    bool ok = raw.db().transaction();
    // exec() stands before "&& ok", so the remaining tables are still emptied after one failure
    // and ok remembers it. The commit below is written the same way.
    for (const char *table : {"SysNotiDeviceMap", "SysNotiGroupMap", "SystemNotification", "deviceOrder",
                              "deviceGroup", "Device"})
        ok = exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))) && ok;
    ok = raw.db().commit() && ok;
    dataHandler->loadDeviceList();
    dataHandler->loadGroupList();
    dataHandler->loadOrderList();
    return ok && dataHandler->getPTZDeviceList().isEmpty();
}

int ModelRig::addCamera(const QString &name, const QString &ip)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = ip;
    device.cameraModel = QStringLiteral("VX-20");
    if (!dataHandler || !dataHandler->addDevice(device))
        return -1;
    // Status and authorisation are set only after addDevice() has succeeded, because both calls
    // need the did.
    dataHandler->updatePTZDeviceStatus(device.did, 1);
    dataHandler->updatePTZDeviceAuthCode(device.did, DEVICE_AUTH_SUCCESS, 0);
    return device.did;
}

int ModelRig::addNdiSource(const QString &name)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = QStringLiteral("10.9.9.9");
    device.cameraModel = QLatin1String(PTZDevice::NdiModel);
    if (!dataHandler || !dataHandler->addDevice(device))
        return -1;
    dataHandler->updatePTZDeviceStatus(device.did, 1);
    return device.did;
}

int ModelRig::addGroup(const QString &name, const QList<int> &dids)
{
    PTZGroup group;
    group.groupName = name;
    group.ownCamera = joinIds(dids);
    if (!dataHandler || !dataHandler->addGroup(group))
        return -1;
    return group.gid;
}

// Reads the stored group first, so that only its member list changes.
bool ModelRig::setGroupMembers(int gid, const QList<int> &dids)
{
    PTZGroup group;
    if (!dataHandler || !dataHandler->getPTZGroupData(gid, group))
        return false;
    group.ownCamera = joinIds(dids);
    return dataHandler->modifyGroup(group);
}

// The rule is a copy, so the caller's object gets no sid and has to take it from the return value.
int ModelRig::storeRule(BraxelNotification rule, const QList<int> &ids)
{
    if (!dbManager || dbManager->createSysNotiLink(rule, ids) != DB_OK)
        return -1;
    return rule.sid;
}

bool ModelRig::setStatus(int did, int status)
{
    if (!dataHandler || !dataHandler->updatePTZDeviceStatus(did, status))
        return false;
    return postChange(did, DeviceChangeList::ChangeStatus);
}

// The posted record is read from the model at this moment, which is why setStatus() updates the
// model before it calls this.
bool ModelRig::postChange(int did, int changes)
{
    PTZDevice device;
    if (!dataHandler || !dataHandler->getPTZDeviceData(did, device))
        return false;
    MsgUtil poster;
    return poster.postDevice(MsgPoster::DataModel, MsgKind::DeviceState, changes, device);
}

void ModelRig::forgetDevice(int did)
{
    PTZDevice device;
    if (dataHandler && dataHandler->getPTZDeviceData(did, device))
        dataHandler->updateDeviceToList(EditDelete, device);
}

bool ModelRig::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery query(raw.db());
    return DialogTestKit::RawConnection::run(query, statement, values);
}

// A failed statement gives an empty list, just as a query without rows does.
QVariantList ModelRig::column(const QString &select, const QVariantList &values)
{
    QVariantList result;
    QSqlQuery query(raw.db());
    if (!DialogTestKit::RawConnection::run(query, select, values))
        return result;
    while (query.next())
        result << query.value(0);
    return result;
}

// For table "Device" the triggers are fail_Device_INSERT, fail_Device_UPDATE and
// fail_Device_DELETE. Switching on twice returns false, since the triggers exist already;
// switching off may be repeated.
bool ModelRig::failWrites(const QString &table, bool on)
{
    bool ok = true;
    for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
        const QString name = QStringLiteral("fail_%1_%2").arg(table, QLatin1String(op));
        ok = exec(on ? QStringLiteral(
                           "CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                           .arg(name, QLatin1String(op), table)
                     : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name)) &&
             ok;
    }
    return ok;
}

// ---- RelayRig ----

bool RelayRig::start(QString *error)
{
    // The certificate is made on the first start and reused by later ones, whereas the relay
    // double is replaced each time, so earlier mails are gone.
    if (certificate.certificate().isNull() && !certificate.create(QStringLiteral("127.0.0.2"))) {
        *error = QStringLiteral("openssl could not make a certificate");
        return false;
    }
    NotifyTls::setExtraCaCertificates({certificate.certificate()});
    double_.reset(new MailRelayDouble);
    if (!double_->setTls(certificate.certificateFile(), certificate.keyFile(), error) ||
        !double_->listen(QHostAddress(QStringLiteral("127.0.0.2")), 0, error))
        return false;
    // Port 0 leaves the choice of port to the system, so the URL is written only once listen() has
    // succeeded.
    Util::writeSettingString(QStringLiteral("SystemNotification"), QStringLiteral("MailRelayUrl"),
                             double_->baseUrl());
    return true;
}

QStringList RelayRig::mails() const
{
    QStringList result;
    if (!double_)
        return result;
    for (const QJsonObject &mail : double_->mails())
        result << QStringLiteral("%1|%2|%3")
                      .arg(mail.value(QStringLiteral("functionType")).toString(),
                           mail.value(QStringLiteral("recipient")).toString(),
                           mail.value(QStringLiteral("contentString")).toString());
    return result;
}

QList<QByteArray> RelayRig::bodies() const
{
    QList<QByteArray> result;
    if (!double_)
        return result;
    for (const HttpRequest &request : double_->requests())
        result << request.body;
    return result;
}

bool RelayRig::waitForMails(int count, int timeoutMs) const
{
    return double_ && double_->waitForMails(count, timeoutMs);
}

// ---- clock and zone ----

NotificationTiming ManualClock::timing(int offlineDelayMs, int verdictDelayMs, int failureWindowMs) const
{
    NotificationTiming t;
    // Reads the clock at each call, so a later set() takes effect at once. The lambda keeps a
    // pointer to this clock, which must outlive whatever holds the timing.
    t.now = [this] { return now; };
    t.offlineDelayMs = offlineDelayMs;
    t.verdictDelayMs = verdictDelayMs;
    t.failureWindowMs = failureWindowMs;
    return t;
}

QDateTime at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODate);
}

// ---- ScriptedVerdicts ----

struct ScriptedVerdicts::State
{
    mutable QMutex mutex;
    QSet<int> updatable;
    int finishAfterMs = 0;
    int made = 0;
    DeviceList lastDevices;
};

namespace {
// The device list and the delay are fixed when the object is made, but the updatable set is read
// from the shared state at each question. setUpdatable() therefore also changes the answers of
// existing objects, while setFinishAfterMs() does not.
class ScriptedVerdictObject : public FirmwareVerdictSource
{
public:
    ScriptedVerdictObject(std::shared_ptr<ScriptedVerdicts::State> s, const DeviceList &devices, int finishMs)
        : state(std::move(s)), listed(devices), finishAfterMs(finishMs)
    {
        age.start();
    }
    bool isReadyToUpdate(const PTZDevice &device) override
    {
        if (!isEvaluationFinished())
            return false;
        bool known = false;
        for (const PTZDevice &d : listed)
            known = known || d.did == device.did;
        QMutexLocker lock(&state->mutex);
        return known && state->updatable.contains(device.did);
    }
    bool isEvaluationFinished() const override
    {
        // With 0 this is true from the start; a negative value never finishes.
        return finishAfterMs >= 0 && age.elapsed() >= finishAfterMs;
    }

private:
    std::shared_ptr<ScriptedVerdicts::State> state;
    DeviceList listed;
    int finishAfterMs;
    QElapsedTimer age;
};
} // namespace

ScriptedVerdicts::ScriptedVerdicts() : state(std::make_shared<State>())
{
    // The factory holds only a weak reference, so it does not keep the state alive and returns a
    // null pointer once the script is gone.
    std::weak_ptr<State> weak = state;
    FirmwareCheckObj::setVerdictFactory([weak](const DeviceList &devices) {
        std::unique_ptr<FirmwareVerdictSource> made;
        if (const std::shared_ptr<State> s = weak.lock()) {
            int finishMs = 0;
            {
                QMutexLocker lock(&s->mutex);
                ++s->made;
                s->lastDevices = devices;
                finishMs = s->finishAfterMs;
            }
            made.reset(new ScriptedVerdictObject(s, devices, finishMs));
        }
        return made;
    });
}

ScriptedVerdicts::~ScriptedVerdicts()
{
    // Clears whichever factory is installed, even that of a newer ScriptedVerdicts, so one must be
    // destroyed before the next is made.
    FirmwareCheckObj::setVerdictFactory(FirmwareVerdictFactory());
}

void ScriptedVerdicts::setUpdatable(const QSet<int> &dids)
{
    QMutexLocker lock(&state->mutex);
    state->updatable = dids;
}

void ScriptedVerdicts::setFinishAfterMs(int ms)
{
    QMutexLocker lock(&state->mutex);
    state->finishAfterMs = ms;
}

int ScriptedVerdicts::made() const
{
    QMutexLocker lock(&state->mutex);
    return state->made;
}

DeviceList ScriptedVerdicts::lastDevices() const
{
    QMutexLocker lock(&state->mutex);
    return state->lastDevices;
}

} // namespace NotifyTestKit
