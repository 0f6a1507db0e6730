// The schedule list dialog offscreen, in both layouts, connected to the real
// scheduler over a SQLite file in the test's HOME: its form and table, the
// display texts, the filter panel and matching, adding, editing, deleting and
// switching schedules through the editor and the scheduler, results the
// database refused, stale row actions, device notices from the real bus, the
// modal run of Scheduling::showSchedulingDialog, and the usage events. Edit
// and Delete are chosen in the row's "•••" menu by key or click; message
// boxes, questions (by a click on their buttons, or a key) and editors are
// answered from timers.
#include "ScheduleDialogKit.h"
#include "ScheduleTestKit.h"

#include <RowMenuDriver.h>

#include <AppGlobals.h>
#include <CgiUtil.h>
#include <CustComboBox.h>
#include <DBManager.h>
#include <DeviceChangeList.h>
#include <DialogDeviceControlSchedule.h>
#include <DialogScheduling.h>
#include <MsgStruct.h>
#include <Scheduling.h>
#include <TargetSection.h>
#include <TemplateUtil.h>
#include <ViscaOipControl.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QValidator>
#include <QtTest>

#include <memory>

using namespace CruiseTestKit;
using namespace ScheduleTestKit;
using namespace ScheduleDialogKit;

namespace {
// Upper limit in milliseconds for the polling waits. They return as soon as their condition holds,
// so a large value costs time only when a test is about to fail.
constexpr int WaitMs = 10000;

// One table row as "Repeat|On|Reboot|Off|Device|Group|Enable".
QString rowText(QTableWidget *table, const QList<QComboBox *> &combos, int row)
{
    // The first six columns hold plain items. The Enable column holds a cell widget, so its text
    // comes from the combo box list, which has to run parallel to the table rows. An empty cell
    // shows as two bars in a row, as in "Lobby , Stage||Disable".
    QStringList cells;
    for (int column = 0; column < 6; ++column)
        cells << table->item(row, column)->text();
    cells << combos.at(row)->currentText();
    return cells.join(QLatin1Char('|'));
}

// Runs action on the editor as soon as it shows; records that it ran.
void whenEditor(std::function<void(DialogDeviceControlSchedule *)> action, bool *ran = nullptr)
{
    // This has to be armed before the click that opens the editor, because that click returns only
    // after the editor has closed. The action therefore runs nested inside the click, and locals
    // captured by reference are still alive at that point.
    whenModal(
        [action, ran](QWidget *modal) {
            // Set before the action runs, so a test can tell an editor that never opened from one
            // whose action had no effect.
            if (ran)
                *ran = true;
            // The cast is unchecked; it relies on the class name passed to whenModal below to pick
            // the right window.
            action(static_cast<DialogDeviceControlSchedule *>(modal));
        },
        "DialogDeviceControlSchedule");
}

// Returns null when no child of that type has the name. Callers use the result at once, so the
// object names in the forms are part of what these tests depend on.
template<class T> T *named(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}
} // namespace

// Each test function gets a fresh chain of database, scheduler and dialog from init, except for
// the functions in ReadOnlyFunctions, whose rows share one. A change made in the dialog travels as
// a signal to the scheduler, which writes the database and answers with a finish signal. Tests
// therefore compare three places: the dialog's lists, the engine's schedules and the stored rows.
class TstScheduleList : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    ModelRig rig;
    // The scheduler reads the time through this clock, so what it arms for "today" does not depend
    // on the day the test runs.
    ManualClock clock;
    CgiUtil *cgi = nullptr;
    std::unique_ptr<StatsRig> stats;
    std::unique_ptr<Scheduling> engine;
    std::unique_ptr<DialogScheduling> dialog;
    std::unique_ptr<ModalAnswerer> answerer;
    // Ids the database gave to the fixture's cameras and group; storeFixture assigns them anew for
    // each database.
    int camLobby = -1;
    int camStage = -1;
    int camBold = -1;
    int groupLobby = -1;
    // Schedule ids in the order they were stored. Tests name a schedule by its index here: 0 every
    // day, 1 Monday, Wednesday and Friday, 2 Tuesday, 3 Saturday, 4 no weekday. The list is empty
    // when the fixture was not stored.
    QList<int> sids;

    DBManager *db() const { return rig.model()->getDBManager(); }
    QTableWidget *table() const { return dialog->getTable(); }
    int sidAt(int row) const { return dialog->getShowList().at(row).schedule.sid; }
    // The ids in row order, after filtering. Comparing them with sids checks both which schedules
    // are shown and their order.
    QList<int> shownSids() const
    {
        QList<int> result;
        for (const ScheduleEntry &e : dialog->getShowList())
            result << e.schedule.sid;
        return result;
    }
    // Gives -1 when the filter hides the schedule; chooseInRow checks for that before it uses the
    // row.
    int rowOf(int sid) const { return shownSids().indexOf(sid); }
    // Rows of table Schedule as "<sid> <onTime> <offTime> <isEnable> <scheduleObject>".
    QStringList storedSchedules() const;
    void storeFixture();
    // The dialog connected to the engine as showSchedulingDialog connects it, shown.
    void openDialog();
    // Ticks exactly these filter boxes (by text), types the text and applies.
    void applyFilter(const QStringList &ticked, const QString &text);
    QCheckBox *panelBox(const QString &text) const;
    // Chooses entry in the "•••" menu of the schedule's row, as the operator does;
    // fails when the menu did not outlive the entry's run.
    void chooseInRow(int sid, const QString &entry, RowMenuDriver::Pick pick = RowMenuDriver::Pick::Keys);
    // Every filter box ticked, an empty text, applied.
    void resetFilter();
    // Takes the fixture down from the user end to the database: the dialog before the engine it is
    // connected to, and both before the database closes. It also runs before the first fixture
    // exists and again after cleanup, so each step has to work with nothing to drop.
    void dropFixture()
    {
        keptFor.clear();
        dialog.reset();
        engine.reset();
        answerer.reset();
        stats.reset();
        rig.close();
        appResolution = 1080;
    }

    // Functions whose rows leave the database and the dialog's lists alone.
    const QStringList ReadOnlyFunctions = {QStringLiteral("filtering"),
                                           QStringLiteral("filterLineValidator")};
    // Name of the function whose fixture was left standing for its next data row, or empty when
    // there is none. dropFixture clears it, so a name here means the dialog still exists.
    QString keptFor;

