#pragma once

#include <DeviceList.h>
#include <PTZGroup.h>

#include <QList>
#include <QObject>
#include <QStringList>

class DBManager;

// Stand-in for the daily power schedules until they are built: the engine the
// main page creates after log-in, re-arms when the clock is set and asks for
// its dialog. It runs no schedule; it records every call.
class Scheduling : public QObject
{
    Q_OBJECT

public:
    explicit Scheduling(DBManager *dbManager, QObject *parent = nullptr);
    ~Scheduling() override;

    // Re-arms the midnight timer and today's tasks.
    void resetSchedule();
    void showSchedulingDialog(QList<PTZGroup> groups, DeviceList devices);

    // For checks: every call, as "name(arguments)", oldest first, and the
    // engines alive in this process.
    QStringList calls() const { return callLog; }
    static int liveCount();

private:
    void record(const QString &call);

    DBManager *dbManager = nullptr;
    QStringList callLog;
};
