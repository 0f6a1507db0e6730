#pragma once

#include <QObject>
#include <QTimer>

// The 1000 ms timer of the stream information in the view's names. It runs
// while the "ExternalOutput" setting is not 0: the setting is read again at
// every layout start, and when an NDI receiver starts. No widgets.
class ViewStreamInfoTimer : public QObject
{
    Q_OBJECT

public:
    static constexpr int IntervalMs = 1000;

    explicit ViewStreamInfoTimer(QObject *parent = nullptr);

    // A layout starts: the setting is read, the timer started or stopped by it.
    void followSetting();
    // A receiver starts: the timer starts when the setting is on now; it is never stopped here.
    void startIfSettingOn();
    void stop() { timer.stop(); }
    bool isActive() const { return timer.isActive(); }
    // The setting as read at the last layout start.
    int externalOutput() const { return setting; }

signals:
    void tick();

private:
    static int readSetting();

    QTimer timer;
    int setting = 0;
};