private slots:
    // Data added here is global: Qt Test runs each test function once per row, combined with the
    // function's own rows. The 15 rows of filtering thus give 30 runs, 15 in each layout.
    void initTestCase_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    // Runs once for the whole program. The two objects acquired here outlive the fixtures and are
    // released in cleanupTestCase.
    void initTestCase()
    {
        initApplication();
        cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
        ViscaOipControl::acquire();
    }
    // Runs before each data row, not just once per function. A failed check in here makes Qt Test
    // skip the body of the test, so the tests can count on a complete fixture.
    void init()
    {
        QFETCH_GLOBAL(int, resolution);
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        // Rows of a function that only reads share one fixture (per layout).
        if (dialog && function == keptFor && resolution == appResolution) {
            // The previous row left its own filter applied. The reset itself writes usage events,
            // which is why the log is cleared after it and not before.
            resetFilter();
            capture.clear();
            return;
        }
        dropFixture();
        // Has to come after dropFixture, which puts the value back to 1080, and before the dialog
        // is built for this layout.
        appResolution = resolution;
        QVERIFY(rig.open());
        // This is a Wednesday, one hour before the 08:00 power-on of the first fixture schedule.
        // It is set before the engine is made, so the engine never sees another time.
        clock.set(at(QStringLiteral("2024-03-06T07:00")));
        stats = std::make_unique<StatsRig>();
        answerer = std::make_unique<ModalAnswerer>();
        // Message boxes and questions are answered by a click on a button unless a test picks a
        // key instead, as deleteQuestionDefaultsToCancel does.
        answerer->setReply(ModalAnswerer::Reply::Click);
        sids.clear();
        const QString name = QString::fromLatin1(QTest::currentTestFunction());
        // The one test that needs an empty list is recognised by its name, so renaming that
        // function means changing this string as well.
        if (name != QLatin1String("emptyListStillFilters"))
            storeFixture();
        // The schedules have to be stored by now: openDialog takes the engine's list straight
        // afterwards, with no separate load call in between.
        engine = std::make_unique<Scheduling>(db(), clock.source());
        openDialog();
        // Drops what building the fixture logged, so a test finds only its own events in the
        // capture.
        capture.clear();
    }
    void cleanup()
    {
        const QString function = QString::fromLatin1(QTest::currentTestFunction());
        // A row that failed may have stopped half way, with the panel open or a filter set, so its
        // fixture is not kept and the next row starts from a new one.
        if (ReadOnlyFunctions.contains(function) && !QTest::currentTestFailed()) {
            keptFor = function;
            return;
        }
        dropFixture();
    }
    void cleanupTestCase()
    {
        // A kept fixture can still be standing here, for example when only the filtering function
        // was run and no later init replaced it. It has to go before the shared objects are
        // released.
        dropFixture();
        ViscaOipControl::release();
        TemplateUtil<CgiUtil>::release(cgi);
    }

    void formAndTable();
    void displayTexts();
    void displayTextsFollowTheIds();
    void filterLineValidator_data();
    void filterLineValidator();
    void filtering_data();
    void filtering();
    void emptyListStillFilters();
    void panelOpensBelowTheButtonAndCloses();
    void addThroughTheEditor();
    void addedUnderAFilterShowsOnlyWhenItMatches();
    void editLeavingTheFilterRemovesItsRow();
    void disableUnderAFilterThenClear();
    void deleteAsksFirst();
    void deleteQuestionDefaultsToCancel_data();
    void deleteQuestionDefaultsToCancel();
    void refusedChangeKeepsTheEditorOpen_data();
    void refusedChangeKeepsTheEditorOpen();
    void refusedDeleteKeepsTheRow();
    void refusedEnableRestoresTheCombo();
    void staleRowActionsDoNothing();
    void deviceNoticesReachDialogAndEditor();
    void showSchedulingDialogRunsModally();
    void usageEvents();
};

// Reads the table directly instead of asking the scheduler, so a test can see that a change really
// reached the database. A missing time leaves two blanks: "1 08:00  0 1" is sid 1, on at 08:00, no
// off time, disabled, object 1. In the expected rows 1 stands for all devices, 2 for chosen
// devices and 3 for groups.
QStringList TstScheduleList::storedSchedules() const
{
    QStringList rows;
    QSqlQuery query(db()->database());
    // Sorting by sid makes the position in the result match the position in sids, because later
    // schedules get higher ids.
    query.exec(
        QStringLiteral("SELECT sid, onTime, offTime, isEnable, scheduleObject FROM Schedule ORDER BY sid"));
    while (query.next())
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(query.value(0).toInt())
                    .arg(query.value(1).toString(), query.value(2).toString())
                    .arg(query.value(3).toInt())
                    .arg(query.value(4).toInt());
    return rows;
}

// Stores three cameras, one group and five schedules. Expected texts, row numbers and filter
// results in the tests are written against exactly this data, so a schedule added or reordered
// here shifts many of them.
void TstScheduleList::storeFixture()
{
    DataHandler *model = rig.model();
    // The order of these calls matters: the tests take position 0 in the editor's device boxes and
    // in the dialog's device list as Lobby, and position 1 as Stage.
    camLobby = addDevice(model, cameraRecord(QStringLiteral("Lobby"), QStringLiteral("10.2.0.1")));
    camStage = addDevice(model, cameraRecord(QStringLiteral("Stage"), QStringLiteral("10.2.0.2")));
    camBold = addDevice(model, cameraRecord(QStringLiteral("<b>Bold</b>"), QStringLiteral("10.2.0.3")));
    groupLobby = addGroup(model, QStringLiteral("Lobby group"), {camLobby});
    // A failed check returns from this helper only, but it marks the running init as failed, and
    // Qt Test then does not run the test itself.
    QVERIFY(camLobby > 0 && camStage > 0 && camBold > 0 && groupLobby > 0);

    BraxelSchedule everyDay;
    everyDay.isMon = everyDay.isTue = everyDay.isWed = everyDay.isThu = everyDay.isFri = everyDay.isSat =
        everyDay.isSun = true;
    everyDay.onTime = QStringLiteral("08:00");
    everyDay.isPowerOn = true;
    // With this target both the Device and the Group column show "All", so a filter on either
    // column can find the schedule by that word.
    everyDay.scheduleObject = BraxelSchedule::ObjectAllDevices;
    sids << storeSchedule(db(), everyDay);

    BraxelSchedule mwf;
    mwf.isMon = mwf.isWed = mwf.isFri = true;
    mwf.offTime = QStringLiteral("22:00");
    mwf.isPowerOff = true;
    mwf.rebootTime = QStringLiteral("03:00"); // stored, switched off
    mwf.isReboot = false;
    mwf.isEnable = false;
    mwf.scheduleObject = BraxelSchedule::ObjectDevices;
    // The cameras are passed Stage first, yet the tests expect "Lobby , Stage". The order in which
    // the dialog gets the ids is therefore not the order written here.
    sids << storeSchedule(db(), mwf, {camStage, camLobby});

    BraxelSchedule tuesday;
    tuesday.isTue = true;
    tuesday.rebootTime = QStringLiteral("04:15");
    tuesday.isReboot = true;
    tuesday.scheduleObject = BraxelSchedule::ObjectGroups;
    // 999 belongs to no group. The schedule has to show "Lobby group" alone, without a separator
    // for the missing one.
    sids << storeSchedule(db(), tuesday, {groupLobby, 999});

    BraxelSchedule saturday;
    saturday.isSat = true;
    saturday.onTime = QStringLiteral("06:30");
    saturday.isPowerOn = true;
    saturday.scheduleObject = BraxelSchedule::ObjectDevices;
    // The unknown id comes first on purpose for the expected text: it must be just the camera's
    // name, with no separator in front.
    sids << storeSchedule(db(), saturday, {998, camBold});

    // No weekday: the editor never stores one, another writer might.
    BraxelSchedule none;
    none.offTime = QStringLiteral("23:00");
    none.isPowerOff = true;
    // No target and no enable state are set here, so this row also pins the defaults of a new
    // schedule: it shows "All" twice and "Enable".
    sids << storeSchedule(db(), none);
    QVERIFY(!sids.contains(-1));
}

// The order is lists, connections, table, show. The table is filled from the lists handed over
// first, and the connections are in place before a test can touch a widget.
void TstScheduleList::openDialog()
{
    dialog = std::make_unique<DialogScheduling>();
    dialog->setScheduleList(engine->getSchedules(), rig.model()->getPTZGroupList(),
                            rig.model()->getPTZDeviceList());
    // Request and answer form a pair. Both objects live in one thread, so the connections are
    // direct and the answer arrives before the emitting call returns; the tests check the outcome
    // right after a click without waiting.
    connect(dialog.get(), &DialogScheduling::signalModify, engine.get(), &Scheduling::handleScheduleModify);
    connect(engine.get(), &Scheduling::signalModifyFinish, dialog.get(),
            &DialogScheduling::handleModifyFinish);
    // Enabling has its own pair of signals. Its answer lets the dialog put the combo box back when
    // the database refuses the change.
    connect(dialog.get(), &DialogScheduling::signalSchdeuleEnableChange, engine.get(),
            &Scheduling::handleSchdeuleEnableChange);
    connect(engine.get(), &Scheduling::signalEnableChangeFinish, dialog.get(),
            &DialogScheduling::handleEnableChangeFinish);
    dialog->initTable();
    dialog->show();
}

