/*
 * Measures how long the operator stays on each page and reports it through gaManager, along with
 * full-screen toggles and PTZ buttons. start() comes first, as it sets the page name and the
 * clock. After that, a page or full-screen change sends the elapsed time under the old name,
 * restarts the clock and only then takes the new name. Without a manager nothing is sent, but name
 * and clock still move on.
 */
#include "ViewUsageStats.h"

#include "CameraItem.h"
#include "GoogleAnalyticsManager.h"
#include "ViewPtzRelay.h"

void ViewUsageStats::start()
{
    currentPage = QStringLiteral("FourView");
    stayTimer.start();
}

void ViewUsageStats::sendStayTime() const
{
    // Before start() the clock is invalid and its elapsed time has no meaning, so 0 is sent. Whole
    // seconds are cut off, not rounded: 2999 ms counts as 2.
    const uint seconds = stayTimer.isValid() ? uint(stayTimer.elapsed() / 1000) : 0;
    if (gaManager)
        gaManager->sendStayTime(currentPage, seconds);
}

void ViewUsageStats::sendStayTimeAndRestart()
{
    sendStayTime();
    stayTimer.start();
}

QString ViewUsageStats::pageNameFor(const QString &stackName, int index, bool screenFull) const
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
            // An unknown index or stack keeps the current name, so the next stretch of time
            // continues under the same page.
            return currentPage;
        }
    }
    if (stackName == QLatin1String("stackedWidget_4_channel")) {
        // In the inner stacks index 0 is the grid and any other index a full view:
        // "stackedWidget_4_channel" with index 2 gives "FourView_Full", or "FourView_ScreenFull"
        // when screenFull is set.
        if (index == 0)
            return QStringLiteral("FourView");
        return screenFull ? QStringLiteral("FourView_ScreenFull") : QStringLiteral("FourView_Full");
    }
    if (stackName == QLatin1String("stackedWidget_16_channel")) {
        if (index == 0)
            return QStringLiteral("SixteenView");
        return screenFull ? QStringLiteral("SixteenView_ScreenFull") : QStringLiteral("SixteenView_Full");
    }
    return currentPage;
}

void ViewUsageStats::pageChanged(const QString &stackName, int index, bool screenFull)
{
    // Must run before the name changes, because sendStayTime reads currentPage; swapped, the time
    // spent on the old page would be booked on the new one.
    sendStayTimeAndRestart();
    currentPage = pageNameFor(stackName, index, screenFull);
}

void ViewUsageStats::fullScreenChanged(int layout, bool screenFull)
{
    sendStayTimeAndRestart();
    QString layoutName;
    switch (layout) {
    case OneLayout:
        layoutName = QStringLiteral("OneView");
        currentPage = screenFull ? QStringLiteral("OneView_ScreenFull") : QStringLiteral("OneView");
        break;
    case FourLayout:
        layoutName = QStringLiteral("FourView");
        currentPage = QStringLiteral("FourView_ScreenFull");
        break;
    case SixteenLayout:
        layoutName = QStringLiteral("SixteenView");
        currentPage = QStringLiteral("SixteenView_ScreenFull");
        break;
    default:
        break;
    }
    // Only entering full screen sends the event, and an unknown layout leaves layoutName empty and
    // sends none. The stay time above has gone out in either case.
    if (screenFull && gaManager && !layoutName.isEmpty())
        gaManager->sendCustomEvent(
            gaManager->GA_EVENT_VIEW_DOUBLE_CLICK_FULL, QStringLiteral("FULL_VIEW"),
            gaManager->appendStringParam(QString(), gaManager->GA_PARAM_STATUS, layoutName));
}

void ViewUsageStats::sendPtzUsage(int group, int cmd, const CameraItem *item, ushort preset) const
{
    static const char *const PanTiltNames[] = {"PanTiltUp",       "PanTiltDown",     "PanTiltLeft",
                                               "PanTiltRight",    "PanTiltUpLeft",   "PanTiltUpRight",
                                               "PanTiltDownLeft", "PanTiltDownRight"};
    QString button;
    QString status;
    switch (group) {
    case ViewPtzRelay::ViscaPanTilt:
        // The command is the index into PanTiltNames, so the table's order must follow the command
        // codes and the range check must match its eight entries. Command 8 matches neither
        // branch, leaves button empty and is not reported.
        if (cmd >= 0 && cmd <= 7)
            button = QLatin1String(PanTiltNames[cmd]);
        else if (cmd == 9)
            button = QStringLiteral("PanTiltHome");
        break;
    case ViewPtzRelay::ViscaFocus:
        if (cmd == 0 || cmd == 1) {
            button = QStringLiteral("AutoFocus");
            // Command 0 reports the button "AutoFocus" with the status "AutoFocus_Auto", command 1
            // the same button with "AutoFocus_Manual".
            status = button + (cmd == 0 ? QStringLiteral("_Auto") : QStringLiteral("_Manual"));
        } else if (cmd == 2) {
            button = QStringLiteral("FocusIn");
        } else if (cmd == 3) {
            button = QStringLiteral("FocusOut");
        }
        break;
    case ViewPtzRelay::ViscaZoom:
        if (cmd == 2)
            button = QStringLiteral("ZoomIn");
        else if (cmd == 3)
            button = QStringLiteral("ZoomOut");
        break;
    case ViewPtzRelay::ViscaPreset:
        // The name comes from the preset number and cmd is ignored, so preset 5 reports "Preset5"
        // for any command of this group.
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
    // A null item is allowed: the click is then sent without a model name.
    if (item)
        params =
            gaManager->appendStringParam(params, gaManager->GA_PARAM_MODEL_NAME, item->device.cameraModel);
    gaManager->sendButtonClicked(button, params);
}
