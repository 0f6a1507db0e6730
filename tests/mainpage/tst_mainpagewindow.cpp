// The page as a window: "Go to" in the preset panel, Escape, deactivation,
// activation and the current screen, the first show, the aspect-ratio snap
// after a resize, screen changes (deferred while hidden, never nested), the
// actions one interval after each show, the busy cursor and the about dialog.
#include "MainPageTestKit.h"

#include <AppGlobals.h>
#include <CameraItem.h>
#include <CustomLineEditText.h>
#include <DeviceChangeWatcher.h>
#include <DialogAboutPage.h>
#include <FirmwareCheckObj.h>
#include <RecordingFileHandler.h>
#include <PTZControllerHandler.h>
#include <Scheduling.h>
#include <SetupFrameWatch.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <ViewOperationRecorder.h>
#include <SystemClockWatcher.h>
#include <SystemNotification.h>
#include <TemplateUtil.h>

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

using namespace MainPageTestKit;

// Runs the real main page against one data model and one login, both opened in initTestCase() and
// shared by the tests, while init() opens and shows a new page for each of them. Controls are
// reached by object name through the rig, and mouse, activation and key events are delivered
// straight to the page or the field. Results are read from widget state, from counters and from
// the captured log. Changes that go through the window system arrive later, hence the QTRY checks.
// Whatever a test changes outside the page is still there for the next one.
class TstMainPageWindow : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Opens and closes the pages, so the tests never delete one themselves.
    PageRig rig;
    // What the main page and the panel call on the live view.
    ViewOperationRecorder operations;
    // Valid from init() to cleanup(). A test that opens another page has to store it here, because
    // the helpers below work on this pointer.
    DialogMainPage *page = nullptr;

    // Delivers a left-button release directly, without a press before it. sendEvent() returns
    // after the page has handled it, so a check may follow at once.
    void release()
    {
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(page, &event);
    }
    // Leaves the maximised state before resizing, and waits for each step, since the window system
    // applies both in its own time. A resize sent too early could be overridden by the change of
    // state.
    void normalSize(const QSize &size)
    {
        page->showNormal();
        QTRY_VERIFY(!page->isMaximized());
        page->resize(size);
        QTRY_COMPARE(page->size(), size);
    }

