#pragma once

#include "PageStayMeters.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class ClickableLabel;
class QAbstractButton;
class QComboBox;
class QLineEdit;

// The main page's usage statistics: one event per known control, the two-way
// audio and selector events, window changes, and the stay-time meters its
// tabs drive. Events go to the statistics manager when one is running.
class MainPageUsageStats : public QObject
{
    Q_OBJECT

public:
    // What the statistics read from the page when a control reports.
    struct Hooks
    {
        // True with the sending time and model while the microphone has sent.
        std::function<bool(qint64 &seconds, QString &modelName)> microphoneStay;
        // The setup sub-page shown last (0 device, 1 user, 2 system).
        std::function<int()> setupSubPage;
        // Runs when the camera page gives way to another page.
        std::function<void()> cameraPageLeft;
    };

    explicit MainPageUsageStats(Hooks hooks, QObject *parent = nullptr);

    // The controls whose clicks, or end of editing, send their events.
    void watchTabs(const QList<ClickableLabel *> &tabs);
    void watchButtons(const QList<QAbstractButton *> &buttons);
    void watchEdits(const QList<QLineEdit *> &edits);
    void watchSelectors(QComboBox *groups, QComboBox *cameras);

    // A window change ("WindowMinimized", "WindowMaximized", "WindowResize").
    void sendWindowChange(const QString &change);

    PageStayMeters &stayMeters() { return stays; }

public slots:
    // A watched tab, button or line edit reported; its object name picks the event.
    void handleStatisticsHook();
    void handleGroupComboStatistics(int index);
    void handleCameraComboStatistics(int index);

private:
    Hooks hooks;
    PageStayMeters stays;
};
