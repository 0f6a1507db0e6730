// The PTZ panel on its own, without the main window: a plain window with the
// panel's widgets, a real live view over the real data model, and a host that
// records what the panel hands back. Steering only with a selected camera,
// the panel following the selection, "Go to", the group selector, the NDI
// error code stored in the model, and the serial controller's dispatch
// without any widget.
#include "MainPageTestKit.h"

#include <AppGlobals.h>
#include <CameraComboBox.h>
#include <CameraItem.h>
#include <CustPushButton.h>
#include <CustomLineEditText.h>
#include <DataHandler.h>
#include <PTZControllerCmd.h>
#include <PtzControlPanel.h>
#include <PtzControllerDispatch.h>
#include <PtzPresetPanel.h>
#include <PtzTrackingPanel.h>
#include <PtzViewSelector.h>
#include <StackedWidgetView.h>
#include <ViewOperationRecorder.h>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

// The rig, the view and the form's widgets last for the whole run, while init builds a new panel
// over them for each test. Widget state such as the slider's value or the chosen group can
// therefore carry over; the recorded lists cannot, as init clears them.
class TstPtzControlPanel : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PanelRig rig;
    // What the main page and the panel call on the live view.
    ViewOperationRecorder operations;
    // Fetched from the rig after it opens and set to null before it closes, so it must not be used
    // outside that span.
    StackedWidgetView *view = nullptr;
    PtzPanelForm form;
    std::unique_ptr<PtzControlPanel> panel;
    CameraItem heron; // cgi-bin dialect, family 2
    QStringList shownGroups;
    QList<QPair<int, int>> storedNdiErrors; // did, error code after
    // Holds the negated fullView flag: true means the panel asked for its controls to be shown.
    QList<bool> panelsShown;

    DataHandler *model() { return rig.data(); }
    // Keeps the order of the recorded calls. The match is on the start of the text, so "panTilt"
    // finds panTiltUpStart and panTiltStop but not setPanTiltSpeed.
    QStringList viewCalls(const QString &prefix) const
    {
        QStringList calls;
        for (const QString &call : operations.operationCalls()) {
            if (call.startsWith(prefix))
                calls << call;
        }
        return calls;
    }
    // Runs once, after rig.open(), and fills the form that each test's panel is built on. Widgets
    // made with frame as second argument belong to the control frame, the others do not.
    void buildForm()
    {
        rig.makeBarWidgets(form);
        form.btnRecord = rig.make<QPushButton>("btnRecord");
        form.btnRecSetting = rig.make<QPushButton>("btnRecSetting");
        form.btnMute = rig.make<QPushButton>("btnMute");
        QFrame *frame = form.frameControl = rig.make<QFrame>("frameControl");
        form.btnSnapshot = rig.make<QPushButton>("btnSnapshot", frame);
        // The order matters: the steering test takes index 1 as the "up" button, and btnHome has
        // to stay last because the form's home button is read with last().
        for (const char *name : {"btnDirUpLeft", "btnDirUp", "btnDirUpRight", "btnDirLeft", "btnDirRight",
                                 "btnDirLoLeft", "btnDirLo", "btnDirLoRight", "btnHome"})
            form.directionButtons << rig.make<QPushButton>(name, frame);
        form.btnHome = form.directionButtons.last();
        form.sliderSpeed = rig.make<QSlider>("sliderSpeed", frame);
        form.btnIncSpeed = rig.make<CustPushButton>("btnIncSpeed", frame);
        form.btnDecSpeed = rig.make<CustPushButton>("btnDecSpeed", frame);
        form.btnIncZoom = rig.make<CustPushButton>("btnIncZoom", frame);
        form.btnDecZoom = rig.make<CustPushButton>("btnDecZoom", frame);
        form.btnIncFocus = rig.make<CustPushButton>("btnIncFocus", frame);
        form.btnDecFocus = rig.make<CustPushButton>("btnDecFocus", frame);
        form.btnAutoFocus = rig.make<QPushButton>("btnAutoFocus", frame);
        form.btnPresetPreviousPage = rig.make<QPushButton>("btnPresetPreviousPage", frame);
        // Names count from 1 and the list from 0, so btnPreset_1 is first(), the button goToPreset
        // reads to see where a page begins. The temporary name lives until the whole statement
        // ends, long enough for make to use its constData().
        for (int n = 1; n <= 16; ++n)
            form.presetButtons << rig.make<QPushButton>(QByteArray("btnPreset_" + QByteArray::number(n)).constData(), frame);
        form.btnPresetNextPage = rig.make<QPushButton>("btnPresetNextPage", frame);
        form.lineEditSavePreset = rig.make<QLineEdit>("lineEditSavePreset", frame);
        form.btnSavePreset = rig.make<QPushButton>("btnSavePreset", frame);
        form.lineEditPointNumber = rig.make<CustomLineEditText>("lineEditPointNumber", frame);
        form.comboCruise = rig.make<QComboBox>("comboCruise", frame);
        form.btnCruiseSetting = rig.make<QPushButton>("btnCruiseSetting", frame);
        rig.makeTrackingWidgets(form, frame);
    }

