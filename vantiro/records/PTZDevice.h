#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaType>
#include <QString>

// What a camera streams (`streamStatus`); any other value reads as unknown.
enum DeviceStreamType
{
    DEVICE_STREAM_UNKNOW = 0,
    DEVICE_STREAM_ONLY = 1,
    DEVICE_USB_ONLY = 2,
    DEVICE_STREAM_USB = 3,
    DEVICE_STREAM_NDI = 4
};

// Authorization states, as held one-hot in bits 0..2 of `authStatus`.
enum DeviceAuthStatus
{
    DEVICE_AUTH_UNKNOW = 0,
    DEVICE_AUTH_SUCCESS = 1,
    DEVICE_AUTH_FAIL = 2
};

// How a camera is addressed (`hostNameType`).
enum HostNameType
{
    HOST_NAME_UNKNOWN = 0,
    USE_IP_MODE = 1,
    HOST_NAME_SUCCESS = 2,
    HOST_NAME_ERROR = 3
};

// One camera or NDI source: the stored record plus the run-time state learnt
// from the camera. A plain copyable value that travels by value everywhere.
class PTZDevice
{
    Q_DECLARE_TR_FUNCTIONS(PTZDevice)

public:
    // `status`: 0 off, 1 on, 2 standby. getDeviceStatus() adds these two.
    static constexpr int StatusUpdating = 3;
    static constexpr int StatusUpdateDone = 4;
    // How long after a firmware update starts or ends the device is shown as updating / done.
    static constexpr qint64 FirmwareWindowSecs = 360;
    // "NDI" in `cameraModel` marks an NDI source.
    static constexpr const char *NdiModel = "NDI";

    int did = 0;
    QString cameraName;
    QString cameraIP;
    QString cameraMAC;
    QString port = QStringLiteral("80");
    QString loginAccount;
    QString password;
    QString remark;
    QString inGroup;
    int status = 0;
    QString cameraModel;
    QString firmwareVer;
    QString lastUpdateExeTime;
    QString lastUpdateDoneTime;
    QString ndiGroupName;
    int ndiErrorCode = 0;
    int frameRate = -1;
    int streamStatus = 0;
    bool isIPConflict = false;
    int isCheckedModel = 3;
    QString hostName;
    int hostNameType = 0;
    quint32 authStatus = 1;

    bool hasId(int id) const { return did == id; }
    bool hasCameraIP(const QString &ip) const { return cameraIP == ip; }
    QString getCameraIP() const { return cameraIP; }
    bool isNdiSource() const { return cameraModel == QLatin1String(NdiModel); }

    int getAuthStatus() const;
    QString authStatusText() const;
    bool isAuthSuccess() const;
    int getAuthErrorCode() const;
    // `text` is accepted for callers' sake and not stored.
    void setAuthStatus(int state, int errorCode, const QString &text = QString());

    // The stored status, or 3 / 4 while a firmware update started / finished
    // within the last 360 s. `now` is injectable so the window can be tested.
    int getDeviceStatus() const;
    int getDeviceStatus(const QDateTime &now) const;
    int getPowerStatus() const;
    int getPowerStatus(const QDateTime &now) const;
    int getFirmwareUpdateStatus() const;
    int getFirmwareUpdateStatus(const QDateTime &now) const;

    QString statusText() const;
    QString statusTrText() const;
    QString streamTypeText() const;
    QString hostNameStatusText() const;
    bool isHostNameInvalid() const
    {
        return hostNameType == HOST_NAME_UNKNOWN || hostNameType == HOST_NAME_ERROR;
    }
    void clearNetworkInfo();
    // Takes the run-time state (power, authorization, stream, NDI state,
    // dialect, frame rate) of `held`, the same device as the program knew it
    // before this record was read again, when both name the same address,
    // host name and model; false (nothing taken) otherwise. The conflict flag
    // and the host-name state are not taken: the page's checks work them out
    // again.
    bool keepRunTimeStateOf(const PTZDevice &held);
    // Puts the run-time state that keepRunTimeStateOf takes back to that of a
    // record just read: off, authorization and stream type unknown, no NDI
    // state, no frame rate, the model not checked.
    void forgetRunTimeState();

    // Strips CR and LF from every text field; returns what it changed (empty
    // when the record was clean), one entry a line, each text in it as
    // HeldFolder::printableName shows it. The password is shown as "***".
    QString removeLineBreaks();

private:
    // The run-time state of both calls above, from `from`.
    void takeRunTimeState(const PTZDevice &from);
};

Q_DECLARE_METATYPE(PTZDevice)
