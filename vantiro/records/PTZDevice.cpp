/*
 * Interprets and maintains a device's run-time state. Login state and error code are packed into
 * the single authStatus number, and the device state is derived from the plain status and two
 * update timestamps. Power and firmware states are both read off getDeviceStatus(), so one rule
 * governs them; the overloads taking now let a caller fix the time. The rest carries run-time
 * state between records, resets it, and strips line breaks from text fields.
 */
#include "PTZDevice.h"

#include <HeldFolder.h>

#include <QRegularExpression>

namespace {
constexpr quint32 AuthUnknownBit = 0x1;
constexpr quint32 AuthSuccessBit = 0x2;
constexpr quint32 AuthFailBit = 0x4;
// The code sits above the three flag bits: fail with code 5 is stored as 4 | (5 << 3) = 44, and 44
// >> 3 gives 5 back.
constexpr int AuthCodeShift = 3;

// Within [now - window, now]: a time in the future does not count.
bool withinFirmwareWindow(const QDateTime &when, const QDateTime &now)
{
    // Both ends count, and text that did not parse gives an invalid time, which is never within
    // the window.
    return when.isValid() && when <= now && when >= now.addSecs(-PTZDevice::FirmwareWindowSecs);
}
// The power status word, marked for translation.
const char *statusWord(int status)
{
    // QT_TRANSLATE_NOOP yields the English literal unchanged and only marks it for the translation
    // tools; statusTrText() looks it up at run time. A status other than 1 or 2 reads as Off.
    switch (status) {
    case 1:
        return QT_TRANSLATE_NOOP("PTZDevice", "On");
    case 2:
        return QT_TRANSLATE_NOOP("PTZDevice", "Standby");
    default:
        return QT_TRANSLATE_NOOP("PTZDevice", "Off");
    }
}
} // namespace

int PTZDevice::getAuthStatus() const
{
    // The unknown bit wins over the others, and a value with no flag at all also reads as unknown.
    if (authStatus & AuthUnknownBit)
        return DEVICE_AUTH_UNKNOW;
    if (authStatus & AuthSuccessBit)
        return DEVICE_AUTH_SUCCESS;
    if (authStatus & AuthFailBit)
        return DEVICE_AUTH_FAIL;
    return DEVICE_AUTH_UNKNOW;
}

QString PTZDevice::authStatusText() const
{
    switch (getAuthStatus()) {
    case DEVICE_AUTH_SUCCESS:
        return QStringLiteral("DEVICE_AUTH_SUCCESS");
    case DEVICE_AUTH_FAIL:
        return QStringLiteral("DEVICE_AUTH_FAIL");
    default:
        return QStringLiteral("DEVICE_AUTH_UNKNOW");
    }
}

bool PTZDevice::isAuthSuccess() const
{
    return !(authStatus & AuthUnknownBit) && (authStatus & AuthSuccessBit);
}

int PTZDevice::getAuthErrorCode() const
{
    return static_cast<int>(authStatus >> AuthCodeShift);
}

void PTZDevice::setAuthStatus(int state, int errorCode, const QString &text)
{
    Q_UNUSED(text)
    quint32 bits = 0;
    switch (state) {
    case DEVICE_AUTH_UNKNOW:
        bits = AuthUnknownBit;
        break;
    case DEVICE_AUTH_SUCCESS:
        bits = AuthSuccessBit;
        break;
    case DEVICE_AUTH_FAIL:
        bits = AuthFailBit;
        break;
    default:
        break;
    }
    // Replaces flags and code together, so an earlier code does not linger. A state outside the
    // three sets no flag and reads back as unknown, with its code kept.
    authStatus = bits | (static_cast<quint32>(errorCode) << AuthCodeShift);
}

int PTZDevice::getDeviceStatus() const
{
    return getDeviceStatus(QDateTime::currentDateTime());
}

int PTZDevice::getDeviceStatus(const QDateTime &now) const
{
    // Off and standby are final: the update times can only refine the remaining states.
    if (status == 0 || status == 2)
        return status;

    const QDateTime exe = QDateTime::fromString(lastUpdateExeTime, Qt::ISODate);
    const QDateTime done = QDateTime::fromString(lastUpdateDoneTime, Qt::ISODate);
    const bool hasExe = !lastUpdateExeTime.isEmpty();
    const bool hasDone = !lastUpdateDoneTime.isEmpty();

    if (!hasExe && hasDone) {
        if (withinFirmwareWindow(done, now))
            return StatusUpdateDone;
    } else if (hasExe && !hasDone) {
        if (withinFirmwareWindow(exe, now))
            return StatusUpdating;
    } else if (hasExe && hasDone) {
        // A start at 10:00 with a done time of 09:00 means a newer update is running, as long as
        // 10:00 is still within the window. Equal times count as running too; a later done time
        // leaves the plain status.
        if (done.isValid() && exe >= done && withinFirmwareWindow(exe, now))
            return StatusUpdating;
    }
    return status;
}

int PTZDevice::getPowerStatus() const
{
    return getPowerStatus(QDateTime::currentDateTime());
}

