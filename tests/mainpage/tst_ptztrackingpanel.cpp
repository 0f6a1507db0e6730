// The PTZ panel's tracking part on its own: a plain window with the tracking
// widgets, a real live view over the real data model, and a host that says
// which camera is selected and which layout is shown. What a camera of each
// family is asked, the poll, click track (only in the single view, only for
// the cgi-bin dialect), the serial controller's tracking command, hiding for
// an NDI source and the end of the poll at shutdown.
#include "MainPageTestKit.h"

#include <AppGlobals.h>
#include <CameraItem.h>
#include <PtzTrackingPanel.h>
#include <StackedWidgetView.h>
#include <ViewOperationRecorder.h>

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace MainPageTestKit;

// The rig, the live view and the form's widgets last for the whole run, while each test and each
// data row gets its own panel from init(). Tests play the camera by emitting the view's answer
// signals, and read what the panel asked from the recorder. Checked buttons live in the widgets,
// so they can carry over from one test to the next.
class TstPtzTrackingPanel : public QObject
{
    Q_OBJECT

    PanelRig rig;
    // What the main page and the panel call on the live view.
    ViewOperationRecorder operations;
    // Belongs to the rig; cleanupTestCase() drops this pointer before the rig closes.
    StackedWidgetView *view = nullptr;
    PtzPanelForm form;
    std::unique_ptr<PtzTrackingPanel> tracking;
    CameraItem heron;   // cgi-bin dialect, family 2
    CameraItem kestrel; // family 0: smart shooting
    CameraItem osprey;  // family 1: webui dialect
    // The host's callbacks read this and layout at the moment they are called, so a test changes
    // the selection or layout by plain assignment, without telling the panel.
    CameraItem *selected = nullptr;
    int layout = 0;

