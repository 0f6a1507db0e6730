/*
 * Keeps the stored schedules in memory and derives from them the timed tasks of the current date.
 * Construction loads the list once; after that a rebuild runs from resetSchedule through
 * rebuildTaskItems and scheduleToday down to createTaskItem, which drops a time that is unreadable
 * or already past. Edits from the dialog go to the database first and touch schedules and
 * taskItems only when that write succeeded. Device and group deletions change the list and then
 * rebuild everything. taskItems owns its tasks, so code that replaces them has to delete the old
 * ones.
 */
#include "Scheduling.h"

#include "DialogScheduling.h"
#include "ScheduleTask.h"

#include <AppLog.h>
#include <DBManager.h>
#include <DeviceList.h>
#include <EditType.h>
#include <MsgHandler.h>
#include <MsgReciverObj.h>
#include <PTZDevice.h>
#include <PTZGroup.h>
#include <TargetEntries.h>
#include <TemplateUtil.h>

#include <QRegularExpression>
#include <QTime>

namespace {
const char *const Tag = "Scheduling";
const char *const DateFormat = "yyyy-MM-dd";

// A stored time must read "hh:mm", 00-23 and 00-59.
bool parseTaskTime(const QString &text, QTime &out)
{
    // Two digits are required on both sides: "07:05" gives 7 and 5, while "7:05" and "24:00" do
    // not match and leave out untouched. The captures are digits within range, so neither toInt
    // can fail.
    static const QRegularExpression form(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    out = QTime(match.captured(1).toInt(), match.captured(2).toInt());
    return true;
}

// The moment a task of that date and time runs. A time the clock skips that
// day (it is put forward) runs at the first minute after the gap; invalid
// when the rest of the day has none.
QDateTime taskMoment(const QDate &date, const QTime &time)
{
    // Each retry counts from the original time. With a gap from 02:00 to 03:00, 02:30 fails for 29
    // more minutes and becomes 03:00. QTime wraps at midnight, so a later value smaller than time
    // means the day is used up; that also ends the loop for an invalid date.
    QDateTime moment(date, time);
    for (int minutes = 1; !moment.isValid(); ++minutes) {
        const QTime later = time.addSecs(60 * minutes);
        if (later < time)
            return QDateTime();
        moment = QDateTime(date, later);
    }
    return moment;
}

// A stored text as a log line may show it.
QString printable(const QString &text)
{
    // At most 40 characters are kept, and a line break or other control character becomes "?", so
    // one stored text cannot spread over several log lines.
    QString shown = text.left(40);
    for (QChar &c : shown) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return shown;
}

// Takes Qt's numbering, Monday 1 to Sunday 7. An invalid date reports day 0 and so matches no
// weekday.
bool weekdayFlag(const BraxelSchedule &s, int dayOfWeek)
{
    switch (dayOfWeek) {
    case 1:
        return s.isMon;
    case 2:
        return s.isTue;
    case 3:
        return s.isWed;
    case 4:
        return s.isThu;
    case 5:
        return s.isFri;
    case 6:
        return s.isSat;
    case 7:
        return s.isSun;
    default:
        return false;
    }
}
} // namespace

Scheduling::Scheduling(DBManager *manager, QObject *parent) : QObject(parent), dbManager(manager)
{
    construct();
}

// An empty source is replaced by the system clock, because clock() is called without a check
// wherever the time is needed.
Scheduling::Scheduling(DBManager *manager, const ScheduleClock &source, QObject *parent)
    : QObject(parent), dbManager(manager), clock(source ? source : ScheduleClock(scheduleSystemNow))
{
    construct();
}

void Scheduling::registerMetaTypes()
{
    // The names let these types travel as arguments of queued signals; QList<int> is the target
    // list in signalModifyFinish.
    registerMsgStructMetaType();
    qRegisterMetaType<BraxelSchedule>("BraxelSchedule");
    qRegisterMetaType<ScheduleEntry>("ScheduleEntry");
    qRegisterMetaType<QList<int>>("QList<int>");
}

void Scheduling::construct()
{
    registerMetaTypes();

    // The bus handler taken here is given back by the release in the destructor. The receiver is
    // put on its thread before that thread starts.
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();
    receiverThread.setObjectName(QLatin1String(Tag));
    msgReceiver = new MsgReciverObj(QLatin1String(Tag));
    msgReceiver->listenOn(&receiverThread);
    receiverThread.start();
    connect(msgReceiver, &MsgReciverObj::emitGetMsgNotify, this, &Scheduling::handleMsgStructNotify);

    midnightTimer.setSingleShot(true);
    // A coarse timer may fire a little before midnight; precise keeps it close.
    midnightTimer.setTimerType(Qt::PreciseTimer);
    connect(&midnightTimer, &QTimer::timeout, this, &Scheduling::handleMidnightTimeout);

    // The list has to be loaded before the reset, since the reset builds the tasks from schedules.
    loadSchedules();
    resetSchedule();
}

Scheduling::~Scheduling()
{
    // Set before anything is torn down, so that handleMsgStructNotify returns early from here on.
    closing = true;
    midnightTimer.stop();
    qDeleteAll(taskItems);
    taskItems.clear();
    if (msgHandler)
        TemplateUtil<MsgHandler>::release(msgHandler);
    // The receiver is deleted only after wait() has returned: by then its thread has no running
    // event loop that could still deliver something to it.
    receiverThread.quit();
    receiverThread.wait();
    delete msgReceiver;
    msgReceiver = nullptr;
    // The dialog may still be open at this point. The QPointer is null when it is already gone,
    // and deleting null does nothing.
    delete schedulingDialog.data();
}

DialogScheduling *Scheduling::getSchedulingDialog() const
{
    return schedulingDialog.data();
}

void Scheduling::showSchedulingDialog(QList<PTZGroup> groups, DeviceList devices)
{
    // At most one dialog is tracked, so one left from an earlier call goes first.
    delete schedulingDialog.data();
    auto *dialog = new DialogScheduling(nullptr);
    schedulingDialog = dialog;
    dialog->setScheduleList(schedules, groups, devices);
    connect(dialog, &DialogScheduling::signalModify, this, &Scheduling::handleScheduleModify);
    connect(this, &Scheduling::signalModifyFinish, dialog, &DialogScheduling::handleModifyFinish);
    connect(dialog, &DialogScheduling::signalSchdeuleEnableChange, this,
            &Scheduling::handleSchdeuleEnableChange);
    connect(this, &Scheduling::signalEnableChangeFinish, dialog, &DialogScheduling::handleEnableChangeFinish);
    dialog->initTable();
    // exec() blocks this call but runs its own event loop, so bus notices, the midnight timer and
    // the dialog's edits are still handled meanwhile. The signals therefore have to be connected
    // before it.
    dialog->exec();
    // Whoever ended the run may have deleted the dialog already.
    delete schedulingDialog.data();
    schedulingDialog = nullptr;
}

void Scheduling::loadSchedules()
{
    const QString where = QStringLiteral("Scheduling::loadSchedules");
    if (!dbManager) {
        appLog(2, QStringLiteral("%1 ; no database manager ; no schedules").arg(where));
        return;
    }
    QList<BraxelSchedule> records;
    ScheduleMap groupMap;
    ScheduleMap deviceMap;
    // A failed query is logged and does not stop the load: the other reads still run, and the
    // entries are built from whatever the three containers hold.
    if (dbManager->queryAllSchedule(records) != DB_OK)
        appLog(2, QStringLiteral("%1 ; queryAllSchedule failed").arg(where));
    if (dbManager->queryScheduleGroupMap(groupMap) != DB_OK)
        appLog(2, QStringLiteral("%1 ; queryScheduleGroupMap failed").arg(where));
    if (dbManager->queryScheduleDeviceMap(deviceMap) != DB_OK)
        appLog(2, QStringLiteral("%1 ; queryScheduleDeviceMap failed").arg(where));
    schedules.append(TargetEntries::fromRecords<ScheduleListTraits>(records, groupMap, deviceMap));
}

void Scheduling::fireMidnightNow()
{
    // Only a running timer is shortened. armedDate and nextMidnight stay as they are, so
    // handleMidnightTimeout still compares the clock with the real midnight.
    if (midnightTimer.isActive())
        midnightTimer.start(0);
}

void Scheduling::resetSchedule()
{
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("Scheduling::resetSchedule")));
    armMidnightTimer(clock());
    rebuildTaskItems();
}

