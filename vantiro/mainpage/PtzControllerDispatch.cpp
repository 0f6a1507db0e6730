// The serial controller's commands, sent to the panel's selected camera.
//
// Runs on the GUI thread, where the controller's handler delivers its commands.
#include "PtzControllerDispatch.h"

#include <AppLog.h>
#include <PTZControllerCmd.h>
#include <Util.h>
#include <ViscaOipControl.h>

namespace {

// The decimal number in text, or fallback when it is none.
int numberOr(const QString &text, int fallback)
{
    // Spaces around the number are dropped, so " 12 " gives 12. An empty text, "abc" or a number
    // too large for an int gives the fallback.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

// The handlers call the host's functions without testing them, so they must be set before the
// first command arrives. What they return may still be null or false, and that is tested.
PtzControllerDispatch::PtzControllerDispatch(Host host, QObject *parent) : QObject(parent), host(std::move(host)) {}

// Addresses compared as the transport sends to them ("192.168.001.005" is
// "192.168.1.5"); texts that are no dotted quad are compared as they stand.
QString PtzControllerDispatch::addressKey(const QString &ip)
{
    const QString normal = Util::normalizeIP(ip.trimmed());
    return normal.isEmpty() ? ip.trimmed() : normal;
}

bool PtzControllerDispatch::sameAddress(const QString &a, const QString &b)
{
    // An empty address matches nothing, not even another empty one, so two cameras without an
    // address don't count as the same.
    return !a.isEmpty() && !b.isEmpty() && addressKey(a) == addressKey(b);
}

QString PtzControllerDispatch::takeLastCommand(QStringList &cmdList)
{
    // Takes from the end, so a caller reads a command's arguments in reverse order. The test
    // matters because takeLast() must not be called on an empty list.
    return cmdList.isEmpty() ? QString() : cmdList.takeLast();
}

// Handles the commands that carry no arguments. VISCA sends are skipped while there is no sender;
// focus mode, focus stop, one push and tracking go through the panel instead, which keeps its own
// state in step.
void PtzControllerDispatch::handlePTZControllerCmd(int cmd)
{
    QString ip;
    QString model;
    if (host.isLogoutStarted() || !host.selectedCamera(ip, model))
        return;
    const int family = Util::getModelFamily(model);
    ViscaOipControl *visca = host.viscaControl();
    QString text;
    using C = PTZControllerCmd;
    // Where a code is computed as cmd minus the first command of its group, the first gives 0, the
    // next 1 and so on. The order of those enumerators in PTZControllerCmd is therefore part of
    // what is sent: a value inserted within a group shifts the codes after it.
    switch (cmd) {
    case C::Query_WHITE_BALANCE_MODE:
        text = QStringLiteral("Query_WHITE_BALANCE_MODE");
        if (visca)
            visca->viscaOipControlInquiryCmdWhiteBalance(ip, 0);
        break;
    case C::Query_FOCUS_MODE:
        text = QStringLiteral("Query_FOCUS_MODE");
        if (visca)
            visca->viscaOipControlInquiryCmdFocus(ip, 0);
        break;
    case C::Query_EXPOSURE_MODE:
        text = QStringLiteral("Query_EXPOSURE_MODE");
        if (visca)
            visca->viscaOipControlInquiryCmdExposure(ip, 0);
        break;
    case C::Query_POWER_MODE:
        text = QStringLiteral("Query_POWER_MODE");
        if (visca)
            visca->viscaOipControlInquiryCmdPowerStatus(ip, false);
        break;
    case C::Query_BACK_LIGHT_MODE:
        text = QStringLiteral("Query_BACK_LIGHT_MODE");
        if (visca)
            visca->viscaOipControlInquiryCmdExposure(ip, 1);
        break;
    case C::PAN_TILT_DRIVE_HOME:
        text = QStringLiteral("PAN_TILT_DRIVE_HOME");
        if (visca)
            visca->viscaOipControlCmdPanTileDriveSend(ip, 9, 0, 0);
        break;
    case C::FOCUS_MODE_AUTO:
        text = QStringLiteral("FOCUS_MODE_AUTO");
        // The panel offers a toggle, not a set, so the state is tested first. Without the test, a
        // repeated auto command would switch the camera back to manual.
        if (!host.isAutoFocus())
            host.toggleAutoFocus();
        break;
    case C::FOCUS_MODE_MANUAL:
        text = QStringLiteral("FOCUS_MODE_MANUAL");
        if (host.isAutoFocus())
            host.toggleAutoFocus();
        break;
    case C::FOCUS_STOP:
        if (!host.isAutoFocus())
            host.focusStop();
        break;
    case C::FOCUS_ONE_PUSH:
        host.focusOnePush();
        break;
    case C::TRACKING_ON:
        host.setTracking(true);
        break;
    case C::TRACKING_OFF:
        host.setTracking(false);
        break;
    case C::WDR_ON:
    case C::WDR_OFF:
        if (visca)
            visca->viscaOipControlCmdWDRSend(ip, cmd - C::WDR_ON);
        break;
    case C::WB_AUTO:
    case C::WB_MANUAL:
    case C::WB_ONE_PUSH_MODE:
    case C::WB_ONE_PUSH_TRIGGER:
    case C::R_GAIN_UP:
    case C::R_GAIN_DOWN:
    case C::B_GAIN_UP:
    case C::B_GAIN_DOWN:
        if (visca)
            visca->viscaOipControlCmdWBSend(ip, cmd - C::WB_AUTO);
        break;
    case C::AE_FULL_AUTO:
    case C::AE_MANUAL:
    case C::AE_SHUTTER_PRIORITY:
    case C::AE_IRIS_PRIORITY:
    case C::AE_BRIGHT:
    case C::IRIS_UP:
    case C::IRIS_DOWN:
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, cmd - C::AE_FULL_AUTO);
        break;
    case C::BRIGHT_UP:
        // The brightness codes depend on the model family: up is 13 for family 1 and 7 for the
        // others, down is 14 or 8.
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, family == 1 ? 13 : 7);
        break;
    case C::BRIGHT_DOWN:
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, family == 1 ? 14 : 8);
        break;
    case C::SHUTTER_UP:
    case C::SHUTTER_DOWN:
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, cmd == C::SHUTTER_UP ? 9 : 10);
        break;
    case C::EXPOSURE_COMP_UP:
    case C::EXPOSURE_COMP_DOWN:
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, cmd == C::EXPOSURE_COMP_UP ? 11 : 12);
        break;
    case C::BACKLIGHT_ON:
    case C::BACKLIGHT_OFF:
        if (visca)
            visca->viscaOipControlCmdAutoExposureSend(ip, cmd == C::BACKLIGHT_ON ? 15 : 16);
        break;
    default:
        text = QStringLiteral(" cmd=[%1]").arg(cmd);
        break;
    }
    ++callCount;
    // Commands without a text raise the count too but are not logged, so the count can run well
    // past 100. The next command with a text then writes the line and starts the count again.
    if (!text.isEmpty() && callCount > 100) {
        callCount = 0;
        appLog(7,
               QStringLiteral("[%1] %2").arg(QStringLiteral("DialogMainPage::handlePTZControllerCmd"), text));
    }
}

