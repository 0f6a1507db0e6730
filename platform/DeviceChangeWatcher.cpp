/*
 * Picks one source of device changes at construction and keeps it: a udev monitor read through a
 * socket notifier or, when startUdev() returns false, a timer that compares text snapshots.
 * Neither source emits devicesChanged() itself; both start settleTimer, whose timeout is the
 * signal. A build without libudev takes the polling path, with the reason kept in udevReason.
 */
#include "DeviceChangeWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>

#ifdef BRAXEL_HAVE_LIBUDEV
#include <libudev.h>
#endif

struct DeviceChangeWatcher::UdevState
{
#ifdef BRAXEL_HAVE_LIBUDEV
    struct udev *context = nullptr;
    struct udev_monitor *monitor = nullptr;
#endif
    QSocketNotifier *notifier = nullptr;

    // The notifier goes first because it watches the descriptor that the monitor owns. The null
    // checks matter when startUdev() gives up half way.
    ~UdevState()
    {
        delete notifier;
#ifdef BRAXEL_HAVE_LIBUDEV
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
#endif
    }
};

DeviceChangeWatcher::DeviceChangeWatcher(QObject *parent) : DeviceChangeWatcher(Seams(), parent) {}

DeviceChangeWatcher::DeviceChangeWatcher(const Seams &given, QObject *parent) : QObject(parent), seams(given)
{
    // Calling an empty std::function throws, so the default is filled in before the first snapshot
    // below.
    if (!seams.snapshot)
        seams.snapshot = &DeviceChangeWatcher::systemSnapshot;
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(qMax(0, seams.settleMs));
    connect(&settleTimer, &QTimer::timeout, this, &DeviceChangeWatcher::devicesChanged);

    if (seams.allowUdev && startUdev()) {
        currentMode = Udev;
        return;
    }
    // A failed startUdev() has set its own reason; this covers the case where it was not called.
    if (!seams.allowUdev)
        udevReason = QStringLiteral("udev not wanted");
    currentMode = Polling;
    // The baseline is taken before the timer starts, so devices already present give no notice.
    lastSnapshot = seams.snapshot();
    pollTimer.setInterval(qMax(1, seams.pollIntervalMs));
    connect(&pollTimer, &QTimer::timeout, this, &DeviceChangeWatcher::poll);
    pollTimer.start();
}

// Defined here because unique_ptr needs the complete UdevState to delete it, and the header only
// declares that type.
DeviceChangeWatcher::~DeviceChangeWatcher() = default;

bool DeviceChangeWatcher::builtWithUdev()
{
#ifdef BRAXEL_HAVE_LIBUDEV
    return true;
#else
    return false;
#endif
}

bool DeviceChangeWatcher::startUdev()
{
#ifdef BRAXEL_HAVE_LIBUDEV
    // Without the daemon the kernel's events never reach a udev monitor (as in
    // most containers): only the poll sees changes there.
    if (!QFileInfo::exists(QStringLiteral("/run/udev/control"))) {
        udevReason = QStringLiteral("no udev daemon (/run/udev/control)");
        return false;
    }
    // Held locally until every step has succeeded: an early return frees what was opened and
    // leaves the member udev null.
    auto state = std::make_unique<UdevState>();
    state->context = udev_new();
    if (state->context)
        state->monitor = udev_monitor_new_from_netlink(state->context, "udev");
    if (!state->monitor) {
        udevReason = QStringLiteral("udev monitor cannot be opened");
        return false;
    }
    if (udev_monitor_filter_add_match_subsystem_devtype(state->monitor, "tty", nullptr) < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(state->monitor, "sound", nullptr) < 0 ||
        udev_monitor_enable_receiving(state->monitor) < 0) {
        udevReason = QStringLiteral("udev monitor cannot be started");
        return false;
    }
    const int fd = udev_monitor_get_fd(state->monitor);
    if (fd < 0) {
        udevReason = QStringLiteral("udev monitor has no descriptor");
        return false;
    }
    // It has no parent, so UdevState alone deletes it.
    state->notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(state->notifier, &QSocketNotifier::activated, this, &DeviceChangeWatcher::readUdevEvents);
    udev = std::move(state);
    return true;
#else
    udevReason = QStringLiteral("built without libudev");
    return false;
#endif
}

void DeviceChangeWatcher::readUdevEvents()
{
#ifdef BRAXEL_HAVE_LIBUDEV
    if (!udev || !udev->monitor)
        return;
    bool any = false;
    // The monitor's socket is non-blocking: take every queued event.
    while (struct udev_device *device = udev_monitor_receive_device(udev->monitor)) {
        udev_device_unref(device);
        any = true;
    }
    // Starting a running timer begins its interval again. With 300 ms, events at 0, 100 and 250 ms
    // give one notice at about 550 ms.
    if (any)
        settleTimer.start();
#endif
}

void DeviceChangeWatcher::poll()
{
    const QString now = seams.snapshot();
    if (now == lastSnapshot)
        return;
    // Stored at once, so the next poll does not report the same change again. A device that leaves
    // and returns under the same name between two polls goes unnoticed.
    lastSnapshot = now;
    settleTimer.start();
}

QString DeviceChangeWatcher::systemSnapshot()
{
    QStringList entries;
    // Serial ports that have a device behind them (the rest are virtual consoles).
    const QDir tty(QStringLiteral("/sys/class/tty"));
    for (const QString &name : tty.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (QFileInfo::exists(tty.filePath(name) + QStringLiteral("/device")))
            entries << QStringLiteral("tty:") + name;
    }
    const QDir sound(QStringLiteral("/sys/class/sound"));
    for (const QString &name : sound.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        entries << QStringLiteral("sound:") + name;
    // poll() compares whole texts, so the order must depend on the names alone.
    entries.sort();
    return entries.join(QLatin1Char('\n'));
}
