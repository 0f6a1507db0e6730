/*
 * Carries pan/tilt, zoom, focus and preset requests to cameras by one of two routes. The item
 * given to an operation picks the route: an NDI source is addressed alone through ndiHandler,
 * while any other item, null included, leads to VISCA commands for the selected cameras. Starts
 * that keep a camera moving are remembered by group and address in movingCameras, and the stop of
 * that group uses up the list. recallPresetByDid passes by the selection and looks its camera up
 * by did.
 */
#include "ViewPtzRelay.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "DataHandler.h"
#include "NDIHandler.h"
#include "ViscaOipControl.h"

namespace {

// VISCA command codes of ViscaOipControl (pan/tilt, zoom, focus, preset).
constexpr int PanTiltUp = 0;
constexpr int PanTiltDown = 1;
constexpr int PanTiltLeft = 2;
constexpr int PanTiltRight = 3;
constexpr int PanTiltUpLeft = 4;
constexpr int PanTiltUpRight = 5;
constexpr int PanTiltDownLeft = 6;
constexpr int PanTiltDownRight = 7;
constexpr int PanTiltStopCmd = 8;
constexpr int PanTiltHome = 9;
// Codes are unique only within a group: 2 is PanTiltLeft, ZoomTele, FocusFar or PresetRecall, so a
// code must travel with its group.
constexpr int ZoomTele = 2;
constexpr int ZoomWide = 3;
constexpr int ZoomStop = 4;
constexpr int FocusAutoCmd = 0;
constexpr int FocusManualCmd = 1;
constexpr int FocusFar = 2;
constexpr int FocusNear = 3;
constexpr int FocusStop = 6;
constexpr int FocusOnePush = 8;
constexpr int PresetSet = 1;
constexpr int PresetRecall = 2;

// What a drive is: the view's name, its VISCA command and group, and its NDI
// request (none for the functions NDI sources do not have).
struct DriveRow
{
    const char *name;
    int cmd;
    int group;
    // Empty for a function without an NDI request; drive() tests it before the call, as calling an
    // empty std::function throws.
    std::function<void(int did)> ndiRequest;
};

const DriveRow &driveRow(ViewPtzRelay::Drive drive)
{
    // Indexed directly by the Drive value, so the rows must stand in the order of the enum and a
    // new Drive needs its row at the same place. In the NDI requests a positive pan is left and a
    // positive tilt is up. The lambdas read ndiHandler when they are called, not when the table is
    // built.
    static const DriveRow rows[] = {
        {"panTiltUpStart", PanTiltUp, ViewPtzRelay::ViscaPanTilt,
         [](int did) { ndiHandler->panTiltDrive(did, 0, 1); }},
        {"panTiltDownStart", PanTiltDown, ViewPtzRelay::ViscaPanTilt,
         [](int did) { ndiHandler->panTiltDrive(did, 0, -1); }},
        {"panTiltLeftStart", PanTiltLeft, ViewPtzRelay::ViscaPanTilt,
         [](int did) { ndiHandler->panTiltDrive(did, 1, 0); }},
        {"panTiltRightStart", PanTiltRight, ViewPtzRelay::ViscaPanTilt,
         [](int did) { ndiHandler->panTiltDrive(did, -1, 0); }},
        {"panTiltUpLeftStart", PanTiltUpLeft, ViewPtzRelay::ViscaPanTilt,
         [](int did) { ndiHandler->panTiltDrive(did, 1, 1); }},
        {"panTiltUpRightStart", PanTiltUpRight, ViewPtzRelay::ViscaPanTilt,
         [](int did) { ndiHandler->panTiltDrive(did, -1, 1); }},
        {"panTiltDownLeftStart", PanTiltDownLeft, ViewPtzRelay::ViscaPanTilt,
         [](int did) { ndiHandler->panTiltDrive(did, 1, -1); }},
        {"panTiltDownRightStart", PanTiltDownRight, ViewPtzRelay::ViscaPanTilt,
         [](int did) { ndiHandler->panTiltDrive(did, -1, -1); }},
        {"panTiltHomeStart", PanTiltHome, ViewPtzRelay::ViscaPanTilt, nullptr},
        {"zoomInStart", ZoomTele, ViewPtzRelay::ViscaZoom, [](int did) { ndiHandler->zoomDrive(did, 1); }},
        {"zoomOutStart", ZoomWide, ViewPtzRelay::ViscaZoom, [](int did) { ndiHandler->zoomDrive(did, -1); }},
        {"focusAuto", FocusAutoCmd, ViewPtzRelay::ViscaFocus,
         [](int did) { ndiHandler->setFocusAutoMode(did, true); }},
        {"focusManual", FocusManualCmd, ViewPtzRelay::ViscaFocus, nullptr},
        {"focusFarStart", FocusFar, ViewPtzRelay::ViscaFocus, [](int did) { ndiHandler->focusDrive(did, -1); }},
        {"focusNearStart", FocusNear, ViewPtzRelay::ViscaFocus, [](int did) { ndiHandler->focusDrive(did, 1); }},
        {"focusOnePushAF", FocusOnePush, ViewPtzRelay::ViscaFocus, nullptr},
    };
    return rows[drive];
}

bool isNdi(const CameraItem *item)
{
    return item && item->device.isNdiSource();
}

void logOperation(const char *name)
{
    appLog(4, QStringLiteral("StackedWidgetView::%1").arg(QLatin1String(name)));
}

void logPresetOperation(const char *name, ushort preset)
{
    appLog(4, QStringLiteral("%1 ; value = %2")
                  .arg(QStringLiteral("StackedWidgetView::%1").arg(QLatin1String(name)))
                  .arg(preset));
}

// A start of the group that keeps the camera moving until its stop.
bool isMovingStart(int group, int cmd)
{
    switch (group) {
    case ViewPtzRelay::ViscaPanTilt:
        // Relies on the eight directions being numbered 0 to 7 without a gap; PanTiltStopCmd (8)
        // and PanTiltHome (9) fall outside and are not remembered as moving.
        return cmd >= PanTiltUp && cmd <= PanTiltDownRight;
    case ViewPtzRelay::ViscaZoom:
        return cmd == ZoomTele || cmd == ZoomWide;
    case ViewPtzRelay::ViscaFocus:
        // Auto, manual and one-push focus are not movements that a stop has to end.
        return cmd == FocusFar || cmd == FocusNear;
    default:
        return false;
    }
}

} // namespace

