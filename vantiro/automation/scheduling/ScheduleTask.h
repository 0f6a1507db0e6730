#pragma once

#include "ScheduleClock.h"

#include <BraxelSchedule.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class CgiUtil;
class DataHandler;
class PTZDevice;
class ViscaOipControl;

// What a task does when its time comes (the log texts name them).
enum ScheduleTaskType : int
{
    ScheduleTaskReboot = 0,
    ScheduleTaskPowerOn = 1,
    ScheduleTaskPowerOff = 2
};

// One of today's actions of a schedule: when its single-shot timer fires it
// powers its target cameras on (Wake-on-LAN for a camera that is off, VISCA
// power-on for one in standby), powers them off (VISCA standby) or reboots them
// (CGI request). Cameras are read from the data model when the task runs, one
// locked copy per id; ids without a device are skipped. Owned by Scheduling;
// lives on the GUI thread.
class ScheduleTask : public QObject
{
    Q_OBJECT

public:
    ScheduleTask(int taskType, BraxelSchedule schedule, QSet<int> deviceIds);
    ~ScheduleTask() override;

    // Starts the single-shot timer; its timeout runs doTask.
    void arm(int intervalMs);
    // The action by type; nothing for an unknown type.
    void doTask();
    void doPowerOn();
    void doPowerOff();
    void doReboot();

    // The name the log lines give the type ("Reboot", "PowerOn", "PowerOff";
    // any other value counts as PowerOff).
    static QString typeName(int taskType);

    // Test seams: the clock that decides the firmware-update window, and a way
    // to let an armed timer fire on the next pass of the event loop.
    void setClock(const ScheduleClock &source) { clock = source; }
    void fireNow();

    // For checks.
    int getTaskType() const { return taskType; }
    const BraxelSchedule &getSchedule() const { return schedule; }
    QSet<int> getDeviceIds() const { return deviceIds; }
    bool isArmed() const { return timer.isActive(); }
    int intervalMs() const { return timer.interval(); }

private:
    enum class Verdict
    {
        Act,
        Skip
    };
    // The skip rules every action shares: host name unknown or failed, address
    // conflict (each with its error line), NDI source (silently).
    Verdict checkTarget(const char *method, const PTZDevice &device) const;
    // Runs act for every target that passes the shared rules.
    template<typename Act> void forEachTarget(const char *method, Act act);

    int taskType = ScheduleTaskPowerOff;
    BraxelSchedule schedule;
    QSet<int> deviceIds;
    QTimer timer;
    CgiUtil *cgiUtil = nullptr;
    ViscaOipControl *viscaControl = nullptr;
    ScheduleClock clock = scheduleSystemNow;
};