int PTZDevice::getPowerStatus(const QDateTime &now) const
{
    const int value = getDeviceStatus(now);
    // A camera that is being updated is on.
    return (value == 0 || value == 2) ? value : 1;
}

int PTZDevice::getFirmwareUpdateStatus() const
{
    return getFirmwareUpdateStatus(QDateTime::currentDateTime());
}

int PTZDevice::getFirmwareUpdateStatus(const QDateTime &now) const
{
    switch (getDeviceStatus(now)) {
    case StatusUpdating:
        return 1;
    case StatusUpdateDone:
        return 2;
    default:
        return 0;
    }
}

QString PTZDevice::statusText() const
{
    return QLatin1String(statusWord(status));
}

QString PTZDevice::statusTrText() const
{
    return tr(statusWord(status));
}

QString PTZDevice::streamTypeText() const
{
    switch (streamStatus) {
    case DEVICE_STREAM_ONLY:
        return QStringLiteral("DEVICE_STREAM_ONLY");
    case DEVICE_USB_ONLY:
        return QStringLiteral("DEVICE_USB_ONLY");
    case DEVICE_STREAM_USB:
        return QStringLiteral("DEVICE_STREAM_USB");
    case DEVICE_STREAM_NDI:
        return QStringLiteral("DEVICE_STREAM_NDI");
    default:
        return QStringLiteral("DEVICE_STREAM_UNKNOW");
    }
}

QString PTZDevice::hostNameStatusText() const
{
    switch (hostNameType) {
    case HOST_NAME_UNKNOWN:
        return QStringLiteral("HOST_NAME_UNKNOWN");
    case USE_IP_MODE:
        return QStringLiteral("USE_IP_MODE");
    case HOST_NAME_SUCCESS:
        return QStringLiteral("HOST_NAME_SUCCESS");
    case HOST_NAME_ERROR:
        return QStringLiteral("HOST_NAME_ERROR");
    default:
        return QString();
    }
}

// The host name text, the status and the login state stay as they are.
void PTZDevice::clearNetworkInfo()
{
    cameraIP.clear();
    cameraMAC.clear();
    cameraModel.clear();
    firmwareVer.clear();
    streamStatus = 0;
    isCheckedModel = 3;
    hostNameType = HOST_NAME_ERROR;
}

// Called on the new record with the earlier one as held. The texts must match exactly, case
// included, and on false this device is left unchanged.
bool PTZDevice::keepRunTimeStateOf(const PTZDevice &held)
{
    // What was learnt about another address or model says nothing about this one.
    if (held.did != did || held.cameraIP != cameraIP || held.hostName != hostName ||
        held.cameraModel != cameraModel)
        return false;
    takeRunTimeState(held);
    return true;
}

void PTZDevice::forgetRunTimeState()
{
    // A default-constructed device supplies the initial values, so they are not repeated here.
    takeRunTimeState(PTZDevice());
}

// Shared by keeping and forgetting, so a field added here is both carried over and reset.
// authStatus is copied raw, flags and code together.
void PTZDevice::takeRunTimeState(const PTZDevice &from)
{
    status = from.status;
    ndiGroupName = from.ndiGroupName;
    ndiErrorCode = from.ndiErrorCode;
    frameRate = from.frameRate;
    streamStatus = from.streamStatus;
    isCheckedModel = from.isCheckedModel;
    authStatus = from.authStatus;
}

// Changes the device itself and returns one report entry per altered field; an empty result means
// no field held a line break.
QString PTZDevice::removeLineBreaks()
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\n\r]"));
    const QString masked = QStringLiteral("***");

    struct Field
    {
        QString *text;
        const char *label;
        bool secret;
    };
    const Field fields[] = {
        {&cameraName, "cameraName", false},
        {&cameraIP, "cameraIP", false},
        {&cameraMAC, "cameraMAC", false},
        {&port, "port", false},
        {&loginAccount, "loginAccount", false},
        {&password, "password", true},
        {&remark, "remark", false},
        {&inGroup, "inGroup", false},
        {&cameraModel, "cameraModel", false},
        {&firmwareVer, "firmwareVer", false},
        {&lastUpdateExeTime, "lastUpdateExeTime", false},
        {&lastUpdateDoneTime, "lastUpdateDoneTime", false},
        {&ndiGroupName, "ndiGroupName", false},
        {&hostName, "hostName", false},
    };

    QString report;
    for (const Field &field : fields) {
        if (!field.text->contains(lineBreaks))
            continue;
        // The report is logged: a password is cleaned but never shown, and
        // the other texts are shown escaped (the line break the field held,
        // and any other control, would start a line of its own).
        report += QStringLiteral(" label=[%1] Error content=[%2]")
                      .arg(QLatin1String(field.label),
                           field.secret ? masked : HeldFolder::printableName(*field.text));
        // Has to follow the first half of the entry, which shows the text as it was. Breaks go
        // without a space in their place, so A and B on two lines become AB.
        field.text->remove(lineBreaks);
        report += QStringLiteral(",Adjust content=[%1].\n")
                      .arg(field.secret ? masked : HeldFolder::printableName(*field.text));
    }
    return report;
}
