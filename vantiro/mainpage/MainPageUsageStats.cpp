/*
 * Turns clicks, finished edits and combo box choices on the main page into analytics events, and
 * tells a stay tracker which page the user has moved to. The watch methods wire controls to a few
 * shared slots; the main slot recovers the control through sender() and looks up its object name
 * to get the event name. Tab clicks go on to the tracker, which reports through the two callbacks
 * given to it in the constructor. Sending is skipped while gaManager is null, but page tracking
 * continues.
 */
#include "MainPageUsageStats.h"

#include <ClickableLabel.h>
#include <GoogleAnalyticsManager.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>

#include <utility>

namespace {
// Event names of the page's controls, by the sender's object name.
const QHash<QString, QString> &statisticsEventNames()
{
    // Keys must match the widgets' object names exactly, including odd spellings such as
    // "radioButtonHybird". After a renamed widget or a mistyped key the lookup fails and the
    // control is no longer counted, with no error.
    static const QHash<QString, QString> names = {
        {QStringLiteral("labelCameraBtn"), QStringLiteral("MainCamera")},
        {QStringLiteral("labelSetupBtn"), QStringLiteral("MainSetup")},
        {QStringLiteral("labelManageBtn"), QStringLiteral("MainManagement")},
        {QStringLiteral("labelLogout"), QStringLiteral("Logout")},
        {QStringLiteral("labelDeviceBtn"), QStringLiteral("SetupDevice")},
        {QStringLiteral("labelUserBtn"), QStringLiteral("SetupUser")},
        {QStringLiteral("labelSystemBtn"), QStringLiteral("SetupSystem")},
        {QStringLiteral("btnAbout"), QStringLiteral("About")},
        {QStringLiteral("btnCameraSelect"), QStringLiteral("CameraSelect")},
        {QStringLiteral("btnDivideNon"), QStringLiteral("Divide1")},
        {QStringLiteral("btnQuarter"), QStringLiteral("Divide4")},
        {QStringLiteral("btnSixteenth"), QStringLiteral("Divide16")},
        {QStringLiteral("btnPreviousCameraPage"), QStringLiteral("PreviousCameraPage")},
        {QStringLiteral("btnNextCameraPage"), QStringLiteral("NextCameraPage")},
        {QStringLiteral("btnSnapshot"), QStringLiteral("Snapshot")},
        {QStringLiteral("btnPresetPreviousPage"), QStringLiteral("PresetPreviousPage")},
        {QStringLiteral("btnPresetNextPage"), QStringLiteral("PresetNextPage")},
        {QStringLiteral("btnClickTrack"), QStringLiteral("ClickTrack")},
        {QStringLiteral("btnScheduling"), QStringLiteral("Scheduling")},
        {QStringLiteral("btnSysNotifi"), QStringLiteral("ClickSystemNotification")},
        {QStringLiteral("btnShowDialogRecodingFile"), QStringLiteral("ClickShowDialogRecodingFile")},
        {QStringLiteral("btnCruise"), QStringLiteral("btnCruise")},
        {QStringLiteral("btnIncSpeed"), QStringLiteral("PanTiltSpeedInc")},
        {QStringLiteral("btnDecSpeed"), QStringLiteral("PanTiltSpeedDec")},
        {QStringLiteral("btnRecord"), QStringLiteral("Record")},
        {QStringLiteral("radioButtonTrackingOn"), QStringLiteral("TrackingOn")},
        {QStringLiteral("radioButtonWideArea"), QStringLiteral("Presenter")},
        {QStringLiteral("radioButtonTrackingOff"), QStringLiteral("TrackingOff")},
        {QStringLiteral("radioButtonSegment"), QStringLiteral("Zone")},
        {QStringLiteral("radioButtonHybird"), QStringLiteral("Hybrid")},
        {QStringLiteral("radioButtonAutoZoomOn"), QStringLiteral("AutoZoomOn")},
        {QStringLiteral("radioButtonAutoZoomOff"), QStringLiteral("AutoZoomOff")},
        {QStringLiteral("toolButtonFrmwaveUpdate"), QStringLiteral("FrmwaveUpdate")},
        {QStringLiteral("lineEditPointNumber"), QStringLiteral("PresetEdit")},
        {QStringLiteral("lineEditSavePreset"), QStringLiteral("SavePresetEdit")},
    };
    return names;
}
} // namespace

// Both callbacks look up their target when they run, not here: gaManager may still be null at
// construction, and an empty cameraPageLeft hook is simply skipped.
MainPageUsageStats::MainPageUsageStats(Hooks hooksIn, QObject *parent)
    : QObject(parent), hooks(std::move(hooksIn)),
      stays(
          [](const QString &name, uint seconds) {
              if (gaManager)
                  gaManager->sendStayTime(name, seconds);
          },
          [this] {
              if (hooks.cameraPageLeft)
                  hooks.cameraPageLeft();
          })
{
}

// Call once per set of tabs: these are plain connections, so connecting the same tab twice would
// count each click twice. The same holds for the other watch methods.
void MainPageUsageStats::watchTabs(const QList<ClickableLabel *> &tabs)
{
    for (ClickableLabel *tab : tabs)
        connect(tab, &ClickableLabel::clicked, this, &MainPageUsageStats::handleStatisticsHook);
}

