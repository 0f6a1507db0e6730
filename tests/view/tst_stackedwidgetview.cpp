// The live view in its main-page stand-in window: the widget tree of both
// forms, paging through groups of 0, 1, 8, 9 and 17 cameras in the three
// layouts, the page-turn debounce, switching groups and layouts, status
// pictures and texts, names, selection kept across a layout switch, re-laying
// a page after a removal, label sizes and fonts, snapshots from simulated
// cameras reaching the tiles and the snapshot dialog, and the order of
// destruction.

#include "ViewTestKit.h"

#include <AppGlobals.h>
#include <AudioDeviceManager.h>
#include <CameraItem.h>
#include <CameraLabel.h>
#include <CgiCmdSession.h>
#include <CgiUtil.h>
#include <DBUtil.h>
#include <PresetCruiseHandler.h>
#include <RecordingFileHandler.h>
#include <SnapshotDialog.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <Util.h>
#include <ViewSessionKeeper.h>

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <memory>

using namespace ViewTestKit;

namespace {

// The names of the tiles that show a camera (an empty cell's tile is shown too).
QStringList shownNames(const QList<QLabel *> &names, const QList<CameraLabel *> &tiles)
{
    // The two lists run in parallel by slot, so names must be at least as long as tiles. The test
    // is isHidden, not isVisible, so a tile counts as shown even when the window around it was
    // never put on the screen. With two cameras in a page of four, slots 2 and 3 have no camera
    // and add nothing to the list.
    QStringList out;
    for (int k = 0; k < tiles.size(); ++k) {
        if (!tiles[k]->isHidden() && tiles[k]->cameraItem())
            out << names[k]->text();
    }
    return out;
}

// Counts by the camera pointer alone, hidden or not, where shownNames also asks that the tile is
// not hidden. The paging test uses both, so that a tile which keeps a camera without showing it
// makes the two disagree.
int boundCount(const QList<CameraLabel *> &tiles)
{
    int n = 0;
    for (CameraLabel *tile : tiles)
        n += tile->cameraItem() ? 1 : 0;
    return n;
}

// An empty spy gives false. A passing QVERIFY on this value therefore proves that the signal came
// and that its last argument was true, while a comparison with false tells something only when the
// spy is known to hold an entry.
bool lastValue(const QSignalSpy &spy)
{
    return !spy.isEmpty() && spy.last().value(0).toBool();
}

// The numbers start at 1, like the names of the standard cameras: cameraNames(5, 4) gives Cam5 to
// Cam8, the second page of four. A count of 0 gives an empty list, which is what shownNames
// returns for a page without cameras.
QStringList cameraNames(int first, int count)
{
    QStringList names;
    for (int i = first; i < first + count; ++i)
        names << QStringLiteral("Cam%1").arg(i);
    return names;
}

} // namespace

