// The view's usage statistics on their own, without any widget: page names
// by the stack that changed and its index, the stay time sent for the page
// left, full-screen events and the button names of PTZ actions, as the
// process-wide statistics manager built their events.
#include "ViewTestKit.h"
#include <DialogTestKit.h>

#include <CameraItem.h>
#include <GoogleAnalyticsManager.h>
#include <TestLogCapture.h>
#include <ViewUsageStats.h>

#include <QtTest>

#include <memory>

// The tests call ViewUsageStats directly and read the results from two sides: the page name it
// keeps, and the events found in the captured log. The capture and the statistics rig are shared
// by the tests, so init() empties the capture before each one and each test makes its own
// ViewUsageStats.
class TstViewUsageStats : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Held by pointer so that nothingWithoutAManager() can take the manager away and set up a new
    // one in the middle of the run.
    std::unique_ptr<DialogTestKit::StatsRig> rig;

    // The pages whose stay time was sent, in order.
    QStringList stayPages() const
    {
        // Cuts the prefix off the event name, so "Stay_Time_FourView" gives "FourView". Events
        // with other names are skipped, which lets a test compare pages without listing the rest.
        QStringList pages;
        for (const DialogTestKit::UsageEvent &event : DialogTestKit::usageEvents(capture)) {
            if (event.name.startsWith(QLatin1String("Stay_Time_")))
                pages << event.name.mid(int(qstrlen("Stay_Time_")));
        }
        return pages;
    }