// Finds a box by its visible text, which is also its key in getFilterCheckMap. The result is null
// when no box has that text.
QCheckBox *TstScheduleList::panelBox(const QString &text) const
{
    for (QCheckBox *box : dialog->getFilterWidget()->findChildren<QCheckBox *>()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

void TstScheduleList::applyFilter(const QStringList &ticked, const QString &text)
{
    // Goes the operator's way: the click opens the panel and the Apply button below closes it.
    // Both steps also write usage events, which usageEvents counts on.
    QTest::mouseClick(dialog->getFilterButton(), Qt::LeftButton);
    for (QCheckBox *box : dialog->getFilterWidget()->findChildren<QCheckBox *>()) {
        // A click toggles, so only boxes in the wrong state are clicked. The outcome is then the
        // same whatever an earlier filter left ticked.
        if (box->isChecked() != ticked.contains(box->text()))
            box->click();
    }
    // setText neither asks the validator nor sends returnPressed, so the text takes effect only
    // with the Apply click that follows.
    dialog->getFilterLine()->setText(text);
    named<QPushButton>(dialog->getFilterWidget(), "btnApply")->click();
}

void TstScheduleList::resetFilter()
{
    applyFilter({QStringLiteral("Repeat"), QStringLiteral("On Time"), QStringLiteral("Reboot Time"),
                 QStringLiteral("Off Time"), QStringLiteral("Device"), QStringLiteral("Group"),
                 QStringLiteral("Enable")},
                QString());
    // Besides checking the reset, this proves that the previous row left the schedules alone,
    // which is the condition for sharing a fixture.
    QCOMPARE(shownSids(), sids);
}

// The checks in this helper return to the caller, not out of the test, so callers go on and
// compare the dialog's state themselves afterwards.
void TstScheduleList::chooseInRow(int sid, const QString &entry, RowMenuDriver::Pick pick)
{
    // The row is looked up afresh for each call, because filters and deletions move a schedule to
    // another row while its sid stays.
    const int row = rowOf(sid);
    QVERIFY(row >= 0);
    const RowMenuDriver::Outcome outcome =
        RowMenuDriver::choose(dialog->getSettingButtonList().at(row), entry, pick);
    QVERIFY(outcome.menuShown);
    QCOMPARE(outcome.entries, (QStringList{"Edit", "Delete"}));
    QVERIFY(outcome.chosen);
    // A stored edit or delete can remove the row while its own menu is still running the chosen
    // entry. The widgets may go only after the menu has returned, or the menu would run on freed
    // memory.
    QVERIFY2(!outcome.menuDeletedWhileRunning, "the row's menu was deleted inside its own action");
}

void TstScheduleList::formAndTable()
{
    for (const char *name : {"labelTitle", "lineEditFilter", "btnFilter", "btnAddSchedule",
                             "tableWidgetSchedule", "widget", "scrollArea"})
        QVERIFY2(dialog->findChild<QWidget *>(QLatin1String(name)), name);
    QCOMPARE(dialog->getTitle()->text(), QStringLiteral("Scheduling"));
    QCOMPARE(dialog->getAddButton()->text(), QStringLiteral("Add Schedule"));
    // Tab reaches it; a click leaves the focus where it was.
    QCOMPARE(dialog->getAddButton()->focusPolicy(), Qt::TabFocus);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Scheduling"));
    QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    const bool big = appResolution == 1080;
    QVERIFY(dialog->minimumWidth() >= (big ? 1445 : 870));
    QVERIFY(dialog->minimumHeight() >= (big ? 850 : 512));
    QCOMPARE(dialog->getFilterLine()->placeholderText(), QStringLiteral("Search"));
    QCOMPARE(dialog->getFilterLine()->maxLength(), 32);
    auto *scroll = dialog->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    // A scroll range of 0 in both directions means the whole form fits into the window at its
    // opening size, without scroll bars.
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);

    QCOMPARE(table()->columnCount(), 8);
    const QStringList headers = {"Repeat", "On Time", "Reboot Time", "Off Time",
                                 "Device", "Group",   "Enable",      ""};
    // Holds seven widths for eight columns; the loop below leaves out the last column, which
    // carries the menu button.
    const QList<int> widths =
        big ? QList<int>{150, 110, 110, 110, 240, 240, 200} : QList<int>{95, 70, 70, 70, 150, 150, 135};
    for (int column = 0; column < 8; ++column) {
        QCOMPARE(table()->horizontalHeaderItem(column)->text(), headers.at(column));
        if (column < 7)
            QCOMPARE(table()->columnWidth(column), widths.at(column));
    }
    QVERIFY(!table()->verticalHeader()->isVisible());
    QCOMPARE(table()->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table()->editTriggers(), QAbstractItemView::NoEditTriggers);

    // One row, combo box, button and action pair per schedule, in stored order.
    QCOMPARE(table()->rowCount(), 5);
    QCOMPARE(shownSids(), sids);
    QCOMPARE(dialog->getComboBoxList().size(), 5);
    QCOMPARE(dialog->getSettingButtonList().size(), 5);
    QCOMPARE(dialog->getEditActionList().size(), 5);
    QCOMPARE(dialog->getDeleteActionList().size(), 5);
    for (int row = 0; row < 5; ++row) {
        QComboBox *combo = dialog->getComboBoxList().at(row);
        QVERIFY(qobject_cast<CustComboBox *>(combo));
        QCOMPARE(combo->objectName(), QStringLiteral("enable"));
        // Both entries of the combo box carry the schedule's sid, so whichever one is picked names
        // the schedule itself and not a row number that a filter could change.
        QCOMPARE(combo->itemData(0).toInt(), sids.at(row));
        QCOMPARE(combo->itemData(1).toInt(), sids.at(row));
        QCOMPARE(combo->itemText(0), QStringLiteral("Enable"));
        QCOMPARE(combo->minimumWidth(), big ? 180 : 115);
        QVERIFY(table()->cellWidget(row, 6)->isAncestorOf(combo));
        QToolButton *button = dialog->getSettingButtonList().at(row);
        // The button's object name carries the row number, unlike the combo box and the actions,
        // which carry the sid.
        QCOMPARE(button->objectName(), QStringLiteral("settings%1").arg(row));
        QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(button->minimumWidth(), big ? 34 : 23);
        QVERIFY(button->styleSheet().contains(big ? ":/picture/Picture/more_disable.png"
                                                  : ":/picture720p/Picture_720p/more_disable.png"));
        QVERIFY(table()->cellWidget(row, 7)->isAncestorOf(button));
        // The menu holds the same action objects as the dialog's two lists, Edit first.
        // staleRowActionsDoNothing relies on this when it changes an action's data through the
        // lists.
        QCOMPARE(button->menu()->actions(), (QList<QAction *>{dialog->getEditActionList().at(row),
                                                              dialog->getDeleteActionList().at(row)}));
        QCOMPARE(dialog->getEditActionList().at(row)->text(), QStringLiteral("Edit"));
        QCOMPARE(dialog->getDeleteActionList().at(row)->data().toInt(), sids.at(row));
        QCOMPARE(table()->rowHeight(row), big ? 60 : 37);
    }
    // Every picture the form and the rows name is in the resources.
    const QString folder =
        big ? QStringLiteral(":/picture/Picture/") : QStringLiteral(":/picture720p/Picture_720p/");
    // A wrong path in a style sheet raises no error, the picture is just absent. Loading each one
    // as a pixmap turns that into a failure that names the picture.
    for (const char *picture :
         {"filter_normal.png", "filter_hover.png", "filter_pressed.png", "filter_disabled.png",
          "more_normal.png", "more_hover.png", "more_pressed.png", "more_disable.png", "dialog_bar.png"})
        QVERIFY2(!QPixmap(folder + QLatin1String(picture)).isNull(), picture);
    QVERIFY(dialog->getFilterButton()->styleSheet().contains(folder + QStringLiteral("filter_normal.png")));
}

void TstScheduleList::displayTexts()
{
    // The five rows below follow the schedules of storeFixture in order. The bars separate Repeat,
    // On, Reboot, Off, Device, Group and Enable; a time not in use shows "-", while a target
    // column not in use stays empty.
    const QList<QComboBox *> &combos = dialog->getComboBoxList();
    QCOMPARE(rowText(table(), combos, 0), QStringLiteral("Every day|08:00|-|-|All|All|Enable"));
    // Reboot switched off shows "-" though a time is stored.
    QCOMPARE(rowText(table(), combos, 1), QStringLiteral("Mon. Wed. Fri.|-|-|22:00|Lobby , Stage||Disable"));
    // A group id that no longer exists adds nothing.
    QCOMPARE(rowText(table(), combos, 2), QStringLiteral("Tue.|-|04:15|-||Lobby group|Enable"));
    // Likewise a device id; a name with markup is text.
    QCOMPARE(rowText(table(), combos, 3), QStringLiteral("Sat.|06:30|-|-|<b>Bold</b>||Enable"));
    QCOMPARE(rowText(table(), combos, 4), QStringLiteral("-|-|-|23:00|All|All|Enable"));
    // The Repeat text is kept in the entry itself, not only in the table cell.
    QCOMPARE(dialog->getAllList().at(1).schedule.repeatText, QStringLiteral("Mon. Wed. Fri."));
}

void TstScheduleList::displayTextsFollowTheIds()
{
    // Names in the order of the ids, not of the lists; unknown ids add nothing.
    DialogScheduling own;
    // This dialog has neither engine nor database; it gets handmade entries, so the order of the
    // ids is exactly the one written here.
    BraxelSchedule cams;
    cams.isMon = true;
    cams.scheduleObject = BraxelSchedule::ObjectDevices;
    cams.sid = 1;
    BraxelSchedule groups = cams;
    groups.scheduleObject = BraxelSchedule::ObjectGroups;
    groups.sid = 2;
    // For the first entry the ids 3, 77, 1 give "Three , One": 77 is unknown and skipped, and One
    // comes last although it is first in the device list. The second gives "G20 , G10" from 20,
    // 10, 30 in the same way.
    own.setScheduleList({{cams, {3, 77, 1}}, {groups, {20, 10, 30}}},
                        {group(10, QStringLiteral("G10")), group(20, QStringLiteral("G20"))},
                        {camera(1, QStringLiteral("One"), QStringLiteral("10.0.0.1"), QString()),
                         camera(3, QStringLiteral("Three"), QStringLiteral("10.0.0.3"), QString())});
    own.initTable();
    QCOMPARE(own.getTable()->item(0, 4)->text(), QStringLiteral("Three , One"));
    QCOMPARE(own.getTable()->item(0, 5)->text(), QString());
    QCOMPARE(own.getTable()->item(1, 5)->text(), QStringLiteral("G20 , G10"));
    QCOMPARE(own.getTable()->item(1, 4)->text(), QString());
}

void TstScheduleList::filterLineValidator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("plain") << "Lobby cam 2" << true;
    // 32 is the longest text allowed and 33 the first one refused, so the two rows pin the limit
    // from both sides.
    QTest::newRow("32 characters") << QString(32, QLatin1Char('a')) << true;
    QTest::newRow("33 characters") << QString(33, QLatin1Char('a')) << false;
    for (const char *bad : {"a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b"})
        QTest::newRow(bad) << QString::fromLatin1(bad) << false;
}