void Scheduling::armMidnightTimer(const QDateTime &now)
{
    // Remembers the date as well as the midnight, because handleMidnightTimeout needs both to tell
    // an early expiry from a changed clock.
    armedDate = now.date();
    // startOfDay also gives the first moment of a day whose 00:00 the clock skips.
    nextMidnight = armedDate.addDays(1).startOfDay();
    // Armed at 23:59:30, the timer gets 30000 ms. The bounds keep the value from being negative
    // and within int: 48 hours are 172800000 ms, far below the int limit of about 2147 million.
    midnightTimer.start(int(qBound<qint64>(0, now.msecsTo(nextMidnight), 48LL * 3600 * 1000)));
}

void Scheduling::handleMidnightTimeout()
{
    const QDateTime now = clock();
    // Both conditions are needed. An expiry 400 ms early on the armed date waits another 400 ms,
    // but a clock that was set to a different date, even an earlier one, falls through to a full
    // reset, because the present tasks belong to the wrong day.
    if (now.date() == armedDate && now < nextMidnight) {
        // Fired early (the wall clock and the timer's clock drift apart):
        // wait for the rest, today's tasks stay.
        const qint64 rest = now.msecsTo(nextMidnight);
        appLog(7, QStringLiteral("%1 ; midnight not reached ; re-armed %2 ms")
                      .arg(QStringLiteral("Scheduling::handleMidnightTimeout"))
                      .arg(rest));
        midnightTimer.start(int(rest));
        return;
    }
    resetSchedule();
}

