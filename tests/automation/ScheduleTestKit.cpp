/*
 * Puts cameras, groups and schedules into storage through the program's own classes and reads the
 * engine's tasks back as text. Cameras are stored before a group that lists them, since the group
 * names them by the did that storing returned. The store helpers give -1 when the target is null
 * or refuses the record.
 */
#include "ScheduleTestKit.h"

#include <DBManager.h>
#include <DataHandler.h>
#include <PTZGroup.h>
#include <ScheduleTask.h>
#include <Scheduling.h>

#include <QStringList>

#include <algorithm>

namespace ScheduleTestKit {

QDateTime at(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs);
}

int addDevice(DataHandler *model, PTZDevice device, const CameraState &state)
{
    // The argument is a local copy and its did is read after the call, so the caller's own record
    // keeps the did it had.
    if (!model || !model->addDevice(device))
        return -1;
    model->updatePTZDeviceStatus(device.did, state.status);
    model->updatePTZDeviceHostNameStatus(device.did, state.hostNameType);
    model->updatePTZDeviceIPConflict(device.did, state.ipConflict);
    return device.did;
}

PTZDevice cameraRecord(const QString &name, const QString &ip, const QString &mac)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = ip;
    device.cameraMAC = mac;
    device.cameraModel = QStringLiteral("VX-20");
    device.hostName = name.toLower();
    return device;
}

int addGroup(DataHandler *model, const QString &name, const QList<int> &dids)
{
    PTZGroup group;
    group.groupName = name;
    QStringList members;
    for (const int did : dids)
        members << QString::number(did);
    // Dids 3 and 7 become the text "3,7"; an empty list gives an empty text.
    group.ownCamera = members.join(QLatin1Char(','));
    if (!model || !model->addGroup(group))
        return -1;
    return group.gid;
}

BraxelSchedule wednesdayPowerOn()
{
    BraxelSchedule s;
    s.onTime = QStringLiteral("08:00");
    s.isPowerOn = true;
    s.isWed = true;
    s.scheduleObject = BraxelSchedule::ObjectAllDevices;
    return s;
}

int storeSchedule(DBManager *db, BraxelSchedule schedule, const QList<int> &ids)
{
    if (!db || db->createScheduleLink(schedule, ids) != DB_OK)
        return -1;
    return schedule.sid;
}

QStringList taskSummary(const Scheduling &engine)
{
    QStringList result;
    for (const ScheduleTask *task : engine.getTaskItems()) {
        // Sorted so that the text does not depend on the order in which the ids come out.
        QList<int> ids = task->getDeviceIds().values();
        std::sort(ids.begin(), ids.end());
        QStringList idTexts;
        for (const int id : ids)
            idTexts << QString::number(id);
        result << QStringLiteral("%1 sid=%2 %3 ms [%4]%5")
                      .arg(ScheduleTask::typeName(task->getTaskType()))
                      .arg(task->getSchedule().sid)
                      .arg(task->intervalMs())
                      .arg(idTexts.join(QLatin1Char(',')))
                      .arg(task->isArmed() ? QString() : QStringLiteral(" fired"));
    }
    return result;
}

bool failWrites(CruiseTestKit::ModelRig &rig, const QString &table, const QString &operation, bool on)
{
    // The name is built from table and operation, so switching off finds the trigger that
    // switching on made. SQLite refuses to create the same trigger twice, while lifting one that
    // is absent is no error.
    const QString name = QStringLiteral("fail_%1_%2").arg(table, operation);
    return rig.exec(on ? QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, "
                                        "'refused'); END")
                             .arg(name, operation, table)
                       : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(name));
}

} // namespace ScheduleTestKit
