/*
 * Keeps the camera controller's serial port in step with its stored settings. openPTZController is
 * the one place that opens the port; the end of the settings dialog and a vanished device lead
 * back to it, while a loss reported by the handler only switches the controller off. The enable
 * setting is the shared state: disable clears it before an error box appears, so events delivered
 * while the box is open return early. While the settings dialog runs, the event handlers leave
 * reopening to runSettingDialog.
 */
#include "SerialControllerSetup.h"

#include "StackedWidgetSetup.h"

#include <AppLog.h>
#include <DialogPTZControllerSetting.h>
#include <PTZControllerHandler.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QComboBox>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSignalBlocker>
#include <QThread>

// The texts are the setup area's: they keep its translation context.

SerialControllerSetup::SerialControllerSetup(PTZControllerHandler *controller, QComboBox *enableChoice,
                                             QObject *parent)
    : QObject(parent), handler(controller), enableChoice(enableChoice)
{
    // Queued: the handler reports from its port thread.
    if (handler)
        connect(handler, &PTZControllerHandler::serialPortLost, this, &SerialControllerSetup::handlePortLost,
                Qt::QueuedConnection);
}

DialogPTZControllerSetting *SerialControllerSetup::settingDialog() const
{
    return dialog.data();
}

void SerialControllerSetup::closeDialog()
{
    // Deleting a running dialog ends its exec; runSettingDialog then continues and finds its guard
    // empty. Without a dialog this deletes null, which does nothing.
    delete dialog.data();
}

bool SerialControllerSetup::isSerialPortPresent(const QString &portName)
{
    if (portName.isEmpty())
        return false;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        // Both spellings count, for example ttyUSB0 and /dev/ttyUSB0.
        if (!info.isNull() && (info.portName() == portName || info.systemLocation() == portName))
            return true;
    }
    // Pseudo-terminals and /dev/serial/by-id links are not listed, but open fine.
    if (portName.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(portName);
    // A relative name is taken below /dev: serial/by-id/x is looked up as /dev/serial/by-id/x.
    return QFileInfo::exists(QStringLiteral("/dev/") + portName);
}

void SerialControllerSetup::disable()
{
    Util::writeSettingInt(PTZControllerHandler::settingsGroup(), PTZControllerHandler::enableKey(), 0);
    // Blocked so that moving the box to its off entry does not run slots connected to it, as an
    // operator's choice would.
    const QSignalBlocker block(enableChoice);
    enableChoice->setCurrentIndex(1);
}

void SerialControllerSetup::openPTZController()
{
    if (!handler)
        return;
    const QString group = PTZControllerHandler::settingsGroup();
    // 1.
    if (Util::readSettingInt(group, PTZControllerHandler::enableKey(), 0) == 0) {
        handler->setReplyEnabled(false);
        handler->setReading(false);
        return;
    }
    // 2.
    const QString port = Util::readSettingString(group, PTZControllerHandler::portKey(), QString());
    const int speed = Util::readSettingInt(group, PTZControllerHandler::speedKey(), -1);
    // 3.
    if (handler->isReading()) {
        // Already reading this port at this speed: only the replies are switched on again, the
        // port is not reopened. Any other port or speed stops the reading first.
        if (handler->portName() == port && handler->baudRate() == speed) {
            handler->setReplyEnabled(true);
            return;
        }
        handler->setReplyEnabled(false);
        handler->setReading(false);
    } else if (port.isEmpty()) {
        // 4.
        disable();
        WidgetUtil::showMessage(StackedWidgetSetup::tr("Error"),
                                StackedWidgetSetup::tr("No Camera Controller Setting!") +
                                    QStringLiteral("\n") +
                                    StackedWidgetSetup::tr("Disable Camera Controller."),
                                nullptr);
        return;
    }
    // 5.
    if (handler->reopenSerialPort(port, speed)) {
        handler->setReplyEnabled(true);
        if (!handler->isReading())
            handler->start(QThread::TimeCriticalPriority);
        return;
    }
    // Switched off before the box, whose event loop can deliver a device change or a port loss.
    disable();
    // Refused for the user's rights: the one failure the operator can mend
    // himself. The box grows to the longer message rather than scroll it.
    const QString why = handler->wasOpenDenied()
                            ? StackedWidgetSetup::tr("Permission denied: add this user to the group "
                                                     "\"dialout\", then log in again.") +
                                  QStringLiteral("\n")
                            : QString();
    WidgetUtil::showMessage(StackedWidgetSetup::tr("Error"),
                            StackedWidgetSetup::tr("Open Camera Controller failed!") + QStringLiteral("\n") +
                                StackedWidgetSetup::tr("Port") + QStringLiteral("=[%1]").arg(port) +
                                QStringLiteral("\n") + StackedWidgetSetup::tr("Speed") +
                                QStringLiteral("=[%1]").arg(speed) + QStringLiteral("\n") + why +
                                StackedWidgetSetup::tr("Disable Camera Controller."),
                            nullptr, true, true);
}