void Scheduling::rebuildTaskItems()
{
    // All old tasks go before new ones are made, otherwise a schedule would act twice. Tasks whose
    // time has passed today do not come back, since createTaskItem drops them.
    qDeleteAll(taskItems);
    taskItems.clear();
    // The cache lives on this stack frame, so rebuildCache must be null again before the function
    // returns. Edits outside a rebuild find it null and read the database afresh.
    TargetCache cache;
    rebuildCache = &cache;
    const QList<ScheduleEntry> entries = schedules;
    for (const ScheduleEntry &entry : entries)
        scheduleToday(entry);
    rebuildCache = nullptr;
}

QSet<int> Scheduling::allDeviceIds()
{
    // allRead is separate from the set because an empty result is a valid answer too and must not
    // cause another query.
    if (rebuildCache && rebuildCache->allRead)
        return rebuildCache->all;
    QSet<int> ids;
    DeviceList all;
    if (dbManager && dbManager->queryAllDevice(all)) {
        for (const PTZDevice &device : qAsConst(all))
            ids.insert(device.did);
    }
    // A failed read is cached as an empty set as well, so the database is asked once per rebuild
    // whatever the outcome.
    if (rebuildCache) {
        rebuildCache->allRead = true;
        rebuildCache->all = ids;
    }
    return ids;
}

QSet<int> Scheduling::groupDeviceIds(int gid)
{
    if (rebuildCache) {
        const auto cached = rebuildCache->groups.constFind(gid);
        // Tests for the key and not for a filled set, so a group without devices also counts as
        // read.
        if (cached != rebuildCache->groups.constEnd())
            return cached.value();
    }
    QSet<int> ids;
    if (dbManager) {
        const DeviceList members = dbManager->queryGroupDevices(gid);
        for (const PTZDevice &device : members)
            ids.insert(device.did);
    }
    if (rebuildCache)
        rebuildCache->groups.insert(gid, ids);
    return ids;
}

