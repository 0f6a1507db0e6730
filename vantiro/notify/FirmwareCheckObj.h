#pragma once

#include "FirmwareVerdictSource.h"
#include "NotificationTiming.h"

#include <DeviceList.h>

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class DataHandler;

// The daily firmware check of the notification engine: once a day (at start,
// at each local midnight, and when the clock was set) it has the cameras
// evaluated for new firmware, waits the verdict delay and then signals the
// engine, which reads the verdicts. The day counts as checked only when the
// evaluation had finished by then: today's date goes into
// [SystemNotification] FirmwareUpdateDate after the engine read the verdicts;
// otherwise the next start, clock change or midnight tries again.
//
// The evaluation itself is done by a FirmwareVerdictSource made through the
// process-wide factory (the firmware-update dialog of many cameras, run
// hidden); without one, nothing is evaluated and no day is ever marked done.
//
// Threads: GUI thread only. One timer carries the daily chain and is re-armed,
// never duplicated; one timer waits for the verdicts of the latest check.
class FirmwareCheckObj : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultVerdictDelayMs = 10000;

    explicit FirmwareCheckObj(QObject *parent = nullptr);
    // The same with another clock and verdict delay (tests).
    explicit FirmwareCheckObj(const NotificationTiming &timing, QObject *parent = nullptr);
    ~FirmwareCheckObj() override;

    // Settings group and key of the last day whose check finished ("yyyy-MM-dd").
    static QString settingsGroup();
    static QString settingsKey();

    // Where the verdict objects come from; an empty factory restores the
    // default, which evaluates nothing (not finished, nothing updatable).
    // Set it before the engine is created.
    static void setVerdictFactory(FirmwareVerdictFactory factory);

    // One daily check: arms the next midnight, then starts a check unless
    // today is already done or today's check is still waiting for verdicts.
    void getFirmwareVersion();
    // Arms the one daily timer for the next local midnight.
    void scheduleNextCheck();
    // Whether new firmware can be installed on the device (its record as the
    // data model holds it now); false without a verdict object or device.
    bool isDeviceUpdatable(int did);

    // For checks.
    bool isMidnightArmed() const { return midnightTimer.isActive(); }
    int midnightIntervalMs() const { return midnightTimer.interval(); }
    QDateTime nextMidnight() const { return nextMidnightAt; }
    bool isCheckPending() const { return verdictTimer.isActive(); }
    FirmwareVerdictSource *verdictSource() const { return verdicts.get(); }
    // The device list the latest check was started over.
    DeviceList checkedDevices() const { return deviceList; }
    // Test seam: lets the armed midnight timer fire on the next pass of the
    // event loop (the clock decides what that firing does).
    void fireMidnightNow();

signals:
    // The verdicts of a finished evaluation can be read.
    void signalGetVersionFinish();

private:
    void construct();
    void handleMidnightTimeout();
    void handleVerdictTime();

    DataHandler *dataHandler = nullptr;
    // The copy the latest check's verdict object was made over.
    DeviceList deviceList;
    std::unique_ptr<FirmwareVerdictSource> verdicts;

    NotificationTiming timing;
    QTimer midnightTimer;
    QTimer verdictTimer;
    QDate armedDate;
    QDateTime nextMidnightAt;
    // The day the pending (or latest) check was started for.
    QDate checkDate;
};
