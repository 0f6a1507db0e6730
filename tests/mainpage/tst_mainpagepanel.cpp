// The camera page's PTZ panel on the real page and view: selection and the
// panel's enabling, presets and their paging, "Save to", layouts, tracking and
// click tracking, the wheel zoom, the cruise switch and the cruise dialogs,
// recording warnings and the NDI error state. What the panel asks of the view
// is read from the view's record of the relay calls it received.
#include "MainPageTestKit.h"
#include "ShownWords.h"

#include <CameraItem.h>
#include <DataHandler.h>
#include <DialogCruiseManagement.h>
#include <DialogCruiseSetting.h>
#include <DialogShowMessage.h>
#include <ModelFamilies.h>
#include <PresetCruiseHandler.h>
#include <PtzControlPanel.h>
#include <PtzTrackingPanel.h>
#include <RecordSettingDialog.h>
#include <RecordingFileHandler.h>
#include <RecordingHandler.h>
#include <StackedWidgetView.h>
#include <TemplateUtil.h>
#include <Util.h>
#include <ViewOperationRecorder.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPair>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace MainPageTestKit;

namespace {
// The texts of the message boxes shown while `action` runs ("title|text"),
// each answered with OK; the text format of each one's message label goes to
// *formats. The watcher lives only as long as the action runs.
QStringList messagesDuring(const std::function<void()> &action, QList<Qt::TextFormat> *formats = nullptr)
{
    QStringList shown;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&shown, formats] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || qstrcmp(box->metaObject()->className(), "DialogShowMessage") != 0 ||
            box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        QStringList texts;
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
        shown << texts.join(QLatin1Char('|'));
        if (formats) {
            const auto *message = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
            *formats << (message ? message->textFormat() : Qt::AutoText);
        }
        QMetaObject::invokeMethod(box, "pressOK", Qt::QueuedConnection);
    });
    watcher.start(20);
    action();
    return shown;
}
} // namespace

class TstMainPagePanel : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PageRig rig;
    // What the main page and the panel call on the live view.
    ViewOperationRecorder operations;
    DialogMainPage *page = nullptr;
    StackedWidgetView *view = nullptr;
    // Items the tests select, as the view would pass its own.
    CameraItem heron;   // cgi-bin dialect, family 2
    CameraItem kestrel; // family 0: smart shooting
    CameraItem ndi;
    CameraItem osprey; // family 1: webui dialect
    CameraItem unknown; // a model of no family

    // The view's relay calls of the panel (other pending calls of the view left out).
    QStringList relayCalls() const
    {
        static const QStringList relay = {"doubleClickVisibleFullView",
                                          "panTilt",
                                          "zoom",
                                          "focus",
                                          "recallPresetValue(",
                                          "setPresetValue",
                                          "setPanTiltSpeed",
                                          "setTrack",
                                          "setMode",
                                          "setClickTrack",
                                          "setSmartShoot",
                                          "setAutoZoom",
                                          "getTrack",
                                          "getMode",
                                          "getSmartShoot",
                                          "getAutoZoom",
                                          "getZoneNumber",
                                          "setKeepTriggerClickTrack",
                                          "doSnapshot"};
        QStringList calls;
        for (const QString &call : operations.operationCalls()) {
            for (const QString &name : relay) {
                if (call.startsWith(name)) {
                    calls << call;
                    break;
                }
            }
        }
        return calls;
    }
    CameraItem *itemOf(int did) const
    {
        for (CameraItem *item : view->cameraItems()) {
            if (item->device.did == did)
                return item;
        }
        return nullptr;
    }
    template<typename T> T *w(const char *name) const { return rig.widget<T>(name); }
    void select(CameraItem *item) { page->handleDeviceClicked(item->device.did, true, item); }