void Scheduling::scheduleToday(ScheduleEntry entry)
{
    const QDate today = clock().date();
    // The trailing space joins date and time into "yyyy-MM-dd hh:mm" for the log; createTaskItem
    // trims it off again before parsing the date.
    const QString dateText = today.toString(QLatin1String(DateFormat)) + QLatin1Char(' ');
    if (!entry.schedule.isEnable || !weekdayFlag(entry.schedule, today.dayOfWeek()))
        return;
    createTaskItems(dateText, entry);
}

void Scheduling::createTaskItems(QString dateText, ScheduleEntry entry)
{
    const BraxelSchedule &s = entry.schedule;
    // Resolved once and handed to each task of the schedule. A set drops ids that are listed
    // twice, so a device is not addressed twice by one task.
    QSet<int> deviceIds;
    switch (s.scheduleObject) {
    case BraxelSchedule::ObjectGroups:
        // A camera in two of the groups is one target.
        for (const int gid : qAsConst(entry.ids))
            deviceIds.unite(groupDeviceIds(gid));
        break;
    case BraxelSchedule::ObjectDevices:
        for (const int did : qAsConst(entry.ids))
            deviceIds.insert(did);
        break;
    case BraxelSchedule::ObjectAllDevices:
        deviceIds = allDeviceIds();
        break;
    default:
        // Acting on every camera for an unknown kind would be a guess.
        appLog(2, QStringLiteral("%1 ; sid = %2 ; unknown scheduleObject %3 ; no task")
                      .arg(QStringLiteral("Scheduling::createTaskItems"))
                      .arg(s.sid)
                      .arg(s.scheduleObject));
        return;
    }

    // An action needs both its flag and a time text. One schedule can thus give zero to three
    // tasks, all with the same sid.
    if (!s.rebootTime.isEmpty() && s.isReboot)
        createTaskItem(ScheduleTaskReboot, dateText, s, deviceIds);
    if (!s.onTime.isEmpty() && s.isPowerOn)
        createTaskItem(ScheduleTaskPowerOn, dateText, s, deviceIds);
    if (!s.offTime.isEmpty() && s.isPowerOff)
        createTaskItem(ScheduleTaskPowerOff, dateText, s, deviceIds);
}

void Scheduling::createTaskItem(int taskType, QString dateText, BraxelSchedule schedule, QSet<int> deviceIds)
{
    const QString where = QStringLiteral("Scheduling::createTaskItem");
    const QString typeName = ScheduleTask::typeName(taskType);
    // Any type other than reboot and power on takes the off time, so a new task type needs its own
    // branch here. The reference stays valid because schedule is this function's own copy.
    const QString &time = taskType == ScheduleTaskReboot    ? schedule.rebootTime
                          : taskType == ScheduleTaskPowerOn ? schedule.onTime
                                                            : schedule.offTime;
    const QString timeText = dateText + time;

    // An unreadable time would count down 0 and run at once at every rebuild.
    QTime clockTime;
    if (!parseTaskTime(time, clockTime)) {
        appLog(2, QStringLiteral("%1 ; invalid time ; sid = %2 ; TaskType: %3 ; text = \"%4\" ; no task")
                      .arg(where, QString::number(schedule.sid), typeName, printable(time)));
        return;
    }
    // The format has no room for the space that scheduleToday appended, hence the trim.
    const QDate date = QDate::fromString(dateText.trimmed(), QLatin1String(DateFormat));
    const QDateTime taskTime = taskMoment(date, clockTime);
    if (!taskTime.isValid()) {
        appLog(2, QStringLiteral("%1 ; TaskType: %2 ; %3 ; no such local time ; no task")
                      .arg(where, typeName, timeText));
        return;
    }
    if (taskTime.time() != clockTime)
        appLog(4, QStringLiteral("%1 ; TaskType: %2 ; %3 ; the clock skips this time ; runs at %4")
                      .arg(where, typeName, timeText, taskTime.time().toString(QStringLiteral("hh:mm"))));

    // Whole seconds, counted towards zero: less than a second late still runs.
    const qint32 countDown = qint32(clock().secsTo(taskTime));
    // This check keeps a rebuild from repeating the morning: at 09:00 a task for 07:30 counts
    // -5400 and is dropped. A count of 0 still passes.
    if (countDown < 0) {
        appLog(4, QStringLiteral("%1 ; expired; TaskType: %2 ; %3 ; countDownSec: %4")
                      .arg(where, typeName, timeText, QString::number(countDown)));
        return;
    }
    appLog(4, QStringLiteral("%1 ; TaskType: %2 ; %3 ; countDownSec: %4")
                  .arg(where, typeName, timeText, QString::number(countDown)));
    auto *task = new ScheduleTask(taskType, schedule, deviceIds);
    task->setClock(clock);
    // Seconds become milliseconds. The target lies on the current date, so even a day of 25 hours
    // gives only 90000000, which fits an int.
    task->arm(countDown * 1000);
    taskItems.append(task);
}