void TstScheduleList::filterLineValidator()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // validate takes the cursor position by reference and may change it, so it needs a variable
    // and cannot take a literal.
    int pos = 0;
    const QValidator *validator = dialog->getFilterLine()->validator();
    QVERIFY(validator);
    QCOMPARE(validator->validate(text, pos) == QValidator::Acceptable, accepted);
    // Typed as an operator does: refused characters never arrive.
    dialog->getFilterLine()->clear();
    // Each key is judged on its own. For "a/b" the slash is dropped and the line ends as "ab",
    // which differs from the text typed; of 33 letters the first 32 stay.
    QTest::keyClicks(dialog->getFilterLine(), text);
    QCOMPARE(dialog->getFilterLine()->text() == text, accepted);
}

void TstScheduleList::filtering_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("text");
    // Indices are used because Qt Test calls this function before init, when the schedules are not
    // stored yet and have no ids. The test turns them into sids.
    QTest::addColumn<QList<int>>("rows"); // fixture indices
    const QStringList all = {"Repeat", "On Time", "Reboot Time", "Off Time", "Device", "Group", "Enable"};
    QTest::newRow("all, empty") << all << "" << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("device ALL") << QStringList{"Device"} << "ALL" << QList<int>{0, 4};
    QTest::newRow("enable disable") << QStringList{"Enable"} << "disable" << QList<int>{1};
    // Enable is compared as a whole word, so part of "disable" finds nothing. The other columns
    // match on any part of their text, and case does not matter in either kind.
    QTest::newRow("enable disab") << QStringList{"Enable"} << "disab" << QList<int>();
    QTest::newRow("enable ENABLE") << QStringList{"Enable"} << "ENABLE" << QList<int>{0, 2, 3, 4};
    // With no box ticked there is no column to search, so a text matches nothing. An empty text,
    // as in the next row, matches every schedule whatever is ticked.
    QTest::newRow("none ticked, text") << QStringList() << "a" << QList<int>();
    QTest::newRow("none ticked, empty") << QStringList() << "" << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("repeat wed") << QStringList{"Repeat"} << "WED" << QList<int>{1};
    QTest::newRow("repeat every") << QStringList{"Repeat"} << "every" << QList<int>{0};
    // Times as stored, whether the action is on or not.
    QTest::newRow("reboot switched off") << QStringList{"Reboot Time"} << "03:00" << QList<int>{1};
    // Only the On Time column is searched: 08:00 and 06:30 contain a "0". The 22:00 of schedule 1
    // does too, but that is an off time.
    QTest::newRow("on time") << QStringList{"On Time"} << "0" << QList<int>{0, 3};
    QTest::newRow("off time") << QStringList{"Off Time"} << "2" << QList<int>{1, 4};
    QTest::newRow("group") << QStringList{"Group"} << "lobby" << QList<int>{2};
    // One matching column is enough. Schedule 1 is found through its device Lobby, schedule 2
    // through the group "Lobby group".
    QTest::newRow("all, lobby") << all << "lobby" << QList<int>{1, 2};
    QTest::newRow("name with markup") << QStringList{"Device"} << "bold" << QList<int>{3};
}

void TstScheduleList::filtering()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, text);
    QFETCH(QList<int>, rows);
    applyFilter(ticked, text);
    QList<int> expected;
    for (const int index : rows)
        expected << sids.at(index);
    QCOMPARE(shownSids(), expected);
    QCOMPARE(table()->rowCount(), expected.size());
    QCOMPARE(dialog->getComboBoxList().size(), expected.size());
    QCOMPARE(dialog->getEditActionList().size(), expected.size());
    QVERIFY(!dialog->getFilterWidget()->isVisible());
    // The combo boxes have to follow the filtered rows as well; a list still in the old order
    // would switch the wrong schedule.
    for (int row = 0; row < expected.size(); ++row)
        QCOMPARE(dialog->getComboBoxList().at(row)->itemData(0).toInt(), expected.at(row));
    // Ticking boxes alone changes nothing until applied.
    QTest::mouseClick(dialog->getFilterButton(), Qt::LeftButton);
    for (QCheckBox *box : dialog->getFilterWidget()->findChildren<QCheckBox *>())
        box->click();
    QCOMPARE(shownSids(), expected);
    // Return in the filter line applies as well.
    dialog->getFilterLine()->clear();
    // The text is empty now, so all schedules come back although the boxes were just flipped to
    // the opposite of what the row had ticked.
    QTest::keyClick(dialog->getFilterLine(), Qt::Key_Return);
    QCOMPARE(shownSids(), sids);
}