private slots:
    void initTestCase()
    {
        operations.followNewViews();
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
        heron.device.did = 9001;
        heron.device.cameraName = QStringLiteral("Heron");
        heron.device.cameraModel = QStringLiteral("BX-H400");
        heron.device.cameraIP = QStringLiteral("127.0.0.40");
        heron.updateModelFlags();
        kestrel.device.did = 9002;
        kestrel.device.cameraModel = QStringLiteral("BX-K100");
        kestrel.device.cameraIP = QStringLiteral("127.0.0.41");
        kestrel.updateModelFlags();
        ndi.device.did = 9003;
        ndi.device.cameraModel = QStringLiteral("NDI");
        ndi.updateModelFlags();
        osprey.device.did = 9004;
        osprey.device.cameraModel = QStringLiteral("BX-O300");
        osprey.device.cameraIP = QStringLiteral("127.0.0.42");
        osprey.updateModelFlags();
        unknown.device.did = 9005;
        unknown.device.cameraModel = QString::fromLatin1(ModelFamilies::unknownModelExample);
        unknown.device.cameraIP = QStringLiteral("127.0.0.43");
        unknown.updateModelFlags();
    }
    void cleanupTestCase() { rig.close(); }
    void init()
    {
        page = rig.openPage(1080);
        view = rig.view();
        QVERIFY(view);
        // The view's cameras answer as the device monitoring would find them:
        // on, authorized, streaming (so their tiles can be selected).
        for (CameraItem *item : view->cameraItems()) {
            item->device.status = 1;
            item->device.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
            item->device.streamStatus = DEVICE_STREAM_ONLY;
        }
        operations.clearOperationCalls();
        capture.clear();
    }
    void cleanup() { rig.closePage(); }

    void nothingWithoutCamera()
    {
        PtzControlPanel &access = *page->ptzPanel();
        QVERIFY(!access.selectedCamera());
        QVERIFY(!w<QPushButton>("btnDirUp")->isEnabled());
        QVERIFY(!w<QPushButton>("btnPreset_1")->isEnabled());
        for (const char *slot : {"panTiltUpStart", "panTiltStop", "zoomInStart", "zoomEnd", "focusFarStart",
                                 "focusFarContinue", "handleAutoFocus", "handleSnapshot", "savePreset",
                                 "handleClickTrackClicked", "openCruiseSetting"})
            QVERIFY2(QMetaObject::invokeMethod(page, slot), slot);
        QVERIFY(QMetaObject::invokeMethod(page, "handPresetClicked", Q_ARG(int, 1)));
        QVERIFY(QMetaObject::invokeMethod(page, "handleTrack", Q_ARG(int, 1)));
        page->handleMouseWheelEvent(QPoint(0, 120));
        page->handlePTZControllerCmd(15);
        page->handlePTZControllerCmdList(6, {"12", "10"});
        QTest::qWait(700);
        QCOMPARE(relayCalls(), QStringList());
    }

    void selectionFollowsTheCamera()
    {
        PtzControlPanel &access = *page->ptzPanel();
        select(&heron);
        QCOMPARE(access.selectedCamera(), &heron);
        QCOMPARE(access.selectedCameraAddress(), heron.device.cameraIP);
        QVERIFY(w<QPushButton>("btnDirUp")->isEnabled());
        QVERIFY(w<QPushButton>("btnHome")->isEnabled());
        // A tracking camera is polled; a cgi-bin camera is asked for mode and auto zoom.
        QVERIFY(access.tracking()->trackingPollTimer().isActive());
        QCOMPARE(access.tracking()->trackingPollTimer().interval(), 3000);
        QCOMPARE(relayCalls(), (QStringList{"getTrack()", "getMode()", "getAutoZoom()"}));

        // Steering goes to the view with that camera.
        operations.clearOperationCalls();
        QTest::mousePress(w<QPushButton>("btnDirUpLeft"), Qt::LeftButton);
        QTest::mouseRelease(w<QPushButton>("btnDirUpLeft"), Qt::LeftButton);
        QTest::mouseClick(w<QPushButton>("btnHome"), Qt::LeftButton);
        w<QSlider>("sliderSpeed")->setValue(12);
        QCOMPARE(relayCalls(),
                 (QStringList{"panTiltUpLeftStart(9001)", "panTiltStop(9001)", "panTiltHomeStart(9001)",
                              "panTiltStop(9001)", "setPanTiltSpeed(12,9001)"}));

        // The camera went offline: the panel lets go.
        emit view->selectedDeviceOffline();
        QVERIFY(!access.selectedCamera());
        QVERIFY(access.selectedCameraAddress().isEmpty());
        QVERIFY(!w<QPushButton>("btnDirUp")->isEnabled());
        QVERIFY(!access.tracking()->trackingPollTimer().isActive());
    }

    void smartShootingCameraIsNotPolled()
    {
        PtzControlPanel &access = *page->ptzPanel();
        select(&kestrel);
        QCOMPARE(relayCalls(), QStringList{"getSmartShoot()"});
        QVERIFY(!access.tracking()->trackingPollTimer().isActive());
        QVERIFY(!w<QRadioButton>("radioButtonWideArea")->isEnabled());
        QVERIFY(!w<QPushButton>("btnClickTrack")->isEnabled());
        // Tracking on goes to smart shooting for this family.
        operations.clearOperationCalls();
        page->handlePTZControllerCmd(28);
        QVERIFY(w<QRadioButton>("radioButtonTrackingOn")->isChecked());
        page->handlePTZControllerCmd(28);
        QCOMPARE(relayCalls(), QStringList{"setSmartShoot(1)"});
    }

    void ndiSourceThenCamera()
    {
        select(&ndi);
        QVERIFY(!w<QPushButton>("btnHome")->isEnabled());
        QVERIFY(!w<QPushButton>("btnSnapshot")->isEnabled());
        QVERIFY(w<QPushButton>("btnDirUp")->isEnabled());
        for (const char *name : {"widget_TrackingControl", "labelTrackingControl", "radioButtonTrackingOn",
                                 "radioButtonHybird", "btnClickTrack", "labelClickTrackIcon"})
            QVERIFY2(w<QWidget>(name)->isHidden(), name);
        QCOMPARE(relayCalls(), QStringList());

        select(&heron);
        QVERIFY(w<QPushButton>("btnHome")->isEnabled());
        QVERIFY(w<QPushButton>("btnSnapshot")->isEnabled());
        for (const char *name : {"widget_TrackingControl", "labelTrackingControl", "radioButtonTrackingOn",
                                 "radioButtonHybird", "btnClickTrack", "labelClickTrackIcon"})
            QVERIFY2(!w<QWidget>(name)->isHidden(), name);
    }

    // The Tracking Control box is there exactly for a camera that tracks: every
    // family (family 0 by smart shooting, a model of no family as cgi-bin),
    // never an NDI source, whose box would be an empty frame. One page goes
    // through the selections in turn.
    void trackingBoxFollowsTheCamera()
    {
        const QList<QPair<CameraItem *, bool>> selections = {
            {&kestrel, true}, {&ndi, false},    {&osprey, true}, {&heron, true},
            {&ndi, false},    {&unknown, true}, {&ndi, false},   {&kestrel, true}};
        // What the panel shows once the page is on screen.
        QFrame *panel = w<QFrame>("frameControl");
        QWidget *box = w<QWidget>("widget_TrackingControl");
        QVERIFY(panel && box);
        for (const auto &selection : selections) {
            select(selection.first);
            const QByteArray model = selection.first->device.cameraModel.toLatin1();
            QVERIFY2(box->isVisibleTo(panel) == selection.second, model.constData());
            // Shown, the box holds its caption and the on/off buttons.
            for (const char *name :
                 {"labelTrackingControl", "radioButtonTrackingOn", "radioButtonTrackingOff"})
                QVERIFY2(w<QWidget>(name)->isVisibleTo(panel) == selection.second, name);
        }
    }

    // The snapshot button of a camera the split views do not show: off for
    // family 1 only.
    void snapshotOfCameraNotShownInSplitViews_data()
    {
        QTest::addColumn<QString>("camera");
        QTest::addColumn<bool>("shownInSplitView");
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("family 1 shown") << "osprey" << true << true;
        QTest::newRow("family 1 not shown") << "osprey" << false << false;
        QTest::newRow("family 2 not shown") << "heron" << false << true;
        QTest::newRow("family 0 not shown") << "kestrel" << false << true;
    }
    void snapshotOfCameraNotShownInSplitViews()
    {
        QFETCH(QString, camera);
        QFETCH(bool, shownInSplitView);
        QFETCH(bool, snapshot);
        CameraItem *item = camera == QLatin1String("osprey")  ? &osprey
                           : camera == QLatin1String("heron") ? &heron
                                                              : &kestrel;
        QVERIFY(item->isFamily(camera == QLatin1String("osprey")  ? 1
                               : camera == QLatin1String("heron") ? 2
                                                                  : 0));
        item->isShownInSplitView = shownInSplitView;
        select(item);
        item->isShownInSplitView = true;
        QVERIFY(w<QPushButton>("btnDirUp")->isEnabled());
        QCOMPARE(w<QPushButton>("btnSnapshot")->isEnabled(), snapshot);
        // Another camera gets its snapshot button back.
        select(&heron);
        QVERIFY(w<QPushButton>("btnSnapshot")->isEnabled());
    }

    void presetsOnSixteenPages()
    {
        select(&heron);
        operations.clearOperationCalls();
        auto *previous = w<QPushButton>("btnPresetPreviousPage");
        auto *next = w<QPushButton>("btnPresetNextPage");
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QCOMPARE(w<QPushButton>("btnPreset_1")->text(), QString("0"));
        QTest::mouseClick(w<QPushButton>("btnPreset_1"), Qt::LeftButton);
        for (int i = 0; i < 20; ++i)
            QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(page->presetPage(), 16);
        QVERIFY(!next->isEnabled());
        QVERIFY(previous->isEnabled());
        QCOMPARE(w<QPushButton>("btnPreset_16")->text(), QString("255"));
        QTest::mouseClick(w<QPushButton>("btnPreset_16"), Qt::LeftButton);
        QCOMPARE(w<QLineEdit>("lineEditPointNumber")->text(), QString("255"));
        QCOMPARE(relayCalls(), (QStringList{"recallPresetValue(0,9001)", "recallPresetValue(255,9001)"}));
        // The page survives a change of camera; the "Go to" number is the
        // camera's own: empty for one not shown before, back for the first.
        select(&kestrel);
        QCOMPARE(page->presetPage(), 16);
        QCOMPARE(w<QPushButton>("btnPreset_1")->text(), QString("240"));
        QCOMPARE(w<QLineEdit>("lineEditPointNumber")->text(), QString());
        select(&heron);
        QCOMPARE(page->presetPage(), 16);
        QCOMPARE(w<QLineEdit>("lineEditPointNumber")->text(), QString("255"));
    }

    void saveToClamp_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("above 255") << "300"
                                   << "255";
        QTest::newRow("far above") << "99999999999"
                                   << "255";
        QTest::newRow("in range") << "12"
                                  << "12";
        QTest::newRow("leading zeros") << "007"
                                       << "7";
        QTest::newRow("negative stays") << "-3"
                                        << "-3";
        // No number the operator did not type: letters go, empty stays empty.
        QTest::newRow("not a number") << "abc"
                                      << "";
        QTest::newRow("digits among letters") << "1a2"
                                              << "12";
        QTest::newRow("spaces around") << " 12 "
                                       << "12";
        QTest::newRow("cleared") << ""
                                 << "";
        QTest::newRow("spaces only") << "  "
                                     << "";
    }
    void saveToClamp()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto *edit = w<QLineEdit>("lineEditSavePreset");
        edit->setText(QStringLiteral("5"));
        edit->setText(typed);
        QCOMPARE(edit->text(), shown);
    }

    void savePresetChecksTheNumber()
    {
        select(&heron);
        operations.clearOperationCalls();
        auto *edit = w<QLineEdit>("lineEditSavePreset");
        auto *save = w<QPushButton>("btnSavePreset");
        edit->setText(QStringLiteral("-3"));
        QCOMPARE(messagesDuring([&] { QTest::mouseClick(save, Qt::LeftButton); }),
                 QStringList{"Warning|Invalid value!"});
        // Text set without the clamp (the field's signals held back) is checked as well.
        {
            const QSignalBlocker blocker(edit);
            edit->setText(QStringLiteral("65536"));
        }
        QCOMPARE(messagesDuring([&] { QTest::mouseClick(save, Qt::LeftButton); }),
                 QStringList{"Warning|Invalid value!"});
        {
            const QSignalBlocker blocker(edit);
            edit->clear();
        }
        QCOMPARE(messagesDuring([&] { QTest::mouseClick(save, Qt::LeftButton); }),
                 QStringList{"Warning|No preset num"});
        QCOMPARE(relayCalls(), QStringList());
        edit->setText(QStringLiteral("12"));
        // A stored preset is confirmed with its number.
        QCOMPARE(messagesDuring([&] { QTest::mouseClick(save, Qt::LeftButton); }),
                 QStringList{"Preset|Preset 12 saved."});
        QCOMPARE(relayCalls(), QStringList{"setPresetValue(12,9001)"});
    }

    void trackingOptionsByLayout()
    {
        // Four cameras (the start layout): options, but no click tracking.
        QCOMPARE(page->shownCameraLayout(), 1);
        select(&heron);
        emit view->getTrackValue(1);
        QVERIFY(w<QRadioButton>("radioButtonTrackingOn")->isChecked());
        for (const char *name : {"radioButtonWideArea", "radioButtonSegment", "radioButtonHybird",
                                 "radioButtonAutoZoomOn", "radioButtonAutoZoomOff"})
            QVERIFY2(w<QRadioButton>(name)->isEnabled(), name);
        QVERIFY(!w<QPushButton>("btnClickTrack")->isEnabled());
        QCOMPARE(w<QPushButton>("btnClickTrack")->toolTip(),
                 QString("4/16 Split Screen Mode doesn't support Click Track."));

        // One camera: click tracking too; switched on, then tracking goes off.
        QTest::mouseClick(w<QPushButton>("btnDivideNon"), Qt::LeftButton);
        QCOMPARE(page->shownCameraLayout(), 0);
        QVERIFY(w<QPushButton>("btnClickTrack")->toolTip().isEmpty());
        select(&heron);
        emit view->getTrackValue(1);
        QVERIFY(w<QPushButton>("btnClickTrack")->isEnabled());
        operations.clearOperationCalls();
        QTest::mouseClick(w<QPushButton>("btnClickTrack"), Qt::LeftButton);
        PtzControlPanel &access = *page->ptzPanel();
        QVERIFY(access.tracking()->isClickTrackOn());
        QTRY_VERIFY_WITH_TIMEOUT(relayCalls().contains("getZoneNumber()"), 10000);
        operations.clearOperationCalls();
        emit view->getTrackValue(0);
        QVERIFY(w<QRadioButton>("radioButtonTrackingOff")->isChecked());
        QVERIFY(!access.tracking()->isClickTrackOn());
        QVERIFY(!w<QPushButton>("btnClickTrack")->isEnabled());
        QVERIFY(!w<QRadioButton>("radioButtonWideArea")->isEnabled());
        QCOMPARE(relayCalls(), (QStringList{"setClickTrack(0)", "setKeepTriggerClickTrack(0)"}));

        // The poll asks again.
        operations.clearOperationCalls();
        access.tracking()->trackingPollTimer().start(20);
        QTRY_VERIFY_WITH_TIMEOUT(relayCalls().count("getTrack()") >= 2, 10000);
        QVERIFY(relayCalls().contains("getMode()"));
    }

    void oneViewKeepsTheFullSizeCamera()
    {
        QCOMPARE(page->shownCameraLayout(), 1);
        const int did = rig.dids.at(1);
        CameraItem *item = itemOf(did);
        QVERIFY(item);
        view->selectShownCamera(did);
        QCOMPARE(view->selectedCameraId(), did);
        page->handleDeviceClicked(did, true, item);
        QTest::mouseClick(w<QPushButton>("btnDivideNon"), Qt::LeftButton);
        QCOMPARE(view->layoutMode(), 0);
        QCOMPARE(view->currentCameraId(), did);
        PtzControlPanel &access = *page->ptzPanel();
        QVERIFY(!access.selectedCamera() || access.selectedCamera()->device.did == did);
        // Back to four, then one again with nothing selected: the first camera.
        QTest::mouseClick(w<QPushButton>("btnQuarter"), Qt::LeftButton);
        view->clearLabelSelection();
        QTest::mouseClick(w<QPushButton>("btnDivideNon"), Qt::LeftButton);
        QCOMPARE(view->currentCameraId(), rig.dids.first());
    }

    // A layout change lets go of the selected camera (the view unselects its
    // tiles, the panel its camera): the panel then shows no state of it, no
    // tracking, mode or auto-zoom button lit, also when an answer of the
    // camera's last poll comes afterwards; back in four, the same. Selecting
    // a camera again shows its answers.
    void layoutChangeShowsNothingSelected_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("back");
        QTest::newRow("four to sixteen and back") << "btnSixteenth"
                                                  << "btnQuarter";
        QTest::newRow("sixteen to four and back") << "btnQuarter"
                                                  << "btnSixteenth";
    }
    void layoutChangeShowsNothingSelected()
    {
        QFETCH(QString, to);
        QFETCH(QString, back);
        static const char *const Radios[] = {
            "radioButtonTrackingOn", "radioButtonTrackingOff", "radioButtonWideArea",   "radioButtonSegment",
            "radioButtonHybird",     "radioButtonAutoZoomOn",  "radioButtonAutoZoomOff"};
        const auto checkedRadios = [this] {
            QStringList checked;
            for (const char *name : Radios) {
                if (w<QRadioButton>(name)->isChecked())
                    checked << QLatin1String(name);
            }
            return checked;
        };
        // Late answers, as a poll sent before the change would bring them.
        const auto lateAnswers = [this] {
            emit view->getTrackValue(0);
            emit view->getSmartShoot(1);
            emit view->getModeValue(2);
            emit view->getAutoZoomValue(2);
        };
        PtzControlPanel &access = *page->ptzPanel();
        // Start in the other layout when the row goes from sixteen.
        if (to == QLatin1String("btnQuarter"))
            QTest::mouseClick(w<QPushButton>(back.toLatin1().constData()), Qt::LeftButton);
        const int did = rig.dids.at(1);
        view->selectShownCamera(did);
        QCOMPARE(view->selectedCameraId(), did);
        QVERIFY(access.selectedCamera());
        emit view->getTrackValue(0);
        emit view->getModeValue(1);
        emit view->getAutoZoomValue(1);
        QCOMPARE(checkedRadios(),
                 (QStringList{"radioButtonTrackingOff", "radioButtonWideArea", "radioButtonAutoZoomOn"}));

        QTest::mouseClick(w<QPushButton>(to.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(view->selectedCameraId(), -1);
        QVERIFY(!access.selectedCamera());
        QVERIFY(!w<QPushButton>("btnDirUp")->isEnabled());
        QCOMPARE(checkedRadios(), QStringList());
        lateAnswers();
        QCOMPARE(checkedRadios(), QStringList());
        for (const char *name : Radios)
            QVERIFY2(!w<QRadioButton>(name)->isEnabled(), name);

        QTest::mouseClick(w<QPushButton>(back.toLatin1().constData()), Qt::LeftButton);
        QCOMPARE(view->selectedCameraId(), -1);
        QVERIFY(!access.selectedCamera());
        lateAnswers();
        QCOMPARE(checkedRadios(), QStringList());

        // The same camera selected again: its answers show.
        view->selectShownCamera(did);
        QVERIFY(access.selectedCamera());
        QCOMPARE(checkedRadios(), QStringList());
        emit view->getTrackValue(1);
        QCOMPARE(checkedRadios(), QStringList{"radioButtonTrackingOn"});
    }

    // Another camera selected: the first one's tracking state goes until the
    // new one answers.
    void anotherCameraShowsNoStateUntilItAnswers()
    {
        select(&heron);
        emit view->getTrackValue(1);
        emit view->getModeValue(2);
        QVERIFY(w<QRadioButton>("radioButtonTrackingOn")->isChecked());
        select(&osprey);
        for (const char *name : {"radioButtonTrackingOn", "radioButtonTrackingOff", "radioButtonSegment"})
            QVERIFY2(!w<QRadioButton>(name)->isChecked(), name);
        emit view->getTrackValue(0);
        QVERIFY(w<QRadioButton>("radioButtonTrackingOff")->isChecked());
        // The same camera clicked again keeps what it showed.
        select(&osprey);
        QVERIFY(w<QRadioButton>("radioButtonTrackingOff")->isChecked());
    }

    void zoomReleaseStopsThenAsks()
    {
        select(&heron);
        operations.clearOperationCalls();
        QTest::mousePress(w<QPushButton>("btnIncZoom"), Qt::LeftButton);
        QTest::mouseRelease(w<QPushButton>("btnIncZoom"), Qt::LeftButton);
        QCOMPARE(relayCalls(), (QStringList{"zoomInStart(9001)", "zoomEnd(9001)"}));
    }

    void focusButtons()
    {
        select(&heron);
        PtzControlPanel &access = *page->ptzPanel();
        // Manual focus (the start state): the buttons act, a long press pulses.
        QVERIFY(!access.isAutoFocus());
        QVERIFY(w<QPushButton>("btnIncFocus")->isEnabled());
        operations.clearOperationCalls();
        QVERIFY(QMetaObject::invokeMethod(page, "focusFarContinue"));
        QTRY_COMPARE_WITH_TIMEOUT(relayCalls(), (QStringList{"focusFarStart(9001)", "focusEnd(9001)"}),
                                  10000);
        operations.clearOperationCalls();
        QTest::mouseClick(w<QPushButton>("btnAutoFocus"), Qt::LeftButton);
        QVERIFY(access.isAutoFocus());
        QVERIFY(!w<QPushButton>("btnIncFocus")->isEnabled());
        QVERIFY(w<QPushButton>("btnAutoFocus")->styleSheet().contains("#0599ff"));
        QCOMPARE(relayCalls(), QStringList{"focusAuto(9001)"});
        // The camera's own answer sets the panel: only from the selected camera.
        QVERIFY(QMetaObject::invokeMethod(page, "handleGetFocusState", Q_ARG(QString, "127.0.0.99"),
                                          Q_ARG(int, 3)));
        QVERIFY(access.isAutoFocus());
        QVERIFY(QMetaObject::invokeMethod(page, "handleGetFocusState", Q_ARG(QString, "127.000.000.040"),
                                          Q_ARG(int, 3)));
        QVERIFY(!access.isAutoFocus());
        QVERIFY(w<QPushButton>("btnIncFocus")->isEnabled());
    }

    void answersMatchNormalisedAddresses()
    {
        select(&heron);
        PtzControlPanel &access = *page->ptzPanel();
        QVERIFY(QMetaObject::invokeMethod(page, "handleExposureModeReply", Q_ARG(QString, "127.0.0.41"),
                                          Q_ARG(int, 3)));
        QCOMPARE(access.exposureMode(), 255);
        QVERIFY(QMetaObject::invokeMethod(page, "handleExposureModeReply", Q_ARG(QString, "127.000.000.040"),
                                          Q_ARG(int, 3)));
        QCOMPARE(access.exposureMode(), 3);
        QVERIFY(QMetaObject::invokeMethod(page, "handleWhiteBalanceModeReply", Q_ARG(QString, "127.0.0.40"),
                                          Q_ARG(int, 4)));
        QVERIFY(access.isWhiteBalanceAuto());
    }

    void wheelZoom()
    {
        StatsRig stats;
        select(&heron);
        operations.clearOperationCalls();
        capture.clear();
        // Three steps in one go, then the stop 500 ms after the last.
        for (int i = 0; i < 3; ++i)
            view->emitMouseWheelEvent(QPoint(0, 120));
        QCOMPARE(relayCalls(), (QStringList{"zoomInStart(9001)", "zoomInStart(9001)", "zoomInStart(9001)"}));
        QTRY_VERIFY_WITH_TIMEOUT(relayCalls().contains("zoomEnd(9001)"), 10000);
        QTest::qWait(700);
        QCOMPARE(relayCalls().count("zoomEnd(9001)"), 1);
        QList<UsageEvent> events = usageEvents(capture);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().name, QString("Mouse_Wheel_Zoom_In"));
        QCOMPARE(events.first().params.value("ModelName").toString(), QString("BX-H400"));

        // A step without a vertical part: no zoom, the stop still follows, and the
        // direction changed.
        operations.clearOperationCalls();
        view->emitMouseWheelEvent(QPoint(120, 0));
        QCOMPARE(relayCalls(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(relayCalls(), QStringList{"zoomEnd(9001)"}, 10000);
        QCOMPARE(usageEvents(capture).size(), 2);
    }

    void leavingTheCameraEndsTheWheelZoom()
    {
        select(&heron);
        view->emitMouseWheelEvent(QPoint(0, -120));
        operations.clearOperationCalls();
        QTest::mouseClick(w<QPushButton>("btnSixteenth"), Qt::LeftButton);
        emit view->changeCameraLayout();
        QCOMPARE(relayCalls().count("zoomEnd(9001)"), 1);
        QTest::qWait(700);
        QCOMPARE(relayCalls().count("zoomEnd(9001)"), 1);
    }

    void doubleClickShowsPanelsOutsideFullScreen()
    {
        auto *frame = w<QFrame>("frameControl");
        frame->hide();
        QVERIFY(!view->isScreenFull());
        emit view->emitDoubleClicked();
        QVERIFY(!frame->isHidden());
        QVERIFY(!w<QWidget>("widget_1_4_16_btn")->isHidden());
    }

    void fullScreenSavesPageButtons()
    {
        select(&heron);
        emit view->disableNextCameraBtn(false);
        emit view->disablePreviousCameraBtn(true);
        emit view->updateFullscreenStatus(true);
        QVERIFY(!w<QPushButton>("btnNextCameraPage")->isEnabled());
        emit view->updateFullscreenStatus(false);
        QVERIFY(w<QPushButton>("btnNextCameraPage")->isEnabled());
        QVERIFY(!w<QPushButton>("btnPreviousCameraPage")->isEnabled());
        QVERIFY(!page->ptzPanel()->selectedCamera());
    }

    void selectorsList()
    {
        auto *groups = w<QComboBox>("comboBoxGroupList");
        QCOMPARE(groups->count(), 3);
        QCOMPARE(groups->itemText(0), QString("All"));
        QCOMPARE(groups->itemData(2).toUInt(), uint(rig.secondGroup));
        auto *cameras = w<QComboBox>("comboBoxCameraList");
        QCOMPARE(cameras->count(), 3);
        select(&heron);
        operations.clearOperationCalls();
        groups->setCurrentIndex(2);
        QVERIFY(!page->ptzPanel()->selectedCamera());
        QCOMPARE(view->currentGroupId(), rig.secondGroup);
        QCOMPARE(cameras->count(), 1);
        QCOMPARE(cameras->itemData(0).toUInt(), uint(rig.dids.at(2)));
        cameras->setCurrentIndex(-1);
        cameras->setCurrentIndex(0);
        QCOMPARE(relayCalls().count("doubleClickVisibleFullView()"), 2);
        // The view turned to the camera's page (it is shown there).
        QVERIFY(capture.matching("is not shown ; page kept").isEmpty());
        QCOMPARE(view->cameraPage(), 0);
    }

    void longGroupNameIsShortened()
    {
        rig.closePage();
        const int gid = rig.model().addGroup(QString(60, QLatin1Char('W')), {rig.dids.first()});
        QVERIFY(gid > 0);
        page = rig.openPage(1080);
        view = rig.view();
        auto *groups = w<QComboBox>("comboBoxGroupList");
        const int index = groups->findData(uint(gid));
        QVERIFY(index > 0);
        const QString text = groups->itemText(index);
        QVERIFY2(text.endsWith("...") && text.size() < 60, qPrintable(text));
        QVERIFY(groups->fontMetrics().horizontalAdvance(text.chopped(3)) <= groups->width() - 50);
        groups->setCurrentIndex(index);
        QCOMPARE(view->currentGroupId(), gid);
    }

    void cruiseSwitch()
    {
        PresetCruiseHandler *cruises = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
        auto *combo = w<QComboBox>("comboCruise");
        // No record: nothing changes.
        select(&heron);
        QCOMPARE(combo->currentIndex(), 1);
        combo->activated(0);
        PresetCruiseInfo record;
        QVERIFY(!cruises->getCruiseData(heron.device.did, record));
        // A record of a stored camera: the switch turns it on and off.
        const int did = rig.dids.first();
        QVERIFY(cruises->setCruiseSteps(did, {"1@5", "2@5"}, false));
        CameraItem *item = itemOf(did);
        QVERIFY(item);
        page->handleDeviceClicked(did, true, item);
        QCOMPARE(combo->currentIndex(), 1);
        combo->activated(0);
        QVERIFY(cruises->getCruiseData(did, record));
        QVERIFY(record.enable);
        select(&heron);
        page->handleDeviceClicked(did, true, item);
        QCOMPARE(combo->currentIndex(), 0);
        combo->activated(1);
        QVERIFY(cruises->getCruiseData(did, record));
        QVERIFY(!record.enable);
        TemplateUtil<PresetCruiseHandler>::release(cruises);
    }

    // "Enable" for a camera without cruise steps would show a cruise that
    // does nothing: the operator is told, and the switch and the record stay
    // off (a record stored on without steps is put right).
    void cruiseWithoutStepsStaysOff_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("storedOn");
        QTest::newRow("no steps") << QStringList() << false;
        QTest::newRow("the one empty step of an empty text") << QStringList{QString()} << false;
        QTest::newRow("stored on without steps") << QStringList() << true;
    }
    void cruiseWithoutStepsStaysOff()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, storedOn);
        PresetCruiseHandler *cruises = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
        const auto release = qScopeGuard([&cruises] { TemplateUtil<PresetCruiseHandler>::release(cruises); });
        auto *combo = w<QComboBox>("comboCruise");
        const int did = rig.dids.first();
        QVERIFY(cruises->setCruiseSteps(did, steps, storedOn));
        CameraItem *item = itemOf(did);
        QVERIFY(item);
        page->handleDeviceClicked(did, true, item);
        QCOMPARE(combo->currentIndex(), storedOn ? 0 : 1);
        const QStringList shown = messagesDuring([combo] { emit combo->activated(0); });
        QCOMPARE(shown.size(), 1);
        // The camera by name and address, and the panel's own button as it reads.
        QString text = shown.first();
        text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
        QCOMPARE(text, QStringLiteral("Cruise|%1 (%2) has no cruise steps yet, so its cruise stays off.\n"
                                      "Add presets to go to with the Setting button, then enable the cruise.")
                           .arg(item->device.cameraName, item->device.cameraIP));
        QCOMPARE(w<QPushButton>("btnCruiseSetting")->text(), QStringLiteral("Setting"));
        QCOMPARE(combo->currentIndex(), 1);
        PresetCruiseInfo record;
        QVERIFY(cruises->getCruiseData(did, record));
        QVERIFY(!record.enable);
        // With steps the switch turns the cruise on, without a word.
        QVERIFY(cruises->setCruiseSteps(did, {"1@5"}, false));
        QCOMPARE(messagesDuring([combo] { emit combo->activated(0); }), QStringList());
        QVERIFY(cruises->getCruiseData(did, record));
        QVERIFY(record.enable);
        QVERIFY(cruises->setCruiseSteps(did, {"1@5"}, false));
    }

    // Every step removed in the setting of a running cruise: it goes off.
    void cruiseSettingWithoutStepsTurnsItOff()
    {
        PresetCruiseHandler *cruises = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
        const auto release = qScopeGuard([&cruises] { TemplateUtil<PresetCruiseHandler>::release(cruises); });
        const int did = rig.dids.at(1);
        QVERIFY(cruises->setCruiseSteps(did, {"4@2", "5@2"}, true));
        CameraItem *item = itemOf(did);
        QVERIFY(item);
        page->handleDeviceClicked(did, true, item);
        auto *combo = w<QComboBox>("comboCruise");
        QCOMPARE(combo->currentIndex(), 0);
        whenModal("DialogCruiseSetting", [](QWidget *dialog) {
            auto *setting = qobject_cast<DialogCruiseSetting *>(dialog);
            setting->cruiseSteps.clear();
            setting->done(1);
        });
        QTest::mouseClick(w<QPushButton>("btnCruiseSetting"), Qt::LeftButton);
        PresetCruiseInfo record;
        QVERIFY(cruises->getCruiseData(did, record));
        QVERIFY(record.cruise.isEmpty());
        QVERIFY(!record.enable);
        QCOMPARE(combo->currentIndex(), 1);
    }

    void cruiseSettingDialog()
    {
        PresetCruiseHandler *cruises = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
        const int did = rig.dids.at(1);
        CameraItem *item = itemOf(did);
        QVERIFY(item);
        page->handleDeviceClicked(did, true, item);
        bool seen = false;
        whenModal("DialogCruiseSetting", [&seen](QWidget *dialog) {
            auto *setting = qobject_cast<DialogCruiseSetting *>(dialog);
            seen = setting && setting->cruiseSteps.isEmpty();
            setting->cruiseSteps = QStringList{"7@3"};
            setting->done(1);
        });
        QTest::mouseClick(w<QPushButton>("btnCruiseSetting"), Qt::LeftButton);
        QVERIFY(seen);
        PresetCruiseInfo record;
        QVERIFY(cruises->getCruiseData(did, record));
        QCOMPARE(record.cruise, QStringList{"7@3"});
        QVERIFY(!record.enable);
        TemplateUtil<PresetCruiseHandler>::release(cruises);
    }

    void cruiseManagementNeedsAnAdministrator()
    {
        // Administrator: the dialog's records are stored.
        PresetCruiseHandler *cruises = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
        const int did = rig.dids.at(2);
        QVERIFY(cruises->setCruiseSteps(did, {"3@2"}, false));
        whenModal("DialogCruiseManagement", [did](QWidget *dialog) {
            auto *management = qobject_cast<DialogCruiseManagement *>(dialog);
            for (PresetCruiseInfo &record : management->cruiseList) {
                if (record.did == did)
                    record.enable = true;
            }
            management->done(1);
        });
        QVERIFY(QMetaObject::invokeMethod(page, "on_btnCruise_clicked"));
        PresetCruiseInfo record;
        QVERIFY(cruises->getCruiseData(did, record));
        QVERIFY(record.enable);
        QVERIFY(cruises->updateCruiseData(PresetCruiseInfo{record.uid, did, false, record.cruise}));

        // An ordinary user is refused before the dialog opens.
        rig.closePage();
        QVERIFY(rig.logIn(true));
        page = rig.openPage(1080);
        const QStringList shown =
            messagesDuring([this] { QVERIFY(QMetaObject::invokeMethod(page, "on_btnCruise_clicked")); });
        QCOMPARE(shown, QStringList{"Warning|Need administrator permission"});
        QVERIFY(cruises->getCruiseData(did, record));
        QVERIFY(!record.enable);
        rig.closePage();
        QVERIFY(rig.logIn());
        TemplateUtil<PresetCruiseHandler>::release(cruises);
    }

    void recordingWarnings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("folder") << 1 << QStringList{"Warning|ErrorFolderPath"};
        QTest::newRow("space") << 2 << QStringList{"Warning|InsufficientSpace"};
        QTest::newRow("other") << 4 << QStringList();
    }
    void recordingWarnings()
    {
        QFETCH(int, type);
        QFETCH(QStringList, shown);
        RecordingFileHandler *files = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
        files->eventList = {type, 9};
        const QStringList seen = messagesDuring([&] {
            emit files->emitEvent(type);
            if (shown.isEmpty())
                QTest::qWait(300);
        });
        QCOMPARE(seen, shown);
        QCOMPARE(files->eventList, QList<int>{9});
        files->eventList.clear();
        TemplateUtil<RecordingFileHandler>::release(files);
    }

    // A recording root whose folder every user may change: the first quota
    // pass deletes nothing and the page says why, naming the open level;
    // later passes say it no more. The level's name may be anybody's: the
    // page's box shows it as its characters, a line break in it as "\n",
    // never as markup, and the log holds the warning on one line.
    void quotaNotKeptNamesTheOpenLevel_data()
    {
        QTest::addColumn<QString>("name");  // of the open level
        QTest::addColumn<QString>("shown"); // as the box and the log show it
        QTest::newRow("a plain name") << "shared"
                                      << "shared";
        QTest::newRow("markup and a line break in the name")
            << "shared<h1>Recordings were deleted<br>Call 555-0100<h1>\nFATAL         12:00:00.000 Vantiro : "
               "FORGED"
            << "shared<h1>Recordings were deleted<br>Call 555-0100<h1>\\nFATAL         12:00:00.000 Vantiro "
               ": FORGED";
    }
    void quotaNotKeptNamesTheOpenLevel()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QTemporaryDir place;
        QVERIFY(place.isValid());
        const QString open = place.filePath(name);
        const QString root = open + QStringLiteral("/rec");
        QVERIFY(QDir().mkpath(root));
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
        const QString group = QStringLiteral("RecordingFile");
        const QString key = QStringLiteral("path");
        const QString before = Util::readSettingString(group, key, QString());
        RecordingFileHandler *files = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
        const int did = rig.dids.first();
        RecordingFileInfo row;
        QVERIFY(files->getRecordingInfo(did, row));
        const RecordingFileInfo kept = row;
        const auto restore = qScopeGuard([&] {
            Util::writeSettingString(group, key, before);
            files->modifyRecordingInfo(kept);
            files->checkStorage();
            files->eventList.clear();
            TemplateUtil<RecordingFileHandler>::release(files);
        });
        // A quota, recording off (whatever the disk of the test holds).
        row.allocate = 1;
        row.enable = 0;
        QVERIFY(files->modifyRecordingInfo(row));
        Util::writeSettingString(group, key, root);
        files->checkStorage();
        QCOMPARE(files->storageState(), int(RecordingFileHandler::StateUsable));

        // Shown while the pass is started (the page's box is modal), its
        // message label in plain text.
        const QString shownOpen = place.filePath(shown);
        const QString text =
            QStringLiteral("The recording quota cannot be kept in %1: another user could put "
                           "another folder in its place (%2 may be changed by every user (mode "
                           "0777)). Recordings go on there, but none is deleted.")
                .arg(shownOpen + QStringLiteral("/rec"), shownOpen);
        QList<Qt::TextFormat> formats;
        capture.clear();
        const QStringList shownBoxes = messagesDuring([&] { files->startRecordingFileCheck(); }, &formats);
        QCOMPARE(shownBoxes.size(), 1);
        QCOMPARE(shownWords(shownBoxes.first()), QStringLiteral("Warning|") + text);
        QCOMPARE(formats, QList<Qt::TextFormat>{Qt::PlainText});
        const QStringList warned = capture.matching(QStringLiteral("the quota is not kept there"));
        QCOMPARE(warned.size(), 1);
        QVERIFY2(!warned.first().contains(QLatin1Char('\n')) && warned.first().contains(shownOpen),
                 qPrintable(warned.first()));
        QVERIFY(files->eventList.isEmpty());
        // No camera folder was made for a pass.
        QVERIFY(QDir(root).isEmpty());
        QCOMPARE(messagesDuring([&] { files->startRecordingFileCheck(); }), QStringList());
        QVERIFY(files->eventList.isEmpty());
    }

    void ndiErrorState()
    {
        const int did = rig.dids.first();
        DataHandler *model = rig.model().model();
        PTZDevice stored;
        QVERIFY(model->getPTZDeviceData(did, stored));
        // The same code changes nothing.
        emit view->emitNDIError(did, stored.ndiErrorCode);
        QVERIFY(capture.matching("updatePTZDeviceNDIErrorCode").isEmpty());
        // A new code is stored, in the cache as well.
        emit view->emitNDIError(did, 5);
        QVERIFY(model->getPTZDeviceData(did, stored));
        QCOMPARE(stored.ndiErrorCode, 5);
        PTZDevice cached;
        QVERIFY(page->getDevice(did, cached));
        QCOMPARE(cached.ndiErrorCode, 5);
        // An unknown device: nothing.
        emit view->emitNDIError(424242, 5);
        QVERIFY(capture.matching("updatePTZDeviceNDIErrorCode fail").isEmpty());
    }

    void muteToggles()
    {
        StatsRig stats;
        capture.clear();
        operations.clearOperationCalls();
        QTest::mouseClick(w<QPushButton>("btnMute"), Qt::LeftButton);
        QTest::mouseClick(w<QPushButton>("btnMute"), Qt::LeftButton);
        QCOMPARE(capture.matching("StackedWidgetView::setMuteEnable").size(), 2);
        QVERIFY(w<QPushButton>("btnMute")->styleSheet().contains("mute_normal.png"));
        QStringList statuses;
        for (const UsageEvent &event : usageEvents(capture)) {
            if (event.params.value("ButtonName").toString() == QLatin1String("Mute"))
                statuses << event.params.value("Status").toString();
        }
        QVERIFY2(statuses.contains("Sound") && statuses.contains("Mute"), qPrintable(statuses.join(',')));
    }

    void microphoneByModel()
    {
        // A model that takes no microphone audio: the warning, no talk dialog.
        select(&kestrel);
        const QStringList shown =
            messagesDuring([this] { QVERIFY(QMetaObject::invokeMethod(page, "startRecording")); });
        QCOMPARE(shown, QStringList{"Warning|Sorry, this model doesn't support\naudioing and sending."});
        QVERIFY(QMetaObject::invokeMethod(page, "stopRecording"));
        auto talkDialogs = [] {
            int n = 0;
            for (QWidget *top : QApplication::topLevelWidgets())
                n += top->inherits("MicRecordingDialog") && top->isVisible();
            return n;
        };
        QCOMPARE(talkDialogs(), 0);
        // A model that does: the talk dialog while the button is held.
        CameraItem swift;
        swift.device.did = 9004;
        swift.device.cameraModel = QStringLiteral("BX-S800");
        swift.device.cameraIP = QStringLiteral("127.0.0.42");
        swift.updateModelFlags();
        select(&swift);
        QVERIFY(QMetaObject::invokeMethod(page, "startRecording"));
        QCOMPARE(talkDialogs(), 1);
        QVERIFY(QMetaObject::invokeMethod(page, "stopRecording"));
        QCOMPARE(talkDialogs(), 0);
    }

    void recordSettingsTakeTheDialogsChoice()
    {
        RecordingHandler *microphone = page->recordingHandlerObject();
        bool seen = false;
        whenModal("RecordSettingDialog", [&seen](QWidget *dialog) {
            auto *settings = qobject_cast<RecordSettingDialog *>(dialog);
            seen = settings != nullptr;
            settings->volume = 40;
            settings->done(0);
        });
        QTest::mouseClick(w<QPushButton>("btnRecSetting"), Qt::LeftButton);
        QVERIFY(seen);
        QCOMPARE(microphone->volume, 40.0);
        // No camera: the talk button stays off whatever the input.
        QVERIFY(!w<QPushButton>("btnRecord")->isEnabled());
        select(&heron);
        QCOMPARE(w<QPushButton>("btnRecord")->isEnabled(), bool(microphone->audioDeviceInfo));
    }

    // The Camera button's list drops below the bar: the group selector beside
    // the button keeps showing its group while the list is open.
    void cameraListLeavesTheGroupSelectorSeen_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    void cameraListLeavesTheGroupSelectorSeen()
    {
        QFETCH(int, resolution);
        rig.closePage();
        page = rig.openPage(resolution);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        auto *button = w<QPushButton>("btnCameraSelect");
        auto *groups = w<QComboBox>("comboBoxGroupList");
        auto *cameras = w<QComboBox>("comboBoxCameraList");
        QVERIFY(cameras->count() > 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget *list = cameras->view()->window();
        QTRY_VERIFY(list->isVisible());
        const QRect listRect = list->frameGeometry();
        const QRect groupRect(groups->mapToGlobal(QPoint(0, 0)), groups->size());
        const QRect buttonRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(!listRect.intersects(groupRect),
                 qPrintable(QStringLiteral("list %1,%2 %3x%4 over the group selector at %5,%6")
                                .arg(listRect.x())
                                .arg(listRect.y())
                                .arg(listRect.width())
                                .arg(listRect.height())
                                .arg(groupRect.x())
                                .arg(groupRect.y())));
        QVERIFY(listRect.top() > buttonRect.bottom());
        QCOMPARE(groups->currentText(), QStringLiteral("All"));
        cameras->hidePopup();
        QTRY_VERIFY(!list->isVisible());
    }

    void panelPicturesExist_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    void panelPicturesExist()
    {
        QFETCH(int, resolution);
        rig.closePage();
        page = rig.openPage(resolution);
        const QString root = resolution == 1080 ? QStringLiteral(":/picture/Picture/")
                                                : QStringLiteral(":/picture720p/Picture_720p/");
        for (const char *name : {"1ch", "4ch", "16ch"}) {
            for (const char *look : {"normal", "hover", "pressed"}) {
                const QString path = root + QString::fromLatin1("%1_%2.png").arg(name, look);
                QVERIFY2(!QImage(path).isNull(), qPrintable(path));
            }
        }
        QVERIFY(!QImage(root + "mute_normal.png").isNull());
        QVERIFY(!QImage(root + "sound_on_normal.png").isNull());
        QVERIFY(!QImage(":/picture/Picture/list_pressed.png").isNull());
        QVERIFY(w<QPushButton>("btnQuarter")->styleSheet().contains(root + "4ch_pressed.png"));
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPagePanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainpagepanel.moc"