// Handles the commands that carry arguments as texts. The list is passed by value, so taking
// entries from it leaves the caller's list as it was.
void PtzControllerDispatch::handlePTZControllerCmdList(int cmd, QStringList cmdList)
{
    QString ip;
    QString model;
    if (host.isLogoutStarted() || !host.selectedCamera(ip, model))
        return;
    ViscaOipControl *visca = host.viscaControl();
    if (!visca)
        return;
    using C = PTZControllerCmd;
    switch (cmd) {
    case C::PAN_TILT_DRIVE_UP:
    case C::PAN_TILT_DRIVE_DOWN:
    case C::PAN_TILT_DRIVE_LEFT:
    case C::PAN_TILT_DRIVE_RIGHT:
    case C::PAN_TILT_DRIVE_UPLEFT:
    case C::PAN_TILT_DRIVE_UPRIGHT:
    case C::PAN_TILT_DRIVE_DOWNLEFT:
    case C::PAN_TILT_DRIVE_DOWNRIGHT: {
        if (cmdList.size() != 2)
            break;
        // Not a number: the builder's default speed.
        const int tiltSpeed = numberOr(takeLastCommand(cmdList), -1);
        // The list holds pan before tilt, so tilt comes off the end first: {"5", "3"} gives tilt 3
        // and pan 5. Swapping the two reads would swap the axes.
        const int panSpeed = numberOr(takeLastCommand(cmdList), -1);
        // The eight directions send 0 to 7 by their distance from PAN_TILT_DRIVE_UP, which leaves
        // 8 for the stop below.
        visca->viscaOipControlCmdPanTileDriveSend(ip, cmd - C::PAN_TILT_DRIVE_UP, panSpeed, tiltSpeed);
        break;
    }
    case C::PAN_TILT_DRIVE_STOP:
        visca->viscaOipControlCmdPanTileDriveSend(ip, 8, 0, 0);
        break;
    case C::ZOOM_STOP:
        // Forgets the last zoom, so that the same direction and speed after a stop count as new
        // and are sent. Otherwise the camera would stay still.
        zoomValid = false;
        zoomIp.clear();
        zoomCode = 0;
        zoomSpeed = 0;
        visca->viscaOipControlCmdZoomSend(ip, 4, 0, 0);
        break;
    case C::ZOOM_TELE:
    case C::ZOOM_WIDE: {
        const int code = cmd == C::ZOOM_TELE ? 2 : 3;
        // Speed 3 holds unless there is exactly one argument and it is a number. The bounds keep
        // the value within a uchar: "300" becomes 255 and "-4" becomes 0.
        int speed = 3;
        if (cmdList.size() == 1)
            speed = qBound(0, numberOr(takeLastCommand(cmdList), 3), 255);
        const QString key = addressKey(ip);
        // Tele at speed 5 arriving twice is sent once. A change to speed 6, to wide or to another
        // camera differs in one of the values and goes out without a stop between.
        const bool repeat = zoomValid && zoomIp == key && zoomCode == code && zoomSpeed == speed;
        if (!repeat)
            visca->viscaOipControlCmdZoomSend(ip, code, 0, uchar(speed));
        zoomValid = true;
        zoomIp = key;
        zoomCode = code;
        zoomSpeed = speed;
        break;
    }
    case C::FOCUS_STOP:
        if (!host.isAutoFocus())
            visca->viscaOipControlCmdFocusSend(ip, 6, 0, 0);
        break;
    case C::FOCUS_FAR:
    case C::FOCUS_NEAR:
        // While auto focus is on, manual focus moves are dropped. Without an argument nothing is
        // sent, but an argument that is no number moves at speed 255.
        if (!host.isAutoFocus() && !cmdList.isEmpty()) {
            const int speed = qBound(0, numberOr(takeLastCommand(cmdList), 255), 255);
            visca->viscaOipControlCmdFocusSend(ip, cmd == C::FOCUS_FAR ? 2 : 3, 0, uchar(speed));
        }
        break;
    case C::PRESET_RESET:
    case C::PRESET_SET:
    case C::PRESET_RECALL: {
        if (cmdList.isEmpty())
            break;
        bool ok = false;
        const int number = takeLastCommand(cmdList).trimmed().toInt(&ok);
        // A text that is no number sends nothing. A fallback number would act on a preset nobody
        // asked for.
        if (ok)
            visca->viscaOipControlCmdPresetSend(ip, cmd - C::PRESET_RESET, uchar(number & 0xFF));
        break;
    }
    case C::COLOR_GAIN:
    case C::COLOR_HUE: {
        if (cmdList.isEmpty())
            break;
        bool ok = false;
        const int level = takeLastCommand(cmdList).trimmed().toInt(&ok);
        if (ok)
            visca->viscaOipControlCmdColorSend(ip, cmd - C::COLOR_GAIN, uchar(level & 0xFF));
        break;
    }
    default:
        break;
    }
}
