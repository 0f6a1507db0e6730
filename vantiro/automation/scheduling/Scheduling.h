#pragma once

#include "ScheduleClock.h"
#include "ScheduleEntry.h"

#include <BraxelSchedule.h>
#include <DeviceList.h>
#include <MsgStruct.h>
#include <PTZGroup.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThread>
#include <QTimer>

class DBManager;
class DialogScheduling;
class MsgHandler;
class MsgReciverObj;
class ScheduleTask;

// The daily power scheduler: keeps every stored power schedule, turns today's
// into timed ScheduleTask objects and rebuilds them at each local midnight, on
// a clock change (resetSchedule, called by the main page), after a device or
// group deletion, and per schedule after an edit. The only writer of tables
// Schedule, ScheduleDeviceMap and ScheduleGroupMap. Created by the main page
// after log-in with its database manager (not owned).
//
// Threads: everything here, the tasks and their timers run on the GUI thread;
// the bus receiver (tagged "Scheduling") lives on receiverThread and hands each
// notice on by a queued connection, so no lock is needed.
class Scheduling : public QObject
{
    Q_OBJECT

public:
    explicit Scheduling(DBManager *dbManager, QObject *parent = nullptr);
    // The same with another source of "now" (tests).
    Scheduling(DBManager *dbManager, const ScheduleClock &clock, QObject *parent = nullptr);
    ~Scheduling() override;

    // Shows the schedule list dialog modally over copies of the schedules and
    // of these groups and devices; changes made there come back through
    // handleScheduleModify and handleSchdeuleEnableChange. The main page calls
    // it with the data model's lists.
    void showSchedulingDialog(QList<PTZGroup> groups, DeviceList devices);

    // Bus notices: device and group deletions take the id out of the
    // schedules and rebuild today's tasks; device changes go to the open list
    // dialog.
    void handleMsgStructNotify(MsgStruct &msgData);
    // From the schedule list dialog: modifyType 0 add, 1 modify, any other
    // delete. Stores the change, then answers with signalModifyFinish; ok is
    // false when the database refused it, and then nothing else changed.
    void handleScheduleModify(int modifyType, BraxelSchedule inputSchedule, QList<int> inputList);
    // Stores the enable flag and creates or removes today's tasks; answers with
    // signalEnableChangeFinish (nothing for an unknown sid).
    void handleSchdeuleEnableChange(int sid, bool isEnable);

    // Registers BraxelSchedule and ScheduleEntry for queued signals (any thread).
    static void registerMetaTypes();

    // For checks.
    QList<ScheduleEntry> getSchedules() const { return schedules; }
    QList<ScheduleTask *> getTaskItems() const { return taskItems; }
    // The list dialog while showSchedulingDialog runs it, else null.
    DialogScheduling *getSchedulingDialog() const;
    bool isMidnightArmed() const { return midnightTimer.isActive(); }
    int midnightIntervalMs() const { return midnightTimer.interval(); }
    QDateTime getNextMidnight() const { return nextMidnight; }
    // Test seam: lets the armed midnight timer fire on the next pass of the
    // event loop (the clock decides what that expiry does).
    void fireMidnightNow();

public slots:
    // Re-arms the midnight timer for the next local midnight and rebuilds
    // today's tasks. The main page calls it when the system clock was set.
    void resetSchedule();

signals:
    void signalModifyFinish(int modifyType, BraxelSchedule inputSchedule, QList<int> inputList, bool ok);
    void signalEnableChangeFinish(int sid, bool inputEnable, bool ok);

private:
    void construct();
    void loadSchedules();
    // A timer that fires before the date changed is re-armed for the rest.
    void handleMidnightTimeout();
    void armMidnightTimer(const QDateTime &now);

    void rebuildTaskItems();
    void scheduleToday(ScheduleEntry entry);
    void createTaskItems(QString dateText, ScheduleEntry entry);
    void createTaskItem(int taskType, QString dateText, BraxelSchedule schedule, QSet<int> deviceIds);
    void removeTaskItems(int sid);
    int indexOfSid(int sid) const;

    // Targets as the database has them; during a rebuild each table read is
    // made once and shared by every schedule.
    QSet<int> allDeviceIds();
    QSet<int> groupDeviceIds(int gid);

    void handleDeviceDeleted(int did);
    void handleGroupDeleted(int gid);

    QList<ScheduleEntry> schedules;
    QList<ScheduleTask *> taskItems;
    DBManager *dbManager = nullptr;
    MsgHandler *msgHandler = nullptr;
    MsgReciverObj *msgReceiver = nullptr;
    QThread receiverThread;
    QTimer midnightTimer;
    // The list dialog while showSchedulingDialog runs it.
    QPointer<DialogScheduling> schedulingDialog;

    struct TargetCache
    {
        bool allRead = false;
        QSet<int> all;
        QHash<int, QSet<int>> groups;
    };
    // Set only while rebuildTaskItems runs.
    TargetCache *rebuildCache = nullptr;

    ScheduleClock clock = scheduleSystemNow;
    // The day the midnight timer was armed on, and the midnight it waits for.
    QDate armedDate;
    QDateTime nextMidnight;
    // Set when destruction begins: a notice still queued is ignored.
    bool closing = false;
};