ViewPtzRelay::ViewPtzRelay(DataHandler *dataHandler, QObject *parent)
    : QObject(parent), dataHandler(dataHandler), viscaOipControl(ViscaOipControl::acquire())
{
}

ViewPtzRelay::~ViewPtzRelay()
{
    // Balances the acquire() of the constructor, and only if that gave an object.
    if (viscaOipControl)
        ViscaOipControl::release();
}

const char *ViewPtzRelay::driveName(Drive drive)
{
    return driveRow(drive).name;
}

QList<CameraItem *> ViewPtzRelay::selection() const
{
    // Until a selection source is set the list is empty, and operations on the selection reach no
    // camera.
    return selected ? selected() : QList<CameraItem *>();
}

// ---- VISCA senders ----

void ViewPtzRelay::sendViscaToAddress(const QString &address, int cmd, int group, int value)
{
    if (!viscaOipControl)
        return;
    // What value means depends on the group: a preset number for ViscaPreset, an argument passed
    // along for zoom and focus, and unused for pan/tilt, where one speed serves both axes.
    switch (group) {
    case ViscaZoom:
        viscaOipControl->viscaOipControlCmdZoomSend(address, cmd, ushort(value), zoomSpeed);
        break;
    case ViscaFocus:
        viscaOipControl->viscaOipControlCmdFocusSend(address, cmd, ushort(value), focusSpeed);
        break;
    case ViscaPanTilt:
        viscaOipControl->viscaOipControlCmdPanTileDriveSend(address, cmd, panTiltSpeedValue, panTiltSpeedValue);
        break;
    case ViscaPreset:
        // Narrowed to uchar, so a preset keeps its number only up to 255.
        viscaOipControl->viscaOipControlCmdPresetSend(address, cmd, uchar(value));
        break;
    default:
        appLog(2, QStringLiteral("Error when sendViscaCommand"));
        break;
    }
}

void ViewPtzRelay::sendViscaCommand(CameraItem *item, int cmd, int group, int value)
{
    // A mixed selection may hold NDI sources; they are passed over here, before anything is
    // reported or sent.
    if (!item || isNdi(item))
        return;
    // Reported here and not in sendViscaToAddress, so stops to unselected cameras and recalls by
    // did are not reported.
    if (usageReport)
        usageReport(group, cmd, item, ushort(value));
    const QString address = item->device.cameraIP;
    sendViscaToAddress(address, cmd, group, value);
    if (isMovingStart(group, cmd)) {
        // Kept in normalized form so that two spellings of one address make one entry, and so that
        // sendViscaStop can compare it with its own list.
        const QString key = ViscaOipControl::normalizeCameraAddress(address);
        // operator[] creates the group's empty list at the first start.
        QStringList &moving = movingCameras[group];
        if (!moving.contains(key))
            moving << key;
    }
}

void ViewPtzRelay::sendViscaCommandToSelectedCamera(int cmd, int group, int value)
{
    const QList<CameraItem *> items = selection();
    for (CameraItem *item : items)
        sendViscaCommand(item, cmd, group, value);
}