    // Maps a data row's name to its camera; a name other than heron or kestrel gives osprey.
    CameraItem *camera(const QString &name)
    {
        return name == QLatin1String("heron")     ? &heron
               : name == QLatin1String("kestrel") ? &kestrel
                                                  : &osprey;
    }
    // The mode and auto-zoom buttons with their captions.
    QList<QWidget *> modeButtons() const
    {
        return {form.radioButtonWideArea,   form.radioButtonSegment,     form.radioButtonHybird,
                form.radioButtonAutoZoomOn, form.radioButtonAutoZoomOff, form.labelMode,
                form.labelAutoZoom};
    }
    // True only if all seven widgets are in the asked state. A false result for enabled therefore
    // means that at least one is disabled, not that all are.
    bool modeButtonsEnabled(bool enabled) const
    {
        for (QWidget *button : modeButtons()) {
            if (button->isEnabled() != enabled)
                return false;
        }
        return true;
    }
    // Keeps the recorded order and drops calls outside tracking. The pattern is tied to the start
    // of the call, so setKeepTriggerClickTrack(1) matches through KeepTrigger and not through
    // ClickTrack.
    QStringList trackingCalls() const
    {
        return operations.operationCalls().filter(QRegularExpression(
            "^(get|set)(Track|SmartShoot|Mode|AutoZoom|ClickTrack|KeepTrigger|ZoneNumber)"));
    }

private slots:
    void initTestCase()
    {
        operations.followNewViews();
        QVERIFY(rig.open());
        view = rig.view();
        rig.makeTrackingWidgets(form);
        // Loopback addresses keep the three cameras on this machine.
        PanelRig::setCamera(heron, rig.dids.at(0), "BX-H400", "127.0.0.40");
        PanelRig::setCamera(kestrel, rig.dids.at(1), "BX-K100", "127.0.0.41");
        PanelRig::setCamera(osprey, rig.dids.at(2), "BX-O300", "127.0.0.42");
        // isVisible() is true only while the window is shown as well, which
        // ndiSourceHidesTracking() depends on.
        rig.window.show();
    }
    void cleanupTestCase()
    {
        // The panel was given the view and the form, so it has to go before the rig. After a
        // normal run cleanup() has already emptied the pointer and this does nothing.
        tracking.reset();
        view = nullptr;
        rig.close();
    }
    void init()
    {
        selected = nullptr;
        layout = 0;
        PtzTrackingPanel::Host host;
        host.selectedCamera = [this] { return selected; };
        host.cameraLayout = [this] { return layout; };
        tracking = std::make_unique<PtzTrackingPanel>(std::move(host), form, view);
        // Runs after the panel is built, so each test starts from enabled widgets whatever the
        // constructor or the previous test left. Checked states and style sheets are not reset
        // here.
        for (QWidget *widget : rig.window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            widget->setEnabled(true);
        // Forgets anything asked during construction, so a test sees only the calls it caused.
        operations.clearOperationCalls();
    }
    void cleanup()
    {
        // shutDownEndsThePoll() has already called this once, so shutDown() must bear a second
        // call.
        tracking->shutDown();
        tracking.reset();
    }

    void nothingWithoutCamera()
    {
        tracking->handleTrack(1);
        tracking->handleTrack(2);
        tracking->handleClickTrackClicked();
        tracking->setTracking(true);
        QVERIFY(!tracking->isClickTrackOn());
        QCOMPARE(trackingCalls(), QStringList());
        // The poll asks nothing while no camera is selected.
        tracking->trackingPollTimer().start(10);
        // At 10 ms a tick there is room for about ten timeouts, so an empty list shows that they
        // were ignored and not that none came.
        QTest::qWait(100);
        QCOMPARE(trackingCalls(), QStringList());
    }

    // Without a camera the buttons show no state: clearStates lets go of every
    // checked button, and answers that come then are dropped.
    void noStateWithoutCamera()
    {
        const QList<QRadioButton *> radios = {form.radioButtonTrackingOn, form.radioButtonTrackingOff,
                                              form.radioButtonWideArea,   form.radioButtonSegment,
                                              form.radioButtonHybird,     form.radioButtonAutoZoomOn,
                                              form.radioButtonAutoZoomOff};
        const auto checkedCount = [&radios] {
            return int(std::count_if(radios.begin(), radios.end(),
                                     [](const QRadioButton *radio) { return radio->isChecked(); }));
        };
        selected = &heron;
        emit view->getTrackValue(1);
        emit view->getModeValue(2);
        emit view->getAutoZoomValue(2);
        // One button from each set: tracking, mode and auto zoom.
        QCOMPARE(checkedCount(), 3);
        selected = nullptr;
        // Qt refuses to uncheck the checked button of an exclusive group through
        // setChecked(false), so clearing to zero has to get past that rule. The on and off answers
        // at the end of the test check that only one button stays checked afterwards.
        tracking->clearStates();
        QCOMPARE(checkedCount(), 0);
        emit view->getTrackValue(0);
        emit view->getSmartShoot(1);
        emit view->getModeValue(1);
        emit view->getAutoZoomValue(1);
        // The controller's tracking command neither.
        tracking->setTracking(true);
        tracking->setTracking(false);
        QCOMPARE(checkedCount(), 0);
        // Still one choice at a time once a camera answers.
        selected = &heron;
        emit view->getTrackValue(1);
        emit view->getTrackValue(0);
        QVERIFY(form.radioButtonTrackingOff->isChecked());
        QVERIFY(!form.radioButtonTrackingOn->isChecked());
    }

    void eachFamilyIsAskedItsOwnWay_data()
    {
        QTest::addColumn<QString>("cameraName");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("polled");
        QTest::newRow("smart shooting") << "kestrel" << QStringList{"getSmartShoot()"} << false;
        QTest::newRow("webui tracking") << "osprey" << QStringList{"getTrack()"} << true;
        // Three questions, in this order: the lists are compared entry by entry, so a changed
        // order fails as well as a missing or repeated call.
        QTest::newRow("cgi-bin tracking")
            << "heron" << QStringList{"getTrack()", "getMode()", "getAutoZoom()"} << true;
    }
    void eachFamilyIsAskedItsOwnWay()
    {
        QFETCH(QString, cameraName);
        QFETCH(QStringList, calls);
        QFETCH(bool, polled);
        selected = camera(cameraName);
        tracking->followCamera(selected);
        QCOMPARE(trackingCalls(), calls);
        QCOMPARE(tracking->trackingPollTimer().isActive(), polled);
        // Checked for kestrel too, whose timer is not running, so the 3000 ms must be set
        // independently of starting the poll.
        QCOMPARE(tracking->trackingPollTimer().interval(), 3000);
        // Click track waits for the camera's tracking state.
        QVERIFY(!form.btnClickTrack->isEnabled());
        QVERIFY(!form.labelClickTrackIcon->isEnabled());
        // For kestrel and osprey this asks only that some mode widget is disabled.
        QCOMPARE(modeButtonsEnabled(true), cameraName == QLatin1String("heron"));
        if (polled) {
            // The poll asks the tracking camera again, and stops on request.
            operations.clearOperationCalls();
            // start(20) also replaces the 3000 ms interval, which spares the test a wait of
            // several seconds. The change ends with this row's panel.
            tracking->trackingPollTimer().start(20);
            // The list was just cleared, so both calls come from timeouts and not from
            // followCamera(). The 10 seconds are only the upper limit.
            QTRY_VERIFY_WITH_TIMEOUT(trackingCalls().count("getTrack()") >= 2, 10000);
            tracking->stopPolling();
            QVERIFY(!tracking->trackingPollTimer().isActive());
        }
    }

    void trackingStateOpensClickTrack_data()
    {
        QTest::addColumn<QString>("cameraName");
        QTest::addColumn<int>("shownLayout");
        QTest::addColumn<bool>("clickTrack");
        QTest::addColumn<bool>("modes");
        // Click track depends on family and layout, the mode widgets on family alone: heron in
        // layout 1 or 2 keeps its modes but loses click track, and osprey has neither even in
        // layout 0.
        QTest::newRow("cgi-bin, one camera") << "heron" << 0 << true << true;
        QTest::newRow("cgi-bin, four cameras") << "heron" << 1 << false << true;
        QTest::newRow("cgi-bin, sixteen cameras") << "heron" << 2 << false << true;
        QTest::newRow("webui, one camera") << "osprey" << 0 << false << false;
    }
    void trackingStateOpensClickTrack()
    {
        QFETCH(QString, cameraName);
        QFETCH(int, shownLayout);
        QFETCH(bool, clickTrack);
        QFETCH(bool, modes);
        selected = camera(cameraName);
        layout = shownLayout;
        tracking->followCamera(selected);
        // Stands for the camera's answer that tracking is on; until it comes, click track stays
        // closed for every family.
        emit view->getTrackValue(1);
        QVERIFY(form.radioButtonTrackingOn->isChecked());
        QCOMPARE(form.btnClickTrack->isEnabled(), clickTrack);
        QCOMPARE(form.labelClickTrackIcon->isEnabled(), clickTrack);
        QVERIFY(modeButtonsEnabled(modes));
        // Switched on by the operator, the same rule holds.
        emit view->getTrackValue(0);
        QVERIFY(form.radioButtonTrackingOff->isChecked());
        QVERIFY(!form.btnClickTrack->isEnabled());
        // With tracking off, all seven mode widgets must be disabled, in each row.
        QVERIFY(modeButtonsEnabled(false));
        operations.clearOperationCalls();
        tracking->handleTrack(1);
        // Switching on sends this one command and does not ask for mode or auto zoom again.
        QCOMPARE(trackingCalls(), QStringList{"setTrack(1)"});
        // No answer was emitted since handleTrack(1), so the button must follow the operator's
        // action at once.
        QCOMPARE(form.btnClickTrack->isEnabled(), clickTrack);
    }

    void clickTrackRunsUntilTrackingStops()
    {
        selected = &heron;
        tracking->followCamera(selected);
        emit view->getTrackValue(1);
        QVERIFY(form.btnClickTrack->isEnabled());
        operations.clearOperationCalls();
        QTest::mouseClick(form.btnClickTrack, Qt::LeftButton);
        QVERIFY(tracking->isClickTrackOn());
        QCOMPARE(form.btnClickTrack->styleSheet(), QString(PtzPanelForm::toggleStyle(true)));
        // The zone request comes some time after the click, so it is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(trackingCalls().contains("getZoneNumber()"), 10000);
        // Only the first two calls are compared, because the number of zone requests after them
        // depends on timing. Keep-trigger goes on before click track, and the switch-off further
        // down runs in the reverse order.
        QCOMPARE(trackingCalls().mid(0, 2), (QStringList{"setKeepTriggerClickTrack(1)", "setClickTrack(1)"}));

        // Tracking off from the camera ends click track on the camera too.
        operations.clearOperationCalls();
        emit view->getTrackValue(0);
        QVERIFY(!tracking->isClickTrackOn());
        QCOMPARE(form.btnClickTrack->styleSheet(), QString(PtzPanelForm::toggleStyle(false)));
        QCOMPARE(trackingCalls(), (QStringList{"setClickTrack(0)", "setKeepTriggerClickTrack(0)"}));

        // The camera finishing click track by itself only resets the button.
        emit view->getTrackValue(1);
        QTest::mouseClick(form.btnClickTrack, Qt::LeftButton);
        QVERIFY(tracking->isClickTrackOn());
        operations.clearOperationCalls();
        emit view->clickTrackFinish();
        QVERIFY(!tracking->isClickTrackOn());
        QCOMPARE(form.btnClickTrack->styleSheet(), QString(PtzPanelForm::toggleStyle(false)));
        // Click track is already off here, so a further reset must send nothing to the camera
        // either.
        tracking->resetClickTrack();
        // The filter catches both set commands and leaves out zone requests, which may still have
        // been recorded.
        QCOMPARE(trackingCalls().filter("ClickTrack"), QStringList());
    }

    void smartShootingFollowsTheButtons()
    {
        selected = &kestrel;
        tracking->followCamera(selected);
        // Drops the getSmartShoot() question that followCamera() asked, leaving only what the
        // clicks send.
        operations.clearOperationCalls();
        QTest::mouseClick(form.radioButtonTrackingOn, Qt::LeftButton);
        QTest::mouseClick(form.radioButtonTrackingOff, Qt::LeftButton);
        QCOMPARE(trackingCalls(), (QStringList{"setSmartShoot(1)", "setSmartShoot(0)"}));
        QVERIFY(!form.btnClickTrack->isEnabled());
        // Off was the last button clicked, so finding On checked shows that this answer moved it.
        emit view->getSmartShoot(1);
        QVERIFY(form.radioButtonTrackingOn->isChecked());
    }

    void controllerCommandActsOnce()
    {
        selected = &heron;
        // Sets a known start, since the checked button may be left from an earlier test. From off,
        // the commands on, on, off must give just two calls: the repeated on finds tracking
        // already on and sends nothing.
        form.radioButtonTrackingOff->setChecked(true);
        tracking->setTracking(true);
        tracking->setTracking(true);
        QVERIFY(form.radioButtonTrackingOn->isChecked());
        tracking->setTracking(false);
        QVERIFY(form.radioButtonTrackingOff->isChecked());
        QCOMPARE(trackingCalls(), (QStringList{"setTrack(1)", "setTrack(0)"}));
    }

    void modeAndAutoZoomGoToTheView()
    {
        selected = &heron;
        // followCamera() is not called here, so the click relies on init() having enabled the
        // button; a disabled one would ignore it.
        QTest::mouseClick(form.radioButtonSegment, Qt::LeftButton);
        QTest::mouseClick(form.radioButtonAutoZoomOff, Qt::LeftButton);
        emit view->getModeValue(3);
        QVERIFY(form.radioButtonHybird->isChecked());
        emit view->getAutoZoomValue(1);
        QVERIFY(form.radioButtonAutoZoomOn->isChecked());
        selected = nullptr;
        QTest::mouseClick(form.radioButtonWideArea, Qt::LeftButton);
        // Covers the whole test: the two clicks arrive as 2 and 2, the answers 3 and 1 are not
        // sent back as commands, and the click without a camera adds nothing.
        QCOMPARE(trackingCalls(), (QStringList{"setMode(2)", "setAutoZoom(2)"}));
    }

    void ndiSourceHidesTracking()
    {
        tracking->setControlsVisible(false);
        const QList<QWidget *> widgets =
            rig.window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *widget : widgets) {
            // The live view is not part of the tracking controls, so its visibility is left out.
            if (widget != view)
                QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
        }
        tracking->setControlsVisible(true);
        for (QWidget *widget : widgets) {
            if (widget != view)
                QVERIFY2(widget->isVisible(), qPrintable(widget->objectName()));
        }
    }

    void shutDownEndsThePoll()
    {
        selected = &heron;
        tracking->followCamera(selected);
        QVERIFY(tracking->trackingPollTimer().isActive());
        tracking->shutDown();
        QVERIFY(!tracking->trackingPollTimer().isActive());
        operations.clearOperationCalls();
        // Started by hand with heron still selected, so only the earlier shutDown() can keep these
        // timeouts from asking.
        tracking->trackingPollTimer().start(10);
        QTest::qWait(100);
        QCOMPARE(trackingCalls(), QStringList());
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstPtzTrackingPanel)
#include "tst_ptztrackingpanel.moc"
