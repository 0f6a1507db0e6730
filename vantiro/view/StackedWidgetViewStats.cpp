// Usage statistics of the view: how long each page and full view was shown,
// full-screen double clicks, and the PTZ actions of the relay.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "GoogleAnalyticsManager.h"

void StackedWidgetView::initStayTimeStat()
{
    traceOperation(QStringLiteral("initStayTimeStat()"));
    // The next layout loads the group's cameras afresh.
    groupDeviceList.clear();
    statPageName = QStringLiteral("FourView");
    stayTimer.start();
    connect(this, &QStackedWidget::currentChanged, this, &StackedWidgetView::handlePageChangedStat,
            Qt::UniqueConnection);
    connect(stackedWidget_4_channel, &QStackedWidget::currentChanged, this,
            &StackedWidgetView::handlePageChangedStat, Qt::UniqueConnection);
    connect(stackedWidget_16_channel, &QStackedWidget::currentChanged, this,
            &StackedWidgetView::handlePageChangedStat, Qt::UniqueConnection);
}

void StackedWidgetView::sendStayTimeAndRestart()
{
    const uint seconds = stayTimer.isValid() ? uint(stayTimer.elapsed() / 1000) : 0;
    if (gaManager)
        gaManager->sendStayTime(statPageName, seconds);
    stayTimer.start();
}

QString StackedWidgetView::pageNameFor(const QString &stackName, int index) const
{
    if (stackName == QLatin1String("stackedWidgetView")) {
        switch (index) {
        case OneLayout:
            return screenFull ? QStringLiteral("OneView_ScreenFull") : QStringLiteral("OneView");
        case FourLayout:
            return QStringLiteral("FourView");
        case SixteenLayout:
            return QStringLiteral("SixteenView");
        default:
            return statPageName;
        }
    }
    if (stackName == QLatin1String("stackedWidget_4_channel")) {
        if (index == 0)
            return QStringLiteral("FourView");
        return screenFull ? QStringLiteral("FourView_ScreenFull") : QStringLiteral("FourView_Full");
    }
    if (stackName == QLatin1String("stackedWidget_16_channel")) {
        if (index == 0)
            return QStringLiteral("SixteenView");
        return screenFull ? QStringLiteral("SixteenView_ScreenFull") : QStringLiteral("SixteenView_Full");
    }
    return statPageName;
}

void StackedWidgetView::handlePageChangedStat(int index)
{
    auto *stack = qobject_cast<QStackedWidget *>(sender());
    if (!stack)
        return;
    sendStayTimeAndRestart();
    statPageName = pageNameFor(stack->objectName(), index);
}

void StackedWidgetView::recordFullScreenStayTime()
{
    sendStayTimeAndRestart();
    QString layoutName;
    switch (currentLayout) {
    case OneLayout:
        layoutName = QStringLiteral("OneView");
        statPageName = screenFull ? QStringLiteral("OneView_ScreenFull") : QStringLiteral("OneView");
        break;
    case FourLayout:
        layoutName = QStringLiteral("FourView");
        statPageName = QStringLiteral("FourView_ScreenFull");
        break;
    case SixteenLayout:
        layoutName = QStringLiteral("SixteenView");
        statPageName = QStringLiteral("SixteenView_ScreenFull");
        break;
    default:
        break;
    }
    if (screenFull && gaManager && !layoutName.isEmpty())
        gaManager->sendCustomEvent(
            gaManager->GA_EVENT_VIEW_DOUBLE_CLICK_FULL, QStringLiteral("FULL_VIEW"),
            gaManager->appendStringParam(QString(), gaManager->GA_PARAM_STATUS, layoutName));
}

void StackedWidgetView::sendStayTimeStat()
{
    traceOperation(QStringLiteral("sendStayTimeStat()"));
    if (loadFlag)
        return;
    const uint seconds = stayTimer.isValid() ? uint(stayTimer.elapsed() / 1000) : 0;
    if (gaManager)
        gaManager->sendStayTime(statPageName, seconds);
    loadFlag = true;
}

void StackedWidgetView::sendPtzUsageEvent(int type, int kind, CameraItem *item, ushort preset)
{
    static const char *const PanTiltNames[] = {"PanTiltUp",       "PanTiltDown",     "PanTiltLeft",
                                               "PanTiltRight",    "PanTiltUpLeft",   "PanTiltUpRight",
                                               "PanTiltDownLeft", "PanTiltDownRight"};
    QString button;
    QString status;
    switch (type) {
    case ViewPtzRelay::ViscaPanTilt:
        if (kind >= 0 && kind <= 7)
            button = QLatin1String(PanTiltNames[kind]);
        else if (kind == 9)
            button = QStringLiteral("PanTiltHome");
        break;
    case ViewPtzRelay::ViscaFocus:
        if (kind == 0 || kind == 1) {
            button = QStringLiteral("AutoFocus");
            status = button + (kind == 0 ? QStringLiteral("_Auto") : QStringLiteral("_Manual"));
        } else if (kind == 2) {
            button = QStringLiteral("FocusIn");
        } else if (kind == 3) {
            button = QStringLiteral("FocusOut");
        }
        break;
    case ViewPtzRelay::ViscaZoom:
        if (kind == 2)
            button = QStringLiteral("ZoomIn");
        else if (kind == 3)
            button = QStringLiteral("ZoomOut");
        break;
    case ViewPtzRelay::ViscaPreset:
        button = QStringLiteral("Preset%1").arg(preset);
        break;
    default:
        break;
    }
    // Stops and anything else the table does not name are not reported.
    if (button.isEmpty() || !gaManager)
        return;
    QString params;
    if (!status.isEmpty())
        params = gaManager->appendStringParam(params, gaManager->GA_PARAM_STATUS, status);
    if (item)
        params =
            gaManager->appendStringParam(params, gaManager->GA_PARAM_MODEL_NAME, item->device.cameraModel);
    gaManager->sendButtonClicked(button, params);
}