// The call is queued, so the port may have changed between the loss and this slot; hence the state
// is tested afresh and the name compared with the handler's current port.
void SerialControllerSetup::handlePortLost(const QString &portName)
{
    // Already told and switched off (a device change or the operator came
    // first), opened again meanwhile, or the dialog runs and the controller is
    // opened from the settings when it closes.
    if (!handler || dialog ||
        Util::readSettingInt(PTZControllerHandler::settingsGroup(), PTZControllerHandler::enableKey(), 0) == 0 ||
        handler->portName() != portName || handler->isPortOpen())
        return;
    appLog(3, QStringLiteral("SerialControllerSetup::handlePortLost ; port=[%1] lost, camera controller disabled")
                  .arg(portName));
    handler->setReplyEnabled(false);
    handler->setReading(false);
    // Switched off before the box runs its own event loop, so that a device
    // change arriving meanwhile finds nothing left to report.
    disable();
    WidgetUtil::showMessage(StackedWidgetSetup::tr("Error"),
                            StackedWidgetSetup::tr("Camera Controller port lost!") + QStringLiteral("\n") +
                                StackedWidgetSetup::tr("Port") + QStringLiteral("=[%1]").arg(portName) +
                                QStringLiteral("\n") +
                                StackedWidgetSetup::tr("The device was unplugged or closed.") +
                                QStringLiteral("\n") + StackedWidgetSetup::tr("Disable Camera Controller."),
                            nullptr, true, true);
}

void SerialControllerSetup::runSettingDialog()
{
    // exec runs an event loop, so a second request can arrive while the first dialog is open.
    if (dialog)
        return;
    if (handler)
        handler->setReading(false);
    auto *settings = new DialogPTZControllerSetting(nullptr);
    dialog = settings;
    // Both pointers live on the stack because this object and the dialog can be destroyed during
    // exec; a member could not be read after that.
    const QPointer<SerialControllerSetup> self(this);
    const QPointer<DialogPTZControllerSetting> guard(settings);
    settings->exec();
    // The frame's destructor deletes a dialog that still runs.
    if (guard)
        guard->deleteLater();
    if (!self)
        return;
    // deleteLater leaves the dialog alive for now, so the member is cleared by hand; otherwise
    // events arriving during an error box of openPTZController would take the dialog for still
    // running. The opening follows whether the dialog was accepted or cancelled.
    dialog.clear();
    openPTZController();
}

void SerialControllerSetup::handleDeviceChange()
{
    // 1.
    appLog(4, QStringLiteral("[%1]").arg(QStringLiteral("StackedWidgetSetup::handleWMDeviceChange")));
    // 2.
    if (dialog)
        dialog->updatePortList();
    // 3.
    const QString group = PTZControllerHandler::settingsGroup();
    // Comes after the list update, so an open dialog follows the devices even while the controller
    // is off.
    if (Util::readSettingInt(group, PTZControllerHandler::enableKey(), 0) == 0 || !handler)
        return;
    // 4. The handler's port, or the configured one while nothing is open yet.
    QString port = handler->portName();
    if (port.isEmpty())
        port = Util::readSettingString(group, PTZControllerHandler::portKey(), QString());
    if (isSerialPortPresent(port))
        return;
    appLog(3, QStringLiteral("Can't find setting Port=[%1]").arg(port));
    // openPTZController would otherwise find the handler still reading the same port and return
    // without reopening. It then tries the stored port and switches off with a message if that
    // fails. With a dialog open, the attempt waits for runSettingDialog.
    handler->setReplyEnabled(false);
    handler->setReading(false);
    if (!dialog)
        openPTZController();
}