void Scheduling::removeTaskItems(int sid)
{
    // Runs backwards because takeAt moves the later items down, and those have been visited
    // already. It does not stop at the first hit, since a schedule can have several tasks.
    for (int i = taskItems.size() - 1; i >= 0; --i) {
        if (taskItems.at(i)->getSchedule().sid == sid)
            delete taskItems.takeAt(i);
    }
}

// Callers treat a negative result as an unknown sid.
int Scheduling::indexOfSid(int sid) const
{
    return TargetEntries::indexOfSid<ScheduleListTraits>(schedules, sid);
}

void Scheduling::handleMsgStructNotify(MsgStruct &msgData)
{
    // A notice queued before destruction began finds the bus already given back.
    if (closing || !msgHandler)
        return;
    const char *where = "Scheduling::handleMsgStructNotify";
    // Every path after a successful accquireData has to reach releaseData at the end. The data
    // pointer is read only between the two, so an early return added there would skip the release.
    if (!msgHandler->accquireData(msgData.msgId)) {
        appLog(2, "%s ; msgHandler->accquireData(%d) false !!", where, msgData.msgId);
        return;
    }
    appLog(7, "%s handleMsgStructNotify %d", where, msgData.msgId);

    // The message type decides what the untyped data pointer is cast to, so the type must be
    // checked before the cast. Only the id is taken from the object.
    if (msgData.subMsgType == EditDelete && msgData.data) {
        if (msgData.msgType == MsgKind::DeviceEdit)
            handleDeviceDeleted(static_cast<const PTZDevice *>(msgData.data)->did);
        else if (msgData.msgType == MsgKind::GroupEdit)
            handleGroupDeleted(static_cast<const PTZGroup *>(msgData.data)->gid);
    }
    // The open list dialog keeps its device copy, which its editor reads, current.
    if (msgData.msgType == MsgKind::DeviceState && msgData.data && schedulingDialog)
        schedulingDialog->updateDevice(msgData);

    appLog(7, "%s msgHandler->releaseData %d", where, msgData.msgId);
    msgHandler->releaseData(msgData.msgId);
}

void Scheduling::handleDeviceDeleted(int did)
{
    if (dbManager && dbManager->deleteScheduleDeviceMapByDid(did) != DB_OK)
        appLog(2, QStringLiteral("%1 ; did = %2 ; deleteScheduleDeviceMapByDid failed")
                      .arg(QStringLiteral("Scheduling::handleMsgStructNotify"))
                      .arg(did));
    // The device is gone whatever the table says: a stale row only names an
    // id that is skipped.
    TargetEntries::removeTarget<ScheduleListTraits>(schedules, BraxelSchedule::ObjectDevices, did);
    // All schedules are rebuilt, not just those naming the device, because group and all-device
    // targets may have included it too.
    resetSchedule();
}

void Scheduling::handleGroupDeleted(int gid)
{
    if (dbManager && dbManager->deleteScheduleGroupMapByGid(gid) != DB_OK)
        appLog(2, QStringLiteral("%1 ; gid = %2 ; deleteScheduleGroupMapByGid failed")
                      .arg(QStringLiteral("Scheduling::handleMsgStructNotify"))
                      .arg(gid));
    // Has to come before the reset, or the rebuild would query the members of the deleted group.
    TargetEntries::removeTarget<ScheduleListTraits>(schedules, BraxelSchedule::ObjectGroups, gid);
    resetSchedule();
}