void MainPageUsageStats::watchButtons(const QList<QAbstractButton *> &buttons)
{
    // clicked, unlike toggled, does not fire when code changes a radio button with setChecked, so
    // restoring a state in the page is not counted as a user action.
    for (QAbstractButton *button : buttons)
        connect(button, &QAbstractButton::clicked, this, &MainPageUsageStats::handleStatisticsHook);
}

void MainPageUsageStats::watchEdits(const QList<QLineEdit *> &edits)
{
    // editingFinished comes on Return or on loss of focus, not on each keystroke, so typing "12"
    // does not give two events.
    for (QLineEdit *edit : edits)
        connect(edit, &QLineEdit::editingFinished, this, &MainPageUsageStats::handleStatisticsHook);
}

void MainPageUsageStats::watchSelectors(QComboBox *groups, QComboBox *cameras)
{
    // activated reports a choice made by the user; filling the box or calling setCurrentIndex does
    // not raise it. The overload is named because some Qt versions also have one taking a QString.
    connect(groups, qOverload<int>(&QComboBox::activated), this,
            &MainPageUsageStats::handleGroupComboStatistics);
    connect(cameras, qOverload<int>(&QComboBox::activated), this,
            &MainPageUsageStats::handleCameraComboStatistics);
}

void MainPageUsageStats::handleStatisticsHook()
{
    // sender() is set only while a signal is invoking this slot, so a direct call ends here
    // without effect.
    QObject *source = sender();
    if (!source)
        return;
    const bool known = qobject_cast<ClickableLabel *>(source) || qobject_cast<QAbstractButton *>(source) ||
                       qobject_cast<QLineEdit *>(source);
    const QString name = source->objectName();
    // Comparing with constEnd() below is valid because both calls return the same static hash.
    const auto found = statisticsEventNames().constFind(name);
    if (!known || found == statisticsEventNames().constEnd())
        return;
    qint64 micSeconds = 0;
    QString micModelName;
    // When the hook returns true it has filled both values, and the click goes out as a two-way
    // audio event instead of the plain "Record" click. With no hook, or a false result, the button
    // is counted like the others.
    if (name == QLatin1String("btnRecord") && hooks.microphoneStay &&
        hooks.microphoneStay(micSeconds, micModelName)) {
        if (gaManager) {
            QString params =
                gaManager->appendNumberParam(QString(), gaManager->GA_PARAM_TIME, int(micSeconds));
            // Each append takes the string built so far and returns the extended one, so the
            // result must be passed on or the time parameter would be lost.
            params = gaManager->appendStringParam(params, gaManager->GA_PARAM_MODEL_NAME, micModelName);
            gaManager->sendCustomEvent(gaManager->GA_EVENT_TWO_WAY_AUDIO, QStringLiteral("Record"), params);
        }
        // Leaves even when gaManager is null, so a recording with a microphone stay never also
        // reaches the plain click below.
        return;
    }
    if (gaManager)
        gaManager->sendButtonClicked(found.value(), QString());
    // Only the three main tabs and three setup tabs move the stay tracker; other known controls,
    // "labelLogout" among them, just send their event.
    if (name == QLatin1String("labelCameraBtn")) {
        stays.enterPage(0);
    } else if (name == QLatin1String("labelSetupBtn")) {
        stays.enterPage(1);
        // Entering setup also needs its sub-page, since no sub-tab was clicked. If the hook
        // returns 2, the calls are enterPage(1) then enterSetup(2), the same sub-page number that
        // "labelSystemBtn" uses; without a hook it is 0.
        stays.enterSetup(hooks.setupSubPage ? hooks.setupSubPage() : 0);
    } else if (name == QLatin1String("labelManageBtn")) {
        stays.enterPage(2);
    } else if (name == QLatin1String("labelDeviceBtn")) {
        stays.enterSetup(0);
    } else if (name == QLatin1String("labelUserBtn")) {
        stays.enterSetup(1);
    } else if (name == QLatin1String("labelSystemBtn")) {
        stays.enterSetup(2);
    }
}

void MainPageUsageStats::sendWindowChange(const QString &change)
{
    // The change is the event's status and the window its object: the extra
    // parameters must be JSON members, never a bare word.
    if (gaManager)
        gaManager->sendWindowChange(change,
                                    gaManager->appendStringParam(QString(), gaManager->GA_PARAM_OBJECT_NAME,
                                                                 QStringLiteral("DialogMainPage")));
}

void MainPageUsageStats::handleGroupComboStatistics(int index)
{
    if (!gaManager)
        return;
    // Row 0 counts as the all-devices entry: index 0 sends "AllGroup", index 3 sends "UserGroup".
    // Another fixed row placed first would break this split.
    const QString status = index != 0 ? QStringLiteral("UserGroup") : QStringLiteral("AllGroup");
    gaManager->sendButtonClicked(QStringLiteral("MainGroupCameraCombobox"),
                                 gaManager->appendStringParam(QString(), gaManager->GA_PARAM_STATUS, status));
}

// The index is ignored, so the event tells that a camera was picked but not which one.
void MainPageUsageStats::handleCameraComboStatistics(int)
{
    if (gaManager)
        gaManager->sendButtonClicked(QStringLiteral("MainDeviceCameraCombobox"), QString());
}
