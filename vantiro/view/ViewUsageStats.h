#pragma once

#include <QElapsedTimer>
#include <QString>

class CameraItem;

// The live view's usage statistics, without widgets: how long each page and
// full view was shown, full-screen double clicks and the operator's PTZ
// actions, sent to the process-wide statistics manager (nothing without one).
// Pages are known by the object names of their stacks and their indices.
//
// GUI thread only.
class ViewUsageStats
{
public:
    // The view's layouts (its page indices).
    static constexpr int OneLayout = 0;
    static constexpr int FourLayout = 1;
    static constexpr int SixteenLayout = 2;

    // Counting starts now, on the four-camera page.
    void start();
    // A page change of the view ("stackedWidgetView") or of an inner stack
    // ("stackedWidget_4_channel", "stackedWidget_16_channel"): the stay time
    // of the page left is sent and counting restarts on the new page.
    void pageChanged(const QString &stackName, int index, bool screenFull);
    // A double click toggled screen full in the layout.
    void fullScreenChanged(int layout, bool screenFull);
    // The stay time of the current page, counting on.
    void sendStayTime() const;
    // A VISCA action of the relay (group 0 zoom, 1 focus, 2 pan/tilt, 3
    // preset; cmd its command code); stops and others are not reported.
    void sendPtzUsage(int group, int cmd, const CameraItem *item, ushort preset) const;
    QString pageName() const { return currentPage; }

private:
    void sendStayTimeAndRestart();
    QString pageNameFor(const QString &stackName, int index, bool screenFull) const;

    // Monotonic: a clock change must not count as time on a page.
    QElapsedTimer stayTimer;
    QString currentPage;
};
