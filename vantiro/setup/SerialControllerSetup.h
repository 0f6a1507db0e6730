#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class DialogPTZControllerSetting;
class PTZControllerHandler;
class QComboBox;

// The serial camera controller as the system page runs it: opened, kept or
// stopped from the "PTZController" settings, its settings dialog, a port lost
// under a running controller and a vanished port after a device change. A
// failure is told once in an "Error" box, the controller disabled in the
// settings and in the page's enable choice. GUI thread only.
class SerialControllerSetup : public QObject
{
    Q_OBJECT

public:
    // enableChoice: the page's Enable/Disable list (item 1 is Disable).
    SerialControllerSetup(PTZControllerHandler *controller, QComboBox *enableChoice, QObject *parent);

    // From the settings: Enable 0 stops the controller; the same port and
    // speed keep a reading one; otherwise the port is opened again.
    void openPTZController();
    // Runs the settings dialog (none while one is open), then opens the
    // controller from what was stored.
    void runSettingDialog();
    // A device came or went: the dialog's port list, and a controller whose
    // port is gone stops and is opened again from the settings.
    void handleDeviceChange();
    // A serial port is present when the system lists it or its name is an
    // existing device path (pseudo-terminals and by-id links are not listed).
    static bool isSerialPortPresent(const QString &portName);

    // The settings dialog while it runs, else null.
    DialogPTZControllerSetting *settingDialog() const;
    void closeDialog();

private:
    // Enable 0 in the settings and Disable in the page's choice.
    void disable();
    // The controller's open port went away: stopped, disabled and told once.
    void handlePortLost(const QString &portName);

    PTZControllerHandler *handler = nullptr;
    QComboBox *enableChoice = nullptr;
    QPointer<DialogPTZControllerSetting> dialog;
};
