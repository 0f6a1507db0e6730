// The main page's form and pictures at both layouts, and a page whose form
// lacks its widgets: every look-up is logged by name and the page still works.
#include "MainPageTestKit.h"

#include <CameraComboBox.h>
#include <ClickableLabel.h>
#include <CustPushButton.h>
#include <CustomLineEditText.h>
#include <GroupStackedTable.h>
#include <MainPageFormLoader.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

using namespace MainPageTestKit;

// Both tests read one shared fixture: the rig keeps its model open and the user logged in for the
// whole run, while each test or data row opens a page of its own and cleanup closes it. The
// captured log is emptied before each row, so a line found in it belongs to the page under test.
// One test checks a complete form at both layouts, the other runs the page with a form name that
// cannot be loaded.
class TstMainPageForm : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PageRig rig;

    // Every object name the page looks up, with the class it must have.
    static QList<QPair<QString, QString>> lookedUp()
    {
        // Each entry pairs an object name with a class name. The class is matched through
        // inheritance, so "QWidget" accepts any widget, while an entry such as "StackedWidgetView"
        // fails for a plain QStackedWidget. The same names serve as the expected list of missing
        // widgets when the form is not loaded, so a widget made in code, such as
        // comboBoxCameraList, does not belong here.
        QList<QPair<QString, QString>> names = {
            {"scrollArea", "QScrollArea"},
            {"scrollAreaWidgetContents", "QWidget"},
            {"widget_3_btn", "QWidget"},
            {"label", "QLabel"},
            {"labelCameraBtn", "ClickableLabel"},
            {"labelSetupBtn", "ClickableLabel"},
            {"labelManageBtn", "ClickableLabel"},
            {"btnAbout", "QPushButton"},
            {"labelLogout", "ClickableLabel"},
            {"stackedWidgetMain", "QStackedWidget"},
            {"CameraPage", "QWidget"},
            {"SetupPage", "QWidget"},
            {"ManagementPage", "QWidget"},
            {"widget_1_4_16_btn", "QWidget"},
            {"btnCameraSelect", "QPushButton"},
            {"comboBoxGroupList", "QComboBox"},
            {"btnDivideNon", "QPushButton"},
            {"btnQuarter", "QPushButton"},
            {"btnSixteenth", "QPushButton"},
            {"labelMicDiv_1", "QLabel"},
            {"btnRecord", "QPushButton"},
            {"labelMicDiv_2", "QLabel"},
            {"btnRecSetting", "QPushButton"},
            {"labelMicDiv_3", "QLabel"},
            {"btnMute", "QPushButton"},
            {"stackedWidgetBraxelNDI", "QStackedWidget"},
            {"braxelModeBar", "QWidget"},
            {"ndiModeBar", "QWidget"},
            {"widget_cameraChannel", "QWidget"},
            {"stackedWidgetView", "StackedWidgetView"},
            {"widget_PageUpDownPanel", "QWidget"},
            {"btnPreviousCameraPage", "QPushButton"},
            {"btnNextCameraPage", "QPushButton"},
            {"frameControl", "QFrame"},
            {"widget_PTZ", "QWidget"},
            {"btnSnapshot", "QPushButton"},
            {"btnDirUpLeft", "QPushButton"},
            {"btnDirUp", "QPushButton"},
            {"btnDirUpRight", "QPushButton"},
            {"btnDirLeft", "QPushButton"},
            {"btnHome", "QPushButton"},
            {"btnDirRight", "QPushButton"},
            {"btnDirLoLeft", "QPushButton"},
            {"btnDirLo", "QPushButton"},
            {"btnDirLoRight", "QPushButton"},
            {"sliderSpeed", "QSlider"},
            {"btnIncSpeed", "CustPushButton"},
            {"btnDecSpeed", "CustPushButton"},
            {"btnIncZoom", "CustPushButton"},
            {"btnDecZoom", "CustPushButton"},
            {"btnIncFocus", "CustPushButton"},
            {"btnDecFocus", "CustPushButton"},
            {"btnAutoFocus", "QPushButton"},
            {"widget_PresetPoint", "QWidget"},
            {"btnPresetPreviousPage", "QPushButton"},
            {"btnPresetNextPage", "QPushButton"},
            {"lineEditSavePreset", "QLineEdit"},
            {"btnSavePreset", "QPushButton"},
            {"lineEditPointNumber", "CustomLineEditText"},
            {"comboCruise", "QComboBox"},
            {"btnCruiseSetting", "QPushButton"},
            {"widget_TrackingControl", "QWidget"},
            {"labelTrackingControl", "QLabel"},
            {"labelTracking", "QLabel"},
            {"labelMode", "QLabel"},
            {"labelAutoZoom", "QLabel"},
            {"radioButtonTrackingOn", "QRadioButton"},
            {"radioButtonTrackingOff", "QRadioButton"},
            {"radioButtonWideArea", "QRadioButton"},
            {"radioButtonSegment", "QRadioButton"},
            {"radioButtonHybird", "QRadioButton"},
            {"radioButtonAutoZoomOn", "QRadioButton"},
            {"radioButtonAutoZoomOff", "QRadioButton"},
            {"btnClickTrack", "QPushButton"},
            {"labelClickTrackIcon", "QLabel"},
            {"widget_Blank", "QWidget"},
            {"widget_setup_3_btn", "QWidget"},
            {"labelDeviceBtn", "ClickableLabel"},
            {"labelUserBtn", "ClickableLabel"},
            {"labelSystemBtn", "ClickableLabel"},
            {"labelDivisionSetupDevice", "QLabel"},
            {"labelDivisionSetupDeviceUser", "QLabel"},
            {"labelDivisionSetupUserSystem", "QLabel"},
            {"labelDivisionSetupSystem", "QLabel"},
            {"stackedWidgetSetup", "StackedWidgetSetup"},
            {"btnCruise", "QPushButton"},
            {"btnShowDialogRecodingFile", "QPushButton"},
            {"btnSysNotifi", "QPushButton"},
            {"toolButtonFrmwaveUpdate", "QToolButton"},
            {"btnScheduling", "QPushButton"},
            {"widgetStackedManageTable", "GroupStackedTable"},
        };
        // Adds btnPreset_1 to btnPreset_16; the names count from 1 although the numbers shown on
        // page 1 count from 0.
        for (int n = 1; n <= 16; ++n)
            names.append({QStringLiteral("btnPreset_%1").arg(n), QStringLiteral("QPushButton")});
        return names;
    }

