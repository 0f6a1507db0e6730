#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CameraItem;
class DataHandler;
class ViscaOipControl;

// The road of the live view's PTZ commands, without widgets: NDI sources get
// their requests through the NDI handler, cameras get VISCA over IP at the
// addresses of the cameras the view says are selected. It keeps the VISCA
// speeds and which cameras a start reached, so that the stop reaches them
// even when their tiles were unselected meanwhile.
//
// GUI thread only (the view calls it; the VISCA controller sends on its own).
// Log lines keep the view's operation names: the relay is the view's voice.
class ViewPtzRelay : public QObject
{
    Q_OBJECT

public:
    // VISCA command groups of sendViscaCommand.
    enum ViscaGroup
    {
        ViscaZoom = 0,
        ViscaFocus = 1,
        ViscaPanTilt = 2,
        ViscaPreset = 3
    };

    // The movements that start or set something: pan/tilt in eight
    // directions and home, zoom in and out, and the focus functions.
    enum Drive
    {
        PanTiltUpDrive,
        PanTiltDownDrive,
        PanTiltLeftDrive,
        PanTiltRightDrive,
        PanTiltUpLeftDrive,
        PanTiltUpRightDrive,
        PanTiltDownLeftDrive,
        PanTiltDownRightDrive,
        PanTiltHomeDrive,
        ZoomInDrive,
        ZoomOutDrive,
        FocusAutoDrive,
        FocusManualDrive,
        FocusFarDrive,
        FocusNearDrive,
        FocusOnePushDrive
    };

    // The cameras that receive camera commands, each once.
    using Selection = std::function<QList<CameraItem *>()>;
    // An operator's VISCA action (group, command, item, preset) for the usage statistics.
    using UsageReport = std::function<void(int group, int cmd, CameraItem *item, ushort preset)>;

    // Acquires the process-wide VISCA controller; dataHandler (not owned)
    // finds the devices of preset recalls by device id.
    explicit ViewPtzRelay(DataHandler *dataHandler, QObject *parent = nullptr);
    ~ViewPtzRelay() override;

    void setSelection(Selection selection) { selected = std::move(selection); }
    void setUsageReport(UsageReport report) { usageReport = std::move(report); }

    // The view's method name of a drive ("panTiltUpStart", "focusAuto", ...).
    static const char *driveName(Drive drive);
    // item is the panel's camera: an NDI source gets its NDI request, any
    // other camera model sends VISCA to the selection.
    void drive(Drive drive, CameraItem *item);
    void panTiltStop(CameraItem *item);
    void zoomEnd(CameraItem *item);
    void focusEnd(CameraItem *item);
    void recallPreset(ushort preset, CameraItem *item);
    void setPreset(ushort preset, CameraItem *item);
    void setPanTiltSpeed(int speed, CameraItem *item);
    int panTiltSpeed() const { return panTiltSpeedValue; }
    // A cruise's recall: straight to that device, shown or not, and no operator action.
    void recallPresetByDid(ushort preset, int did);

    void sendViscaCommandToSelectedCamera(int cmd, int group, int value);
    void sendViscaCommand(CameraItem *item, int cmd, int group, int value);

private:
    // Sends a VISCA stop of the group to the selected cameras and to every
    // camera that received a start of that group since the last stop.
    void sendViscaStop(int cmd, int group);
    void sendViscaToAddress(const QString &address, int cmd, int group, int value);
    QList<CameraItem *> selection() const;

    DataHandler *dataHandler = nullptr;
    ViscaOipControl *viscaOipControl = nullptr;
    Selection selected;
    UsageReport usageReport;
    int panTiltSpeedValue = 9;
    uchar zoomSpeed = 3;
    uchar focusSpeed = 3;
    // Per VISCA group, the addresses of the cameras that received a start
    // since that group's last stop.
    QMap<int, QStringList> movingCameras;
};