private slots:
    void initTestCase() { rig = std::make_unique<DialogTestKit::StatsRig>(); }
    void cleanupTestCase() { rig.reset(); }
    // Runs before each row as well. Without it the events of earlier rows would still be in the
    // log and the exact list comparisons would fail.
    void init() { capture.clear(); }

    void pageNames_data()
    {
        QTest::addColumn<QString>("stack");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("screenFull");
        QTest::addColumn<QString>("page");
        const auto row = [](const char *name, const char *stack, int index, bool full, const char *page) {
            QTest::newRow(name) << QString::fromLatin1(stack) << index << full << QString::fromLatin1(page);
        };
        // In the outer stack the index picks the layout. Full screen adds a suffix for the single
        // view alone, because the split views get theirs from their own stacks further down.
        row("one", "stackedWidgetView", 0, false, "OneView");
        row("one full", "stackedWidgetView", 0, true, "OneView_ScreenFull");
        row("four", "stackedWidgetView", 1, true, "FourView");
        row("sixteen", "stackedWidgetView", 2, false, "SixteenView");
        // Index 3 has no name, so the page stays at the FourView that start() set.
        row("ndi page keeps the name", "stackedWidgetView", 3, false, "FourView");
        // Stack names are compared with case: the capital S makes this an unknown stack, and index
        // 0 does not lead to OneView.
        row("constructor's name not known", "StackedWidgetView", 0, false, "FourView");
        row("four grid", "stackedWidget_4_channel", 0, true, "FourView");
        // In a split view's stack, index 0 is the grid and index 1 one enlarged tile. The suffix
        // of the enlarged tile is _Full in the window and _ScreenFull on the whole screen; in the
        // grid the flag changes nothing.
        row("four full", "stackedWidget_4_channel", 1, false, "FourView_Full");
        row("four screen full", "stackedWidget_4_channel", 1, true, "FourView_ScreenFull");
        row("sixteen grid", "stackedWidget_16_channel", 0, false, "SixteenView");
        row("sixteen full", "stackedWidget_16_channel", 1, false, "SixteenView_Full");
        row("sixteen screen full", "stackedWidget_16_channel", 1, true, "SixteenView_ScreenFull");
        row("other stack", "somethingElse", 1, false, "FourView");
    }
    void pageNames()
    {
        QFETCH(QString, stack);
        QFETCH(int, index);
        QFETCH(bool, screenFull);
        QFETCH(QString, page);
        ViewUsageStats stats;
        // Without a call to start() there would be no first page; it begins with FourView, which
        // each row then leaves.
        stats.start();
        QCOMPARE(stats.pageName(), QStringLiteral("FourView"));
        stats.pageChanged(stack, index, screenFull);
        QCOMPARE(stats.pageName(), page);
        // The page left is the one whose stay time went out.
        QCOMPARE(stayPages(), QStringList{"FourView"});
    }

    void stayTimeFollowsThePages()
    {
        ViewUsageStats stats;
        stats.start();
        stats.pageChanged(QStringLiteral("stackedWidgetView"), 2, false);
        stats.pageChanged(QStringLiteral("stackedWidget_16_channel"), 1, false);
        // The two changes have sent FourView and SixteenView, the pages left. sendStayTime() sends
        // the current page and stays on it, so calling it twice gives SixteenView_Full twice.
        stats.sendStayTime();
        stats.sendStayTime();
        QCOMPARE(stayPages(), (QStringList{"FourView", "SixteenView", "SixteenView_Full", "SixteenView_Full"}));
    }

    void fullScreen_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("screenFull");
        QTest::addColumn<QString>("page");
        // The Status expected in the View_Double_Click_Full event, or an empty string where no
        // such event may be sent. Plain literals fit this column because QtTest turns them into
        // QString.
        QTest::addColumn<QString>("status");
        QTest::newRow("one on") << 0 << true << "OneView_ScreenFull" << "OneView";
        // Leaving full screen changes the page name back but sends no double-click event.
        QTest::newRow("one off") << 0 << false << "OneView" << "";
        QTest::newRow("four on") << 1 << true << "FourView_ScreenFull" << "FourView";
        QTest::newRow("sixteen on") << 2 << true << "SixteenView_ScreenFull" << "SixteenView";
        // Layout 3 has no name of its own: the page stays FourView and no double-click event is
        // sent, yet the stay time still goes out.
        QTest::newRow("ndi page") << 3 << true << "FourView" << "";
    }
    void fullScreen()
    {
        QFETCH(int, layout);
        QFETCH(bool, screenFull);
        QFETCH(QString, page);
        QFETCH(QString, status);
        ViewUsageStats stats;
        stats.start();
        stats.fullScreenChanged(layout, screenFull);
        QCOMPARE(stats.pageName(), page);
        QCOMPARE(stayPages(), QStringList{"FourView"});
        QStringList statuses;
        for (const DialogTestKit::UsageEvent &event : DialogTestKit::usageEvents(capture)) {
            if (event.name == QLatin1String("View_Double_Click_Full"))
                statuses << event.params.value(QStringLiteral("Status")).toString();
        }
        // An empty expected status becomes an empty list, so a stray event with an empty Status
        // would still fail the row.
        QCOMPARE(statuses, status.isEmpty() ? QStringList() : QStringList{status});
    }

    void ptzButtons_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("expected");
        // Group and cmd together choose the button name, and the preset number counts for presets
        // alone. An empty expected name means that the action sends no event at all, as for the
        // stop commands.
        QTest::newRow("left") << 2 << 2 << 0 << "PanTiltLeft";
        QTest::newRow("up left") << 2 << 4 << 0 << "PanTiltUpLeft";
        QTest::newRow("pan stop") << 2 << 8 << 0 << "";
        QTest::newRow("manual focus") << 1 << 1 << 0 << "AutoFocus|AutoFocus_Manual";
        QTest::newRow("zoom stop") << 0 << 4 << 0 << "";
        // The number is appended to the name, so preset 40 becomes "Preset40".
        QTest::newRow("preset") << 3 << 1 << 40 << "Preset40";
        // A cmd below 0 has to end without an event and must not be used to look up a name.
        QTest::newRow("negative cmd") << 2 << -1 << 0 << "";
    }
    void ptzButtons()
    {
        QFETCH(int, group);
        QFETCH(int, cmd);
        QFETCH(int, preset);
        QFETCH(QString, expected);
        CameraItem item;
        item.device.cameraModel = QStringLiteral("BX-H400");
        ViewUsageStats stats;
        // The table keeps the preset as int, while the function takes a ushort, hence the cast.
        stats.sendPtzUsage(group, cmd, &item, ushort(preset));
        const QList<DialogTestKit::UsageEvent> events = DialogTestKit::usageEvents(capture);
        if (expected.isEmpty()) {
            QVERIFY(events.isEmpty());
            return;
        }
        QCOMPARE(DialogTestKit::buttonEvents(capture), QStringList{expected});
        QCOMPARE(events.at(0).params.value(QStringLiteral("ModelName")).toString(), QStringLiteral("BX-H400"));
    }

    void nothingWithoutAManager()
    {
        // Removing the rig clears the global gaManager, which the next line confirms before the
        // calls are made.
        rig.reset();
        QVERIFY(!gaManager);
        ViewUsageStats stats;
        stats.start();
        stats.pageChanged(QStringLiteral("stackedWidgetView"), 2, false);
        stats.fullScreenChanged(2, true);
        // With no manager the call has to return without an event even for a null camera item.
        stats.sendPtzUsage(2, 2, nullptr, 0);
        // The names still follow the pages.
        QCOMPARE(stats.pageName(), QStringLiteral("SixteenView_ScreenFull"));
        QVERIFY(DialogTestKit::usageEvents(capture).isEmpty());
        // Puts the manager back, so that a test added after this one finds the state that
        // initTestCase() set up.
        rig = std::make_unique<DialogTestKit::StatsRig>();
    }
};

// Written out instead of using a QtTest macro because ViewTestKit::initApplication() has to run
// before the application object exists. The test object is declared after the application and so
// is destroyed before it.
int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QCoreApplication app(argc, argv);
    TstViewUsageStats test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewusagestats.moc"
