/*
 * Carries out one scheduled action on a set of cameras. arm starts the timer, whose timeout
 * reaches doTask, and that picks the action by type. Each action passes a lambda to forEachTarget,
 * which reads every camera afresh from the data model, drops those that checkTarget rejects and
 * runs the lambda on the rest. The CGI and VISCA helpers are acquired in the constructor and
 * released in the destructor, so they are held for the task's whole life.
 */
#include "ScheduleTask.h"

#include "UdpWakeUpThread.h"

#include <AppLog.h>
#include <CgiUtil.h>
#include <DataHandler.h>
#include <HeldFolder.h>
#include <PTZDevice.h>
#include <TemplateUtil.h>
#include <ViscaOipControl.h>

#include <QList>

namespace {
// The power values of ViscaOipControl::viscaOipControlCmdPowerSend.
constexpr int ViscaPowerOn = 0;
constexpr int ViscaStandby = 1;

// Device status values as PTZDevice::getDeviceStatus reports them.
constexpr int StatusOff = 0;
constexpr int StatusStandby = 2;
} // namespace

ScheduleTask::ScheduleTask(int type, BraxelSchedule taskSchedule, QSet<int> ids)
    : taskType(type), schedule(std::move(taskSchedule)), deviceIds(std::move(ids))
{
    // Each acquire here needs its matching release in the destructor.
    cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
    viscaControl = ViscaOipControl::acquire();
    timer.setSingleShot(true);
    // A task at 08:00 should not run noticeably early or late.
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &ScheduleTask::doTask);
}

ScheduleTask::~ScheduleTask()
{
    if (cgiUtil)
        TemplateUtil<CgiUtil>::release(cgiUtil);
    if (viscaControl) {
        ViscaOipControl::release();
        viscaControl = nullptr;
    }
    timer.stop();
    timer.disconnect();
}

// A time already past gives a negative interval, which QTimer does not accept; -250 becomes 0 and
// the task runs on the next pass of the event loop, not inside this call. Arming again replaces
// the earlier interval.
void ScheduleTask::arm(int intervalMs)
{
    timer.start(qMax(0, intervalMs));
}

void ScheduleTask::fireNow()
{
    // A task that was never armed or has already fired is left alone, so this cannot run an action
    // a second time. Afterwards intervalMs() reports 0.
    if (timer.isActive())
        timer.start(0);
}

QString ScheduleTask::typeName(int type)
{
    switch (type) {
    case ScheduleTaskReboot:
        return QStringLiteral("Reboot");
    case ScheduleTaskPowerOn:
        return QStringLiteral("PowerOn");
    default:
        return QStringLiteral("PowerOff");
    }
}

void ScheduleTask::doTask()
{
    switch (taskType) {
    case ScheduleTaskReboot:
        doReboot();
        break;
    case ScheduleTaskPowerOn:
        doPowerOn();
        break;
    case ScheduleTaskPowerOff:
        doPowerOff();
        break;
    default:
        break;
    }
}

// The first rule that matches decides: a camera with both a bad host name and an address conflict
// gets only the host name line.
ScheduleTask::Verdict ScheduleTask::checkTarget(const char *method, const PTZDevice &device) const
{
    const QString where = QLatin1String(method);
    if (device.isHostNameInvalid()) {
        appLog(2, QStringLiteral("%1 Error(hostNameType); name = %2 ; hostName = %3, hostType=[%4]")
                      .arg(where, HeldFolder::printableName(device.cameraName),
                           HeldFolder::printableName(device.hostName), device.hostNameStatusText()));
        return Verdict::Skip;
    }
    if (device.isIPConflict) {
        appLog(2, QStringLiteral("%1 Error(isIPConflict); name = %2 ; ip = %3")
                      .arg(where, HeldFolder::printableName(device.cameraName), device.cameraIP));
        return Verdict::Skip;
    }
    if (device.isNdiSource())
        return Verdict::Skip;
    return Verdict::Act;
}