// One model serves the whole run, while each test, and each of its data rows, opens a window of
// its own that cleanup closes again. Qt Test runs the private slots in the order of their
// declaration, and some tests add cameras and groups to the shared model without taking them out.
// The tests that count on exactly 17 cameras in group 0 stand before those, so keep that order
// when adding tests.
class TstStackedWidgetView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModelRig> rig;
    // Filled once in initTestCase. The list dids is in camera order from index 0, so dids.at(k)
    // belongs to the camera named Cam(k+1): dids.at(6) is Cam7. The groups begin with Cam1 as
    // well, which is why a position in a group can be worked out from a name.
    StandardGroups groups;

    // The window of one test, with its view.
    std::unique_ptr<ViewWindow> window;
    // Borrowed from window, which owns the view. It dangles as soon as the window is reset, so it
    // is set to null along with it.
    StackedWidgetView *view = nullptr;

    // Each test calls this first, since cleanup leaves no window behind. With show set to false
    // the widgets exist and have their styles and fonts but are not on the screen, which is enough
    // for tests that read no final geometry.
    void openWindow(int resolution = 1080, bool show = true)
    {
        window = std::make_unique<ViewWindow>(resolution, show);
        QVERIFY(window->isValid());
        view = window->view();
        // Turns the debounce off. With the default interval, page turns that follow each other
        // directly, as in the loops of the paging test, would be swallowed. The test of the
        // debounce sets the default again itself.
        view->setPageChangeInterval(0);
        // No camera of these tests streams: their sessions fail at once and
        // are not tried again while a test runs.
        view->sessionKeeping()->setRetryDelay(600000);
    }
    // The main page's first layout: the group, then setViewPage.
    void showGroup(int gid, int layout)
    {
        // The order matters on a fresh window: before any layout changeShownGroup just remembers
        // the group, and setViewPage then loads its cameras at page 0. The other way round the
        // layout would first be built for group 0.
        view->changeShownGroup(gid);
        view->setViewPage(layout);
        QCOMPARE(view->layoutMode(), layout);
        QCOMPARE(view->cameraPage(), 0);
    }
    // The search goes through all descendants by object name and class, so a tile is found on
    // whichever page it lies. An unknown name gives null, hence the names here must match those in
    // the forms.
    CameraLabel *tile(const char *name) const { return view->findChild<CameraLabel *>(QLatin1String(name)); }
    QLabel *label(const char *name) const { return view->findChild<QLabel *>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        // Runs once before all tests. Qt Test does not run the tests when a check in here fails,
        // so they may take the model and the groups for granted.
        rig = std::make_unique<ModelRig>();
        QVERIFY(rig->open());
        QVERIFY(addStandardGroups(*rig, &groups));
        // Page counts, slot numbers and camera names throughout the tests are worked out from
        // these two sizes. A change to the standard groups shows up here first, not as a puzzling
        // failure in some later test.
        QCOMPARE(rig->model()->getGroupPTZDeviceList(0).size(), 17);
        QCOMPARE(rig->model()->getGroupPTZDeviceList(groups.nineGroup).size(), 9);
    }
    void cleanup()
    {
        // Qt Test calls this after each test function and after each data row, also when a check
        // failed and the test returned early. So no row inherits the page, selection or streams of
        // the one before.
        window.reset();
        view = nullptr;
    }
    void cleanupTestCase()
    {
        // The window goes before the rig, because its view shows cameras of the rig's model. The
        // members are declared in the order rig, window, so the destructor would keep the same
        // order.
        window.reset();
        rig.reset();
    }

    // ---- the widget tree ----

    void widgetTree_data()
    {
        // The column names and types must agree with the QFETCH lines of the test, which look them
        // up by name at run time.
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QSize>("design");
        QTest::addColumn<int>("nameRow");
        QTest::newRow("1080") << 1080 << QSize(1407, 850) << 25;
        QTest::newRow("720") << 720 << QSize(915, 583) << 16;
    }
    void widgetTree()
    {
        QFETCH(int, resolution);
        QFETCH(QSize, design);
        QFETCH(int, nameRow);
        // The window stays unshown, and no layout is started. So the checks below see the state in
        // which the forms and the constructor leave the view, including the placeholder texts of
        // the names and states.
        openWindow(resolution, false);
        QCOMPARE(ViewWindow::designSize(resolution), design);
        // The main page's form names it; the class gives its own name first.
        QCOMPARE(view->objectName(), QStringLiteral("stackedWidgetView"));
        QCOMPARE(view->count(), 4);
        const QStringList pages{"OneViewPage", "FourViewPage", "SixteenViewPage", "NDIViewPage"};
        const QStringList backgrounds{"#1a1a1a", "#000000", "#1a1a1a", "#1a1a1a"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(view->widget(i)->objectName(), pages[i]);
            QVERIFY(view->widget(i)->styleSheet().contains(backgrounds[i]));
        }
        // The view starts on the page with sixteen tiles although no layout has been set yet.
        // Tests that want a real switch to that page therefore go to layout 1 first.
        QCOMPARE(view->currentIndex(), 2);
        auto *four = view->findChild<QStackedWidget *>(QStringLiteral("stackedWidget_4_channel"));
        auto *sixteen = view->findChild<QStackedWidget *>(QStringLiteral("stackedWidget_16_channel"));
        QVERIFY(four && sixteen);
        // The pages for four and sixteen cameras are stacks themselves: index 0 holds the grid of
        // tiles, index 1 a single tile that fills the page. Both have to start on the grid.
        QCOMPARE(four->currentIndex(), 0);
        QCOMPARE(sixteen->currentIndex(), 0);
        QCOMPARE(four->widget(0)->objectName(), QStringLiteral("page_4_channel"));
        QCOMPARE(four->widget(1)->objectName(), QStringLiteral("page_4_full"));
        QCOMPARE(sixteen->widget(0)->objectName(), QStringLiteral("page_16_channel"));
        QCOMPARE(sixteen->widget(1)->objectName(), QStringLiteral("page_16_full"));
        QVERIFY(four->widget(0)->styleSheet().contains(QStringLiteral("#282828")));
        QVERIFY(sixteen->widget(0)->styleSheet().contains(QStringLiteral("#282828")));

        // Every tile, name and state label of the page table.
        QCOMPARE(view->viewForm().allCameraLabels.size(), 24);
        QStringList tileNames{"labelSingleCamera",    "labelFullInFour", "labelFullInSixteen",
                              "labelSingleCameraNDI", "labelUpperLeft",  "labelUpperRight",
                              "labelLowerLeft",       "labelLowerRight"};
        QStringList nameLabels{"labelSingleCameraName",      "labelFourFullCameraName",
                               "labelSixteenFullCameraName", "labelSingleCameraNameNDI",
                               "labelUpperLeftName",         "labelUpperRightName",
                               "labelLowerLeftName",         "labelLowerRightName"};
        // Shorter than the two lists above: the two tiles that fill a split page, labelFullInFour
        // and labelFullInSixteen, have a name label but no state label listed here.
        QStringList stateLabels{"labelSingleCameraState", "labelSingleCameraStateNDI",
                                "labelUpperLeftState",    "labelUpperRightState",
                                "labelLowerLeftState",    "labelLowerRightState"};
        for (int i = 1; i <= 16; ++i) {
            tileNames << QStringLiteral("labelImage%1").arg(i);
            nameLabels << QStringLiteral("labelImageName%1").arg(i);
            stateLabels << QStringLiteral("labelState%1").arg(i);
        }
        for (const QString &name : tileNames) {
            auto *t = view->findChild<CameraLabel *>(name);
            QVERIFY2(t, qPrintable(name));
            // The QVERIFY2 form prints the object name on failure. Without it a failure inside the
            // loop would not tell which of the tiles is wrong.
            QVERIFY2(t->styleSheet().contains(QStringLiteral("#313131")), qPrintable(name));
        }
        QVERIFY(
            tile("labelSingleCamera")->styleSheet().contains(QStringLiteral("border: 4px solid #1a1a1a")));
        // The forms give each tile its role. The tile of the one-camera page and the tile that
        // fills the sixteen page are marked as such, and the last tile of the grid stands for the
        // ordinary ones, which must not carry the layout mark.
        QVERIFY(tile("labelSingleCamera")->isSingleCamera());
        QVERIFY(tile("labelFullInSixteen")->isLayoutLabel());
        QVERIFY(!tile("labelImage16")->isLayoutLabel());
        for (const QString &name : nameLabels) {
            QLabel *l = view->findChild<QLabel *>(name);
            QVERIFY2(l, qPrintable(name));
            QVERIFY2(l->styleSheet().contains(QStringLiteral("#282828")), qPrintable(name));
            QVERIFY2(l->styleSheet().contains(QStringLiteral("#FFFFFF"), Qt::CaseInsensitive),
                     qPrintable(name));
            QCOMPARE(l->indent(), 7);
            QCOMPARE(l->minimumHeight(), nameRow);
            QVERIFY(l->text().startsWith(QStringLiteral("CameraName")));
        }
        for (const QString &name : stateLabels) {
            QLabel *l = view->findChild<QLabel *>(name);
            QVERIFY2(l, qPrintable(name));
            QCOMPARE(l->text(), QStringLiteral("Offline"));
            QVERIFY(l->styleSheet().contains(QStringLiteral("#4a4a4a")));
            QVERIFY(l->styleSheet().contains(QStringLiteral("transparent")));
            QCOMPARE(l->alignment(), Qt::AlignBottom | Qt::AlignHCenter);
            QVERIFY(l->wordWrap());
            // The state text lies in the same grid cell as its tile, as the positions checked
            // further down show. If it took mouse events itself, a click on the text would not
            // reach the tile and would not select the camera.
            QVERIFY(l->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        QVERIFY(label("labelClickTrack")->styleSheet().contains(QStringLiteral("border: 4px solid #0599ff")));
        QVERIFY(label("labelClickTrackNDI"));

        // Page lists in slot order.
        QCOMPARE(view->viewForm().fourCameraLabels.size(), 4);
        QCOMPARE(view->viewForm().fourCameraLabels.at(1)->objectName(), QStringLiteral("labelUpperRight"));
        QCOMPARE(view->viewForm().fourNameLabels.at(2)->objectName(), QStringLiteral("labelLowerLeftName"));
        QCOMPARE(view->viewForm().fourStateLabels.at(3)->objectName(), QStringLiteral("labelLowerRightState"));
        QCOMPARE(view->viewForm().sixteenCameraLabels.size(), 16);
        // Slot k must be labelImage(k+1) in all three lists. The view puts camera page * 16 + k
        // into slot k, and the tests index the three lists side by side, so one list in another
        // order would pair a camera with the name of another.
        for (int k = 0; k < 16; ++k) {
            QCOMPARE(view->viewForm().sixteenCameraLabels.at(k)->objectName(), QStringLiteral("labelImage%1").arg(k + 1));
            QCOMPARE(view->viewForm().sixteenNameLabels.at(k)->objectName(), QStringLiteral("labelImageName%1").arg(k + 1));
            QCOMPARE(view->viewForm().sixteenStateLabels.at(k)->objectName(), QStringLiteral("labelState%1").arg(k + 1));
        }
        // Grid numbering runs row by row.
        auto *grid = qobject_cast<QGridLayout *>(sixteen->widget(0)->layout());
        QVERIFY(grid);
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        // Each row of cameras takes two grid rows, the name above the picture. Tile 6 has index 5,
        // which is camera row 5 / 4 = 1 and column 5 % 4 = 1. Its name lies in grid row 2 * 1 = 2
        // and its picture in row 3. The points are written as column, then row.
        grid->getItemPosition(grid->indexOf(tile("labelImage6")), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QPoint(column, row), QPoint(1, 3));
        grid->getItemPosition(grid->indexOf(label("labelImageName6")), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QPoint(column, row), QPoint(1, 2));
        grid->getItemPosition(grid->indexOf(label("labelState6")), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QPoint(column, row), QPoint(1, 3));

        QVERIFY(view->viewForm().snapshotDlg);
        // As a child of the view the dialog is deleted together with it.
        QCOMPARE(view->viewForm().snapshotDlg->parent(), view);
        QVERIFY(view->audioDeviceManager());
        // The audio manager lives in a thread of its own, which must already run once the view has
        // been built. destructionGivesEverythingBack checks the other end, that this thread
        // finishes with the view.
        QVERIFY(view->audioDeviceManager()->thread() != view->thread());
        QVERIFY(view->audioDeviceManager()->thread()->isRunning());
        QCOMPARE(view->audioDeviceManager()->thread()->objectName(), QStringLiteral("ViewAudio"));
        // Page -1 means that no layout has been started yet, unlike page 0 of an empty group.
        // Group 0, which holds all cameras, is the one shown if nothing else is chosen.
        QCOMPARE(view->cameraPage(), -1);
        QCOMPARE(view->currentGroupId(), 0);
    }

    void statePictureAndTextMargins_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("stateFont");
        // The 720 rows are the 1080 rows times 0.6666667 and cut to whole numbers: font 59 becomes
        // 39.3 and so 39, font 14 becomes 9.3 and so 9, margin 40 becomes 26.7 and so 26. The
        // margin of the sixteen page is not scaled and stays 15 in both.
        QTest::newRow("1080 one") << 1080 << 0 << 40 << 59;
        QTest::newRow("1080 four") << 1080 << 1 << 30 << 29;
        QTest::newRow("1080 sixteen") << 1080 << 2 << 15 << 14;
        QTest::newRow("720 one") << 720 << 0 << 26 << 39;
        QTest::newRow("720 four") << 720 << 1 << 20 << 19;
        QTest::newRow("720 sixteen") << 720 << 2 << 15 << 9;
    }
    void statePictureAndTextMargins()
    {
        // updateLabelFonts: 12 points for every label, the state labels 59, 29
        // and 14, margins 40 and 30 (x scale); the sixteen margins as the form has them.
        QFETCH(int, resolution);
        QFETCH(int, layout);
        QFETCH(int, margin);
        QFETCH(int, stateFont);
        openWindow(resolution, false);
        // The factor is a little above two thirds on purpose of the cut that follows: 12 *
        // 0.6666667 is just over 8 and int() gives 8. A factor rounded down, such as 0.6666, would
        // give 7.
        const double s = resolution == 1080 ? 1.0 : 0.6666667;
        // One label stands for its page. Slots 2 and 9 are taken rather than the first, so that a
        // pass which reaches just the first label would be noticed.
        QLabel *state = layout == 0 ? label("labelSingleCameraState")
                                    : (layout == 1 ? view->viewForm().fourStateLabels.at(2) : view->viewForm().sixteenStateLabels.at(9));
        QCOMPARE(state->font().pointSize(), stateFont);
        QCOMPARE(state->margin(), margin);
        QCOMPARE(label("labelUpperLeftName")->font().pointSize(), int(12 * s));
        QCOMPARE(tile("labelImage3")->font().pointSize(), int(12 * s));
        if (layout == 0)
            QCOMPARE(label("labelSingleCameraStateNDI")->font().pointSize(), stateFont);
        // The snapshot dialog keeps its own fonts, the message boxes' of the layout.
        QCOMPARE(
            view->viewForm().snapshotDlg->findChild<QLabel *>(QStringLiteral("labelTitle"))->font().pointSize(),
            int(14 * s));
        // Announcing a screen size must not scale the fonts a second time. At 720 a repeated
        // scaling would turn 39 points into 26.
        view->systemResolutionChange(QRect(0, 0, 1920, 1080));
        QCOMPARE(state->font().pointSize(), stateFont);
    }

    // ---- the main page is needed ----

    void nothingWhileTheMainPageIsClosed()
    {
        openWindow();
        // This flag plays the main page being open. While it is false setViewPage still turns the
        // stack, as the index 1 shows, but announces no layout and loads no cameras, so the page
        // number stays at -1.
        mainPageActive = false;
        QSignalSpy layoutChanged(view, &StackedWidgetView::changeCameraLayout);
        view->setViewPage(1);
        QCOMPARE(view->currentIndex(), 1);
        QCOMPARE(layoutChanged.count(), 0);
        QCOMPARE(view->cameraPage(), -1);
        QVERIFY(view->cameraItems().isEmpty());
        mainPageActive = true;
        // With the main page open again the same call does the full work: one signal, page 0 and
        // the 17 cameras of group 0, which is still the current group as none was chosen.
        view->setViewPage(2);
        QCOMPARE(layoutChanged.count(), 1);
        QCOMPARE(view->cameraPage(), 0);
        QCOMPARE(view->cameraItems().size(), 17);
    }

    void externalOutputReadAtEachLayout()
    {
        openWindow();
        // The setting is written before the layout starts, because the start of a layout is what
        // reads it. The value 1 has to reach the ticker and set it running.
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 1);
        showGroup(groups.nineGroup, 1);
        QCOMPARE(view->streamInfoTicker().externalOutput(), 1);
        QVERIFY(view->streamInfoTicker().isActive());
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), 0);
        // A second layout start is needed for the new value to be picked up. With 0 the ticker has
        // to stop, not just to keep the number.
        view->setViewPage(0);
        QCOMPARE(view->streamInfoTicker().externalOutput(), 0);
        QVERIFY(!view->streamInfoTicker().isActive());
        // The click-track overlay is hidden at every layout start.
        QVERIFY(label("labelClickTrack")->isHidden());
    }

    // ---- paging ----

    void paging_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("cameras");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("onLastPage");
        const QList<QPair<QString, int>> sizes{
            {"empty", 0}, {"one", 1}, {"eight", 8}, {"nine", 9}, {"all", 17}};
        const QList<int> layouts{0, 1, 2};
        for (const auto &size : sizes) {
            for (int layout : layouts) {
                // Tiles on one page for the layouts 0, 1 and 2. The test works out the same number
                // from the layout, so both places have to change together.
                const int n = layout == 0 ? 1 : (layout == 1 ? 4 : 16);
                const int count = size.second;
                // Rounds up by adding n - 1: 17 cameras in fours give (17 + 3) / 4 = 5 pages with
                // 17 - 16 = 1 camera on the last. 8 cameras in fours give 11 / 4 = 2 pages and the
                // last one is full with 4. An empty group counts as one page with no camera.
                const int pages = count == 0 ? 1 : (count + n - 1) / n;
                const int last = count == 0 ? 0 : count - (pages - 1) * n;
                QTest::addRow("%s, layout %d", qPrintable(size.first), layout)
                    << size.first << layout << count << pages << last;
            }
        }
    }
    // Walks through the group page by page up to the last and back again, checking at each stop
    // the page number, the bound cameras, their names and the two button signals. The expected
    // numbers come from the data function, which works them out without the view.
    void paging()
    {
        QFETCH(QString, group);
        QFETCH(int, layout);
        QFETCH(int, cameras);
        QFETCH(int, pages);
        QFETCH(int, onLastPage);
        const int gid = group == "empty"   ? groups.emptyGroup
                        : group == "one"   ? groups.oneGroup
                        : group == "eight" ? groups.eightGroup
                        : group == "nine"  ? groups.nineGroup
                                           : 0;
        openWindow();
        // The spies are set up before the first layout, as its start already sends the state of
        // both buttons.
        QSignalSpy previous(view, &StackedWidgetView::disablePreviousCameraBtn);
        QSignalSpy next(view, &StackedWidgetView::disableNextCameraBtn);
        if (layout == 2) // the page the view shows from its start: the main page goes through four
            view->setViewPage(1);
        showGroup(gid, layout);
        QCOMPARE(view->cameraItems().size(), cameras);
        QVERIFY(lastValue(previous));
        // The first page is also the last one exactly when there is a single page, and then both
        // buttons are disabled.
        QCOMPARE(lastValue(next), pages == 1);

        const int n = layout == 0 ? 1 : (layout == 1 ? 4 : 16);
        for (int page = 0; page < pages; ++page) {
            QCOMPARE(view->cameraPage(), page);
            QCOMPARE(view->isLastCameraPage(), page == pages - 1);
            const int shown = page == pages - 1 ? onLastPage : n;
            // The one-camera page has no blank tile: shown is 1 or 0 here, and with 0, the empty
            // group, the tile is hidden. Page p shows Cam(p+1), since each page holds one camera.
            if (layout == 0) {
                QCOMPARE(!tile("labelSingleCamera")->isHidden(), shown == 1);
                if (shown) {
                    QCOMPARE(label("labelSingleCameraName")->text(), QStringLiteral("Cam%1").arg(page + 1));
                    QCOMPARE(tile("labelSingleCamera")->cameraItem()->device.cameraName,
                             QStringLiteral("Cam%1").arg(page + 1));
                }
            } else {
                const QList<CameraLabel *> tiles = layout == 1 ? view->viewForm().fourCameraLabels : view->viewForm().sixteenCameraLabels;
                const QList<QLabel *> names = layout == 1 ? view->viewForm().fourNameLabels : view->viewForm().sixteenNameLabels;
                const QList<QLabel *> states = layout == 1 ? view->viewForm().fourStateLabels : view->viewForm().sixteenStateLabels;
                QCOMPARE(boundCount(tiles), shown);
                // The first name on a page is page * n + 1. For page 2 in fours that is Cam9, and
                // a full page runs on to Cam12. With nothing shown both lists are empty.
                QCOMPARE(shownNames(names, tiles), cameraNames(page * n + 1, shown));
                // An empty cell keeps a blank tile (its frame), without name or status.
                for (int k = shown; k < n; ++k) {
                    QVERIFY(!tiles[k]->isHidden());
                    QVERIFY(tiles[k]->pictureSize().isEmpty());
                    QVERIFY(names[k]->isHidden());
                    QVERIFY(states[k]->isHidden());
                    QCOMPARE(tiles[k]->cameraItem(), nullptr);
                }
                for (int k = 0; k < shown; ++k)
                    QCOMPARE(tiles[k]->cameraItem(), view->cameraItems().at(page * n + k));
            }
            if (page < pages - 1) {
                view->showNextCameraPage();
                // The value false has a meaning here, because the check before the loop has proved
                // that the spy is not empty. Leaving the first page must enable the button for the
                // previous page.
                QCOMPARE(lastValue(previous), false);
                if (page + 1 == pages - 1)
                    QVERIFY(lastValue(next));
            }
        }
        // And back to the first page.
        for (int page = pages - 1; page > 0; --page) {
            // Starts from the last page, where the loop above ended. After each step back at least
            // one page follows, so the button for the next page has to be enabled at every stop.
            view->showPreviousCameraPage();
            QCOMPARE(view->cameraPage(), page - 1);
            QCOMPARE(lastValue(next), false);
        }
        // Going back to page 0 must disable the previous button again. With a single page no turn
        // was made, and the check before the loop has already covered that state.
        if (pages > 1)
            QVERIFY(lastValue(previous));
    }

    // An empty group is one page without cameras, so it is the first and the last page at once.
    // Both buttons go off, and isLastCameraPage is true rather than false for want of cameras.
    void noCamerasDisableBothButtons()
    {
        openWindow();
        QSignalSpy previous(view, &StackedWidgetView::disablePreviousCameraBtn);
        QSignalSpy next(view, &StackedWidgetView::disableNextCameraBtn);
        showGroup(groups.emptyGroup, 1);
        QVERIFY(lastValue(previous));
        QVERIFY(lastValue(next));
        QVERIFY(view->isLastCameraPage());
        QCOMPARE(boundCount(view->viewForm().fourCameraLabels), 0);
    }

    // Blank tiles alone do not say why: while the shown group has no camera a
    // line over the page says so, in every layout, until a camera joins; it
    // comes back when the last one leaves, goes with a group that has
    // cameras and follows the language.
    void emptyGroupSaysSo_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("resolution");
        // Both resolutions are combined with the three layouts, as the size of the text and the
        // room for it differ between the forms.
        for (int resolution : {1080, 720}) {
            for (int layout : {0, 1, 2})
                QTest::addRow("layout %d, %d", layout, resolution) << layout << resolution;
        }
    }
    void emptyGroupSaysSo()
    {
        QFETCH(int, layout);
        QFETCH(int, resolution);
        // Answers one text in one context. The empty QString for everything else lets Qt fall back
        // to the source text, so no other label changes its wording.
        class Translator : public QTranslator
        {
        public:
            // A translator without a loaded file counts as empty, and Qt sends no LanguageChange
            // event when such a one is installed. Without this override the view would not be told
            // to draw its texts again.
            bool isEmpty() const override { return false; }
            QString translate(const char *context, const char *source, const char *, int) const override
            {
                if (QByteArray(context) == "StackedWidgetView" &&
                    QByteArray(source) == "No cameras in this group.")
                    return QStringLiteral("Keine Kameras in dieser Gruppe.");
                return QString();
            }
        } translator;
        openWindow(resolution);
        auto *notice = view->findChild<QLabel *>(QStringLiteral("labelEmptyGroup"));
        QVERIFY(notice);
        QVERIFY(!notice->isVisible());
        if (layout == 2)
            view->setViewPage(1);
        showGroup(groups.emptyGroup, layout);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("No cameras in this group."));
        // A box in the middle of the view, whole.
        QVERIFY(view->rect().contains(notice->geometry()));
        // The centre of a rectangle with an even side is rounded to whole pixels, so the two
        // centres may differ by one in each direction. Hence 2 and not 0.
        QVERIFY((notice->geometry().center() - view->rect().center()).manhattanLength() <= 2);
        QVERIFY(notice->width() >= notice->fontMetrics().horizontalAdvance(notice->text()));
        // Readable, and no obstacle to a click on the tiles below it.
        QVERIFY(view->childAt(view->rect().center()) != notice);
        QVERIFY(notice->font().pointSizeF() > label("labelSingleCameraName")->font().pointSizeF());

        const PTZDevice joining = rig->model()->getGroupPTZDeviceList(groups.oneGroup).first();
        // The first argument tells the kind of change: with 0 the camera joins the shown group,
        // with 2 it leaves, as the sizes checked after each call show. The device is Cam1,
        // borrowed from the group with one camera, and the model itself is not changed.
        view->handleDeviceListChange(0, joining);
        QCOMPARE(view->cameraItems().size(), 1);
        QVERIFY(!notice->isVisible());
        view->handleDeviceListChange(2, joining);
        QVERIFY(view->cameraItems().isEmpty());
        QVERIFY(notice->isVisible());

        view->changeShownGroup(groups.oneGroup);
        QVERIFY(!notice->isVisible());
        view->changeShownGroup(groups.emptyGroup);
        QVERIFY(notice->isVisible());
        // The other layouts of the same group say it too.
        view->setViewPage(layout == 1 ? 2 : 1);
        QVERIFY(notice->isVisible());

        QCoreApplication::installTranslator(&translator);
        QCoreApplication::processEvents();
        // The text is copied while the translator is installed and compared after it has been
        // removed. A failing QCOMPARE returns at once, and in this order it cannot leave the test
        // with the translated texts still in force.
        const QString translated = notice->text();
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
        QCOMPARE(translated, QStringLiteral("Keine Kameras in dieser Gruppe."));
        QCOMPARE(notice->text(), QStringLiteral("No cameras in this group."));
    }

    void pageTurnsWithin100msCountOnce()
    {
        openWindow();
        QCOMPARE(StackedWidgetView::DefaultPageChangeIntervalMs, 100);
        // Takes back the 0 set by openWindow. Group 0 has 5 pages of four, so a turn that does not
        // count is held back by the interval and not by the end of the list.
        view->setPageChangeInterval(StackedWidgetView::DefaultPageChangeIntervalMs);
        showGroup(0, 1);
        // Longer than the interval, so the turn that follows counts. The steps are then: two turns
        // at once go from page 0 to 1, one after a pause to 2, and two back at once to 1.
        QTest::qWait(150);
        view->showNextCameraPage();
        view->showNextCameraPage();
        QCOMPARE(view->cameraPage(), 1);
        QTest::qWait(150);
        view->showNextCameraPage();
        QCOMPARE(view->cameraPage(), 2);
        QTest::qWait(150);
        view->showPreviousCameraPage();
        view->showPreviousCameraPage();
        QCOMPARE(view->cameraPage(), 1);
    }

    // ---- groups and layouts ----

    void groupChangedBeforeAnyLayout()
    {
        openWindow();
        QSignalSpy previous(view, &StackedWidgetView::disablePreviousCameraBtn);
        // Before any layout the new group is remembered and nothing else: no page, no cameras and
        // no button signal. A refresh of that very group does not load it either. The first
        // setViewPage then loads the 9 cameras of the remembered group.
        view->changeShownGroup(groups.nineGroup);
        QCOMPARE(view->currentGroupId(), groups.nineGroup);
        QCOMPARE(view->cameraPage(), -1);
        QVERIFY(view->cameraItems().isEmpty());
        QCOMPARE(previous.count(), 0);
        view->refreshShownGroup(0, groups.nineGroup);
        QVERIFY(view->cameraItems().isEmpty());
        view->setViewPage(1);
        QCOMPARE(view->cameraItems().size(), 9);
    }

    // Starts from page 1 of the full list on purpose. The new group has a single page, so a page
    // number carried over would point past its end, and the change of group has to go back to page
    // 0.
    void groupChangeAndRefresh()
    {
        openWindow();
        showGroup(0, 1);
        view->showNextCameraPage();
        QCOMPARE(view->cameraPage(), 1);
        QSignalSpy next(view, &StackedWidgetView::disableNextCameraBtn);
        view->changeShownGroup(groups.oneGroup);
        QCOMPARE(view->cameraPage(), 0);
        QCOMPARE(view->cameraItems().size(), 1);
        QVERIFY(lastValue(next));
        QCOMPARE(shownNames(view->viewForm().fourNameLabels, view->viewForm().fourCameraLabels), QStringList{"Cam1"});
        // A refresh of another group leaves the shown one alone.
        view->refreshShownGroup(0, groups.nineGroup);
        QCOMPARE(view->cameraItems().size(), 1);
        // A refresh of the shown group loads it again. As the group has not changed, the same
        // single camera and page 0 must come out.
        view->refreshShownGroup(0, groups.oneGroup);
        QCOMPARE(view->cameraItems().size(), 1);
        QCOMPARE(view->cameraPage(), 0);
    }

    // The layouts hand over the selection by device id, since the page and slot of a camera differ
    // between them. Cam7 is slot 6 on the sixteen page and becomes page 6 on the one-camera page.
    void layoutSwitchKeepsTheSelectedCamera()
    {
        openWindow();
        view->setViewPage(1);
        showGroup(0, 2);
        CameraLabel *seventh = view->viewForm().sixteenCameraLabels.at(6);
        QCOMPARE(seventh->cameraItem()->device.cameraName, QStringLiteral("Cam7"));
        QTest::mouseClick(seventh, Qt::LeftButton);
        QVERIFY(seventh->isSelected());
        // The id is taken before the layout changes and given to setFullPageCamera after it. It is
        // the id of the selected camera, or -1 when none is selected, as the second half of the
        // test shows.
        const int did = view->updateFullPageFlag();
        QCOMPARE(did, groups.dids.at(6));
        QSignalSpy clicked(view, &StackedWidgetView::clicked);
        view->setViewPage(0);
        view->setFullPageCamera(did);
        QCOMPARE(view->cameraPage(), 6);
        QCOMPARE(tile("labelSingleCamera")->cameraItem()->device.did, did);
        QCOMPARE(label("labelSingleCameraName")->text(), QStringLiteral("Cam7"));
        QVERIFY(tile("labelSingleCamera")->isSelected());
        QVERIFY(!clicked.isEmpty());
        QCOMPARE(clicked.last().at(0).toInt(), did);
        QCOMPARE(clicked.last().at(1).toBool(), true);

        // Without a selection the first camera is shown.
        view->setViewPage(2);
        // Taking away the selection makes updateFullPageFlag return -1, and setFullPageCamera
        // takes that value as the wish for the first camera rather than as an unknown id.
        view->clearLabelSelection();
        QCOMPARE(view->updateFullPageFlag(), -1);
        view->setViewPage(0);
        view->setFullPageCamera(-1);
        QCOMPARE(view->cameraPage(), 0);
        QCOMPARE(tile("labelSingleCamera")->cameraItem()->device.did, groups.dids.first());
    }

    // findPageByCameraId works out the page from the position: Cam17 has index 16, so in fours it
    // is page 16 / 4 = 4, slot 16 % 4 = 0. It also selects the camera there. showFirstCamera does
    // the same for the first camera, on page 0.
    void showFirstCameraAndFindPage()
    {
        openWindow();
        showGroup(0, 1);
        QSignalSpy previous(view, &StackedWidgetView::disablePreviousCameraBtn);
        QSignalSpy next(view, &StackedWidgetView::disableNextCameraBtn);
        view->findPageByCameraId(groups.dids.at(16));
        QCOMPARE(view->cameraPage(), 4);
        QCOMPARE(previous.last().at(0).toBool(), false);
        QVERIFY(lastValue(next));
        QVERIFY(view->viewForm().fourCameraLabels.at(0)->isSelected());
        QCOMPARE(view->selectedCameraId(), groups.dids.at(16));
        view->showFirstCamera();
        QCOMPARE(view->cameraPage(), 0);
        QVERIFY(lastValue(previous));
        QCOMPARE(view->selectedCameraId(), groups.dids.first());
    }

    void unknownCameraKeepsThePage_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("page");
        QTest::newRow("four") << 1 << 1;
        QTest::newRow("sixteen") << 2 << 1;
        QTest::newRow("one") << 0 << 3;
    }
    // An id that belongs to no camera must change nothing. The rows start from a page other than
    // 0, so a silent jump to the first page would be seen.
    void unknownCameraKeepsThePage()
    {
        QFETCH(int, layout);
        QFETCH(int, page);
        openWindow();
        if (layout == 2)
            view->setViewPage(1);
        showGroup(0, layout);
        for (int i = 0; i < page; ++i)
            view->showNextCameraPage();
        QCOMPARE(view->cameraPage(), page);
        // Keeps the camera pointer of each of the 24 tiles, including those of the pages not shown
        // and the null ones. Comparing the whole list afterwards shows that no tile was bound to
        // another camera.
        QList<CameraItem *> bound;
        for (CameraLabel *t : view->viewForm().allCameraLabels)
            bound << t->cameraItem();
        QSignalSpy previous(view, &StackedWidgetView::disablePreviousCameraBtn);
        QSignalSpy next(view, &StackedWidgetView::disableNextCameraBtn);
        TestLogCapture log;
        view->findPageByCameraId(99999);
        QCOMPARE(view->cameraPage(), page);
        QCOMPARE(previous.count(), 0);
        QCOMPARE(next.count(), 0);
        QList<CameraItem *> after;
        for (CameraLabel *t : view->viewForm().allCameraLabels)
            after << t->cameraItem();
        QCOMPARE(after, bound);
        QVERIFY(log.contains(QStringLiteral("StackedWidgetView::findPageByCameraId did = 99999")));
        // The release of all streams belongs to the building of a page. Its log line must be
        // missing, which shows that the search gave up before it touched the running streams.
        QVERIFY(!log.contains(QStringLiteral("releaseRtspStream All")));
    }

    // Removing a camera in front of the selected one moves the selected one forward by one place.
    // Cam5 has index 4, which is page 1, slot 0. Without Cam2 its index is 3, which is page 0,
    // slot 3, and the view has to follow it there.
    void removalMovesSelectedCameraToThePreviousPage()
    {
        openWindow();
        showGroup(groups.eightGroup, 1);
        view->showNextCameraPage();
        QCOMPARE(view->cameraPage(), 1);
        CameraLabel *first = view->viewForm().fourCameraLabels.at(0);
        QTest::mouseClick(first, Qt::LeftButton);
        const int selected = view->selectedCameraId();
        QCOMPARE(selected, groups.dids.at(4));
        QSignalSpy previous(view, &StackedWidgetView::disablePreviousCameraBtn);
        QSignalSpy next(view, &StackedWidgetView::disableNextCameraBtn);
        // A camera of page 0 goes.
        QVERIFY(view->cameraBook().remove(groups.dids.at(1)));
        // The second call finds no such camera and says so with false. remove changes the list of
        // the view, not the model: the next test still finds all nine cameras of its group.
        QVERIFY(!view->cameraBook().remove(groups.dids.at(1)));
        // Taking a camera out of the book does not redraw the page. arrangeCameraView does that,
        // with the id of the camera that has to stay in view.
        view->arrangeCameraView(view->selectedCameraId());
        QCOMPARE(view->cameraPage(), 0);
        for (int k = 0; k < 4; ++k)
            QCOMPARE(view->viewForm().fourCameraLabels.at(k)->isSelected(), k == 3);
        QCOMPARE(view->viewForm().fourCameraLabels.at(3)->cameraItem()->device.did, selected);
        QCOMPARE(view->selectedCameraId(), selected);
        QStringList names;
        for (int k = 0; k < 4; ++k)
            names << view->viewForm().fourCameraLabels.at(k)->cameraItem()->device.cameraName;
        QCOMPARE(names, (QStringList{"Cam1", "Cam3", "Cam4", "Cam5"}));
        QVERIFY(lastValue(previous));
        // 7 cameras are left, which makes (7 + 3) / 4 = 2 pages, so from page 0 there is still a
        // next one.
        QCOMPARE(lastValue(next), false);
    }

    void removalOnTheShownPage()
    {
        openWindow();
        showGroup(groups.nineGroup, 1);
        view->showNextCameraPage();
        view->showNextCameraPage();
        QCOMPARE(view->cameraPage(), 2);
        // The only camera of the last page goes: back one page.
        QVERIFY(view->cameraBook().remove(groups.dids.at(8)));
        // -1 stands for no selected camera. 8 cameras are left on 2 pages, so page 2 no longer
        // exists and the view goes back to page 1, which holds Cam5 to Cam8.
        view->arrangeCameraView(-1);
        QCOMPARE(view->cameraPage(), 1);
        QCOMPARE(shownNames(view->viewForm().fourNameLabels, view->viewForm().fourCameraLabels), cameraNames(5, 4));
        // A camera of the shown page goes, Cam6 selected: the page is bound again.
        QTest::mouseClick(view->viewForm().fourCameraLabels.at(1), Qt::LeftButton);
        // With Cam5 gone Cam6 has index 4, still page 1 but now slot 0 instead of 1. The 7 cameras
        // left fill slots 0 to 2 of this page, so slot 3 loses its camera and its state label.
        QVERIFY(view->cameraBook().remove(groups.dids.at(4)));
        view->arrangeCameraView(view->selectedCameraId());
        QCOMPARE(view->cameraPage(), 1);
        QVERIFY(view->viewForm().fourCameraLabels.at(0)->isSelected());
        QCOMPARE(view->viewForm().fourCameraLabels.at(0)->cameraItem()->device.cameraName, QStringLiteral("Cam6"));
        QCOMPARE(view->viewForm().fourCameraLabels.at(3)->cameraItem(), nullptr);
        QVERIFY(view->viewForm().fourStateLabels.at(3)->isHidden());
        // A selected camera no longer among the items: nothing but a log line.
        TestLogCapture log;
        QSignalSpy next(view, &StackedWidgetView::disableNextCameraBtn);
        view->arrangeCameraView(99999);
        QCOMPARE(next.count(), 0);
        QVERIFY(log.contains(QStringLiteral("2 StackedWidgetView::arrangeCameraView")));
    }

    // ---- status pictures and names ----

    void statusOfEachCamera_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("stream");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<int>("margin");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("authCode");
        const QString off = QStringLiteral("Off");
        const QString unavailable = QStringLiteral("Streaming Unavailable");
        const QString noStream = QStringLiteral("Livestream unavailable, incorrect camera video mode");
        const QString unknown = QStringLiteral("Unauthorized camera account or password");
        const QString wrong = QStringLiteral("Incorrect Camera Account or Password");
        const QString connecting = QStringLiteral("Connecting...");
        const QString bx = QStringLiteral("BX-K100");
        // resolution, layout, model, status, auth, stream -> code, text, picture, margin, size;
        // last the error code stored with the authorization state
        QTest::newRow("standby, one")
            << 1080 << 0 << bx << 2 << 1 << 1 << 0 << off << "Offline_1ch" << 40 << QSize(1125, 680) << 0;
        QTest::newRow("off, four") << 1080 << 1 << bx << 0 << 1 << 1 << 0 << off << "Offline_4ch" << 30
                                   << QSize(561, 316) << 0;
        // The long text for a missing stream gets a margin 5 smaller than the other states of the
        // same layout: 35 instead of 40, 25 instead of 30 and 10 instead of 15.
        QTest::newRow("USB only, one") << 1080 << 0 << bx << 1 << 1 << 2 << 7 << noStream
                                       << "streaming_unavailable_1ch" << 35 << QSize(1125, 680) << 0;
        QTest::newRow("stream unknown, four") << 1080 << 1 << bx << 1 << 1 << 0 << 7 << noStream
                                              << "streaming_unavailable_4ch" << 25 << QSize(561, 316) << 0;
        QTest::newRow("no stream, sixteen") << 1080 << 2 << bx << 1 << 1 << 2 << 7 << noStream
                                            << "streaming_unavailable_16ch" << 10 << QSize(280, 145) << 0;
        // Not answered yet: no camera refused the account so far.
        QTest::newRow("authorisation not answered, four") << 1080 << 1 << bx << 1 << 0 << 1 << 2 << connecting
                                                          << "connecting_4ch" << 30 << QSize(561, 316) << 0;
        // Answered with 403 (QNetworkReply::ContentAccessDenied): refused, the state stays unknown.
        QTest::newRow("authorisation refused, four") << 1080 << 1 << bx << 1 << 0 << 1 << 4 << unknown
                                                     << "wrong_acc_pw_4ch" << 30 << QSize(561, 316) << 201;
        QTest::newRow("wrong password, sixteen") << 1080 << 2 << bx << 1 << 2 << 1 << 3 << wrong
                                                 << "wrong_acc_pw_16ch" << 15 << QSize(280, 145) << 0;
        // Status, authorization and stream type are all 0 here, which would mean off for a camera.
        // An NDI source gets code 1 all the same, so these fields must not be looked at for it.
        QTest::newRow("NDI source, one") << 1080 << 0 << "NDI" << 0 << 0 << 0 << 1 << unavailable
                                         << "streaming_unavailable_1ch" << 40 << QSize(1125, 680) << 0;
        QTest::newRow("streaming camera, four") << 1080 << 1 << bx << 1 << 1 << 3 << 1 << unavailable
                                                << "streaming_unavailable_4ch" << 30 << QSize(561, 316) << 0;
        // The margin set together with the status picture is not scaled: it is 40 here as at 1080,
        // while the font pass of this layout gives 26. That is why the test draws the pictures
        // once more before it reads the margins.
        QTest::newRow("720 standby, one")
            << 720 << 0 << bx << 2 << 1 << 1 << 0 << off << "Offline_1ch" << 40 << QSize(732, 452) << 0;
        QTest::newRow("720 USB only, four") << 720 << 1 << bx << 1 << 1 << 2 << 7 << noStream
                                            << "streaming_unavailable_4ch" << 25 << QSize(365, 219) << 0;
        QTest::newRow("720 wrong password, sixteen") << 720 << 2 << bx << 1 << 2 << 1 << 3 << wrong
                                                     << "wrong_acc_pw_16ch" << 15 << QSize(102, 57) << 0;
    }
    // Adds a camera in the wanted state, shows it and compares what the tile and its state label
    // present with the row: the code, the text, the margin and the picture pixel by pixel.
    void statusOfEachCamera()
    {
        QFETCH(int, resolution);
        QFETCH(int, layout);
        QFETCH(QString, model);
        QFETCH(int, status);
        QFETCH(int, auth);
        QFETCH(int, stream);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QString, picture);
        QFETCH(int, margin);
        QFETCH(QSize, size);
        QFETCH(int, authCode);
        CameraSpec spec;
        spec.name = QStringLiteral("Probe");
        spec.model = model;
        spec.status = status;
        spec.authStatus = auth;
        spec.authErrorCode = authCode;
        spec.streamType = stream;
        spec.simIndex = 40;
        // An NDI source is added by its name alone, so the states in spec have no effect on that
        // row.
        const int did = model == "NDI" ? rig->addNdiSource(spec.name) : rig->addCamera(spec);
        QVERIFY(did > 0);
        // The probe camera after a camera that is on, authorised and streaming:
        // each tile's status comes from its own camera.
        const int gid = rig->addGroup(QStringLiteral("probe%1").arg(did), {groups.dids.first(), did});
        QVERIFY(gid > 0);
        openWindow(resolution);
        if (layout == 2)
            view->setViewPage(1);
        showGroup(gid, layout);
        if (layout == 0)
            view->showNextCameraPage();
        // Drawn again as at any page build (the layout's font pass last set
        // the margins of the state labels).
        view->showDefaultCameraLabelPic();
        CameraLabel *probeTile = layout == 0   ? tile("labelSingleCamera")
                                 : layout == 1 ? view->viewForm().fourCameraLabels.at(1)
                                               : view->viewForm().sixteenCameraLabels.at(1);
        QLabel *state = layout == 0   ? label("labelSingleCameraState")
                        : layout == 1 ? view->viewForm().fourStateLabels.at(1)
                                      : view->viewForm().sixteenStateLabels.at(1);
        QCOMPARE(probeTile->cameraItem()->device.did, did);
        QCOMPARE(probeTile->status(), code);
        QCOMPARE(state->text(), text);
        QCOMPARE(state->margin(), margin);
        QVERIFY(!state->isHidden());
        QVERIFY(!probeTile->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(probeTile->pixmap(Qt::ReturnByValue).size(), size);
        const QString folder = resolution == 720 ? QStringLiteral(":/picture720p/Picture_720p/")
                                                 : QStringLiteral(":/picture/Picture/");
        QCOMPARE(ViewTileStatus::picturePath(code, layout),
                 folder + picture + QStringLiteral(".png"));
        const QImage expected(folder + picture + QStringLiteral(".png"));
        QVERIFY(!expected.isNull());
        QCOMPARE(expected.size(), size); // drawn at the size it is shown
        // Both sides are brought to the same format first, because images in different formats may
        // differ in bytes though they show the same colours.
        QCOMPARE(probeTile->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32),
                 expected.convertToFormat(QImage::Format_RGB32));
        if (layout != 0) {
            CameraLabel *firstTile = layout == 1 ? view->viewForm().fourCameraLabels.at(0) : view->viewForm().sixteenCameraLabels.at(0);
            QCOMPARE(firstTile->status(), 1);
        }
        // The code can also be had from the device data alone, without any tile. Both ways have to
        // agree, so a change of the rules must reach them both.
        QCOMPARE(ViewTileStatus::defaultStatusOf(probeTile->cameraItem()->device), code);
    }

    void noStreamMarginRightAfterTheLayout_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("margin");
        QTest::newRow("one") << 0 << 35;
        QTest::newRow("four") << 1 << 25;
        QTest::newRow("sixteen") << 2 << 10;
    }
    // The counterpart to the test before, which draws the pictures again by hand. Here nothing is
    // drawn after showGroup, so the smaller margin has to survive the font pass at the end of the
    // layout's start.
    void noStreamMarginRightAfterTheLayout()
    {
        // The first camera of the group is authorised but USB only: the page
        // is drawn by the layout's start, whose font pass comes last.
        QFETCH(int, layout);
        QFETCH(int, margin);
        CameraSpec spec;
        spec.name = QStringLiteral("UsbOnly");
        spec.streamType = DEVICE_USB_ONLY;
        // Gives each row a simulated camera index of its own, as the cameras of all rows stay in
        // the shared model.
        spec.simIndex = 60 + layout;
        const int did = rig->addCamera(spec);
        const int gid = rig->addGroup(QStringLiteral("usb%1").arg(layout), {did, groups.dids.first()});
        openWindow();
        if (layout == 2)
            view->setViewPage(1);
        showGroup(gid, layout);
        CameraLabel *first = layout == 0 ? tile("labelSingleCamera") : view->viewForm().allCameraLabels.at(0);
        QLabel *state = layout == 0   ? label("labelSingleCameraState")
                        : layout == 1 ? view->viewForm().fourStateLabels.at(0)
                                      : view->viewForm().sixteenStateLabels.at(0);
        if (layout != 0)
            first = layout == 1 ? view->viewForm().fourCameraLabels.at(0) : view->viewForm().sixteenCameraLabels.at(0);
        QCOMPARE(first->status(), 7);
        QCOMPARE(state->text(), QStringLiteral("Livestream unavailable, incorrect camera video mode"));
        QCOMPARE(state->margin(), margin);
        // The neighbour is an ordinary camera and keeps the normal margin of 30, so the margin is
        // set for each label and not for the whole page.
        if (layout == 1)
            QCOMPARE(view->viewForm().fourStateLabels.at(1)->margin(), 30);
    }

    void statusById()
    {
        openWindow();
        showGroup(groups.nineGroup, 1);
        // The page's streams have failed (nothing answers): "Streaming Unavailable".
        QTRY_COMPARE_WITH_TIMEOUT(view->viewForm().fourCameraLabels.at(1)->status(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(view->viewForm().fourCameraLabels.at(2)->status(), 1, 10000);
        view->setCameraLabelStatusPicById(groups.dids.at(2), StackedWidgetView::StatusConnecting);
        QCOMPARE(view->viewForm().fourCameraLabels.at(2)->status(), 2);
        QCOMPARE(view->viewForm().fourStateLabels.at(2)->text(), QStringLiteral("Connecting..."));
        QCOMPARE(view->viewForm().fourCameraLabels.at(1)->status(), 1);
        // Live video: no picture, no text.
        view->setCameraLabelStatusPic(view->viewForm().fourCameraLabels.at(0), view->viewForm().fourStateLabels.at(0), 5);
        QVERIFY(view->viewForm().fourCameraLabels.at(0)->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(view->viewForm().fourStateLabels.at(0)->text(), QString());
        // A camera of another page is not touched.
        view->setCameraLabelStatusPicById(groups.dids.at(6), 0);
        for (CameraLabel *t : view->viewForm().fourCameraLabels)
            QVERIFY(t->status() != 0);
    }

    void cameraNotShownInSplitViews_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("four") << 1;
        QTest::newRow("sixteen") << 2;
    }
    // A camera can be barred from the split pages by a flag of its item. It keeps its slot there,
    // with a text in place of the video and without a session, while the one-camera page treats it
    // like any other.
    void cameraNotShownInSplitViews()
    {
        QFETCH(int, layout);
        const QString notShown = QStringLiteral("This model is not available for 4 and 16 Split Screen.");
        openWindow();
        if (layout == 2)
            view->setViewPage(1);
        showGroup(groups.nineGroup, layout);
        const QList<CameraLabel *> tiles = layout == 1 ? view->viewForm().fourCameraLabels : view->viewForm().sixteenCameraLabels;
        const QList<QLabel *> states = layout == 1 ? view->viewForm().fourStateLabels : view->viewForm().sixteenStateLabels;
        CameraItem *hidden = tiles.at(1)->cameraItem();
        QVERIFY(hidden);
        QVERIFY(hidden->isShownInSplitView);
        const int did = hidden->device.did;
        QVERIFY(view->sessionByDeviceId(did)); // a camera that streams
        // Marked before the split page is built again (through the one-camera page).
        hidden->isShownInSplitView = false;
        view->setViewPage(0);
        view->setViewPage(layout);
        QCOMPARE(view->layoutMode(), layout);
        QCOMPARE(view->cameraPage(), 0);
        // The same item object is in the slot as before. Switching the layout keeps the items and
        // just binds them again, which is also why the flag is still set.
        QCOMPARE(tiles.at(1)->cameraItem(), hidden);
        QCOMPARE(tiles.at(1)->status(), int(StackedWidgetView::StatusNotInSplitView));
        QCOMPARE(states.at(1)->text(), notShown);
        QVERIFY(!tiles.at(1)->pixmap(Qt::ReturnByValue).isNull());
        // No stream for it; the others stream and keep their own texts.
        QVERIFY(!view->sessionByDeviceId(did));
        QVERIFY(view->sessionByDeviceId(tiles.at(0)->cameraItem()->device.did));
        QVERIFY(states.at(0)->text() != notShown);
        // A later status or update of that camera does not replace the text.
        view->setCameraLabelStatusPicById(did, StackedWidgetView::StatusConnecting);
        QCOMPARE(states.at(1)->text(), notShown);
        view->updateCameraViewById(did);
        QCOMPARE(tiles.at(1)->status(), int(StackedWidgetView::StatusNotInSplitView));
        QCOMPARE(states.at(1)->text(), notShown);
        QVERIFY(!view->sessionByDeviceId(did));
        // The one-camera page shows and streams it as usual.
        view->setViewPage(0);
        // Goes by id rather than by page turns, which also checks that the camera can still be
        // found in the list.
        view->findPageByCameraId(did);
        QCOMPARE(tile("labelSingleCamera")->cameraItem(), hidden);
        QVERIFY(!label("labelSingleCameraState")->text().isEmpty());
        QVERIFY(label("labelSingleCameraState")->text() != notShown);
        QVERIFY(view->sessionByDeviceId(did));
    }

    // The state text is made from the stored status code whenever the language changes. The code
    // stays 2 throughout, and just the wording goes there and back.
    void languageChangeRedrawsTexts()
    {
        class Translator : public QTranslator
        {
        public:
            bool isEmpty() const override { return false; }
            QString translate(const char *context, const char *source, const char *, int) const override
            {
                if (QByteArray(context) == "StackedWidgetView" && QByteArray(source) == "Connecting...")
                    return QStringLiteral("Verbinden...");
                return QString();
            }
        } translator;
        openWindow();
        showGroup(groups.nineGroup, 1);
        // The failure of the stream has to be over before the status is set by hand, or it could
        // overwrite the Connecting text while the events of the language change are being handled.
        QTRY_COMPARE_WITH_TIMEOUT(view->viewForm().fourCameraLabels.at(0)->status(), 1, 10000);
        view->setCameraLabelStatusPicById(groups.dids.at(0), StackedWidgetView::StatusConnecting);
        QCoreApplication::installTranslator(&translator);
        QCoreApplication::processEvents();
        const QString translated = view->viewForm().fourStateLabels.at(0)->text();
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
        QCOMPARE(translated, QStringLiteral("Verbinden..."));
        QCOMPARE(view->viewForm().fourStateLabels.at(0)->text(), QStringLiteral("Connecting..."));
        QCOMPARE(view->viewForm().fourCameraLabels.at(0)->status(), 2);
    }

    void nameLabels()
    {
        // A percent sign and square brackets in the name have to come through unchanged behind the
        // [NDI] mark that the view puts in front of a source.
        const int ndi = rig->addNdiSource(QStringLiteral("Studio 100% [A]"));
        const int gid = rig->addGroup(QStringLiteral("names"), {groups.dids.at(0), ndi});
        openWindow();
        showGroup(gid, 1);
        QCOMPARE(view->viewForm().fourNameLabels.at(0)->text(), QStringLiteral("Cam1"));
        QCOMPARE(view->viewForm().fourNameLabels.at(1)->text(), QStringLiteral("[NDI] Studio 100% [A]"));
        QCOMPARE(view->viewForm().fourNameLabels.at(0)->styleSheet(),
                 QStringLiteral("color:#FFFFFF;background-color: #282828;"));
        QCOMPARE(view->viewForm().fourNameLabels.at(1)->styleSheet(),
                 QStringLiteral("color:#FFFFFF;background-color: #282828;"));
        // The label is emptied by hand, so the text found afterwards can come from
        // updateNameLabels alone. The third slot has no camera, and its label must stay hidden
        // through that call.
        view->viewForm().fourNameLabels.at(0)->setText(QString());
        view->updateNameLabels();
        QCOMPARE(view->viewForm().fourNameLabels.at(0)->text(), QStringLiteral("Cam1"));
        QVERIFY(view->viewForm().fourNameLabels.at(2)->isHidden());
        // In the one-camera layout too.
        view->setViewPage(0);
        view->showNextCameraPage();
        QCOMPARE(label("labelSingleCameraName")->text(), QStringLiteral("[NDI] Studio 100% [A]"));
    }

    void narrowedViewOfAnOrdinaryUser()
    {
        // This user may see one group. So group 0 shrinks to the single camera of that group, and
        // the group of nine shows none at all, although Cam1 belongs to both.
        QVERIFY(rig->logInOrdinaryUser({groups.oneGroup}));
        openWindow();
        showGroup(0, 1);
        QCOMPARE(view->cameraItems().size(), 1);
        view->changeShownGroup(groups.nineGroup);
        QCOMPARE(view->cameraItems().size(), 0);
        view->changeShownGroup(groups.oneGroup);
        QCOMPARE(view->cameraItems().size(), 1);
        // The window is closed before the account changes, so no view sees the switch. The default
        // account is put back because the model is shared, and the tests that follow need the full
        // list of cameras again.
        window.reset();
        PTZAccount admin;
        rig->model()->setCurrentAccount(admin);
    }

    // ---- sizes ----

    void nameLabelWidths_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("four");
        QTest::addColumn<int>("sixteen");
        QTest::newRow("1080") << 1080 << 710 << 355;
        QTest::newRow("720") << 720 << 457 << 228;
    }
    void nameLabelWidths()
    {
        QFETCH(int, resolution);
        QFETCH(int, four);
        QFETCH(int, sixteen);
        openWindow(resolution);
        view->setViewPage(1);
        showGroup(0, 2);
        // The sizes depend on the layout of the real window, so it gets its design size, and the
        // test waits until it is exposed and the pending events are handled. Read earlier, the
        // widths could still be those from before the layout.
        window->window()->resize(ViewWindow::designSize(resolution));
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
        QCoreApplication::processEvents();
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(view->viewForm().fourNameLabels.at(k)->maximumWidth(), four);
            // The minimum follows the tile when that is wider than the fixed width: a tile of 700
            // gives 710 at 1080, one of 720 gives 720. So the strip with the name is never
            // narrower than its picture.
            QCOMPARE(view->viewForm().fourNameLabels.at(k)->minimumWidth(), qMax(four, view->viewForm().fourCameraLabels.at(k)->width()));
        }
        for (int k = 0; k < 16; ++k) {
            QLabel *name = view->viewForm().sixteenNameLabels.at(k);
            QCOMPARE(name->maximumWidth(), sixteen);
            QCOMPARE(name->minimumWidth(), qMax(sixteen, view->viewForm().sixteenCameraLabels.at(k)->width()));
            if (resolution == 720) {
                QVERIFY2(name->width() <= 228, qPrintable(QString::number(name->width())));
                QCOMPARE(view->viewForm().sixteenCameraLabels.at(k)->pixmap(Qt::ReturnByValue).size(), QSize(102, 57));
            }
        }
    }

    // ---- snapshots from simulated cameras ----

    void snapshotReachesTheTile()
    {
        CameraFleet fleet;
        // The number has to fit the tile used below: simulated camera 3 answers for Cam3, which
        // sits in slot 2 of the first page.
        SimCamera *camera = fleet.start(3);
        QVERIFY(camera);
        openWindow();
        showGroup(groups.nineGroup, 1);
        CameraLabel *third = view->viewForm().fourCameraLabels.at(2);
        QLabel *state = view->viewForm().fourStateLabels.at(2);
        // The camera has no RTSP stream: its failure is shown before the snapshot comes.
        QTRY_COMPARE_WITH_TIMEOUT(third->status(), 1, 10000);
        QVERIFY(!state->isHidden());
        CameraItem *item = third->cameraItem();
        QCOMPARE(item->device.cameraIP, QStringLiteral("127.0.0.4"));
        item->createCgiCmdSession(item);
        // The spy is connected before the command is sent, so the image cannot slip past it.
        QSignalSpy image(third, &CameraLabel::getImage);
        // The second argument tells whether the picture is saved as a file. With false it goes to
        // the tile, and the next test uses true.
        item->getCgiCmdSession()->sendCmd(CgiCmdSession::CmdSnapshot, false);
        QVERIFY(image.wait(10000));
        QCOMPARE(image.at(0).at(0).toInt(), item->device.did);
        const QImage sent = decodeWithQt(camera->snapshotJpeg());
        QVERIFY(!sent.isNull());
        // The picture is fitted into the inside of the tile without distortion, so one side fills
        // it and the other may stay smaller. The expected size is worked out from the very JPEG
        // that the camera sent.
        const QSize expected = sent.size().scaled(third->contentsRect().size(), Qt::KeepAspectRatio);
        QCOMPARE(third->pixmap(Qt::ReturnByValue).size(), expected);
        // The status text no longer covers the picture; the other tiles keep theirs.
        QVERIFY(state->isHidden());
        QVERIFY(!view->viewForm().fourStateLabels.at(1)->isHidden());
        const QImage shown = third->pixmap(Qt::ReturnByValue).toImage();
        const QImage reference = sent.scaled(expected, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QPoint centre(expected.width() / 2, expected.height() / 2);
        // Only the centre is compared, and with some room, since the view may scale in a smoother
        // way than the fast reference. Red and blue are both checked, so swapped colour channels
        // would be noticed.
        QVERIFY(qAbs(qRed(shown.pixel(centre)) - qRed(reference.pixel(centre))) < 16);
        QVERIFY(qAbs(qBlue(shown.pixel(centre)) - qBlue(reference.pixel(centre))) < 16);
        // The one-camera tile never shows snapshots.
        view->setViewPage(0);
        view->findPageByCameraId(item->device.did);
        CameraItem *single = tile("labelSingleCamera")->cameraItem();
        QCOMPARE(single->device.did, item->device.did);
        single->createCgiCmdSession(single);
        // Two spies are needed to show that nothing happens. The first proves that the snapshot
        // reached the camera item, and only then does a count of 0 in the second mean that the
        // tile left it alone.
        QSignalSpy reached(single, &CameraItem::snapshotReady);
        QSignalSpy singleImage(tile("labelSingleCamera"), &CameraLabel::getImage);
        single->getCgiCmdSession()->sendCmd(CgiCmdSession::CmdSnapshot, false);
        QVERIFY(reached.wait(10000));
        QCOMPARE(singleImage.count(), 0);
    }

    void snapshotSavedShowsTheDialog()
    {
        CameraFleet fleet;
        // Camera 2 answers for Cam2, the tile in slot 1 that is used below.
        QVERIFY(fleet.start(2));
        QTemporaryDir pictures;
        QVERIFY(pictures.isValid());
        openWindow();
        showGroup(groups.nineGroup, 1);
        CameraItem *item = view->viewForm().fourCameraLabels.at(1)->cameraItem();
        const QString folder = pictures.path();
        // Sends the file into the temporary folder, which is removed when the test ends. The path
        // is captured by value, so the function stays valid for as long as the item keeps it.
        item->setSnapshotFolderSource([folder] { return folder; });
        item->createCgiCmdSession(item);
        QSignalSpy finished(view, &StackedWidgetView::snapshotFinished);
        item->getCgiCmdSession()->sendCmd(CgiCmdSession::CmdSnapshot, true);
        QVERIFY(finished.wait(10000));
        SnapshotDialog *dialog = view->viewForm().snapshotDlg;
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("labelTitle"))->text(),
                 QStringLiteral("Snapshot Success"));
        // The file name is not known beforehand, so it is looked up on the disk and then searched
        // for in the text of the dialog. This shows both that one file was written and that the
        // dialog names that file.
        const QStringList saved = QDir(folder).entryList({QStringLiteral("Snapshot*.jpg")}, QDir::Files);
        QCOMPARE(saved.size(), 1);
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("labelContent"))->text().contains(saved.first()));
        QSignalSpy confirmed(dialog, &SnapshotDialog::confirmed);
        QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        QVERIFY(!dialog->isVisible());
    }

    // ---- relays ----

    void tileSignalsReachTheView()
    {
        openWindow();
        showGroup(groups.nineGroup, 1);
        CameraItem *item = view->viewForm().fourCameraLabels.at(0)->cameraItem();
        QSignalSpy track(view, &StackedWidgetView::getTrackValue);
        // getSmartShoot has several overloads in the view, and the spy needs to be told which one
        // it watches.
        QSignalSpy smart(view, qOverload<int>(&StackedWidgetView::getSmartShoot));
        QSignalSpy mode(view, &StackedWidgetView::getModeValue);
        QSignalSpy zoom(view, &StackedWidgetView::getAutoZoomValue);
        QSignalSpy wheel(view, &StackedWidgetView::emitMouseWheelEvent);
        QSignalSpy clicked(view, &StackedWidgetView::clicked);
        // The signals are sent straight from the item without any network, so the test covers the
        // path from the item to the view and nothing before it. The four values have to arrive
        // unchanged.
        emit item->getTrackValue(1);
        emit item->getSmartShoot(0);
        emit item->getModeValue(2);
        emit item->getAutoZoomValue(1);
        QCOMPARE(track.value(0).value(0).toInt(), 1);
        QCOMPARE(smart.value(0).value(0).toInt(), 0);
        QCOMPARE(mode.value(0).value(0).toInt(), 2);
        QCOMPARE(zoom.value(0).value(0).toInt(), 1);
        CameraLabel *first = view->viewForm().fourCameraLabels.at(0);
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), item->device.did);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(first, &enter);
        // The angle is given in eighths of a degree: 120 is 15 degrees, one notch of a common
        // mouse wheel. The view passes it on as one step, the point (0, 1).
        QWheelEvent turn(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(first, &turn);
        QCOMPARE(wheel.count(), 1);
        QCOMPARE(wheel.at(0).at(0).toPoint(), QPoint(0, 1));
        // Selection helpers.
        QCOMPARE(view->currentCameraId(), item->device.did);
        // Marks a second tile by its style alone, so that two tiles are selected at once.
        // selectOnlyDevice has to leave just the one with the given id.
        view->viewForm().fourCameraLabels.at(1)->setSelectedStyle(true);
        view->selectOnlyDevice(item->device.did);
        QVERIFY(first->isSelected());
        QVERIFY(!view->viewForm().fourCameraLabels.at(1)->isSelected());
        view->clearLabelSelection();
        for (CameraLabel *t : view->viewForm().allCameraLabels)
            QVERIFY(!t->isSelected());
        QCOMPARE(view->selectedCameraId(), -1);
    }

    // ---- destruction ----

    void destructionGivesEverythingBack()
    {
        openWindow();
        showGroup(0, 1);
        QVERIFY(TemplateUtil<RecordingFileHandler>::exists());
        QVERIFY(TemplateUtil<PresetCruiseHandler>::exists());
        QVERIFY(TemplateUtil<DBUtil>::exists());
        // A QPointer turns null when its object is deleted, so both can be checked after the view
        // has gone without touching freed memory.
        QPointer<CameraItem> item = view->cameraItems().first();
        QPointer<AudioDeviceManager> audio = view->audioDeviceManager();
        // The thread is fetched through the manager while that still exists. The spy is attached
        // beforehand, as the thread ends during the destruction of the window and the signal comes
        // just once.
        QThread *audioThread = view->audioDeviceManager()->thread();
        QSignalSpy threadDone(audioThread, &QThread::finished);
        // Everything below must hold as soon as this line returns. Nothing handles events
        // afterwards, so an object that was merely marked for later deletion would still be found.
        window.reset();
        view = nullptr;
        QVERIFY(item.isNull());
        QVERIFY(audio.isNull());
        QCOMPARE(threadDone.count(), 1);
        QVERIFY(!TemplateUtil<RecordingFileHandler>::exists());
        QVERIFY(!TemplateUtil<PresetCruiseHandler>::exists());
        QVERIFY(!TemplateUtil<DBUtil>::exists());
        QVERIFY(!TemplateUtil<CgiUtil>::exists());
        // The view has to give back its own hold on the data handler without taking the one of the
        // rig, which goes on serving the tests.
        QCOMPARE(TemplateUtil<DataHandler>::holderCount(), 1); // the test's own
    }
};

int main(int argc, char **argv)
{
    // Comes before the QApplication, since settings such as application attributes must be in
    // place by then. The test object is made after the application and so is destroyed before it,
    // with any widgets it still holds.
    initApplication();
    QApplication app(argc, argv);
    TstStackedWidgetView test;
    // The result is 0 when all tests pass, which makes it fit as the exit code for the program
    // that runs the tests.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stackedwidgetview.moc"