private slots:
    // Runs once before the tests. A failed check here makes Qt Test skip the test functions, so
    // they can rely on an open model and a logged-in user.
    void initTestCase()
    {
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase() { rig.close(); }
    void init() { capture.clear(); }
    // Qt Test calls this after each data row, also when a failed check has left the test function
    // early, so no page stays open into the next row.
    void cleanup()
    {
        rig.closePage();
        // The form name is static state of the loader and outlives the page. Without this reset
        // the name set by the missing-form test would still apply to whatever runs next.
        MainPageFormLoader::setFormName(QString());
    }

    // The sizes of the 720 row are two thirds of the 1080 row, rounded: 300 x 52 becomes 200 x
    // 34.67, so 200 x 35, and 20 x 45 becomes 13.33 x 30, so 13 x 30. The tab font does not follow
    // that rule (20 would give 13, the row has 14), so the expected values are written out, not
    // calculated.
    void formAtLayout_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("root");
        QTest::addColumn<int>("tabFont");
        QTest::addColumn<QSize>("tab");
        QTest::addColumn<QSize>("pageButton");
        QTest::newRow("1080") << 1080 << ":/picture/Picture/" << 20 << QSize(300, 52) << QSize(20, 45);
        QTest::newRow("720") << 720 << ":/picture720p/Picture_720p/" << 14 << QSize(200, 35) << QSize(13, 30);
    }
    void formAtLayout()
    {
        QFETCH(int, resolution);
        QFETCH(QString, root);
        QFETCH(int, tabFont);
        QFETCH(QSize, tab);
        QFETCH(QSize, pageButton);
        DialogMainPage *page = rig.openPage(resolution);
        // This has to come before the look-ups below. The loader replaces a missing widget with a
        // hidden one of the requested name and type under the page, so findChild would find that
        // one too and the loop alone could pass on an incomplete form.
        QVERIFY2(page->missingFormWidgets().isEmpty(), qPrintable(page->missingFormWidgets().join(", ")));
        QVERIFY(capture.matching("form widget [").isEmpty());
        for (const auto &entry : lookedUp()) {
            // The search asks for a plain QWidget, so a widget of the wrong class is still found
            // and the next check can report the class it really has.
            QWidget *found = page->findChild<QWidget *>(entry.first);
            QVERIFY2(found, qPrintable(entry.first));
            QVERIFY2(found->inherits(entry.second.toLatin1().constData()),
                     qPrintable(entry.first + QStringLiteral(" is ") + found->metaObject()->className()));
        }
        // The three pages of the main stack, in order.
        auto *stack = rig.widget<QStackedWidget>("stackedWidgetMain");
        // Code that switches the main stack by index depends on this order: 0 camera, 1 setup, 2
        // management.
        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->widget(0)->objectName(), QString("CameraPage"));
        QCOMPARE(stack->widget(1)->objectName(), QString("SetupPage"));
        QCOMPARE(stack->widget(2)->objectName(), QString("ManagementPage"));

        // Pictures: the 21 paths under the layout's root, each drawn at its size.
        QCOMPARE(page->getTabFontSize(), tabFont);
        const QStringList paths = page->picturePaths();
        QCOMPARE(paths.size(), 21);
        for (const QString &path : paths) {
            // Ties every path to the layout in use: at 720 a path that still begins with the 1080
            // root fails here.
            QVERIFY2(path.startsWith(root), qPrintable(path));
            // Loading the picture proves more than its path does: the image is null when the
            // resource is absent or cannot be decoded.
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            // Only the tab pictures have to match the tab size, for instance 300 x 52 at 1080; for
            // the others it is enough that they load. The file names spell "managerment" this way,
            // and the filter has to spell it the same or those pictures would skip the size check.
            if (path.contains("camera_") || path.contains("setup_") || path.contains("managerment_"))
                QCOMPARE(image.size(), tab);
        }
        QVERIFY(capture.matching("picture [").isEmpty());
        QVERIFY(paths.contains(root + "managerment_pressed.png"));

        // Sizes the form fixes.
        for (const char *name : {"labelCameraBtn", "labelSetupBtn", "labelManageBtn"}) {
            // Equal minimum and maximum sizes fix the label, so a layout can neither stretch nor
            // shrink it away from the size of its picture.
            QWidget *label = rig.widget<QWidget>(name);
            QCOMPARE(label->minimumSize(), tab);
            QCOMPARE(label->maximumSize(), tab);
        }
        QCOMPARE(rig.widget<QWidget>("btnPreviousCameraPage")->minimumSize(), pageButton);
        QCOMPARE(rig.widget<QWidget>("btnNextCameraPage")->maximumSize(), pageButton);
        auto *slider = rig.widget<QSlider>("sliderSpeed");
        QCOMPARE(slider->minimum(), 1);
        QCOMPARE(slider->maximum(), 18);
        QCOMPARE(slider->value(), 9);

        // The camera selector is made in code and sits in no layout.
        auto *selector = rig.widget<CameraComboBox>("comboBoxCameraList");
        // Checked first because the following lines dereference the selector, which does not come
        // from the form and is not covered by the look-up loop.
        QVERIFY(selector);
        QCOMPARE(selector->parentWidget(), static_cast<QWidget *>(page));
        // A page without a layout passes as well. indexOf gives -1 for a widget the layout does
        // not hold.
        QVERIFY(!page->layout() || page->layout()->indexOf(selector) < 0);
        // The cruise switch: Enable and Disable, Disable shown.
        auto *cruise = rig.widget<QComboBox>("comboCruise");
        // Each item's data equals its index, 0 for Enable and 1 for Disable, so current index 1
        // means the cruise switch starts at Disable.
        QCOMPARE(cruise->count(), 2);
        QCOMPARE(cruise->itemData(0).toInt(), 0);
        QCOMPARE(cruise->itemData(1).toInt(), 1);
        QCOMPARE(cruise->currentIndex(), 1);
        // Preset buttons of page 1 show presets 0 to 15.
        QCOMPARE(rig.widget<QPushButton>("btnPreset_1")->text(), QString("0"));
        // Button n on preset page p shows (p - 1) * 16 + n - 1. Here p is 1 and n is 16, which
        // gives 15; on page 7 the first button would show 96.
        QCOMPARE(rig.widget<QPushButton>("btnPreset_16")->text(), QString("15"));
        // No camera is selected yet: the panel, its paging included, is off.
        QVERIFY(!rig.widget<QPushButton>("btnPresetPreviousPage")->isEnabled());
        QVERIFY(!rig.widget<QPushButton>("btnPresetNextPage")->isEnabled());
        QVERIFY(!rig.widget<QPushButton>("btnPreset_1")->isEnabled());
        // The tabs carry their drawn pictures: camera pressed, the others normal.
        QCOMPARE(MainPageTestKit::tabLook(page, 0), 2);
        // tabLook gives 2 for the pressed picture and 0 for the normal one, so exactly one of the
        // three tabs looks pressed on a fresh page.
        QCOMPARE(MainPageTestKit::tabLook(page, 1), 0);
        QCOMPARE(MainPageTestKit::tabLook(page, 2), 0);
        QCOMPARE(rig.widget<QLabel>("labelCameraBtn")->pixmap(Qt::ReturnByValue).size(), tab);
        QCOMPARE(page->windowTitle(), QString("Vantiro"));

        // Saves a picture of the page for viewing by eye, only when the variable names a
        // directory; that directory must already exist, as saving does not create it. It stays
        // after the checks because it resizes the page.
        if (qEnvironmentVariableIsSet("MAINPAGE_GRAB_DIR")) {
            page->resize(resolution == 1080 ? QSize(1920, 1009) : QSize(1280, 673));
            page->grab().save(
                QString("%1/mainpage_%2.png").arg(qEnvironmentVariable("MAINPAGE_GRAB_DIR")).arg(resolution));
        }
    }

    // The page gets a replacement for each widget its form lacks, so its pointers stay usable. The
    // test first checks what was reported, then drives the page to show that it works on those
    // replacements.
    void missingFormWidgetsAreLoggedNeverFatal()
    {
        // Must be set before the page is opened, since the form is loaded while the page is being
        // built.
        MainPageFormLoader::setFormName("NoSuchMainPageForm");
        DialogMainPage *page = rig.openPage(1080);
        QVERIFY(page);
        const QStringList missing = page->missingFormWidgets();
        for (const auto &entry : lookedUp())
            QVERIFY2(missing.contains(entry.first), qPrintable(entry.first));
        // Each name once, at level 2.
        for (const QString &name :
             {QString("stackedWidgetView"), QString("labelLogout"), QString("btnPreset_16")}) {
            // Counts over everything logged since init, so a second look-up that logged the same
            // name again would make the count 2. The brackets in the searched text keep one name
            // from matching inside a longer one, as btnPreset_1 would inside btnPreset_16.
            const auto lines = capture.lines();
            int count = 0;
            for (const auto &line : lines) {
                if (line.text.contains(QString("form widget [%1] missing").arg(name))) {
                    ++count;
                    QCOMPARE(line.level, 2);
                }
            }
            QCOMPARE(count, 1);
        }
        // The form itself is reported once, in addition to the line for each widget.
        QCOMPARE(capture.matching("form [NoSuchMainPageForm] not loaded").size(), 1);
        // The page still navigates, logs out and closes.
        QVERIFY(QMetaObject::invokeMethod(page, "showManagement"));
        // The slots are called by name, so the compiler does not notice a renamed one;
        // invokeMethod then returns false and the check fails.
        QVERIFY(QMetaObject::invokeMethod(page, "showDevice"));
        // A false result does not mean that the log-out was refused: the next check requires it to
        // have started.
        QVERIFY(!page->logoutProcess());
        QVERIFY(page->logoutStarted());
        // Closing is part of what is tested here, after the log-out has begun. cleanup calls
        // closePage again afterwards, so that call has to accept that no page is open.
        rig.closePage();
    }
};

// A main of its own takes the place of QTEST_MAIN because initApplication has to run before the
// QApplication is constructed. The test object comes after the application and is therefore
// destroyed before it, which its rig needs as it deals with widgets.
int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageForm test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpageform.moc"