// Calls act directly within the loop, so the lambdas may capture the caller's locals by reference.
// The set holds each id once but in no fixed order, so cameras are not handled in a predictable
// sequence.
template<typename Act> void ScheduleTask::forEachTarget(const char *method, Act act)
{
    DataHandler *model = TemplateUtil<DataHandler>::acquireInstantiate();
    for (const int did : qAsConst(deviceIds)) {
        // A locked copy of the one device; an id whose device is gone is skipped.
        PTZDevice device;
        // Skipping with continue keeps the release after the loop reachable; a return here would
        // leave the model acquired.
        if (!model->getPTZDeviceData(did, device))
            continue;
        if (checkTarget(method, device) == Verdict::Act)
            act(device);
    }
    TemplateUtil<DataHandler>::release(model);
}

void ScheduleTask::doPowerOn()
{
    const char *method = "ScheduleTask::doPowerOn";
    // Read once, so that all cameras of this run are judged against the same moment.
    const QDateTime now = clock();
    forEachTarget(method, [&](const PTZDevice &device) {
        const QString where = QLatin1String(method);
        switch (device.getDeviceStatus(now)) {
        case StatusOff: {
            appLog(4, QStringLiteral("%1 ; use udp to wake on ; name = %2 ; ip = %3")
                          .arg(where, HeldFolder::printableName(device.cameraName), device.cameraIP));
            // Deletes itself once it has finished; nobody keeps it.
            auto *sender = new UdpWakeUpThread(device);
            // Must stay the last use of sender, which may delete itself at any time from here on.
            sender->start();
            break;
        }
        case StatusStandby:
            appLog(4, QStringLiteral("%1 ; use visca cmd ; name = %2 ; ip = %3")
                          .arg(where, HeldFolder::printableName(device.cameraName), device.cameraIP));
            viscaControl->viscaOipControlCmdPowerSend(device.cameraIP, ViscaPowerOn);
            break;
        default:
            // On, or within 360 s of a firmware update's start or end.
            appLog(4, QStringLiteral("%1 ; error ; name = %2 ; ip = %3")
                          .arg(where, HeldFolder::printableName(device.cameraName), device.cameraIP));
            break;
        }
    });
}

void ScheduleTask::doPowerOff()
{
    const char *method = "ScheduleTask::doPowerOff";
    const QDateTime now = clock();
    forEachTarget(method, [&](const PTZDevice &device) {
        const QString where = QLatin1String(method);
        // 0 means the power-off may go ahead; any other value holds the camera back and is written
        // to the log.
        const int firmware = device.getFirmwareUpdateStatus(now);
        if (firmware != 0) {
            // The four texts are filled in by a single arg call, matched by number and not by
            // position: %4 is the firmware value although it stands second. A "%1" within a camera
            // name is therefore not replaced.
            appLog(4, QStringLiteral("%1 ; isAllowPowerOff %4 ; name = %2 ; ip = %3")
                          .arg(where, HeldFolder::printableName(device.cameraName), device.cameraIP,
                               QString::number(firmware)));
            // Leaves the lambda only, so the loop carries on with the next camera.
            return;
        }
        // Sent whatever the power state: a camera that is off gets it too.
        appLog(4, QStringLiteral("%1 ; name = %2 ; ip = %3")
                      .arg(where, HeldFolder::printableName(device.cameraName), device.cameraIP));
        viscaControl->viscaOipControlCmdPowerSend(device.cameraIP, ViscaStandby);
    });
}

// Needs no clock reading, as neither the power state nor the firmware status is consulted; the
// rules of checkTarget alone decide which cameras get the request.
void ScheduleTask::doReboot()
{
    const char *method = "ScheduleTask::doReboot";
    forEachTarget(method, [&](const PTZDevice &device) {
        appLog(4, QStringLiteral("%1 ; name = %2 ; ip = %3")
                      .arg(QLatin1String(method), HeldFolder::printableName(device.cameraName),
                           device.cameraIP));
        // The answer comes through the front end's own result signals.
        cgiUtil->sendCgiRequest(CGI_REBOOT, device, false);
    });
}
