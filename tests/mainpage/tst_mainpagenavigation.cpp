// Navigation as an operator clicks and hovers it: the three main tabs from
// each page, the setup sub-tabs, their pictures and colours, what the setup
// area is told, and the management buttons of an ordinary user.
#include "MainPageTestKit.h"

#include <SetupFrameWatch.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace MainPageTestKit;

// Opens a main page for each test, sends it label clicks and enter or leave events, and compares
// what results: stack indexes, label pictures, palette colours, enabled buttons and what
// SetupFrameWatch counted. The rig is shared by the whole class: initTestCase opens the model and
// logs in once, while init and cleanup open and close a page around each test and each data row.
// Tests therefore start from a fresh page but from the same login. The ordinary user's test swaps
// that login and has to put it back.
class TstMainPageNavigation : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    PageRig rig;
    // Borrowed from the rig: set by init, null again after cleanup.
    DialogMainPage *page = nullptr;

    // The index is both the tab's number and its page's index in stackedWidgetMain, so it must be
    // 0 to 2.
    static const char *tabName(int index)
    {
        static const char *const names[] = {"labelCameraBtn", "labelSetupBtn", "labelManageBtn"};
        return names[index];
    }
    QStackedWidget *mainStack() const { return rig.widget<QStackedWidget>("stackedWidgetMain"); }
    // QVERIFY2 returns from this helper only: a click that fails is recorded, but the calling test
    // goes on to its next line.
    void click(const char *labelName) { QVERIFY2(rig.clickLabel(labelName), labelName); }
    void hover(const char *labelName, bool enter)
    {
        // sendEvent delivers before it returns, so a test can read the new look on the next line.
        // The real mouse pointer is not moved.
        QEvent event(enter ? QEvent::Enter : QEvent::Leave);
        QCoreApplication::sendEvent(rig.widget<QWidget>(labelName), &event);
    }
    QImage shown(const char *labelName) const
    {
        return rig.widget<QLabel>(labelName)->pixmap(Qt::ReturnByValue).toImage();
    }
    QImage picture(const QString &file) const
    {
        // The detour through QPixmap gives the file's image the pixel format a pixmap has, as in
        // shown(). QImage's comparison also compares formats, so equal pixels alone would not be
        // enough.
        return QPixmap::fromImage(QImage(QStringLiteral(":/picture/Picture/") + file)).toImage();
    }
    static QColor background(QWidget *w) { return w->palette().color(QPalette::Window); }
    static QColor text(QWidget *w) { return w->palette().color(QPalette::WindowText); }