void TstScheduleList::emptyListStillFilters()
{
    // init stored no schedules for this function, so the filter has to cope with a table that has
    // no rows and lists that are empty.
    QCOMPARE(table()->rowCount(), 0);
    QTest::mouseClick(dialog->getFilterButton(), Qt::LeftButton);
    QVERIFY(dialog->getFilterWidget()->isVisible());
    panelBox(QStringLiteral("Group"))->click();
    dialog->getFilterLine()->setText(QStringLiteral("x"));
    named<QPushButton>(dialog->getFilterWidget(), "btnApply")->click();
    QVERIFY(!dialog->getFilterWidget()->isVisible());
    QCOMPARE(table()->rowCount(), 0);
    // The event names the boxes still ticked, sorted by text and joined with "+". Group was
    // unticked above and is therefore absent.
    QCOMPARE(buttonEvents(capture).last(),
             QStringLiteral(
                 "DialogSchedulingFilterApply|Filter_Device+Enable+Off Time+On Time+Reboot Time+Repeat"));
}

void TstScheduleList::panelOpensBelowTheButtonAndCloses()
{
    QFrame *panel = dialog->getFilterWidget();
    QToolButton *button = dialog->getFilterButton();
    QVERIFY(!panel->isVisible());
    QCOMPARE(panel->objectName(), QStringLiteral("filterWidget"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    const bool big = appResolution == 1080;
    QCOMPARE(panel->size(), big ? QSize(222, 324) : QSize(145, 227));
    // The bottom left corner of the button is mapped into the dialog's coordinates, so it can be
    // compared with the panel's position. The next checks want the same x and allow the panel up
    // to 2 pixels below the button.
    const QPoint buttonBottom = button->mapTo(dialog.get(), QPoint(0, button->height()));
    QCOMPARE(panel->x(), buttonBottom.x());
    QVERIFY(panel->y() >= buttonBottom.y() && panel->y() <= buttonBottom.y() + 2);
    QCOMPARE(panel->findChildren<QCheckBox *>().size(), 7);
    QCOMPARE(panel->findChild<QLabel *>()->text(), QStringLiteral("Filter:"));
    // The boxes in the panel's order (Reboot Time between On and Off Time).
    QStringList texts;
    for (QCheckBox *box : panel->findChildren<QCheckBox *>())
        texts << box->text();
    QCOMPARE(texts,
             (QStringList{"Repeat", "On Time", "Reboot Time", "Off Time", "Device", "Group", "Enable"}));

    // Its own boxes and a second click on the button leave it open.
    QTest::mouseClick(panelBox(QStringLiteral("Device")), Qt::LeftButton);
    QVERIFY(panel->isVisible());
    // The map holds the check state by box text and changes with the click itself, before anything
    // is applied.
    QCOMPARE(dialog->getFilterCheckMap().value(QStringLiteral("Device")), int(Qt::Unchecked));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel->isVisible());

    // A click into the table closes it; so does one into the filter line.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!panel->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QTest::mouseClick(dialog->getFilterLine(), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    // And one on a row's combo box.
    QTest::mouseClick(button, Qt::LeftButton);
    // Only the release is sent. A press would open the combo box's own list and put another popup
    // in the way.
    QTest::mouseRelease(dialog->getComboBoxList().at(0), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    // Closing the panel applied nothing.
    QCOMPARE(shownSids(), sids);
}

void TstScheduleList::addThroughTheEditor()
{
    bool ran = false;
    bool closedBySave = false;
    whenEditor(
        [&](DialogDeviceControlSchedule *editor) {
            named<QCheckBox>(editor, "checkBox_EveryDay")->click();
            named<QCheckBox>(editor, "checkBox_OnTime")->click();
            named<QSpinBox>(editor, "spinBox_OnTime_HR")->setValue(7);
            named<QSpinBox>(editor, "spinBox_OnTime_MIN")->setValue(5);
            // Position 1 is Stage because the boxes follow the order in which the cameras were
            // stored.
            editor->getTargetSection()->getDeviceBoxes().at(1)->click(); // Stage
            named<QPushButton>(editor, "btnSave")->click();
            // Read inside the action, directly after Save. Once the click on Add has returned the
            // editor is gone in any case, and who closed it could no longer be told.
            closedBySave = !editor->isVisible();
        },
        &ran);
    dialog->getAddButton()->click();
    QVERIFY(ran);
    QVERIFY(closedBySave);
    // One box was shown, the reminder that belongs to a power-on schedule, and the answerer closed
    // it while Save was still running.
    QCOMPARE(
        answerer->texts(),
        QStringList{"Remind|Make sure all devices are connected via ethernet cable in order to power on."});
    QVERIFY(!dialog->getEditor());

    QCOMPARE(engine->getSchedules().size(), 6);
    const int sid = engine->getSchedules().last().schedule.sid;
    QVERIFY(sid > sids.last());
    // Reads as on at 07:05, no off time, enabled, and target kind 2 for chosen devices.
    QCOMPARE(storedSchedules().last(), QStringLiteral("%1 07:05  1 2").arg(sid));
    QCOMPARE(dialog->getAllList().size(), 6);
    QCOMPARE(table()->rowCount(), 6);
    QCOMPARE(rowText(table(), dialog->getComboBoxList(), 5),
             QStringLiteral("Every day|07:05|-|-|Stage||Enable"));
    QCOMPARE(dialog->getComboBoxList().at(5)->itemData(1).toInt(), sid);
    // Today is Wednesday 07:00: the engine armed the 07:05 power-on.
    QCOMPARE(taskSummary(*engine).filter(QStringLiteral("sid=%1 ").arg(sid)).size(), 1);
}

void TstScheduleList::addedUnderAFilterShowsOnlyWhenItMatches()
{
    applyFilter({QStringLiteral("Device")}, QStringLiteral("stage"));
    QCOMPARE(shownSids(), QList<int>{sids.at(1)});
    // Two schedules are added under the filter "stage". The first targets all devices and shows
    // "All", so it stays hidden; the second targets Stage and appears. Both end up in the full
    // list, which grows from 5 to 7.
    for (const QString &target : {QStringLiteral("rbtnAll"), QStringLiteral("rbtnSelectDevice")}) {
        whenEditor([&](DialogDeviceControlSchedule *editor) {
            named<QCheckBox>(editor, "checkBox_Sun")->click();
            named<QCheckBox>(editor, "checkBox_OffTime")->click();
            if (target == QLatin1String("rbtnAll"))
                named<QRadioButton>(editor, "rbtnAll")->click();
            else
                editor->getTargetSection()->getDeviceBoxes().at(1)->click(); // Stage
            named<QPushButton>(editor, "btnSave")->click();
        });
        // The click returns only after the editor has closed, so the target captured by reference
        // is still the one of this pass.
        dialog->getAddButton()->click();
    }
    QCOMPARE(dialog->getAllList().size(), 7);
    const int added = dialog->getAllList().last().schedule.sid;
    QCOMPARE(shownSids(), (QList<int>{sids.at(1), added}));
    applyFilter({}, QString());
    QCOMPARE(table()->rowCount(), 7);
}

void TstScheduleList::editLeavingTheFilterRemovesItsRow()
{
    applyFilter({QStringLiteral("Device")}, QStringLiteral("Stage"));
    QCOMPARE(shownSids(), QList<int>{sids.at(1)});
    bool ran = false;
    bool storedShown = false;
    whenEditor(
        [&](DialogDeviceControlSchedule *editor) {
            // Collected before anything is changed, to show that the editor opened with the stored
            // values. The 2 asks for the checked devices; it is the same number that the stored
            // rows show for a device schedule.
            storedShown = editor->isEditMode() && named<QCheckBox>(editor, "checkBox_Wed")->isChecked() &&
                          editor->getTargetSection()->checkedIds(2) == QList<int>{camLobby, camStage};
            named<QRadioButton>(editor, "rbtnGroup")->click();
            editor->getTargetSection()->getGroupBoxes().at(0)->click();
            named<QPushButton>(editor, "btnSave")->click();
        },
        &ran);
    // The stored edit takes the row away while its menu still runs the Edit.
    chooseInRow(sids.at(1), QStringLiteral("Edit"), RowMenuDriver::Pick::Click);
    QVERIFY(ran);
    QVERIFY(storedShown);
    QVERIFY(!dialog->getEditor());
    // No longer "Stage": the row went, the entry stays with its new values.
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(dialog->getComboBoxList().size(), 0);
    QCOMPARE(dialog->getAllList().at(1).schedule.groupText, QStringLiteral("Lobby group"));
    // The off time and the disabled state survive the edit, and only the target kind goes from 2
    // to 3. The double blank is the missing on time.
    QCOMPARE(storedSchedules().at(1), QStringLiteral("%1  22:00 0 3").arg(sids.at(1)));

    // An empty text shows all rows again, so the edited schedule is back at its old position 1,
    // which proves that it was hidden and not moved.
    applyFilter({QStringLiteral("Device")}, QString());
    QCOMPARE(rowText(table(), dialog->getComboBoxList(), 1),
             QStringLiteral("Mon. Wed. Fri.|-|-|22:00||Lobby group|Disable"));

    // An edit that still matches updates its row in place.
    applyFilter({QStringLiteral("Repeat")}, QStringLiteral("sat"));
    whenEditor([&](DialogDeviceControlSchedule *editor) {
        // Only the hour changes. The minutes come from the stored 06:30, hence 09:30 in the row
        // below.
        named<QSpinBox>(editor, "spinBox_OnTime_HR")->setValue(9);
        named<QPushButton>(editor, "btnSave")->click();
    });
    chooseInRow(sids.at(3), QStringLiteral("Edit"));
    QCOMPARE(shownSids(), QList<int>{sids.at(3)});
    QCOMPARE(rowText(table(), dialog->getComboBoxList(), 0),
             QStringLiteral("Sat.|09:30|-|-|<b>Bold</b>||Enable"));
}

void TstScheduleList::disableUnderAFilterThenClear()
{
    applyFilter({QStringLiteral("Repeat")}, QStringLiteral("every"));
    QCOMPARE(shownSids(), QList<int>{sids.at(0)});
    QSignalSpy changes(dialog.get(), &DialogScheduling::signalSchdeuleEnableChange);
    // Index 1 is "Disable". Changing the index sends the request to the scheduler, whose write can
    // be read back on the lines below.
    dialog->getComboBoxList().at(0)->setCurrentIndex(1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), sids.at(0));
    QCOMPARE(changes.at(0).at(1).toBool(), false);
    QCOMPARE(storedSchedules().at(0), QStringLiteral("%1 08:00  0 1").arg(sids.at(0)));
    QVERIFY(!engine->getSchedules().at(0).schedule.isEnable);

    // The rows are built anew from the full list when the filter goes. If the change had reached
    // only the filtered row, the first combo box would show "Enable" again.
    applyFilter({}, QString());
    const QList<QComboBox *> &combos = dialog->getComboBoxList();
    QStringList shown;
    for (int row = 0; row < 5; ++row)
        shown << combos.at(row)->currentText();
    QCOMPARE(shown, (QStringList{"Disable", "Disable", "Enable", "Enable", "Enable"}));
    QCOMPARE(rowText(table(), combos, 0), QStringLiteral("Every day|08:00|-|-|All|All|Disable"));
}

void TstScheduleList::deleteAsksFirst()
{
    QSignalSpy modify(dialog.get(), &DialogScheduling::signalModify);
    answerer->setAnswerYes(false);
    chooseInRow(sids.at(2), QStringLiteral("Delete"));
    QCOMPARE(answerer->texts(), QStringList{"Vantiro|Are you sure you want to delete this schedule?"});
    QCOMPARE(modify.count(), 0);
    QCOMPARE(table()->rowCount(), 5);

    // Yes: the row goes when the scheduler's answer arrives, not before; it
    // arrives while the row's own menu still runs the Delete, and the row's
    // widgets go afterwards.
    answerer->setAnswerYes(true);
    int rowsWhenAsked = -1;
    // Called while the question is on screen. It records that the row is still in the table before
    // the answer is given.
    answerer->onShown = [&](const ModalAnswerer::Seen &) { rowsWhenAsked = table()->rowCount(); };
    QSignalSpy finished(engine.get(), &Scheduling::signalModifyFinish);
    // A QPointer turns null when its widget is destroyed, which is how the test sees the deferred
    // deletion without touching the dead button.
    const QPointer<QToolButton> button = dialog->getSettingButtonList().at(2);
    chooseInRow(sids.at(2), QStringLiteral("Delete"), RowMenuDriver::Pick::Click);
    QCOMPARE(rowsWhenAsked, 5);
    QCOMPARE(modify.count(), 1);
    // The first argument tells the kind of change, 2 for a delete; the second carries the
    // schedule, of which the sid is compared.
    QCOMPARE(modify.at(0).at(0).toInt(), 2);
    QCOMPARE(modify.at(0).at(1).value<BraxelSchedule>().sid, sids.at(2));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(shownSids(), (QList<int>{sids.at(0), sids.at(1), sids.at(3), sids.at(4)}));
    QCOMPARE(dialog->getAllList().size(), 4);
    QCOMPARE(dialog->getDeleteActionList().size(), 4);
    QCOMPARE(storedSchedules().size(), 4);
    // The rows below moved up with their widgets.
    QCOMPARE(dialog->getComboBoxList().at(2)->itemData(0).toInt(), sids.at(3));
    // The button is deleted from the event loop after the menu has finished, so this needs a wait,
    // unlike the lists above, which are already up to date.
    QTRY_VERIFY_WITH_TIMEOUT(!button, WaitMs);
    // ... and their menus delete their own schedules.
    chooseInRow(sids.at(3), QStringLiteral("Delete"));
    QCOMPARE(shownSids(), (QList<int>{sids.at(0), sids.at(1), sids.at(4)}));
    QCOMPARE(storedSchedules().size(), 3);
}

// Cancel is the delete question's default, as in the other delete questions:
// Return or Space on the box as it opens deletes nothing.
void TstScheduleList::deleteQuestionDefaultsToCancel_data()
{
    // The enum travels as an int, a type Qt's test data already knows, and is cast back in the
    // test.
    QTest::addColumn<int>("reply");
    QTest::newRow("return") << int(ModalAnswerer::Reply::Return);
    QTest::newRow("space") << int(ModalAnswerer::Reply::Space);
}

void TstScheduleList::deleteQuestionDefaultsToCancel()
{
    QFETCH(int, reply);
    QSignalSpy modify(dialog.get(), &DialogScheduling::signalModify);
    answerer->setReply(ModalAnswerer::Reply(reply));
    chooseInRow(sids.at(1), QStringLiteral("Delete"));
    QCOMPARE(answerer->seen.size(), 1);
    QCOMPARE(answerer->seen.at(0).focus, QStringLiteral("toolButtonCancel"));
    // The key alone has to close the question. Without this check a box that ignored the key would
    // also show no deletion.
    QVERIFY(!answerer->seen.at(0).openAfterKey);
    QCOMPARE(modify.count(), 0);
    QCOMPARE(shownSids(), sids);
    QCOMPARE(storedSchedules().size(), 5);
}

// An added schedule is written with INSERT and an edited one with UPDATE, so each row has the
// statement refused that its own path uses.
void TstScheduleList::refusedChangeKeepsTheEditorOpen_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("operation");
    QTest::newRow("add") << false << "INSERT";
    QTest::newRow("modify") << true << "UPDATE";
}

