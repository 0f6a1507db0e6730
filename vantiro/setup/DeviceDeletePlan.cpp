/*
 * Turns the checked rows of a device page into a confirmation text and a delete request. The
 * constructor makes the whole decision: the group id picks the branch, and that branch fills the
 * text, the message type and the one payload member that goes with it. An outcome other than Ask
 * means there is nothing to put to the user. request() then only wraps the prepared payload by
 * pointer, so the plan has to outlive the handling of its request.
 */
#include "DeviceDeletePlan.h"

#include <AppLog.h>
#include <EditType.h>

#include <QCoreApplication>

// The texts are the setup area's: they keep its translation context.

DeviceDeletePlan::DeviceDeletePlan(const Shown &shown)
{
    if (shown.gid != 0)
        planGroupMembers(shown);
    else
        planDevices(shown);
}

QString DeviceDeletePlan::title()
{
    return QCoreApplication::translate("StackedWidgetSetup", "Delete Camera");
}

void DeviceDeletePlan::planDevices(const Shown &shown)
{
    // Several rows: one list of devices.
    if (shown.checkedRows.size() >= 2) {
        // Also sets the question text, one entry per row found.
        chosenDevices = listRows(shown);
        msgType = MsgKind::DeviceListRequest;
        result = Outcome::Ask;
        return;
    }
    // One row, named as its cells show it.
    const int row = shown.checkedRows.value(0, -1);
    // An empty selection yields the default -1, and the outcome stays Nothing.
    if (row < 0)
        return;
    if (row >= shown.devices.size()) {
        result = Outcome::FetchError;
        return;
    }
    oneRow(shown);
    // The request carries the list's record, while the question quotes the cell texts.
    device = shown.devices.at(row);
    msgType = MsgKind::DeviceEdit;
    result = Outcome::Ask;
}

void DeviceDeletePlan::planGroupMembers(const Shown &shown)
{
    const int gid = int(shown.gid);
    PTZGroup group;
    if (shown.checkedRows.size() >= 2) {
        if (!findShownGroup(shown, "deleteGroupDevices", group)) {
            result = Outcome::FetchError;
            return;
        }
        // This loop has to come before the append below, because listRows() starts the text
        // afresh.
        for (const PTZDevice &chosen : listRows(shown))
            members << GroupDeviceInfo(gid, chosen.did);
        text += QStringLiteral("\n") + QCoreApplication::translate("StackedWidgetSetup", "from Group") +
                QStringLiteral(":[%1] \n").arg(group.groupName);
        msgType = MsgKind::GroupDevices;
        result = Outcome::Ask;
        return;
    }
    const int row = shown.checkedRows.value(0, -1);
    if (row < 0)
        return;
    // The group is looked up before the row is checked, so a missing group is the error logged
    // when both are gone.
    if (!findShownGroup(shown, "deleteGroupDevice", group)) {
        result = Outcome::FetchError;
        return;
    }
    if (row >= shown.devices.size()) {
        appLog(3, QStringLiteral("[StackedWidgetSetup::deleteGroupDevice]get tableSetupDevice error! "
                                 "currentRow=[%1] tableSize=[%2]")
                      .arg(row)
                      .arg(shown.devices.size()));
        result = Outcome::FetchError;
        return;
    }
    // Assigns the text rather than appending, so the group suffix can only follow it.
    oneRow(shown);
    text += QStringLiteral(" \n") + QCoreApplication::translate("StackedWidgetSetup", "from Group") +
            QStringLiteral("[%1] \n").arg(group.groupName);
    members << GroupDeviceInfo(gid, shown.devices.at(row).did);
    msgType = MsgKind::GroupDevices;
    result = Outcome::Ask;
}

DeviceList DeviceDeletePlan::listRows(const Shown &shown)
{
    DeviceList listed;
    text = QCoreApplication::translate("StackedWidgetSetup", "Do you want to delete \n");
    for (int row : shown.checkedRows) {
        // A row past the end of the list is left out of both the question and the result.
        if (row >= shown.devices.size())
            continue;
        const PTZDevice &chosen = shown.devices.at(row);
        text += QStringLiteral("\n") + QCoreApplication::translate("StackedWidgetSetup", "Item") +
                QStringLiteral(":[%1] ").arg(row + 1) +
                QCoreApplication::translate("StackedWidgetSetup", "Camera name") +
                QStringLiteral(":[%1] ").arg(chosen.cameraName);
        listed << chosen;
    }
    return listed;
}

void DeviceDeletePlan::oneRow(const Shown &shown)
{
    text = QCoreApplication::translate("StackedWidgetSetup", "Do you want to delete \n") +
           QStringLiteral("\n") + QCoreApplication::translate("StackedWidgetSetup", "Item") +
           QStringLiteral("=[%1] \n").arg(shown.firstItemText) +
           QCoreApplication::translate("StackedWidgetSetup", "Camera name") +
           QStringLiteral("=[%1]").arg(shown.firstNameText);
}

// Leaves group untouched when nothing matches; method only names the calling operation in the log
// line.
bool DeviceDeletePlan::findShownGroup(const Shown &shown, const char *method, PTZGroup &group) const
{
    for (const PTZGroup &candidate : shown.groups) {
        if (candidate.gid == int(shown.gid)) {
            group = candidate;
            return true;
        }
    }
    appLog(3, QStringLiteral("[StackedWidgetSetup::%1]get showGroupIndex error! "
                             "showGroupIndex=[%2] grupSize=[%3]")
                  .arg(QLatin1String(method))
                  .arg(shown.gid)
                  .arg(shown.groups.size()));
    return false;
}

MsgStruct DeviceDeletePlan::request()
{
    MsgStruct request;
    request.wndUid = MsgPoster::SetupPage;
    request.msgType = msgType;
    request.subMsgType = EditDelete;
    // The receiver gets an untyped choice of payload, so each message type must stay paired with
    // the member its planning branch filled.
    switch (msgType) {
    case MsgKind::DeviceEdit:
        // Points at this plan's own member; a copy of the request still refers to this plan.
        request.data = &device;
        break;
    case MsgKind::DeviceListRequest:
        request.data = &chosenDevices;
        break;
    case MsgKind::GroupDevices:
        request.data = &members;
        break;
    default:
        request.data = nullptr;
        break;
    }
    return request;
}

void DeviceDeletePlan::declined() const
{
    // Only a declined list of several devices is logged; single devices and group members are not.
    if (msgType == MsgKind::DeviceListRequest)
        appLog(3, QStringLiteral("[StackedWidgetSetup::deleteDevices]abort delete Camera"));
}
