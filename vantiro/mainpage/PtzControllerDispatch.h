#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class ViscaOipControl;

// Turns the serial PTZ controller's commands into VISCA sends (or panel
// actions) for the camera the panel has selected; no widget of its own.
class PtzControllerDispatch : public QObject
{
    Q_OBJECT

public:
    // What the dispatch asks of the panel it serves.
    struct Host
    {
        std::function<bool()> isLogoutStarted;
        // The selected camera's address and model; false while none is selected.
        std::function<bool(QString &ip, QString &model)> selectedCamera;
        std::function<ViscaOipControl *()> viscaControl; // may be null
        std::function<bool()> isAutoFocus;
        std::function<void()> toggleAutoFocus;
        std::function<void()> focusStop;    // the panel's manual-focus stop
        std::function<void()> focusOnePush; // one auto-focus run
        // Switches tracking on or off as the panel's radio buttons do.
        std::function<void(bool on)> setTracking;
    };

    explicit PtzControllerDispatch(Host host, QObject *parent = nullptr);

    // The last entry of cmdList, removed from it (empty when there is none).
    static QString takeLastCommand(QStringList &cmdList);
    // Addresses as the transport sends to them ("192.168.001.005" is "192.168.1.5").
    static QString addressKey(const QString &ip);
    static bool sameAddress(const QString &a, const QString &b);

public slots:
    void handlePTZControllerCmd(int cmd);
    void handlePTZControllerCmdList(int cmd, QStringList cmdList);

private:
    Host host;
    // A zoom command that repeats the last one (same camera, direction and
    // speed) before a stop is not sent again.
    bool zoomValid = false;
    QString zoomIp;
    int zoomCode = 0;
    int zoomSpeed = 0;
    // Thins out the controller's log: one line per hundred commands.
    int callCount = 0;
};