void TstScheduleList::refusedChangeKeepsTheEditorOpen()
{
    QFETCH(bool, edit);
    QFETCH(QString, operation);
    // From here on the database refuses this statement on the Schedule table, until the editor's
    // action switches it back before the second Save.
    QVERIFY(failWrites(rig, QStringLiteral("Schedule"), operation, true));
    QSignalSpy finish(dialog.get(), &TargetListDialog::signalUpdateFinish);
    const QStringList storedBefore = storedSchedules();
    bool openAfterRefusal = false;
    QStringList boxesAfterRefusal;
    bool ran = false;
    whenEditor(
        [&](DialogDeviceControlSchedule *editor) {
            // A new schedule needs a weekday and a target before it can be saved; the edited one
            // brings both from the database.
            if (!edit) {
                named<QCheckBox>(editor, "checkBox_Thu")->click();
                named<QRadioButton>(editor, "rbtnAll")->click();
            }
            named<QCheckBox>(editor, "checkBox_RebootTime")->click();
            named<QSpinBox>(editor, "spinBox_Reboot_HR")->setValue(5);
            named<QPushButton>(editor, "btnSave")->click();
            openAfterRefusal = editor->isVisible();
            // Copied before the second Save, so the list holds only what the refused attempt
            // showed.
            boxesAfterRefusal = answerer->texts();
            // The database takes it now: a second Save stores it and closes.
            failWrites(rig, QStringLiteral("Schedule"), operation, false);
            named<QPushButton>(editor, "btnSave")->click();
        },
        &ran);
    if (edit)
        chooseInRow(sids.at(1), QStringLiteral("Edit"));
    else
        dialog->getAddButton()->click();
    QVERIFY(ran);
    QVERIFY(openAfterRefusal);
    QCOMPARE(boxesAfterRefusal, QStringList{"Warning|DialogDeviceControlSchedule modify result error."});
    // One finish signal per Save: false for the refused one, which leaves the editor open, then
    // true for the stored one, which closes it.
    QCOMPARE(finish.count(), 2);
    QCOMPARE(finish.at(0).at(0).toBool(), false);
    QCOMPARE(finish.at(1).at(0).toBool(), true);
    QVERIFY(!dialog->getEditor());
    if (edit) {
        QCOMPARE(dialog->getAllList().size(), 5);
        // The stored reboot time was 03:00 but switched off. Ticking the box and setting the hour
        // to 5 gives 05:00, and the remaining columns are as before.
        QCOMPARE(rowText(table(), dialog->getComboBoxList(), 1),
                 QStringLiteral("Mon. Wed. Fri.|-|05:00|22:00|Lobby , Stage||Disable"));
        QCOMPARE(storedSchedules().size(), storedBefore.size());
    } else {
        QCOMPARE(dialog->getAllList().size(), 6);
        QCOMPARE(table()->rowCount(), 6);
        QCOMPARE(storedSchedules().size(), storedBefore.size() + 1);
    }
}