private slots:
    void initTestCase()
    {
        operations.followNewViews();
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase() { rig.close(); }
    void init()
    {
        page = rig.openPage(1080);
        // Set before show(), because the delayed actions are timed from the show. The short delay
        // keeps the tests quick.
        page->setShowActionDelay(50);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        // Drops what opening and showing the page logged, so that tests which count log lines
        // count only their own.
        capture.clear();
    }
    void cleanup()
    {
        rig.closePage();
        page = nullptr;
    }

    void firstShowMaximises()
    {
        QTRY_VERIFY(page->isMaximized());
        // No mouse button has been released yet, so this size comes from the show itself. It gives
        // the first real release something to be compared with.
        QVERIFY(page->lastReleasedSize().isValid());
    }

    // A preset p lies on page p / 16 + 1 at button p % 16 + 1. For 16 that is page 2, button 1,
    // and for 255 it is page 16, button 16. Text that is not a number counts as 0. Rows that
    // expect page 6 stay where the test starts.
    void goToPreset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("presetPage");
        QTest::addColumn<int>("button"); // 0: nothing changes
        QTest::addColumn<bool>("refused"); // with a message
        QTest::newRow("0") << "0" << 1 << 1 << false;
        QTest::newRow("15") << "15" << 1 << 16 << false;
        QTest::newRow("16") << "16" << 2 << 1 << false;
        QTest::newRow("255") << "255" << 16 << 16 << false;
        QTest::newRow("256") << "256" << 6 << 0 << true;
        QTest::newRow("-1") << "-1" << 6 << 0 << true;
        QTest::newRow("not a number") << "abc" << 1 << 1 << false;
        QTest::newRow("empty") << "" << 6 << 0 << false;
    }
    void goToPreset()
    {
        QFETCH(QString, text);
        QFETCH(int, presetPage);
        QFETCH(int, button);
        QFETCH(bool, refused);
        // The panel is on for a selected camera.
        const QList<CameraItem *> items = rig.view()->cameraItems();
        QVERIFY(!items.isEmpty());
        page->handleDeviceClicked(items.first()->device.did, true, items.first());
        auto *field = rig.widget<CustomLineEditText>("lineEditPointNumber");
        // Start on page 6 with its first button focused ("80" is preset 80).
        field->setText("80");
        QTest::keyClick(field, Qt::Key_Return);
        // 80 / 16 is 5 with no remainder, hence the sixth page and its first button. No accepted
        // row leads to page 6, so a jump that did not happen cannot pass unnoticed.
        QCOMPARE(page->presetPage(), 6);
        QCOMPARE(page->focusWidget(), rig.widget<QWidget>("btnPreset_1"));

        // The field takes digits from the keyboard; other texts come in as set.
        field->setText(text);
        QString message;
        if (refused) {
            // Has to be in place before the key press: the box is modal, and the key press returns
            // only after done(1) has closed it.
            whenModal("DialogShowMessage", [&message](QWidget *box) {
                message = box->findChild<QLabel *>(QStringLiteral("labelMessageText"))->text();
                static_cast<QDialog *>(box)->done(1);
            });
        }
        // The start step used Return and this one uses Enter, so both keys are covered.
        QTest::keyClick(field, Qt::Key_Enter);
        QCOMPARE(message,
                 refused ? QStringLiteral("There is no preset %1. Presets are numbered 0 to 255.").arg(text)
                         : QString());
        QCOMPARE(page->presetPage(), presetPage);
        // A page shows 16 consecutive numbers. Page 6 runs from (6 - 1) * 16 = 80 to 95.
        QCOMPARE(rig.widget<QPushButton>("btnPreset_1")->text(), QString::number((presetPage - 1) * 16));
        QCOMPARE(rig.widget<QPushButton>("btnPreset_16")->text(),
                 QString::number((presetPage - 1) * 16 + 15));
        // The page buttons are off at the ends of the range, so paging cannot leave 1 to 16.
        QCOMPARE(rig.widget<QPushButton>("btnPresetPreviousPage")->isEnabled(), presetPage != 1);
        QCOMPARE(rig.widget<QPushButton>("btnPresetNextPage")->isEnabled(), presetPage != 16);
        // The start step left the focus on btnPreset_1, and keyClick() does not move it. A refused
        // number must therefore bring the focus to the field for correction, while an empty text
        // leaves it on the button.
        if (refused)
            QCOMPARE(page->focusWidget(), static_cast<QWidget *>(field));
        else if (button)
            QCOMPARE(page->focusWidget(),
                     rig.widget<QWidget>(QString("btnPreset_%1").arg(button).toLatin1()));
        else
            QCOMPARE(page->focusWidget(), rig.widget<QWidget>("btnPreset_1"));
    }

    // "Go to" looks like "Save to" beside it, before and after the operator
    // uses it, in both layouts; the captions beside the fields look enabled
    // while the panel is on and take the fields' disabled grey while it is off.
    void goToLooksLikeSaveTo_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    void goToLooksLikeSaveTo()
    {
        QFETCH(int, layout);
        // init() has already opened the 1080 layout, so only the other one needs a new page.
        if (layout != 1080) {
            rig.closePage();
            page = rig.openPage(layout);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page));
        }
        auto *goTo = rig.widget<CustomLineEditText>("lineEditPointNumber");
        auto *saveTo = rig.widget<QLineEdit>("lineEditSavePreset");
        QVERIFY(!saveTo->styleSheet().isEmpty());
        QCOMPARE(goTo->styleSheet(), saveTo->styleSheet());
        auto *goToLabel = rig.widget<QLabel>("labelPointNumber");
        auto *saveToLabel = rig.widget<QLabel>("labelSavePreset");
        QCOMPARE(goToLabel->styleSheet(), saveToLabel->styleSheet());

        // No camera: the panel is off.
        const QColor fieldOff = saveTo->palette().color(QPalette::Disabled, QPalette::Text);
        QVERIFY(!goToLabel->isEnabled());
        // The two widgets draw their text with different palette roles, WindowText for the label
        // and Text for the field, so the colours are compared across roles.
        QCOMPARE(goToLabel->palette().color(QPalette::Disabled, QPalette::WindowText), fieldOff);

        // A camera: the panel is on; the operator goes to a preset, then recalls one.
        const QList<CameraItem *> items = rig.view()->cameraItems();
        QVERIFY(!items.isEmpty());
        page->handleDeviceClicked(items.first()->device.did, true, items.first());
        QVERIFY(goTo->isEnabled() && goToLabel->isEnabled());
        for (QLabel *label : {goToLabel, saveToLabel, rig.widget<QLabel>("labelCruise")}) {
            // qGray() gives a brightness from 0 to 255, and the difference is signed: the enabled
            // caption must be lighter by at least 60. With a disabled grey of 100 it would need
            // 160 or more.
            const QColor on = label->palette().color(QPalette::Active, QPalette::WindowText);
            // Well apart from the grey of a disabled field.
            QVERIFY2(qGray(on.rgb()) - qGray(fieldOff.rgb()) >= 60, qPrintable(on.name()));
        }
        // The look is compared once more with the focus in the field and again after a preset was
        // recalled, since either could switch the style sheet.
        goTo->setFocus();
        QTRY_VERIFY(goTo->hasFocus());
        QCOMPARE(goTo->styleSheet(), saveTo->styleSheet());
        QTest::mouseClick(rig.widget<QPushButton>("btnPreset_3"), Qt::LeftButton);
        // The third button of page 1 stands for preset 2, as the numbers start at 0.
        QCOMPARE(goTo->text(), QStringLiteral("2"));
        QCOMPARE(goTo->styleSheet(), saveTo->styleSheet());
        // The same look, drawn: the field's ground is the same colour.
        const QImage goToShot = goTo->grab().toImage();
        const QImage saveToShot = saveTo->grab().toImage();
        // Near the right edge at half height, to meet the field's ground and not its border. The
        // same point is read in both pictures.
        const QPoint inside(goToShot.width() - 6, goToShot.height() / 2);
        QCOMPARE(goToShot.pixelColor(inside), saveToShot.pixelColor(inside));
    }

    void releasedSizes_data()
    {
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<QSize>("expected");
        // True when the release leaves the remembered size at the reference, so that later
        // releases are still measured from there.
        QTest::addColumn<bool>("consumed");
        QTest::newRow("smaller than the reference") << QSize(1500, 800) << QSize(1500, 800) << true;
        // The height follows the width in the ratio of the reference size: 2000 * 1009 / 1920 =
        // 1051.04, which gives 1051.
        QTest::newRow("wider") << QSize(2000, 1009) << QSize(2000, 1051) << false;
        // Here the width follows the height: 1100 * 1920 / 1009 = 2093.2, which gives 2093.
        QTest::newRow("taller") << QSize(1920, 1100) << QSize(2093, 1100) << false;
        QTest::newRow("reference") << QSize(1920, 1009) << QSize(1920, 1009) << false;
    }
    void releasedSizes()
    {
        QFETCH(QSize, resized);
        QFETCH(QSize, expected);
        QFETCH(bool, consumed);
        // Released once at the reference size, so the change is measured from it.
        normalSize(QSize(1920, 1009));
        release();
        QCOMPARE(page->lastReleasedSize().size(), QSize(1920, 1009));
        // A release of another button does nothing.
        page->resize(resized);
        QTRY_COMPARE(page->size(), resized);
        QMouseEvent right(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::RightButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(page, &right);
        QCOMPARE(page->size(), resized);
        QCOMPARE(page->lastReleasedSize().size(), QSize(1920, 1009));

        release();
        QTRY_COMPARE(page->size(), expected);
        // An adjusted size becomes the new remembered one, while the smaller window keeps its size
        // and leaves the reference in place.
        QCOMPARE(page->lastReleasedSize().size(), consumed ? QSize(1920, 1009) : expected);
    }

    void maximisedIsNeverAdjusted()
    {
        page->showMaximized();
        QTRY_VERIFY(page->isMaximized());
        const QSize size = page->size();
        release();
        // Gives a late resize time to arrive. Without the wait the comparison could pass before
        // the window system had answered.
        QTest::qWait(50);
        QCOMPARE(page->size(), size);
        QVERIFY(page->isMaximized());
        QCOMPARE(page->lastReleasedSize().size(), size);
    }

    void windowStateStatistics()
    {
        // Lives only for this test and must exist before the state changes, so that there are
        // statistics to receive the event.
        StatsRig stats;
        normalSize(QSize(1920, 1009));
        // Going to the normal size is a change of window state too, so its events are dropped
        // before the one under test.
        capture.clear();
        page->setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(page->isMaximized());
        bool found = false;
        // One change of state may send several window events, so the list is searched for the
        // maximised one instead of relying on its position.
        for (const UsageEvent &event : usageEvents(capture)) {
            if (event.name == "Window_Change" && event.params.value("Status").toString() == "WindowMaximized")
                found = event.params.value("ObjectName").toString() == "DialogMainPage";
        }
        QVERIFY(found);
        QVERIFY(capture.matching("DialogMainPage::changeEvent ; event->type = 105").size() >= 1);
    }

    void escapeLeavesFullView()
    {
        auto *frame = rig.widget<QWidget>("frameControl");
        auto *bar = rig.widget<QWidget>("widget_3_btn");
        // Hidden by hand so that the visibility checks after Escape prove that the key brought
        // them back.
        frame->hide();
        bar->hide();
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(operations.operationCalls().contains("selectCameraLabel(0)"));
        QVERIFY(frame->isVisible());
        QVERIFY(bar->isVisible());
        QVERIFY(rig.widget<QWidget>("widget_1_4_16_btn")->isVisible());
        QVERIFY(rig.widget<QWidget>("widget_PageUpDownPanel")->isVisible());
        // Escape is taken: the dialog is not rejected.
        QVERIFY(page->isVisible());
    }

    void deactivationClearsTheSelectorIcon()
    {
        auto *select = rig.widget<QPushButton>("btnCameraSelect");
        // The button needs an icon first, or the null check below would pass without anything
        // being cleared.
        select->setIcon(QIcon(QPixmap(8, 8)));
        QEvent event(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(page, &event);
        QVERIFY(select->icon().isNull());
    }

    void secondActivationRecordsTheScreen()
    {
        // A page that has not been activated yet.
        page = rig.openPage(1080);
        // Emptied because the page shown by init() may have stored its screen already. The first
        // event must leave it null, and only the second may fill it.
        appCurrentScreen = nullptr;
        QEvent first(QEvent::ActivationChange);
        QCoreApplication::sendEvent(page, &first);
        QVERIFY(appCurrentScreen.isNull());
        QEvent second(QEvent::ActivationChange);
        QCoreApplication::sendEvent(page, &second);
        QCOMPARE(appCurrentScreen.data(), page->screen());
    }

    void screenChangeWhileRunningIsAppliedOnceAfter()
    {
        auto *stack = rig.widget<QStackedWidget>("stackedWidgetMain");
        // The counter is read before the change and compared by difference, as showing the page
        // may already have applied some.
        const int before = page->screenChangeQueue().applications();
        // Laying out the pages can switch the stack several times. The flag lets only the first
        // switch ask for another change; otherwise each pass would queue a new one.
        bool nested = false;
        // A change arrives while the pages are being laid out.
        connect(stack, &QStackedWidget::currentChanged, this, [&] {
            if (!nested) {
                nested = true;
                page->systemResolutionChange(QRect(40, 30, 1280, 720));
            }
        });
        page->showNormal();
        QTRY_VERIFY(!page->isMaximized());
        SetupFrameWatch setup(rig.setup());
        page->systemResolutionChange(QRect(0, 0, 1920, 1080));
        QVERIFY(nested);
        // Both changes are finished when the outer call returns: the one for 1920 x 1080, then the
        // one that arrived during it.
        QCOMPARE(page->screenChangeQueue().applications(), before + 2);
        // The later change is the one that stays; the shown page is kept.
        QTRY_COMPARE(page->pos(), QPoint(40, 30));
        QCOMPARE(stack->currentIndex(), 0);
        // The setup area sets its fonts again.
        QVERIFY(setup.fontsSet());
    }

    void screenChangeOnTheSetupPageVisitsItsSubPages()
    {
        QVERIFY(QMetaObject::invokeMethod(page, "showUser"));
        QMetaObject::invokeMethod(rig.widget<QObject>("labelSetupBtn"), "clicked");
        QTRY_COMPARE(rig.widget<QStackedWidget>("stackedWidgetMain")->currentIndex(), 1);
        QCOMPARE(rig.setup()->currentIndex(), 1);
        // Created after the setup page has settled, so the counts below leave out the work of
        // opening it.
        SetupFrameWatch setup(rig.setup());
        page->systemResolutionChange(QRect(0, 0, 1920, 1080));
        QCOMPARE(setup.groupLabelRefreshes(), 1);
        QCOMPARE(setup.userTableFills(), 2);
        // The round through the sub-pages must end where it began, both in the stack and in the
        // page's own record of the shown sub-page.
        QCOMPARE(rig.setup()->currentIndex(), 1);
        QCOMPARE(page->shownSetupSubPage(), 1);
        QCOMPARE(rig.widget<QStackedWidget>("stackedWidgetMain")->currentIndex(), 1);
    }

    void screenChangeWhileHiddenWaitsForTheShow()
    {
        page->hide();
        const int before = page->screenChangeQueue().applications();
        page->systemResolutionChange(QRect(0, 0, 1280, 720));
        // The request is only kept while the page is hidden.
        QCOMPARE(page->screenChangeQueue().applications(), before);
        page->show();
        // The kept change is applied within show() itself, exactly once, so no waiting is needed
        // here.
        QCOMPARE(page->screenChangeQueue().applications(), before + 1);
    }

    void actionsAfterEachShow()
    {
        // The actions of the first show have run: the serial controller, off in
        // the settings, is told not to answer.
        PTZControllerHandler *controller = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
        // Waiting matters: were the first show's actions still outstanding, they could take the
        // storage event added below, and the second show would prove nothing.
        QTRY_VERIFY(!controller->isReplyEnabled());
        RecordingFileHandler *storage = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
        storage->eventList.append(RecordingFileHandler::EventNearlyFull);
        controller->setReplyEnabled(true);
        // The storage event raised before the show is shown (and taken) after it.
        QString shown;
        // Prepared before the show, because the box opens later from the delayed actions. Its OK
        // is queued, so that it runs after this handler has returned.
        whenModal("DialogShowMessage", [&shown](QWidget *box) {
            for (QLabel *label : box->findChildren<QLabel *>())
                shown += label->text() + QLatin1Char('|');
            QMetaObject::invokeMethod(box, "pressOK", Qt::QueuedConnection);
        });
        page->hide();
        page->show();
        // The flag was set to true by hand above, so its return to false shows that the actions
        // ran again for the second show.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isReplyEnabled(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shown.contains("InsufficientSpace"), 10000);
        QVERIFY(storage->eventList.isEmpty());
        // Each handler acquired above is released once, to keep the acquire and release calls in
        // balance.
        TemplateUtil<RecordingFileHandler>::release(storage);
        TemplateUtil<PTZControllerHandler>::release(controller);
    }

    void systemNoticesReachTheirListeners()
    {
        // Clock set: schedules and the firmware check are re-armed.
        emit page->clockWatcher()->clockChanged(1);
        // The signals are emitted by hand, so neither the clock nor a device has to change. init()
        // cleared the log, so a count of one means that a listener was reached exactly once.
        QCOMPARE(capture.matching("Scheduling::resetSchedule").size(), 1);
        QCOMPARE(capture.matching("FirmwareCheckObj::getFirmwareVersion currentDate").size(), 1);
        QVERIFY(page->schedulingObject()->isMidnightArmed());
        QCOMPARE(capture.matching("; WM_TIMECHANGE").size(), 1);
        // Device change: the setup area and the view hear of it.
        emit page->deviceWatcher()->devicesChanged();
        QCOMPARE(capture.matching("[StackedWidgetSetup::handleWMDeviceChange]").size(), 1);
        QCOMPARE(capture.matching("StackedWidgetView::handleWMDeviceChange").size(), 1);
        QCOMPARE(capture.matching("; WM_DEVICECHANGE").size(), 1);
    }

    void aboutDialogIsModal()
    {
        // The count runs on across tests, so only the difference made by this click is checked.
        const int made = DialogAboutPage::createdCount();
        bool shownModal = false;
        // Set up before the click, which comes back only when accept() has closed the modal
        // dialog.
        whenModal("DialogAboutPage", [&](QWidget *dialog) {
            shownModal = true;
            static_cast<QDialog *>(dialog)->accept();
        });
        rig.widget<QPushButton>("btnAbout")->click();
        QVERIFY(shownModal);
        QCOMPARE(DialogAboutPage::createdCount(), made + 1);
        // No dialog may stay behind as a child of the page, or every opening would add one.
        QVERIFY(page->findChildren<DialogAboutPage *>().isEmpty());
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagewindow.moc"