void ViewPtzRelay::sendViscaStop(int cmd, int group)
{
    // The selected cameras first, then those that were started and have
    // been unselected since: none of them may run on to its limit.
    QStringList stopped;
    const QList<CameraItem *> items = selection();
    for (CameraItem *item : items) {
        if (isNdi(item))
            continue;
        // Sent whether or not a start was remembered for this camera, so a stop always reaches the
        // selection.
        sendViscaCommand(item, cmd, group, 0);
        stopped << ViscaOipControl::normalizeCameraAddress(item->device.cameraIP);
    }
    // take() empties this group alone: a zoom stop leaves cameras that are still panning on
    // record, and a second stop does not repeat the addresses.
    const QStringList moving = movingCameras.take(group);
    for (const QString &address : moving) {
        // Example: A and B were started and then A was unselected. B is stopped through the
        // selection, and A, missing from stopped, is stopped here by its address.
        if (!stopped.contains(address)) {
            sendViscaToAddress(address, cmd, group, 0);
            stopped << address;
        }
    }
}

// ---- the operations of the panel ----

void ViewPtzRelay::drive(Drive drive, CameraItem *item)
{
    const DriveRow &row = driveRow(drive);
    logOperation(row.name);
    if (isNdi(item)) {
        // A function without an NDI request ends here after being logged. It must not fall
        // through, or the VISCA command would go to the selected cameras instead.
        if (ndiHandler && row.ndiRequest)
            row.ndiRequest(item->device.did);
        return;
    }
    // The 0 is a filler for value; the speeds come from the members when the command is sent.
    sendViscaCommandToSelectedCamera(row.cmd, row.group, 0);
}

void ViewPtzRelay::panTiltStop(CameraItem *item)
{
    logOperation("panTiltStop");
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->panTiltStop(item->device.did);
        return;
    }
    // The item is not passed on: the stop covers the selection and the remembered cameras.
    sendViscaStop(PanTiltStopCmd, ViscaPanTilt);
}

void ViewPtzRelay::zoomEnd(CameraItem *item)
{
    logOperation("zoomEnd");
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->zoomDrive(item->device.did, 0);
        return;
    }
    // Every camera a zoom start reached stops, not only the panel's camera.
    sendViscaStop(ZoomStop, ViscaZoom);
}

void ViewPtzRelay::focusEnd(CameraItem *item)
{
    logOperation("focusEnd");
    if (isNdi(item))
        return;
    // Ends both far and near, as the two share the focus group's list.
    sendViscaStop(FocusStop, ViscaFocus);
}

void ViewPtzRelay::recallPreset(ushort preset, CameraItem *item)
{
    logPresetOperation("recallPresetValue", preset);
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->recallPreset(item->device.did, preset);
        return;
    }
    // Presets are not movements in the sense of isMovingStart, so nothing is remembered for a
    // later stop.
    sendViscaCommandToSelectedCamera(PresetRecall, ViscaPreset, preset);
}

void ViewPtzRelay::setPreset(ushort preset, CameraItem *item)
{
    logPresetOperation("setPresetValue", preset);
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->setPreset(item->device.did, preset);
        return;
    }
    sendViscaCommandToSelectedCamera(PresetSet, ViscaPreset, preset);
}

void ViewPtzRelay::setPanTiltSpeed(int speed, CameraItem *item)
{
    appLog(4, QStringLiteral("%1 ; speed = %2")
                  .arg(QStringLiteral("StackedWidgetView::setPanTiltSpeed"))
                  .arg(speed));
    // An NDI source gets the speed through its handler, and the speed kept for VISCA cameras stays
    // as it was.
    if (isNdi(item)) {
        if (ndiHandler)
            ndiHandler->setPTZSpeed(item->device.did, speed);
        return;
    }
    // Shared by all VISCA cameras and read at the next pan/tilt command; a move already under way
    // is not sent again.
    panTiltSpeedValue = speed;
}

void ViewPtzRelay::recallPresetByDid(ushort preset, int did)
{
    const QString method = QStringLiteral("StackedWidgetView::recallPresetValueByDid");
    PTZDevice device;
    // The camera may be in no tile, so its address and kind come from the data handler. If the
    // look-up fails, device holds nothing usable and no command goes out.
    if (!dataHandler || !dataHandler->getPTZDeviceData(did, device)) {
        appLog(2, QStringLiteral("%1 ; getPTZDeviceData did = %2 fail = %2").arg(method).arg(did));
        return;
    }
    if (device.isNdiSource()) {
        if (ndiHandler)
            ndiHandler->recallPreset(did, preset);
    } else {
        // A cruise steers its own camera, shown or not, and is no operator action.
        sendViscaToAddress(device.cameraIP, PresetRecall, ViscaPreset, preset);
    }
    // Reached only when the did was found; a failed look-up has its own log line above.
    appLog(4, QStringLiteral("%1 ; value = %2").arg(method).arg(preset));
}