private slots:
    void initTestCase()
    {
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase() { rig.close(); }
    void init()
    {
        page = rig.openPage(1080);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        capture.clear();
    }
    // After the ordinary user's test the page is already closed, so closePage must bear a second
    // call.
    void cleanup()
    {
        rig.closePage();
        page = nullptr;
    }

    // Nine rows, "0 to 0" to "2 to 2"; the three with equal numbers test a click on the current
    // tab.
    void eachTabFromEachPage_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (int from = 0; from < 3; ++from) {
            for (int to = 0; to < 3; ++to)
                QTest::addRow("%d to %d", from, to) << from << to;
        }
    }
    void eachTabFromEachPage()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        click(tabName(from));
        QCOMPARE(mainStack()->currentIndex(), from);
        // The watch and the signal spy below are made after the first click, so they count only
        // what the second one causes.
        SetupFrameWatch setup(rig.setup());
        const QImage before = shown(tabName(to));
        QSignalSpy pageChanges(mainStack(), &QStackedWidget::currentChanged);

        click(tabName(to));
        QCOMPARE(mainStack()->currentIndex(), to);
        // Look 2 is the current tab and 0 an idle one: going from 0 to 2 must leave 0, 0, 2. Look
        // 1, the hover, must not remain on any tab.
        for (int tab = 0; tab < 3; ++tab)
            QCOMPARE(MainPageTestKit::tabLook(page, tab), tab == to ? 2 : 0);
        if (from == to) {
            // The current tab: nothing happens.
            QCOMPARE(pageChanges.count(), 0);
            QVERIFY(setup.untouched());
            QCOMPARE(shown(tabName(to)), before);
            return;
        }
        // One change means a direct switch: going from 2 to 1 must not pass through page 0.
        QCOMPARE(pageChanges.count(), 1);
        switch (to) {
        case 0:
            QCOMPARE(rig.view()->layoutMode(), int(StackedWidgetView::FourLayout));
            QVERIFY(setup.untouched());
            break;
        case 1:
            // The system page is prepared, then the last sub-page (devices) shown.
            QVERIFY(setup.systemPagePrepared());
            // Showing the devices refreshes the group labels; filling the user table belongs to
            // the user sub-page and the folder to the system one.
            QCOMPARE(setup.groupLabelRefreshes(), 1);
            QCOMPARE(setup.userTableFills(), 0);
            QVERIFY(!setup.snapshotFolderShown());
            QCOMPARE(rig.setup()->currentIndex(), 0);
            break;
        case 2:
            // The administrator's shown table (all cameras) has rows.
            QVERIFY(rig.widget<QToolButton>("toolButtonFrmwaveUpdate")->isEnabled());
            for (const char *name :
                 {"btnScheduling", "btnSysNotifi", "btnShowDialogRecodingFile", "btnCruise"})
                QVERIFY2(rig.widget<QPushButton>(name)->isEnabled(), name);
            QVERIFY(setup.untouched());
            break;
        }
    }

    void pressedCaptionIsDrawnOnThePicture()
    {
        // The caption makes the label differ from the bare picture.
        const QImage pressed = shown("labelCameraBtn");
        QCOMPARE(pressed.size(), QSize(300, 52));
        QVERIFY(pressed != picture("camera_pressed.png"));
        // A white caption: some pixel in the middle row is (near) white.
        bool white = false;
        // The scan stops at the first pixel whose grey value, 0 to 255, exceeds 230.
        for (int x = 0; x < pressed.width() && !white; ++x)
            white = qGray(pressed.pixel(x, pressed.height() / 2)) > 230;
        QVERIFY(white);
    }

    void hoverDrawsOnlyOtherTabs()
    {
        // The camera tab is current on a fresh page, so neither enter nor leave may redraw it.
        const QImage camera = shown("labelCameraBtn");
        hover("labelCameraBtn", true);
        QCOMPARE(MainPageTestKit::tabLook(page, 0), 2);
        QCOMPARE(shown("labelCameraBtn"), camera);
        hover("labelCameraBtn", false);
        QCOMPARE(shown("labelCameraBtn"), camera);

        hover("labelSetupBtn", true);
        QCOMPARE(MainPageTestKit::tabLook(page, 1), 1);
        const QImage hovered = shown("labelSetupBtn");
        QVERIFY(hovered != picture("setup_hover.png"));
        // The caption is grey (140, 140, 140) on the hover picture.
        bool grey = false;
        for (int x = 0; x < hovered.width() && !grey; ++x) {
            const QColor c = hovered.pixelColor(x, hovered.height() / 2);
            // Each channel may be 129 to 151.
            grey = qAbs(c.red() - 140) < 12 && qAbs(c.green() - 140) < 12 && qAbs(c.blue() - 140) < 12;
        }
        QVERIFY(grey);
        hover("labelSetupBtn", false);
        QCOMPARE(MainPageTestKit::tabLook(page, 1), 0);

        // The logout label's hover picture, whatever the page.
        hover("labelLogout", true);
        // Unlike the tabs, this label must equal the bare picture, pixel for pixel.
        QCOMPARE(shown("labelLogout"), picture("logout_hover.png"));
        hover("labelLogout", false);
        QCOMPARE(shown("labelLogout"), picture("logout_normal.png"));
    }

    void setupSubTabs()
    {
        click("labelSetupBtn");
        auto *device = rig.widget<QWidget>("labelDeviceBtn");
        auto *user = rig.widget<QWidget>("labelUserBtn");
        auto *system = rig.widget<QWidget>("labelSystemBtn");
        const QColor selected(38, 38, 38), normal(26, 26, 26), blue(30, 165, 255), grey(140, 140, 140);
        QCOMPARE(background(device), selected);
        QCOMPARE(text(device), blue);
        QCOMPARE(background(user), normal);
        QCOMPARE(text(user), grey);
        // Four dividers stand around three sub-tabs, and the two touching the selected one are
        // drawn pressed: here the first two, the middle two once the user tab is selected.
        QCOMPARE(shown("labelDivisionSetupDevice"), picture("division_pressed.png"));
        QCOMPARE(shown("labelDivisionSetupDeviceUser"), picture("division_pressed.png"));
        QCOMPARE(shown("labelDivisionSetupUserSystem"), picture("division_normal.png"));
        QCOMPARE(shown("labelDivisionSetupSystem"), picture("division_normal.png"));

        SetupFrameWatch setup(rig.setup());
        click("labelUserBtn");
        QCOMPARE(rig.setup()->currentIndex(), 1);
        QCOMPARE(page->shownSetupSubPage(), 1);
        QCOMPARE(setup.userTableFills(), 1);
        QCOMPARE(setup.groupLabelRefreshes(), 0);
        QVERIFY(!setup.systemPagePrepared());
        QVERIFY(!setup.snapshotFolderShown());
        QCOMPARE(background(user), selected);
        QCOMPARE(background(device), normal);
        QCOMPARE(shown("labelDivisionSetupDevice"), picture("division_normal.png"));
        QCOMPARE(shown("labelDivisionSetupDeviceUser"), picture("division_pressed.png"));
        QCOMPARE(shown("labelDivisionSetupUserSystem"), picture("division_pressed.png"));

        // Hovering the current sub-tab changes nothing; another gets the hover colours.
        hover("labelUserBtn", true);
        QCOMPARE(text(user), blue);
        hover("labelSystemBtn", true);
        // A hovered sub-tab takes the selected background but keeps its grey text; only the
        // selected one is blue.
        QCOMPARE(background(system), selected);
        QCOMPARE(text(system), grey);
        hover("labelSystemBtn", false);
        QCOMPARE(background(system), normal);

        // Starts the watch afresh. Otherwise the user table fill counted above would still make
        // the sum below 1.
        setup.mark();
        click("labelSystemBtn");
        QCOMPARE(rig.setup()->currentIndex(), 2);
        QCOMPARE(rig.setup()->snapshotFolderText(), page->getLoginAccount().snapshotFolder);
        // Only the folder is shown.
        QCOMPARE(setup.userTableFills() + setup.groupLabelRefreshes(), 0);
        QVERIFY(!setup.systemPagePrepared());
        QCOMPARE(shown("labelDivisionSetupSystem"), picture("division_pressed.png"));
        // Clicking the current sub-tab again changes nothing.
        setup.mark();
        click("labelSystemBtn");
        QVERIFY(setup.untouched());

        // The setup page opens again on the sub-page used last.
        click("labelCameraBtn");
        setup.mark();
        click("labelSetupBtn");
        QCOMPARE(rig.setup()->currentIndex(), 2);
        // Entering through the main tab prepares the system page even when it opens on sub-page 2,
        // whereas the sub-tab click above did not.
        QVERIFY(setup.systemPagePrepared());
        QCOMPARE(rig.setup()->snapshotFolderText(), page->getLoginAccount().snapshotFolder);
        QCOMPARE(setup.groupLabelRefreshes(), 0);
        click("labelDeviceBtn");
        QCOMPARE(setup.groupLabelRefreshes(), 1);
        QCOMPARE(page->shownSetupSubPage(), 0);
    }

    void ordinaryUserGetsNoManagementButtons()
    {
        // The page that init opened belongs to the administrator's login, so page and model are
        // closed before the other user logs in.
        rig.closePage();
        rig.close();
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn(true));
        page = rig.openPage(1080);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        click("labelManageBtn");
        QCOMPARE(mainStack()->currentIndex(), 2);
        for (const char *name : {"btnScheduling", "btnSysNotifi", "btnShowDialogRecodingFile", "btnCruise"})
            QVERIFY2(!rig.widget<QPushButton>(name)->isEnabled(), name);
        QVERIFY(!rig.widget<QToolButton>("toolButtonFrmwaveUpdate")->isEnabled());
        // Restores what initTestCase set up, an open model and the administrator's login, for
        // whatever runs next on the shared rig.
        rig.closePage();
        rig.close();
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
    }
};

int main(int argc, char **argv)
{
    // Runs before any QApplication exists, so nothing in it may need one.
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageNavigation test;
    // qExec returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagenavigation.moc"