private slots:
    void initTestCase()
    {
        // Comes before rig.open() so that the recorder is already following when the rig's view is
        // made.
        operations.followNewViews();
        QVERIFY(rig.open());
        view = rig.view();
        buildForm();
        // Needs the opened rig, since dids.at(0) would be out of range on an empty list.
        PanelRig::setCamera(heron, rig.dids.at(0), "BX-H400", "127.0.0.40");
    }
    // The panel goes first because it was given the rig's view, model and window; closing the rig
    // before it would leave the panel with dangling pointers.
    void cleanupTestCase()
    {
        panel.reset();
        view = nullptr;
        rig.close();
    }
    // The host stands in for the main page: questions are answered from the real model, and
    // notices are written to the lists the tests compare.
    void init()
    {
        shownGroups.clear();
        storedNdiErrors.clear();
        panelsShown.clear();
        PtzControlPanel::Host host;
        host.isLogoutStarted = [] { return false; };
        host.loginAccount = [this] { return model()->getCurrentAccount(); };
        host.groupList = [this] { return model()->getPTZGroupList(); };
        // Looks the camera up afresh on each call, so the panel sees codes stored in the meantime.
        // An unknown did returns false and leaves out untouched, which is the path the did 987654
        // takes in the NDI test.
        host.device = [this](int did, PTZDevice &out) {
            for (const PTZDevice &device : model()->getPTZDeviceList()) {
                if (device.did == did) {
                    out = device;
                    return true;
                }
            }
            return false;
        };
        host.ndiErrorStored = [this](const PTZDevice &before, const PTZDevice &after) {
            // On a mismatch QCOMPARE returns from this lambda only: the test is marked failed, but
            // its body runs on without the pair in the list.
            QCOMPARE(before.did, after.did);
            storedNdiErrors << qMakePair(after.did, after.ndiErrorCode);
        };
        host.showControlPanels = [this](bool fullView) { panelsShown << !fullView; };
        host.groupShown = [this](const QString &name) { shownGroups << name; };
        host.recordingHandler = [] { return nullptr; };
        panel = std::make_unique<PtzControlPanel>(std::move(host), form, view, model(), nullptr, &rig.window);
        // Cleared after the panel is built, so that view calls and log lines from its construction
        // do not count towards a test.
        operations.clearOperationCalls();
        capture.clear();
    }
    // shutDown runs while the panel, the view and the form still exist; only then is the panel
    // destroyed.
    void cleanup()
    {
        panel->shutDown();
        panel.reset();
    }

    // No camera has been selected since init, so each of these entry points must stop before it
    // reaches the view. A new relay on the panel belongs in this list too.
    void relaysNeedACamera()
    {
        panel->relay(&StackedWidgetView::panTiltUpStart);
        panel->panTiltStop();
        panel->zoomEnd();
        panel->focusContinue(&StackedWidgetView::focusFarStart);
        panel->handleAutoFocus();
        panel->handleSnapshot();
        panel->tracking()->handleTrack(1);
        panel->presets()->handPresetClicked(1);
        // 120 is the angle delta of one notch on an ordinary mouse wheel.
        panel->handleMouseWheelEvent(QPoint(0, 120));
        // Gives calls that arrive through the event loop time to show up; an immediate check would
        // miss them.
        QTest::qWait(100);
        // The pattern is anchored at the start and names only steering operations, so other
        // recorded calls on the view do not fail the test.
        QCOMPARE(operations.operationCalls().filter(QRegularExpression("^(panTilt|zoom|focus|recall|set|do)")),
                 QStringList());
        QVERIFY(!panel->isAutoFocus());
    }

    // Selecting must do three things together: store the camera, enable the controls and start the
    // tracking poll. Deselecting must undo all three, or a disabled panel would go on polling a
    // camera nobody chose.
    void selectionDrivesTheControls()
    {
        panel->setControlPanelCamera(true, &heron);
        QCOMPARE(panel->selectedCamera(), &heron);
        QCOMPARE(panel->selectedCameraAddress(), heron.device.cameraIP);
        QVERIFY(form.directionButtons.at(1)->isEnabled());
        QVERIFY(panel->tracking()->trackingPollTimer().isActive());
        QCOMPARE(panel->tracking()->trackingPollTimer().interval(), 3000);

        // The form's buttons steer the selected camera through the view.
        operations.clearOperationCalls();
        // Press and release are sent apart because each has its own effect: the press starts the
        // movement and the release stops it.
        QTest::mousePress(form.directionButtons.at(1), Qt::LeftButton);
        QTest::mouseRelease(form.directionButtons.at(1), Qt::LeftButton);
        // One step up is enough to report a new speed, but only while the slider is below its
        // maximum; at the maximum the value would be clamped and no change signalled.
        form.sliderSpeed->setValue(form.sliderSpeed->value() + 1);
        const QString did = QString::number(heron.device.did);
        // The two filtered lists are joined, so the order is checked within the pan/tilt calls but
        // not between them and the speed call.
        QCOMPARE(viewCalls("panTilt") + viewCalls("setPanTiltSpeed"),
                 (QStringList{"panTiltUpStart(" + did + ")", "panTiltStop(" + did + ")",
                              QStringLiteral("setPanTiltSpeed(%1,%2)").arg(form.sliderSpeed->value()).arg(did)}));

        // Letting go: no camera, every control off, no poll.
        panel->setControlPanelCamera(false, nullptr);
        QVERIFY(!panel->selectedCamera());
        QVERIFY(panel->selectedCameraAddress().isEmpty());
        QVERIFY(!form.directionButtons.at(1)->isEnabled());
        QVERIFY(!panel->tracking()->trackingPollTimer().isActive());
        // Without a camera the log line gives did = 0, so a null camera must not be dereferenced
        // for the message.
        QVERIFY(capture.texts().contains(
            QStringLiteral("DialogMainPage::setControlPanelCamera ; enable = 0 ; did = 0")));
    }

    // A page holds 16 presets, so preset n is on page n / 16 + 1 and that page starts at (page -
    // 1) * 16. For 17 that is page 2, starting at 16; for 255 it is page 16, starting at 240. Rows
    // that expect page 3 and "32" are those where the panel must stay where it was.
    void goToPreset_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("firstButton");
        QTest::addColumn<QString>("message"); // the refusal shown; empty: none
        const QString refusal = QStringLiteral("There is no preset %1. Presets are numbered 0 to 255.");
        QTest::newRow("first") << "0" << 1 << "0" << QString();
        QTest::newRow("second page") << "17" << 2 << "16" << QString();
        QTest::newRow("last") << "255" << 16 << "240" << QString();
        QTest::newRow("beyond is refused") << "256" << 3 << "32" << refusal.arg(256);
        QTest::newRow("far beyond is refused") << "4096" << 3 << "32" << refusal.arg(4096);
        // Twenty digits do not fit a 64-bit integer, yet the refusal has to quote them as typed,
        // so the message cannot be built from a converted number.
        QTest::newRow("beyond any number is refused")
            << "99999999999999999999" << 3 << "32" << refusal.arg("99999999999999999999");
        QTest::newRow("negative is refused") << "-1" << 3 << "32" << refusal.arg(-1);
        QTest::newRow("empty stays") << "" << 3 << "32" << QString();
        // Text that is no number counts as preset 0 and moves to page 1, unlike an empty entry,
        // which leaves the page alone.
        QTest::newRow("not a number is 0") << "abc" << 1 << "0" << QString();
    }
    void goToPreset()
    {
        QFETCH(QString, typed);
        QFETCH(int, page);
        QFETCH(QString, firstButton);
        QFETCH(QString, message);
        PtzPresetPanel *presets = panel->presets();
        // Starts away from page 1, so that staying put and jumping to preset 0 give different
        // results.
        presets->showPresetPage(3);
        QStringList shown;
        if (!message.isEmpty()) {
            // Set up before goToPreset, because the modal box holds up that call until something
            // closes it. The handler collects the label texts first and then ends the box with
            // done(1).
            whenModal("DialogShowMessage", [&shown](QWidget *box) {
                for (QLabel *label : box->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        shown << label->text();
                static_cast<QDialog *>(box)->done(1);
            });
        }
        presets->goToPreset(typed);
        QCOMPARE(presets->presetPage(), page);
        QCOMPARE(form.presetButtons.first()->text(), firstButton);
        // The paging buttons switch off at the ends of the range, page 1 and page 16, and must be
        // right after a refused entry as well.
        QCOMPARE(form.btnPresetPreviousPage->isEnabled(), page != 1);
        QCOMPARE(form.btnPresetNextPage->isEnabled(), page != 16);
        QCOMPARE(shown, message.isEmpty() ? QStringList() : (QStringList{"Warning", message}));
    }

    void groupSelectorShowsTheChosenGroup()
    {
        panel->viewSelector()->refreshGroupComboBox();
        QComboBox *groups = form.comboBoxGroupList;
        QCOMPARE(groups->count(), 1 + model()->getPTZGroupList().size());
        const int first = groups->findData(uint(rig.firstGroup));
        // Index 0 is the entry for all groups and -1 means not found, so a valid group has to be
        // above 0.
        QVERIFY(first > 0);
        operations.clearOperationCalls();
        // The selection is made through the combo box itself, so the test also covers its
        // connection to the view, the host and the camera selector.
        groups->setCurrentIndex(first);
        QCOMPARE(shownGroups, QStringList{"UserGroup"});
        QCOMPARE(view->currentGroupId(), rig.firstGroup);
        // Its cameras fill the camera selector.
        QCOMPARE(form.comboBoxCameraList->count(), 2);
        groups->setCurrentIndex(0);
        QCOMPARE(shownGroups, (QStringList{"UserGroup", "AllGroup"}));
        QCOMPARE(form.comboBoxCameraList->count(), 3);
    }

    void ndiErrorIsStoredOnceAChange()
    {
        const int did = rig.dids.at(1);
        PTZDevice before;
        for (const PTZDevice &device : model()->getPTZDeviceList())
            if (device.did == did)
                before = device;
        // Derived from the stored code, so it is a change whatever the model holds at the start.
        const int code = before.ndiErrorCode + 7;
        panel->handleNDIErrorStateChange(did, code);
        QCOMPARE(storedNdiErrors, (QList<QPair<int, int>>{{did, code}}));
        bool stored = false;
        // Reads the list again from the model, as the copy in before still has the old code.
        for (const PTZDevice &device : model()->getPTZDeviceList())
            stored = stored || (device.did == did && device.ndiErrorCode == code);
        QVERIFY(stored);
        // The model holds the code now: the same code again, or an unknown
        // camera, stores nothing.
        storedNdiErrors.clear();
        panel->handleNDIErrorStateChange(did, code);
        QCOMPARE(storedNdiErrors.size(), 0);
        panel->handleNDIErrorStateChange(987654, 3);
        QCOMPARE(storedNdiErrors.size(), 0);
    }

    // Auto and manual focus share one toggle, so a command may call it only when the mode differs:
    // FOCUS_MODE_AUTO gives "toggle" from manual and nothing when auto focus is already on. A
    // focus stop is likewise dropped in auto focus.
    void controllerDispatchWithoutWidgets_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("autoFocus");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("auto focus from manual") << int(PTZControllerCmd::FOCUS_MODE_AUTO) << true << false
                                                << QStringList{"toggle"};
        QTest::newRow("auto focus kept") << int(PTZControllerCmd::FOCUS_MODE_AUTO) << true << true << QStringList();
        QTest::newRow("manual focus from auto") << int(PTZControllerCmd::FOCUS_MODE_MANUAL) << true << true
                                                << QStringList{"toggle"};
        QTest::newRow("focus stop manual") << int(PTZControllerCmd::FOCUS_STOP) << true << false
                                           << QStringList{"stop"};
        QTest::newRow("focus stop auto") << int(PTZControllerCmd::FOCUS_STOP) << true << true << QStringList();
        QTest::newRow("one push") << int(PTZControllerCmd::FOCUS_ONE_PUSH) << true << false
                                  << QStringList{"onePush"};
        QTest::newRow("tracking on") << int(PTZControllerCmd::TRACKING_ON) << true << false
                                     << QStringList{"tracking=1"};
        QTest::newRow("tracking off") << int(PTZControllerCmd::TRACKING_OFF) << true << false
                                      << QStringList{"tracking=0"};
        // Uses the same command as "tracking on", so the empty result can only come from the
        // missing selection.
        QTest::newRow("nothing selected") << int(PTZControllerCmd::TRACKING_ON) << false << false
                                          << QStringList();
    }
    void controllerDispatchWithoutWidgets()
    {
        QFETCH(int, cmd);
        QFETCH(bool, selected);
        QFETCH(bool, autoFocus);
        QFETCH(QStringList, calls);
        QStringList seen;
        PtzControllerDispatch::Host host;
        host.isLogoutStarted = [] { return false; };
        // Fills in address and model even when it returns false, so the dispatch has to go by the
        // return value and not by whether the strings are empty.
        host.selectedCamera = [selected](QString &ip, QString &cameraModel) {
            ip = QStringLiteral("127.0.0.40");
            cameraModel = QStringLiteral("BX-H400");
            return selected;
        };
        host.viscaControl = [] { return nullptr; };
        host.isAutoFocus = [autoFocus] { return autoFocus; };
        host.toggleAutoFocus = [&seen] { seen << "toggle"; };
        host.focusStop = [&seen] { seen << "stop"; };
        host.focusOnePush = [&seen] { seen << "onePush"; };
        host.setTracking = [&seen](bool on) { seen << QStringLiteral("tracking=%1").arg(int(on)); };
        PtzControllerDispatch dispatch(std::move(host));
        dispatch.handlePTZControllerCmd(cmd);
        QCOMPARE(seen, calls);
    }

    // The newest entry is at the end: from "3", "7" the call returns "7" and leaves "3" in the
    // list. An empty list gives an empty string.
    void lastCommandIsTaken()
    {
        QStringList list{"3", "7"};
        QCOMPARE(PtzControllerDispatch::takeLastCommand(list), QString("7"));
        QCOMPARE(list, QStringList{"3"});
        QStringList empty;
        QCOMPARE(PtzControllerDispatch::takeLastCommand(empty), QString());
        // Address parts are compared without regard to leading zeros, so 001 equals 1 and 005
        // equals 5. Two empty addresses do not match, which keeps a camera without an address from
        // being taken for another one.
        QVERIFY(PtzControllerDispatch::sameAddress("192.168.001.005", "192.168.1.5"));
        QVERIFY(!PtzControllerDispatch::sameAddress("", ""));
    }
};

QTEST_MAIN(TstPtzControlPanel)
#include "tst_ptzcontrolpanel.moc"