void Scheduling::handleScheduleModify(int modifyType, BraxelSchedule inputSchedule, QList<int> inputList)
{
    const QString where = QStringLiteral("Scheduling::handleScheduleModify");
    bool ok = true;
    if (modifyType == 0) {
        // Without a database manager the change counts as refused, so the caller still gets its
        // answer with ok false.
        const int result =
            dbManager ? dbManager->createScheduleLink(inputSchedule, inputList) : int(DB_ERR_INVALID_PARAM);
        ok = result == DB_OK;
        if (ok) {
            schedules.append(ScheduleEntry{inputSchedule, inputList});
            // Only the new schedule gets tasks; those of the other schedules keep running
            // untouched.
            scheduleToday(schedules.constLast());
        } else {
            appLog(2, QStringLiteral("%1 ; add ; createScheduleLink failed ; result = %2 ; nothing changed")
                          .arg(where)
                          .arg(result));
        }
    } else if (modifyType == 1) {
        // Map rows and the row in one transaction: a failure leaves the old ones.
        const int result =
            dbManager ? dbManager->modifyScheduleLink(inputSchedule, inputList) : int(DB_ERR_INVALID_PARAM);
        ok = result == DB_OK;
        if (ok) {
            const int index = indexOfSid(inputSchedule.sid);
            if (index >= 0) {
                schedules[index] = ScheduleEntry{inputSchedule, inputList};
                // The order matters: old and new tasks carry the same sid, so removing after
                // scheduling would delete the new ones as well.
                removeTaskItems(inputSchedule.sid);
                scheduleToday(schedules.at(index));
            }
        } else {
            appLog(2, QStringLiteral("%1 ; modify ; sid = %2 ; modifyScheduleLink failed ; result = %3 ; "
                                     "nothing changed")
                          .arg(where)
                          .arg(inputSchedule.sid)
                          .arg(result));
        }
    } else {
        // An sid that is not in the list leaves ok true: deleting something already gone is
        // reported as done, and leftover tasks of that sid are still cleared.
        const int index = indexOfSid(inputSchedule.sid);
        if (index >= 0) {
            const int result = dbManager ? dbManager->deleteSchedule(schedules.at(index).schedule)
                                         : int(DB_ERR_INVALID_PARAM);
            ok = result == DB_OK;
            if (ok)
                schedules.removeAt(index);
            else
                appLog(2, QStringLiteral("%1 ; delete ; sid = %2 ; deleteSchedule failed ; result = %3 ; "
                                         "nothing changed")
                              .arg(where)
                              .arg(inputSchedule.sid)
                              .arg(result));
        }
        if (ok)
            removeTaskItems(inputSchedule.sid);
    }
    // Sent on failure as well, so the dialog gets an answer to every request.
    emit signalModifyFinish(modifyType, inputSchedule, inputList, ok);
}

void Scheduling::handleSchdeuleEnableChange(int sid, bool isEnable)
{
    const QString where = QStringLiteral("Scheduling::handleSchdeuleEnableChange");
    const int index = indexOfSid(sid);
    if (index < 0) {
        appLog(2, QStringLiteral("%1 ; idx < 0").arg(where));
        return;
    }
    // Works on a copy, so a refused write leaves the entry in the list with its old flag.
    ScheduleEntry changed = schedules.at(index);
    changed.schedule.isEnable = isEnable;
    const int result = dbManager ? dbManager->writeScheduleData(changed.schedule) : int(DB_ERR_INVALID_PARAM);
    const bool ok = result == DB_OK;
    if (ok) {
        schedules[index] = changed;
        // Removing first also covers a repeated enable, which would otherwise add a second set of
        // tasks.
        removeTaskItems(sid);
        if (isEnable)
            scheduleToday(changed);
    } else {
        appLog(2, QStringLiteral("%1 ; sid = %2 ; writeScheduleData failed ; result = %3 ; nothing changed")
                      .arg(where)
                      .arg(sid)
                      .arg(result));
    }
    emit signalEnableChangeFinish(sid, isEnable, ok);
}
