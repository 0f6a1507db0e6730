#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// Tells when a serial port or a sound device came or went, the notice Windows
// sends as WM_DEVICECHANGE. With libudev and a running udev daemon it listens
// to the kernel's device events of the subsystems "tty" and "sound"; otherwise
// (no libudev at build time, no daemon, or the monitor cannot be opened) it
// compares a list of the serial ports and sound devices every 2 s. A burst of
// events (a sound card brings several) gives one notice.
//
// GUI thread (the thread that made it).
class DeviceChangeWatcher : public QObject
{
    Q_OBJECT

public:
    enum Mode
    {
        Udev,
        Polling
    };
    Q_ENUM(Mode)

    // What the watcher uses of the system; tests replace parts of it.
    struct Seams
    {
        // False forces polling.
        bool allowUdev = true;
        // The polled list (serial ports and sound devices, one text); empty
        // function: the list from /sys/class/tty and /sys/class/sound.
        std::function<QString()> snapshot;
        int pollIntervalMs = 2000;
        // Events closer together than this give one notice.
        int settleMs = 300;
    };

    explicit DeviceChangeWatcher(QObject *parent = nullptr);
    explicit DeviceChangeWatcher(const Seams &seams, QObject *parent = nullptr);
    ~DeviceChangeWatcher() override;

    Mode mode() const { return currentMode; }
    // Why udev is not used (empty in udev mode).
    QString udevUnavailableReason() const { return udevReason; }
    // The serial ports with a device behind them and the sound devices, sorted.
    static QString systemSnapshot();
    // Whether the program was built with libudev.
    static bool builtWithUdev();

    // One poll: compares the list with the last one. Public for tests.
    void poll();

signals:
    void devicesChanged();

private:
    bool startUdev();
    void readUdevEvents();

    struct UdevState;
    std::unique_ptr<UdevState> udev;
    Seams seams;
    Mode currentMode = Polling;
    QString udevReason;
    QString lastSnapshot;
    QTimer pollTimer;
    QTimer settleTimer;
};