// The question is answered with yes, so the delete does reach the database and is refused there.
// The dialog removes a row only after a positive answer, which is why the lists stay complete.
void TstScheduleList::refusedDeleteKeepsTheRow()
{
    QVERIFY(failWrites(rig, QStringLiteral("Schedule"), QStringLiteral("DELETE"), true));
    QSignalSpy finish(dialog.get(), &TargetListDialog::signalUpdateFinish);
    chooseInRow(sids.at(0), QStringLiteral("Delete"), RowMenuDriver::Pick::Click);
    QCOMPARE(answerer->seen.size(), 1);
    QCOMPARE(finish.count(), 1);
    QCOMPARE(finish.at(0).at(0).toBool(), false);
    QCOMPARE(shownSids(), sids);
    QCOMPARE(dialog->getAllList().size(), 5);
    QCOMPARE(storedSchedules().size(), 5);
}

void TstScheduleList::refusedEnableRestoresTheCombo()
{
    QVERIFY(failWrites(rig, QStringLiteral("Schedule"), QStringLiteral("UPDATE"), true));
    QSignalSpy changes(dialog.get(), &DialogScheduling::signalSchdeuleEnableChange);
    QComboBox *combo = dialog->getComboBoxList().at(1);
    QCOMPARE(combo->currentIndex(), 1);
    // The refusal comes back inside this call, so the next line already sees the index restored.
    combo->setCurrentIndex(0);
    // Back to the stored "Disable", without a second request.
    QCOMPARE(combo->currentIndex(), 1);
    // Putting the combo box back changes its index once more. A count of 1 shows that this step
    // does not send a request of its own.
    QCOMPARE(changes.count(), 1);
    QVERIFY(!dialog->getAllList().at(1).schedule.isEnable);
    QVERIFY(!engine->getSchedules().at(1).schedule.isEnable);
    // Once the database takes it, the same pick goes through.
    QVERIFY(failWrites(rig, QStringLiteral("Schedule"), QStringLiteral("UPDATE"), false));
    combo->setCurrentIndex(0);
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(dialog->getAllList().at(1).schedule.isEnable);
}

void TstScheduleList::staleRowActionsDoNothing()
{
    QSignalSpy modify(dialog.get(), &DialogScheduling::signalModify);
    // An editor or question that opened anyway is closed so the test goes on.
    int opened = 0;
    // No class name is given, so this catches any modal window, editor or question alike. Without
    // it a window opened by mistake would block the test for good.
    whenModal([&](QWidget *modal) {
        ++opened;
        modal->close();
    });
    const int sid = sids.at(0);
    // The action now names a sid that no schedule has, as if its schedule had gone while the menu
    // was open. The dialog has to look the sid up and do nothing when it is not found.
    dialog->getEditActionList().at(0)->setData(9999);
    chooseInRow(sid, QStringLiteral("Edit"));
    dialog->getDeleteActionList().at(0)->setData(9999);
    chooseInRow(sid, QStringLiteral("Delete"), RowMenuDriver::Pick::Click);
    // Leaves time for a window that would open from the event loop and not directly from the menu.
    QTest::qWait(100);
    QCOMPARE(opened, 0);
    QVERIFY(answerer->seen.isEmpty());
    QCOMPARE(modify.count(), 0);
    QCOMPARE(table()->rowCount(), 5);
    // The safety net is still armed: a modal of the test's own takes it down.
    QWidget probe;
    probe.setWindowModality(Qt::ApplicationModal);
    probe.show();
    QTRY_VERIFY_WITH_TIMEOUT(opened == 1, WaitMs);
}

void TstScheduleList::deviceNoticesReachDialogAndEditor()
{
    PTZDevice moved = dialog->getDeviceList()->at(1);
    QCOMPARE(moved.did, camStage);
    moved.cameraIP = QStringLiteral("10.7.7.7");
    moved.cameraName = QStringLiteral("Stage renamed");
    MsgStruct msg;
    msg.msgType = 3;
    msg.subMsgType = DeviceChangeList::ChangeCameraIP;
    msg.data = &moved;
    dialog->updateDevice(msg);
    QCOMPARE(dialog->getDeviceList()->at(1).cameraIP, QStringLiteral("10.7.7.7"));
    // The notice speaks only of the address, yet the new name arrives too: the dialog replaces its
    // whole copy of the device, not the single field.
    QCOMPARE(dialog->getDeviceList()->at(1).cameraName, QStringLiteral("Stage renamed"));
    // Display texts already made stay until the schedule is saved again.
    QCOMPARE(table()->item(1, 4)->text(), QStringLiteral("Lobby , Stage"));
    // A device the copy does not hold changes nothing.
    PTZDevice stranger = moved;
    stranger.did = 4242;
    msg.data = &stranger;
    dialog->updateDevice(msg);
    QCOMPARE(dialog->getDeviceList()->size(), 3);

    // With the editor open: a status change leaves its table alone; a MAC
    // change refills it (hand marks go, the new MAC shows).
    bool markKeptAfterStatus = false;
    bool markKeptAfterMac = true;
    QString macShown;
    whenEditor([&](DialogDeviceControlSchedule *editor) {
        // The mark is set by hand and saved nowhere, so a refill of the table loses it. That makes
        // it a probe for whether a refill took place.
        editor->getTargetSection()->getDeviceBoxes().at(0)->click();
        PTZDevice lobby = dialog->getDeviceList()->at(0);
        lobby.status = 2;
        MsgStruct notice;
        notice.msgType = 3;
        notice.subMsgType = DeviceChangeList::ChangeStatus;
        notice.data = &lobby;
        dialog->updateDevice(notice);
        markKeptAfterStatus = editor->getTargetSection()->getDeviceBoxes().at(0)->isChecked();
        lobby.cameraMAC = QStringLiteral("AA:BB:CC:DD:EE:FF");
        notice.subMsgType = DeviceChangeList::ChangeCameraMAC;
        dialog->updateDevice(notice);
        markKeptAfterMac = editor->getTargetSection()->getDeviceBoxes().at(0)->isChecked();
        macShown = named<QTableWidget>(editor, "tableWidget_Device")->item(0, 3)->text();
        editor->close();
    });
    dialog->getAddButton()->click();
    QVERIFY(markKeptAfterStatus);
    QVERIFY(!markKeptAfterMac);
    QCOMPARE(macShown, QStringLiteral("AA:BB:CC:DD:EE:FF"));
    // The status sent while the editor was open is still in the dialog's copy after the later MAC
    // notice.
    QCOMPARE(dialog->getDeviceList()->at(0).status, 2);
}

