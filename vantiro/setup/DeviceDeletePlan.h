#pragma once

#include <DeviceList.h>
#include <GroupDeviceInfo.h>
#include <MsgStruct.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QList>
#include <QString>

// What a delete on the setup area's device page asks and requests. From the
// shown group, the devices of its rows and the checked rows it builds the
// question put to the user and the request for the main page, or finds that
// the page's lists disagree (logged where the page logged it). No widgets:
// the page passes the texts its cells show, asks, and emits the request.
class DeviceDeletePlan
{
public:
    enum class Outcome
    {
        Nothing,    // no row is checked
        FetchError, // a row or the shown group is gone: "Fetch database error."
        Ask         // question() to the user, then request()
    };

    // What the page shows when Delete is pressed.
    struct Shown
    {
        uint gid = 0;       // 0: all devices
        DeviceList devices; // the devices of the rows, in row order
        QList<int> checkedRows;
        // The Item and Camera Name cells of the first checked row.
        QString firstItemText;
        QString firstNameText;
        QList<PTZGroup> groups;
    };

    explicit DeviceDeletePlan(const Shown &shown);

    Outcome outcome() const { return result; }
    // The title of the question ("Delete Camera").
    static QString title();
    QString question() const { return text; }
    // The delete request (poster 21): one device, several devices or a
    // group's members. Its data points into this plan.
    MsgStruct request();
    // The user said no to the question.
    void declined() const;

private:
    void planDevices(const Shown &shown);
    void planGroupMembers(const Shown &shown);
    // The question's "Item:[n] Camera name:[..] " lines of the checked rows
    // that the list has; their devices.
    DeviceList listRows(const Shown &shown);
    // The question for the first checked row, named as its cells show it.
    void oneRow(const Shown &shown);
    // The shown group's copy; false (logged) when it is gone.
    bool findShownGroup(const Shown &shown, const char *method, PTZGroup &group) const;

    Outcome result = Outcome::Nothing;
    QString text;
    int msgType = 0;
    PTZDevice device;
    DeviceList chosenDevices;
    QList<GroupDeviceInfo> members;
};