void TstScheduleList::showSchedulingDialogRunsModally()
{
    // The run below makes its own dialog; the fixture's is not connected to notices.
    dialog.reset();
    // The action only collects values, and the checks follow after the run. A failed check inside
    // the action would leave just the action, with the modal list still open and the test stuck in
    // it.
    struct Seen
    {
        int rows = -1;
        bool copies = false;
        QString editorIpAfterMove;
        bool statusDelivered = false;
        bool markKeptAfterStatus = false;
        QString deviceAfterStatus;
        bool addressDelivered = false;
        int rowsAfterDisable = -1;
    } seen;
    bool ran = false;
    whenModal(
        [&](QWidget *modal) {
            ran = true;
            auto *list = qobject_cast<DialogScheduling *>(modal);
            // Also checks that the engine already reports this dialog as its own while it runs. On
            // a mismatch the window is closed, so that showSchedulingDialog returns and the checks
            // below fail on the starting values.
            if (!list || engine->getSchedulingDialog() != list) {
                modal->close();
                return;
            }
            seen.rows = list->getTable()->rowCount();
            seen.copies = list->getDeviceList() != nullptr && list->getDeviceList()->size() == 3 &&
                          list->getGroupList()->size() == 1;
            // Switching goes through the scheduler.
            list->getComboBoxList().at(0)->setCurrentIndex(1);
            seen.rowsAfterDisable = list->getTable()->rowCount();

            whenEditor([&](DialogDeviceControlSchedule *editor) {
                QTableWidget *cameras = named<QTableWidget>(editor, "tableWidget_Device");
                editor->getTargetSection()->getDeviceBoxes().at(0)->click();
                // A status change updates the copy only.
                PTZDevice lobby;
                rig.model()->getPTZDeviceData(camLobby, lobby);
                lobby.status = 2;
                // This notice goes through the real bus and arrives from the event loop, so the
                // test has to wait for it; the direct updateDevice calls in the previous test did
                // not need that.
                postDevice(3, DeviceChangeList::ChangeStatus, lobby);
                seen.statusDelivered =
                    QTest::qWaitFor([&] { return list->getDeviceList()->at(0).status == 2; }, WaitMs);
                seen.markKeptAfterStatus = editor->getTargetSection()->getDeviceBoxes().at(0)->isChecked();
                // An address change refills the editor's camera table.
                lobby.cameraIP = QStringLiteral("10.8.8.8");
                // Two kinds of change are combined in one notice. The address part has to be
                // noticed although the status part alone would leave the editor's table as it is.
                postDevice(3, DeviceChangeList::ChangeCameraIP | DeviceChangeList::ChangeStatus, lobby);
                seen.addressDelivered = QTest::qWaitFor(
                    [&] {
                        // The label is fetched again on each poll, because a refill can replace
                        // the cell's widget. A pointer taken earlier could be dangling, and the
                        // cell may be empty in between.
                        auto *ip = qobject_cast<QLabel *>(cameras->cellWidget(0, 2));
                        return ip && ip->text() == QLatin1String("10.8.8.8");
                    },
                    WaitMs);
                auto *ip = qobject_cast<QLabel *>(cameras->cellWidget(0, 2));
                seen.editorIpAfterMove = ip ? ip->text() : QString();
                editor->close();
            });
            // Returns after the nested editor has closed; only then is the list itself closed,
            // which ends the modal run started below.
            list->getAddButton()->click();
            list->close();
        },
        "DialogScheduling");
    // Blocks until the action above closes the list, so everything in seen is final when the
    // checks start.
    engine->showSchedulingDialog(rig.model()->getPTZGroupList(), rig.model()->getPTZDeviceList());
    QVERIFY(ran);
    QCOMPARE(seen.rows, 5);
    QVERIFY(seen.copies);
    QCOMPARE(seen.rowsAfterDisable, 5);
    QVERIFY(seen.statusDelivered);
    QVERIFY(seen.markKeptAfterStatus);
    QVERIFY(seen.addressDelivered);
    QCOMPARE(seen.editorIpAfterMove, QStringLiteral("10.8.8.8"));
    // The engine has to drop its pointer when the run ends, otherwise the notice posted further
    // down would go to a dialog that no longer exists.
    QVERIFY(!engine->getSchedulingDialog());
    QVERIFY(!engine->getSchedules().at(0).schedule.isEnable);
    QCOMPARE(storedSchedules().at(0), QStringLiteral("%1 08:00  0 1").arg(sids.at(0)));
    // A notice after the run reaches no dialog (and does not crash).
    PTZDevice lobby;
    rig.model()->getPTZDeviceData(camLobby, lobby);
    QVERIFY(postDevice(3, DeviceChangeList::ChangeCameraIP, lobby));
    QTest::qWait(50);
}

void TstScheduleList::usageEvents()
{
    QTest::mouseClick(dialog->getFilterButton(), Qt::LeftButton);
    // Unticks two boxes and thereby leaves five for the first apply event; the last applyFilter
    // ticks them again and gets all seven into its event.
    panelBox(QStringLiteral("Group"))->click();
    panelBox(QStringLiteral("On Time"))->click();
    named<QPushButton>(dialog->getFilterWidget(), "btnApply")->click();
    emit dialog->getFilterLine()->editingFinished();
    // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the
    // signal is emitted by hand. Index 1 is logged as Enable_false and index 0 as Enable_true.
    emit dialog->getComboBoxList().at(2)->activated(1);
    emit dialog->getComboBoxList().at(2)->activated(0);
    QStringList eventsWhenAsked;
    answerer->setAnswerYes(false);
    // Takes the events while the question is still open. The check at the end uses them to show
    // that Delete is logged when it is chosen, not when it is confirmed; here the answer is even
    // no.
    answerer->onShown = [&](const ModalAnswerer::Seen &) { eventsWhenAsked = buttonEvents(capture); };
    chooseInRow(sids.at(0), QStringLiteral("Delete"));
    whenEditor([](DialogDeviceControlSchedule *editor) { editor->close(); });
    chooseInRow(sids.at(0), QStringLiteral("Edit"));
    whenEditor([](DialogDeviceControlSchedule *editor) { editor->close(); });
    dialog->getAddButton()->click();
    applyFilter({QStringLiteral("Repeat"), QStringLiteral("On Time"), QStringLiteral("Reboot Time"),
                 QStringLiteral("Off Time"), QStringLiteral("Device"), QStringLiteral("Group"),
                 QStringLiteral("Enable")},
                QString());

    const QStringList expected = {
        "DialogSchedulingFilter",
        "DialogSchedulingFilterApply|Filter_Device+Enable+Off Time+Reboot Time+Repeat",
        "DialogSchedulingFilterEdit",
        "DialogSchedulingEnable|Enable_false",
        "DialogSchedulingEnable|Enable_true",
        "DialogSchedulingDelete",
        "DialogSchedulingEdit",
        "DialogSchedulingAddSchedule",
        "DialogSchedulingFilter",
        "DialogSchedulingFilterApply|Filter_Device+Enable+Group+Off Time+On Time+Reboot Time+Repeat"};
    QStringList events = buttonEvents(capture);
    // Editors send their own events; only the list's are compared here.
    events = events.filter(QRegularExpression(QStringLiteral("^DialogScheduling")));
    QCOMPARE(events, expected);
    QCOMPARE(eventsWhenAsked.filter(QRegularExpression(QStringLiteral("^DialogScheduling"))).last(),
             QStringLiteral("DialogSchedulingDelete"));
}

// QTEST_MAIN supplies the main function with an application object. The moc file has to be
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TstScheduleList)
#include "tst_schedulelist.moc"
