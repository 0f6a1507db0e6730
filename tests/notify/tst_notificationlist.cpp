// The notification rule list offscreen, in both layouts, connected to the real
// notification engine over a SQLite file in the test's HOME: the display texts
// (vanished devices, names holding markup), the filter panel and matching,
// adding, editing, deleting and switching rules through the editor and the
// engine, results the database refused, stale row actions, tooltips, device
// notices from the real bus, the modal run of
// SystemNotification::showNotificationDialog, and the usage events. Edit and
// Delete are chosen in the row's "•••" menu by key or click; message boxes,
// questions (by a click on their buttons, or a key) and editors are answered
// from timers.
#include "NotifyDialogKit.h"
#include "NotifyTestKit.h"

#include <RowMenuDriver.h>

#include <AppGlobals.h>
#include <BraxelNotification.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <DialogSysNotiEmail.h>
#include <DialogSystemNotiModify.h>
#include <DialogSystemNotification.h>
#include <FirmwareCheckObj.h>
#include <MsgStruct.h>
#include <MsgUtil.h>
#include <SendEmail.h>
#include <SystemNotification.h>
#include <TableUtil.h>
#include <TargetSection.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace NotifyDialogKit;
using namespace NotifyTestKit;

namespace {
// Looks the child up by object name through the whole widget tree below parent and returns null
// when none has that name and type. Callers use the result at once, so a renamed widget ends the
// run with a crash, not a failed check.
template<class T> T *named(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// With NOTIFY_GRAB_DIR set, saves a picture of the widget there (to look at).
void grabIfAsked(QWidget *widget, const QString &name)
{
    if (!qEnvironmentVariableIsSet("NOTIFY_GRAB_DIR"))
        return;
    // The layout goes into the file name so that the second run of a case does not overwrite the
    // picture of the first: "list" becomes list_1080.png and list_720.png.
    widget->grab().save(
        QStringLiteral("%1/%2_%3.png").arg(qEnvironmentVariable("NOTIFY_GRAB_DIR"), name).arg(appResolution));
}

// Builds a rule without a sid; storeRule hands that back. notifyEnum picks the kind of target, as
// storeFixture uses it: 1 stands for everything and takes no ids, 2 goes with device ids, 3 with
// group ids. The ids are not part of the rule and are passed to storeRule beside it.
BraxelNotification rule(int notifyEnum, bool enable, const QStringList &mails = {QStringLiteral("a@b.com")})
{
    BraxelNotification noti;
    noti.notifyEnum = notifyEnum;
    noti.isEnable = enable;
    noti.isFirmwareNotify = true;
    noti.EMail = mails;
    return noti;
}
} // namespace

// Qt Test makes one object of this class for the whole run. The rig and the log capture last as
// long as that object, while init() builds a new engine, dialog, answerer and statistics for each
// case and data row, and cleanup() drops them. A request made in the dialog goes to the engine by
// signal, the engine writes it to the rig's database, and its answer updates the dialog, so cases
// can compare the shown rows, the engine's rules and the stored rows.
class TstNotificationList : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Shared by the cases, so what one of them changes in it has to be undone in cleanup() or by
    // the reset in init().
    ModelRig rig;
    // The engine gets its time from here through timing(). The clock is a plain member, so it
    // outlives the engine that uses it.
    ManualClock clock;
    std::unique_ptr<StatsRig> stats;
    std::unique_ptr<SystemNotification> engine;
    // Empty in emptyList until the case builds its own, and dropped by the two cases that let the
    // engine open a dialog. table(), shownSids() and the helpers built on them need it to be set.
    std::unique_ptr<DialogSystemNotification> dialog;
    std::unique_ptr<ModalAnswerer> answerer;
    // Ids written by storeFixture() for the current case. init() does not set them back to -1, so
    // in emptyList, which stores no fixture, they hold the values of an earlier case.
    int camLobby = -1;
    int camStage = -1;
    int camBold = -1;
    int ndi = -1;
    int groupHall = -1;
    int groupRoof = -1;
    int sidAll = -1;
    int sidTwo = -1;
    int sidHall = -1;
    int sidBold = -1;

    QTableWidget *table() const { return dialog->getTable(); }
    // The sids in row order. This rests on the show list and the table rows running in parallel,
    // which formAndTable checks through the sid each combo box carries.
    QList<int> shownSids() const
    {
        QList<int> result;
        for (const NotificationEntry &e : dialog->getShowList())
            result << e.noti.sid;
        return result;
    }
    // Gives -1 for a rule that the filter hides or that is gone, so a caller that indexes a list
    // with it must know the rule is shown.
    int rowOf(int sid) const { return shownSids().indexOf(sid); }
    // Chooses entry in the "•••" menu of the rule's row, as the operator does.
    bool chooseInRow(int sid, const QString &entry, RowMenuDriver::Pick pick = RowMenuDriver::Pick::Keys)
    {
        // A hidden or deleted rule makes this return false, so the caller's QVERIFY fails instead
        // of at(-1) stopping the program.
        const int row = rowOf(sid);
        return row >= 0 && RowMenuDriver::choose(dialog->getSettingButtonList().at(row), entry, pick);
    }
    // One row as "Device|Group|Enable".
    QString rowText(int row) const
    {
        // The first two columns are table items; the Enable text has to come from the row's combo
        // box. An empty column leaves its place empty, as in "|Foyer|Disable".
        return table()->item(row, 0)->text() + QLatin1Char('|') + table()->item(row, 1)->text() +
               QLatin1Char('|') + dialog->getComboBoxList().at(row)->currentText();
    }
    // Reads the database directly, past the engine and the dialog, so a check shows what was
    // really stored: "1" for on, "0" for off and "none" once the rule's row is deleted.
    QString storedEnable(int sid)
    {
        const QVariantList values =
            rig.column(QStringLiteral("SELECT isEnable FROM SystemNotification WHERE sid = ?"), {sid});
        return values.isEmpty() ? QStringLiteral("none") : values.first().toString();
    }
    // reset() is given the new engine already built, so an old one would still be alive while the
    // new one starts. toolTips drops the old engine first for that reason.
    void startEngine() { engine.reset(new SystemNotification(rig.db(), clock.timing())); }
    void storeFixture();
    // The dialog over the engine's rules, connected as showNotificationDialog connects it, shown.
    void openDialog();
    // Finds a filter box by its visible text, which is the column's header text. Returns null when
    // no box has it.
    QCheckBox *panelBox(const QString &text) const
    {
        for (QCheckBox *box : dialog->getFilterWidget()->findChildren<QCheckBox *>()) {
            if (box->text() == text)
                return box;
        }
        return nullptr;
    }
    // Ticks exactly these filter boxes (by text), types the text and applies.
    void applyFilter(const QStringList &ticked, const QString &text)
    {
        // Also works with the panel already open, which is how formAndTable reaches it: after this
        // click the panel has to be visible either way.
        QTest::mouseClick(dialog->getFilterButton(), Qt::LeftButton);
        // A failed check in a helper leaves the helper alone and the case runs on, so later
        // failures of the same case may only follow from this one.
        QVERIFY(dialog->getFilterWidget()->isVisible());
        for (QCheckBox *box : dialog->getFilterWidget()->findChildren<QCheckBox *>()) {
            // click() toggles, so it is sent just to the boxes whose state differs from the wanted
            // one. With the three boxes ticked and {"Device"} asked for, Group and Enable are
            // clicked and Device is left alone.
            if (box->isChecked() != ticked.contains(box->text()))
                box->click();
        }
        dialog->getFilterLine()->setText(text);
        // The new ticks and text count from here on; until Apply the table keeps its rows.
        named<QPushButton>(dialog->getFilterWidget(), "btnApply")->click();
        QVERIFY(!dialog->getFilterWidget()->isVisible());
    }
    void resetFilter()
    {
        // An empty text matches each rule, so the ticks would not matter for the rows. They are
        // put back too, because a later applyFilter and the usage events start from them.
        applyFilter({QStringLiteral("Device"), QStringLiteral("Group"), QStringLiteral("Enable")}, QString());
    }
    // Runs the editor of the next Edit or Add through action.
    static void whenEditor(std::function<void(DialogSystemNotiModify *)> action, bool *ran)
    {
        *ran = false;
        // Must be called before the click that opens the editor. The editor runs an event loop of
        // its own, so that click returns only after action has closed the editor, by Save, Cancel
        // or close(). The flag lets the case tell an editor that never opened from one that
        // behaved.
        whenModal(
            [action, ran](QWidget *modal) {
                *ran = true;
                // The cast is unchecked; it relies on the name passed to whenModal below letting
                // no other dialog through.
                action(static_cast<DialogSystemNotiModify *>(modal));
            },
            "DialogSystemNotiModify");
    }
    static void setRecipients(DialogSystemNotiModify *editor, const QString &line)
    {
        // Armed first, because the click at the end of this function opens the recipient dialog
        // and does not return until that is closed. By the time setRecipients returns, the editor
        // has its addresses.
        whenModal(
            [line](QWidget *modal) {
                modal->findChild<QLineEdit *>(QStringLiteral("lineEditMail"))->setText(line);
                modal->findChild<QToolButton *>(QStringLiteral("toolButtonOK"))->click();
            },
            "DialogSysNotiEmail");
        named<QPushButton>(editor, "btnSettingEmail")->click();
    }
    static QCheckBox *deviceBox(DialogSystemNotiModify *editor, int did)
    {
        // The shown devices and their check boxes are two lists with the same index. A device
        // missing from the editor gives null, which callers here do not test for.
        const TargetSection *targets = editor->getTargetSection();
        for (int i = 0; i < targets->getShownDevices().size(); ++i) {
            if (targets->getShownDevices().at(i).did == did)
                return targets->getDeviceBoxes().at(i);
        }
        return nullptr;
    }

private slots:
    void initTestCase_data()
    {
        // A data function for initTestCase is global: the whole set of cases runs once per row,
        // and a case reads the value with QFETCH_GLOBAL. A case with its own table is multiplied
        // by it, so the ten rows of filtering make twenty runs.
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }

    void initTestCase()
    {
        initApplication();
        capture.attach();
        // If this fails, Qt Test runs none of the cases.
        QVERIFY(rig.open());
    }

    void cleanupTestCase() { rig.close(); }

    // Runs before each case and each of its data rows. The order matters: layout, settings and
    // database first, then the fixture, then the engine that reads the rules, then the dialog that
    // is given them.
    void init()
    {
        QFETCH_GLOBAL(int, resolution);
        // Has to be set before a dialog is built, because column widths, row heights and the panel
        // size follow from it.
        appResolution = resolution;
        // Removed before the two settings below are written, so that a value left by an earlier
        // case, such as the relay of mailRelayWarnedOnce, does not carry over.
        QFile::remove(Util::getSystemSettingPath());
        QVERIFY(rig.reset());
        // The day has to be the same as the one written below for the firmware check, or that
        // check would count as still to do.
        clock.set(at(QStringLiteral("2024-03-05T15:07:00")));
        // Today's firmware check is done: these cases are about the dialogs.
        Util::writeSettingString(FirmwareCheckObj::settingsGroup(), FirmwareCheckObj::settingsKey(),
                                 QStringLiteral("2024-03-05"));
        // A mail relay is set: these cases are about the dialogs (mailRelayWarnedOnce sets its own).
        Util::writeSettingString(SendEmail::relayUrlGroup(), SendEmail::relayUrlKey(),
                                 QStringLiteral("https://127.0.0.1:9"));
        stats.reset(new StatsRig);
        answerer.reset(new ModalAnswerer);
        // The default for the cases; deleteQuestionDefaultsToCancel replaces it with a key press.
        answerer->setReply(ModalAnswerer::Reply::Click);
        // emptyList needs an engine without rules and a dialog without groups or devices, so it
        // gets no fixture and opens the dialog itself.
        if (QString(QTest::currentTestFunction()) != QLatin1String("emptyList")) {
            storeFixture();
            startEngine();
            openDialog();
        } else {
            startEngine();
        }
        // Comes last, so that buttonEvents() in a case sees what the case did and nothing from the
        // set-up.
        capture.clear();
    }

    void cleanup()
    {
        // Runs after a failed case too. refusedAddKeepsEditor and refusedEnableRestoresCombo leave
        // the refusal switched on and rely on this, since the rig is shared with the next case.
        rig.failWrites(QStringLiteral("SystemNotification"), false);
        rig.failWrites(QStringLiteral("SysNotiDeviceMap"), false);
        // The dialog goes before the engine it is connected to, and the answerer goes after both,
        // so a box that opens while they close is still answered.
        dialog.reset();
        engine.reset();
        answerer.reset();
        stats.reset();
        appResolution = 1080;
    }

    // Qt Test runs the slots in the order they are declared here. A slot ending in _data is no
    // case of its own; it fills the table for the case of that name.
    void formAndTable();
    void displayTexts();
    void emptyList();
    void filtering_data();
    void filtering();
    void panelOpensAndCloses();
    void toolTips();
    void addThroughEditor();
    void refusedAddKeepsEditor();
    void editLeavingFilter();
    void disableUnderFilter();
    void refusedEnableRestoresCombo();
    void mailRelayWarnedOnce_data();
    void mailRelayWarnedOnce();
    void deleteAsksFirst();
    void deleteQuestionDefaultsToCancel_data();
    void deleteQuestionDefaultsToCancel();
    void staleActionsDoNothing();
    void usageEvents();
    void deviceNotices();
    void showNotificationDialogRunsModally();
    void keysActOnTheHighlightedRow();
};

// Stores three cameras, an NDI source, two groups and four rules that between them cover the
// target kinds: everything, devices, a group, and devices of which one does not exist. It must run
// before the engine starts, which is how the engine comes to know the rules.
void TstNotificationList::storeFixture()
{
    camLobby = rig.addCamera(QStringLiteral("Lobby"), QStringLiteral("10.1.0.1"));
    camStage = rig.addCamera(QStringLiteral("Stage"), QStringLiteral("10.1.0.2"));
    // The name holds markup on purpose for the display, filter and tooltip cases: it has to appear
    // with its angle brackets, not in bold.
    camBold = rig.addCamera(QStringLiteral("<b>Bold</b>"), QStringLiteral("10.1.0.3"));
    ndi = rig.addNdiSource(QStringLiteral("NdiFeed"));
    QVERIFY(camLobby > 0 && camStage > 0 && camBold > 0 && ndi > 0);
    groupHall = rig.addGroup(QStringLiteral("Foyer"), {camLobby, camStage});
    groupRoof = rig.addGroup(QStringLiteral("Roof<i>"), {camBold});
    QVERIFY(groupHall > 0 && groupRoof > 0);
    sidAll = rig.storeRule(rule(1, true));
    // The ids are given as Stage, Lobby, but the engine reads them back in id order, so
    // displayTexts expects "Lobby , Stage".
    sidTwo = rig.storeRule(rule(2, true), {camStage, camLobby});
    // The one rule that is off. The filter text "DISABLE" therefore finds this rule alone, and
    // "enable" finds the other three.
    sidHall = rig.storeRule(rule(3, false), {groupHall});
    // A rule whose second device vanished from the model.
    sidBold = rig.storeRule(rule(2, true), {camBold, 999});
    QVERIFY(sidAll > 0 && sidTwo > 0 && sidHall > 0 && sidBold > 0);
}

void TstNotificationList::openDialog()
{
    DataHandler *model = rig.model();
    dialog.reset(new DialogSystemNotification(engine->getRules(), model->getPTZGroupList(),
                                              model->getPTZDeviceList(), nullptr));
    // Two connections carry requests to the engine and two bring its results back. Both objects
    // live in one thread, so the calls are direct: when a combo box change or a delete returns,
    // the rule is already stored or refused and the dialog has been told. Cases read the database
    // straight after the action because of this.
    connect(dialog.get(), &DialogSystemNotification::signalModify, engine.get(),
            &SystemNotification::handleNotiModify);
    connect(dialog.get(), &TargetListDialog::signalSchdeuleEnableChange, engine.get(),
            &SystemNotification::handleNotiEnableChange);
    connect(engine.get(), &SystemNotification::signalModifyFinish, dialog.get(),
            &DialogSystemNotification::handleModifyFinish);
    connect(engine.get(), &SystemNotification::signalEnableChangeFinish, dialog.get(),
            &DialogSystemNotification::handleEnableChangeFinish);
    dialog->show();
    // The cases send real mouse clicks and ask isVisible(), which need a window that is on the
    // (offscreen) screen.
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
}

void TstNotificationList::formAndTable()
{
    QFETCH_GLOBAL(int, resolution);
    QCOMPARE(dialog->getTitle()->text(), QStringLiteral("System Notifications"));
    QCOMPARE(dialog->getAddButton()->objectName(), QStringLiteral("btnAddNoti"));
    // Tab reaches it; a click leaves the focus where it was.
    QCOMPARE(dialog->getAddButton()->focusPolicy(), Qt::TabFocus);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("System Notifications"));
    QCOMPARE(dialog->getFilterLine()->placeholderText(), QStringLiteral("Search"));
    QCOMPARE(dialog->getFilterLine()->maxLength(), 32);
    QCOMPARE(table()->columnCount(), 4);
    QStringList headers;
    for (int column = 0; column < 4; ++column)
        headers << table()->horizontalHeaderItem(column)->text();
    QCOMPARE(headers, (QStringList{"Device", "Group", "Enable", ""}));
    // The three text columns have fixed widths per layout. The fourth column, without a header,
    // holds the row menu button and is not measured here.
    const QList<int> widths = resolution == 1080 ? QList<int>{200, 200, 200} : QList<int>{140, 140, 140};
    for (int column = 0; column < 3; ++column)
        QCOMPARE(table()->columnWidth(column), widths.at(column));
    QCOMPARE(table()->rowHeight(0), resolution == 1080 ? 60 : 37);
    // Without mouse tracking the viewport gets move events only while a button is held down, and a
    // tooltip would not go away as the pointer moves; toolTips tests that part.
    QVERIFY(table()->viewport()->hasMouseTracking());

    // One delegate for every Enable combo box, which carries the row's sid.
    QCOMPARE(dialog->getComboBoxList().size(), 4);
    for (int row = 0; row < 4; ++row) {
        QComboBox *combo = dialog->getComboBoxList().at(row);
        QCOMPARE(combo->itemDelegate(), static_cast<QAbstractItemDelegate *>(dialog->getComboDelegate()));
        // Both entries of the combo box carry the sid, so it can be read whichever of them is
        // current.
        QCOMPARE(combo->itemData(0, Qt::UserRole).toInt(), shownSids().at(row));
        QCOMPARE(combo->itemData(1, Qt::UserRole).toInt(), shownSids().at(row));
        QCOMPARE(dialog->getSettingButtonList().at(row)->objectName(), QStringLiteral("settings%1").arg(row));
        QCOMPARE(dialog->getEditActionList().at(row)->text(), QStringLiteral("Edit"));
        // The action keeps the sid and not the row number, so it still means the same rule after
        // rows above it are gone; deleteAsksFirst relies on that.
        QCOMPARE(dialog->getDeleteActionList().at(row)->data().toInt(), shownSids().at(row));
    }
    // The filter panel's boxes in column order, all ticked.
    QStringList boxes;
    // findChildren returns the boxes in the order they were added to the panel, so this comparison
    // also fixes their order.
    for (QCheckBox *box : dialog->getFilterWidget()->findChildren<QCheckBox *>()) {
        QVERIFY(box->isChecked());
        boxes << box->text();
    }
    QCOMPARE(boxes, (QStringList{"Device", "Group", "Enable"}));
    grabIfAsked(dialog.get(), QStringLiteral("list"));
    QTest::mouseClick(dialog->getFilterButton(), Qt::LeftButton);
    grabIfAsked(dialog.get(), QStringLiteral("list_panel"));
    // A refill keeps the shared delegate.
    resetFilter();
    QCOMPARE(dialog->getComboBoxList().at(2)->itemDelegate(),
             static_cast<QAbstractItemDelegate *>(dialog->getComboDelegate()));
}

void TstNotificationList::displayTexts()
{
    QCOMPARE(shownSids(), (QList<int>{sidAll, sidTwo, sidHall, sidBold}));
    QCOMPARE(rowText(0), QStringLiteral("All|All|Enable"));
    // Names in the rule's id order (as the engine read them back); a vanished
    // device is left out.
    QCOMPARE(dialog->getAllList().at(1).ids, (QList<int>{camLobby, camStage}));
    QCOMPARE(rowText(1), QStringLiteral("Lobby , Stage||Enable"));
    QCOMPARE(rowText(2), QStringLiteral("|Foyer|Disable"));
    QCOMPARE(rowText(3), QStringLiteral("<b>Bold</b>||Enable"));
    // The stored ids stay as they are: the dialog only leaves the name out.
    QVERIFY(dialog->getAllList().at(3).ids.contains(999));

    // Given in another order, the names follow it.
    NotificationEntry reversed;
    // Filled in by hand instead of read through the engine, which would put the ids into id order
    // and hide whether the dialog keeps the order it is given.
    reversed.noti = rule(2, true);
    reversed.noti.sid = 77;
    reversed.ids = {camStage, 999, camLobby};
    DialogSystemNotification other({reversed}, rig.model()->getPTZGroupList(),
                                   rig.model()->getPTZDeviceList());
    // The dialog was neither shown nor connected: the texts are there once it is constructed. From
    // {camStage, 999, camLobby} come "Stage", nothing for 999, and "Lobby", joined without a gap
    // for the missing one.
    QCOMPARE(other.getTable()->item(0, 0)->text(), QStringLiteral("Stage , Lobby"));
    QCOMPARE(other.getTable()->item(0, 1)->text(), QString());
}

void TstNotificationList::emptyList()
{
    // No signals are connected, since with no rows there is nothing to change or to answer.
    dialog.reset(new DialogSystemNotification(engine->getRules(), {}, {}, nullptr));
    dialog->show();
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(table()->columnCount(), 4);
    QTest::mouseClick(dialog->getFilterButton(), Qt::LeftButton);
    QVERIFY(dialog->getFilterWidget()->isVisible());
    dialog->getFilterLine()->setText(QStringLiteral("x"));
    named<QPushButton>(dialog->getFilterWidget(), "btnApply")->click();
    QVERIFY(!dialog->getFilterWidget()->isVisible());
    QCOMPARE(table()->rowCount(), 0);
    // The event names the ticked boxes in alphabetical order, not in column order, and leaves out
    // the typed "x". The comparison covers the whole list, so opening the panel must not have
    // logged anything.
    QCOMPARE(buttonEvents(capture),
             QStringList{"DialogSystemNotificationFilterApply|Filter_Device+Enable+Group"});
}

void TstNotificationList::filtering_data()
{
    // A rule is shown when at least one ticked column matches the text. Device and Group match on
    // a part of their text, Enable on the whole word, and case does not count. An empty text shows
    // every rule.
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows"); // the sids by name
    const QStringList all = {"Device", "Group", "Enable"};
    QTest::newRow("group only: all") << QStringList{"Group"} << "all" << QStringList{"all"};
    QTest::newRow("enable only: enable")
        << QStringList{"Enable"} << "enable" << QStringList{"all", "two", "bold"};
    // "en" begins the word "Enable" and still finds nothing, whereas "FOY" further down finds
    // "Foyer". Matching Enable by parts would break this row.
    QTest::newRow("enable only: en") << QStringList{"Enable"} << "en" << QStringList();
    QTest::newRow("enable only: DISABLE") << QStringList{"Enable"} << "DISABLE" << QStringList{"hall"};
    // With no column ticked a text has nowhere to match, so the table becomes empty. The next row
    // shows that an empty text wins over the missing ticks.
    QTest::newRow("none ticked: text") << QStringList() << "a" << QStringList();
    QTest::newRow("none ticked: empty") << QStringList() << "" << QStringList{"all", "two", "hall", "bold"};
    QTest::newRow("device: lobby") << QStringList{"Device"} << "LOBBY" << QStringList{"two"};
    // The text is compared with the name as typed by the user, brackets included, not with an
    // escaped or rendered form.
    QTest::newRow("device: markup as text") << QStringList{"Device"} << "<b>" << QStringList{"bold"};
    QTest::newRow("all ticked: foyer") << all << "FOY" << QStringList{"hall"};
    QTest::newRow("all ticked: all") << all << "All" << QStringList{"all"};
}

void TstNotificationList::filtering()
{
    QFETCH(QStringList, ticked);
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    // The data function runs before init() has stored the fixture, so it cannot know the sids. It
    // names the rules, and the names are turned into this run's sids here.
    const QMap<QString, int> sidOf = {{"all", sidAll}, {"two", sidTwo}, {"hall", sidHall}, {"bold", sidBold}};
    QList<int> expected;
    for (const QString &name : rows)
        expected << sidOf.value(name);
    applyFilter(ticked, text);
    QCOMPARE(shownSids(), expected);
    QCOMPARE(table()->rowCount(), expected.size());
    QCOMPARE(dialog->getComboBoxList().size(), expected.size());
    // Nothing reached the database.
    QCOMPARE(storedEnable(sidHall), QStringLiteral("0"));
    QStringList english;
    // This list is in alphabetical order, the order of the event text. Ticking Group and Device
    // would give "Filter_Device+Group", and no ticks at all give "Filter_" with nothing after it.
    for (const QString &name : QStringList{"Device", "Enable", "Group"}) {
        if (ticked.contains(name))
            english << name;
    }
    QCOMPARE(buttonEvents(capture).last(),
             QStringLiteral("DialogSystemNotificationFilterApply|Filter_%1").arg(english.join('+')));
}

void TstNotificationList::panelOpensAndCloses()
{
    QFETCH_GLOBAL(int, resolution);
    QFrame *panel = dialog->getFilterWidget();
    QToolButton *button = dialog->getFilterButton();
    QVERIFY(!panel->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->size(), resolution == 1080 ? QSize(222, 204) : QSize(145, 137));
    // Turns the button's lower edge into dialog coordinates to compare it with the panel's top, so
    // the open panel may touch the button but not cover it.
    QVERIFY(panel->geometry().top() >= button->mapTo(dialog.get(), QPoint(0, button->height())).y());

    // Clicks on its boxes keep it open.
    QTest::mouseClick(panelBox(QStringLiteral("Device")), Qt::LeftButton);
    QVERIFY(panel->isVisible());
    // The map follows the tick at once, while the table waits for Apply, as the last check of this
    // case shows.
    QCOMPARE(dialog->getFilterCheckMap().value(QStringLiteral("Device")), int(Qt::Unchecked));
    // A click into the table closes it; so does one into the filter line.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!panel->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QTest::mouseClick(dialog->getFilterLine(), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    // Ticking changed nothing until applied.
    QCOMPARE(table()->rowCount(), 4);
}

void TstNotificationList::toolTips()
{
    // Names holding markup show as the characters they are.
    const QString boldTip = table()->item(rowOf(sidBold), 0)->toolTip();
    // A tooltip draws text that looks like markup as rich text, so the name has to be escaped
    // there. The table item itself keeps the plain characters, as displayTexts checks.
    QVERIFY(!boldTip.contains(QStringLiteral("<b>")));
    QVERIFY(boldTip.contains(QStringLiteral("&lt;b&gt;Bold&lt;/b&gt;")));
    QCOMPARE(table()->item(rowOf(sidTwo), 0)->toolTip(), QStringLiteral("Lobby , Stage"));

    // A long device list wraps to the column.
    QList<int> ids;
    for (int i = 0; i < 10; ++i)
        ids << rig.addCamera(QStringLiteral("Corridor camera %1").arg(i),
                             QStringLiteral("10.2.0.%1").arg(i + 1));
    const int sidLong = rig.storeRule(rule(2, true), ids);
    // The new rule was written through the rig, past the running engine, so engine and dialog are
    // built anew to have it in the list.
    engine.reset();
    dialog.reset();
    startEngine();
    openDialog();
    const int row = rowOf(sidLong);
    QVERIFY(row >= 0);
    const QString tip = table()->item(row, 0)->toolTip();
    QVERIFY(tip.contains(QLatin1Char('\n')));
    // Wrapping may add line breaks and move blanks but must not lose or change a name. Taking both
    // out of the two texts leaves the same characters; these names hold no markup, so escaping
    // makes no difference.
    QCOMPARE(QString(tip).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
             table()->item(row, 0)->text().remove(QLatin1Char(' ')));
    // Measured in the tooltip's own font, which may differ from the table's. Blanks at the ends of
    // a line are trimmed first and do not count towards the width.
    const QFontMetrics metrics(QToolTip::font());
    for (const QString &line : tip.split(QLatin1Char('\n')))
        QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= TableUtil::toolTipWidth(table(), 0),
                 qPrintable(line));

    // The tooltip goes with the next move over the table.
    QToolTip::showText(table()->viewport()->mapToGlobal(QPoint(10, 10)), tip, table()->viewport());
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
    // Built by hand and given straight to eventFilter, so that its return value can be checked:
    // true, meaning the move is used up, while a tooltip is showing, and false for the same move
    // once it is gone.
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 12), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(dialog->eventFilter(table()->viewport(), &move));
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 10000);
    QVERIFY(!dialog->eventFilter(table()->viewport(), &move));
}

void TstNotificationList::addThroughEditor()
{
    bool ran = false;
    bool openedWithDevicePage = false;
    // Captures by reference are fine here although the lambda runs later: the click on the add
    // button below does not return until the editor is closed, so the locals are still alive.
    whenEditor(
        [&](DialogSystemNotiModify *editor) {
            openedWithDevicePage = !editor->isEditMode() &&
                                   editor->getTargetSection()->checkedKind() == TargetSection::KindDevices;
            named<QCheckBox>(editor, "checkBox_Connection")->setChecked(true);
            // Arms the answer for the first recipient dialog, which gets an address without a
            // top-level domain. It is closed explicitly, because the click on btnSettingEmail that
            // opened it returns only after that.
            whenModal(
                [](QWidget *modal) {
                    modal->findChild<QLineEdit *>(QStringLiteral("lineEditMail"))
                        ->setText(QStringLiteral("ops@site"));
                    modal->findChild<QToolButton *>(QStringLiteral("toolButtonOK"))->click();
                    grabIfAsked(modal, QStringLiteral("recipients_error"));
                    modal->close();
                },
                "DialogSysNotiEmail");
            named<QPushButton>(editor, "btnSettingEmail")->click();
            // Opens the recipient dialog a second time, now with two addresses; these are the ones
            // the database check below expects.
            setRecipients(editor, QStringLiteral("ops@site.org;night@site.org"));
            deviceBox(editor, camLobby)->setChecked(true);
            grabIfAsked(editor, QStringLiteral("editor"));
            // An NDI source is listed among the devices but cannot be ticked for a rule.
            QVERIFY(!deviceBox(editor, ndi)->isEnabled());
            named<QPushButton>(editor, "btnSave")->click();
        },
        &ran);
    dialog->getAddButton()->click();
    QVERIFY(ran);
    QVERIFY(openedWithDevicePage);
    // The dialog must let go of its pointer to the editor once that has closed.
    QVERIFY(!dialog->getModifyDialog());
    QCOMPARE(table()->rowCount(), 5);
    const NotificationEntry added = dialog->getShowList().last();
    // sidBold was the last rule stored by the fixture, so a higher sid shows the entry took the
    // number the database gave it and was appended as the last row.
    QVERIFY(added.noti.sid > sidBold);
    QCOMPARE(rowText(4), QStringLiteral("Lobby||Enable"));
    QCOMPARE(added.ids, QList<int>{camLobby});
    QCOMPARE(
        rig.column(QStringLiteral("SELECT EMail FROM SystemNotification WHERE sid = ?"), {added.noti.sid}),
        QVariantList{"ops@site.org;night@site.org"});
    QCOMPARE(rig.column(QStringLiteral("SELECT did FROM SysNotiDeviceMap WHERE sid = ?"), {added.noti.sid}),
             QVariantList{camLobby});
    QCOMPARE(engine->getRules().size(), 5);
    // No message box at all: the save succeeded, and the https relay written in init() keeps the
    // mail warning away.
    QVERIFY(answerer->texts().isEmpty());
}

void TstNotificationList::refusedAddKeepsEditor()
{
    // Set before the editor opens, so that the save reaches the engine and fails there, at the
    // database.
    QVERIFY(rig.failWrites(QStringLiteral("SystemNotification"), true));
    bool ran = false;
    bool openAfterRefusal = false;
    QStringList seenAfterRefusal;
    whenEditor(
        [&](DialogSystemNotiModify *editor) {
            setRecipients(editor, QStringLiteral("ops@site.org"));
            // A rule for everything needs no device or group ticked, so the refusal can come from
            // nothing but the database.
            editor->getTargetSection()->selectKind(TargetSection::KindAll);
            named<QPushButton>(editor, "btnSave")->click();
            // Read inside the action, while the editor still exists. The click on Save has by now
            // gone to the engine, come back refused, and had its warning box answered, and the
            // editor has to be open still so the operator's input is not lost.
            openAfterRefusal = editor->isVisible();
            // Copied before Cancel, so that only the boxes caused by the refused save are
            // compared.
            seenAfterRefusal = answerer->texts();
            named<QPushButton>(editor, "btnCancel")->click();
        },
        &ran);
    dialog->getAddButton()->click();
    QVERIFY(ran);
    QVERIFY(openAfterRefusal);
    QCOMPARE(seenAfterRefusal, QStringList{"Warning|DialogSystemNotiModify modify result error."});
    // The refused rule must be missing in three places: the table, the dialog's full list and the
    // engine's rules.
    QCOMPARE(table()->rowCount(), 4);
    QCOMPARE(dialog->getAllList().size(), 4);
    QCOMPARE(engine->getRules().size(), 4);
}

void TstNotificationList::editLeavingFilter()
{
    applyFilter({QStringLiteral("Device")}, QStringLiteral("lobby"));
    QCOMPARE(shownSids(), QList<int>{sidTwo});
    bool ran = false;
    bool showedEntry = false;
    whenEditor(
        [&](DialogSystemNotiModify *editor) {
            // The argument 2 is the notifyEnum of device rules, so this asks for the ticked
            // devices. The editor has to open with the rule's own two cameras ticked.
            showedEntry = editor->isEditMode() && editor->getEntry().noti.sid == sidTwo &&
                          editor->getTargetSection()->checkedIds(2) == QList<int>{camLobby, camStage};
            // Without Lobby the rule's text becomes "Stage", which the filter text "lobby" no
            // longer finds.
            deviceBox(editor, camLobby)->setChecked(false);
            named<QPushButton>(editor, "btnSave")->click();
        },
        &ran);
    // The stored edit takes the row away while its menu still runs the Edit.
    QVERIFY(chooseInRow(sidTwo, QStringLiteral("Edit"), RowMenuDriver::Pick::Click));
    QVERIFY(ran);
    QVERIFY(showedEntry);
    // The edited rule no longer matches: its row went, the rule stayed.
    QCOMPARE(table()->rowCount(), 0);
    // The full list keeps all four rules; a filter takes rows out of the show list alone. That is
    // why the rule comes back, with its new text, after resetFilter().
    QCOMPARE(dialog->getAllList().size(), 4);
    QCOMPARE(rig.column(QStringLiteral("SELECT did FROM SysNotiDeviceMap WHERE sid = ?"), {sidTwo}),
             QVariantList{camStage});
    resetFilter();
    QCOMPARE(rowText(rowOf(sidTwo)), QStringLiteral("Stage||Enable"));
    QCOMPARE(rowText(rowOf(sidHall)), QStringLiteral("|Foyer|Disable"));
}

void TstNotificationList::disableUnderFilter()
{
    applyFilter({QStringLiteral("Enable")}, QStringLiteral("enable"));
    QCOMPARE(shownSids(), (QList<int>{sidAll, sidTwo, sidBold}));
    QSignalSpy changes(dialog.get(), &TargetListDialog::signalSchdeuleEnableChange);
    // Row 1 of the filtered list is sidTwo, and index 1 of the combo box is Disable. The signal
    // has to carry the sid and the new state, not the row.
    dialog->getComboBoxList().at(1)->setCurrentIndex(1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), sidTwo);
    QCOMPARE(changes.at(0).at(1).toBool(), false);
    QCOMPARE(storedEnable(sidTwo), QStringLiteral("0"));
    // Reading the four rows without a filter shows that the change reached the dialog's full list
    // and left the other three rules as they were.
    resetFilter();
    QCOMPARE(rowText(rowOf(sidTwo)), QStringLiteral("Lobby , Stage||Disable"));
    QCOMPARE(rowText(rowOf(sidAll)), QStringLiteral("All|All|Enable"));
    QCOMPARE(rowText(rowOf(sidHall)), QStringLiteral("|Foyer|Disable"));
    QCOMPARE(rowText(rowOf(sidBold)), QStringLiteral("<b>Bold</b>||Enable"));
}

void TstNotificationList::refusedEnableRestoresCombo()
{
    QVERIFY(rig.failWrites(QStringLiteral("SystemNotification"), true));
    QSignalSpy changes(dialog.get(), &TargetListDialog::signalSchdeuleEnableChange);
    // The pointer is kept across the change, so this also expects the refusal to put the existing
    // combo box back and not to rebuild the row.
    QComboBox *combo = dialog->getComboBoxList().at(rowOf(sidAll));
    combo->setCurrentIndex(1);
    // Put back without a second request.
    QCOMPARE(combo->currentIndex(), 0);
    // Setting the index back is an index change as well. If it were passed on like the operator's,
    // the engine would get a second request, which would be refused again.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(storedEnable(sidAll), QStringLiteral("1"));
    QVERIFY(dialog->getAllList().at(0).noti.isEnable);
}

void TstNotificationList::mailRelayWarnedOnce_data()
{
    QTest::addColumn<QString>("relay");
    QTest::addColumn<bool>("byEditor");   // the first rule switched on by saving it in the editor
    QTest::addColumn<QString>("warning"); // empty: none
    // %1 stands for the path of the settings file. It stays open here and is filled in by the case
    // when it builds the expected text.
    const QString unset =
        QStringLiteral("E-mail notices cannot be sent.\nNo mail relay is set. While Vantiro is not running, "
                       "enter its https address as MailRelayUrl in the [SystemNotification] section of %1.");
    const QString notHttps =
        QStringLiteral("E-mail notices cannot be sent.\nMailRelayUrl in the [SystemNotification] section of "
                       "%1 is not a valid https address. Correct it while Vantiro is not running.");
    QTest::newRow("not set, switched on") << QString() << false << unset;
    QTest::newRow("not set, saved on") << QString() << true << unset;
    QTest::newRow("not https, switched on") << QStringLiteral("http://127.0.0.1:9") << false << notHttps;
    QTest::newRow("not https, saved on") << QStringLiteral("http://127.0.0.1:9") << true << notHttps;
    QTest::newRow("usable, switched on") << QStringLiteral("https://127.0.0.1:9") << false << QString();
    QTest::newRow("usable, saved on") << QStringLiteral("https://127.0.0.1:9") << true << QString();
}

void TstNotificationList::mailRelayWarnedOnce()
{
    QFETCH(QString, relay);
    QFETCH(bool, byEditor);
    QFETCH(QString, warning);
    // Replaces the relay from init(). The engine and the dialog already exist at this point, so
    // the setting has to be read when a rule is switched on, not when they are created.
    Util::writeSettingString(SendEmail::relayUrlGroup(), SendEmail::relayUrlKey(), relay);
    const auto warnings = [this] {
        QStringList texts;
        for (const ModalAnswerer::Seen &box : answerer->seen) {
            // Picks out the mail warnings by their first words, so that the marker box further
            // down does not count as one.
            if (box.text.startsWith(QLatin1String("E-mail notices")))
                texts << box.title + QLatin1Char('|') + box.text;
        }
        return texts;
    };
    bool saved = false;
    // Opens the editor of an enabled rule and saves it unchanged.
    const auto saveEnabledRule = [this, &saved] {
        // The rule is on already; saving it in that state counts as switching it on for the
        // warning.
        whenEditor([](DialogSystemNotiModify *editor) { named<QPushButton>(editor, "btnSave")->click(); },
                   &saved);
        QVERIFY(chooseInRow(sidTwo, QStringLiteral("Edit")));
    };
    const auto switchOn = [this](int sid) {
        dialog->getComboBoxList().at(rowOf(sid))->setCurrentIndex(TargetListDialog::EnableIndex);
    };
    // Switching a rule off says nothing.
    dialog->getComboBoxList().at(rowOf(sidAll))->setCurrentIndex(TargetListDialog::DisableIndex);
    QCOMPARE(storedEnable(sidAll), QStringLiteral("0"));
    // The first rule switched on: the warning once the slot has returned.
    if (byEditor) {
        saveEnabledRule();
        QTRY_VERIFY_WITH_TIMEOUT(saved, 10000);
    } else {
        switchOn(sidHall);
        QCOMPARE(storedEnable(sidHall), QStringLiteral("1"));
    }
    const QStringList expected =
        warning.isEmpty()
            ? QStringList()
            : QStringList{QStringLiteral("Warning|") + warning.arg(Util::getSystemSettingPath())};
    // With a usable relay no warning is due, and an empty list would match at once without proving
    // anything. That case is left to the marker below.
    if (!expected.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(warnings(), expected, 10000);
    // The other way and another rule: not again.
    if (byEditor) {
        switchOn(sidHall);
        QCOMPARE(storedEnable(sidHall), QStringLiteral("1"));
    } else {
        saveEnabledRule();
        QTRY_VERIFY_WITH_TIMEOUT(saved, 10000);
    }
    switchOn(sidAll);
    QCOMPARE(storedEnable(sidAll), QStringLiteral("1"));
    // A box queued after them: once it has shown and nothing modal is left,
    // every warning queued before it has shown too.
    QTimer::singleShot(
        0, [] { WidgetUtil::showMessage(QStringLiteral("Marker"), QStringLiteral("marker"), nullptr); });
    // Both conditions are needed: the text is recorded while the marker box is still open, and the
    // comparison should wait until it has closed. Without the marker, a second warning still
    // waiting in the queue would go unnoticed.
    QTRY_VERIFY_WITH_TIMEOUT(answerer->texts().contains(QStringLiteral("Marker|marker")) &&
                                 !QApplication::activeModalWidget(),
                             10000);
    // Three ways of switching a rule on have happened by now, and there is still one warning, or
    // none for a usable relay.
    QCOMPARE(warnings(), expected);
}

void TstNotificationList::deleteAsksFirst()
{
    QSignalSpy modify(dialog.get(), &DialogSystemNotification::signalModify);
    answerer->setAnswerYes(false);
    QVERIFY(chooseInRow(sidHall, QStringLiteral("Delete")));
    QCOMPARE(answerer->texts(), QStringList{"Vantiro|Are you sure you want to delete this notification?"});
    // Declining must stop the delete in the dialog; the engine is not even asked.
    QCOMPARE(modify.count(), 0);
    QCOMPARE(table()->rowCount(), 4);

    // Yes, but the database refuses: the row stays.
    QVERIFY(rig.failWrites(QStringLiteral("SystemNotification"), true));
    answerer->setAnswerYes(true);
    QVERIFY(chooseInRow(sidHall, QStringLiteral("Delete"), RowMenuDriver::Pick::Click));
    QCOMPARE(modify.count(), 1);
    // The first argument tells the engine which operation is wanted; a delete is sent as 2, with
    // the rule itself as the second argument.
    QCOMPARE(modify.at(0).at(0).toInt(), 2);
    QCOMPARE(modify.at(0).at(1).value<BraxelNotification>().sid, sidHall);
    QCOMPARE(table()->rowCount(), 4);
    QCOMPARE(storedEnable(sidHall), QStringLiteral("0"));

    // Stored: the engine's answer takes the row away while its own menu still
    // runs the Delete; the row's widgets go afterwards.
    QVERIFY(rig.failWrites(QStringLiteral("SystemNotification"), false));
    // A QPointer turns null when its object is destroyed, which lets the case see when the deleted
    // row's button is gone. Destroying it at once would pull it away under the menu that is still
    // running.
    const QPointer<QToolButton> button = dialog->getSettingButtonList().at(rowOf(sidHall));
    QVERIFY(chooseInRow(sidHall, QStringLiteral("Delete")));
    QCOMPARE(shownSids(), (QList<int>{sidAll, sidTwo, sidBold}));
    QCOMPARE(dialog->getAllList().size(), 3);
    QCOMPARE(storedEnable(sidHall), QStringLiteral("none"));
    QCOMPARE(dialog->getComboBoxList().size(), 3);
    // Position 2 belonged to sidHall; after the delete sidBold has moved up from 3 to 2, and its
    // action must carry its own sid.
    QCOMPARE(dialog->getDeleteActionList().at(2)->data().toInt(), sidBold);
    QTRY_VERIFY_WITH_TIMEOUT(!button, 10000);
    // The rows that moved up delete their own rules.
    QVERIFY(chooseInRow(sidBold, QStringLiteral("Delete"), RowMenuDriver::Pick::Click));
    QCOMPARE(shownSids(), (QList<int>{sidAll, sidTwo}));
    QCOMPARE(storedEnable(sidBold), QStringLiteral("none"));
    QCOMPARE(storedEnable(sidTwo), QStringLiteral("1"));
}

// Cancel is the delete question's default, as in the other delete questions:
// Return or Space on the box as it opens deletes nothing.
void TstNotificationList::deleteQuestionDefaultsToCancel_data()
{
    QTest::addColumn<int>("reply");
    QTest::newRow("return") << int(ModalAnswerer::Reply::Return);
    QTest::newRow("space") << int(ModalAnswerer::Reply::Space);
}

void TstNotificationList::deleteQuestionDefaultsToCancel()
{
    QFETCH(int, reply);
    QSignalSpy modify(dialog.get(), &DialogSystemNotification::signalModify);
    answerer->setReply(ModalAnswerer::Reply(reply));
    QVERIFY(chooseInRow(sidTwo, QStringLiteral("Delete")));
    QCOMPARE(answerer->seen.size(), 1);
    // The key goes to whatever has the focus, so the focus is checked besides the outcome: it must
    // be on Cancel when the box opens.
    QCOMPARE(answerer->seen.at(0).focus, QStringLiteral("toolButtonCancel"));
    // The key has to close the box as well; a box that ignored it would also have deleted nothing.
    QVERIFY(!answerer->seen.at(0).openAfterKey);
    QCOMPARE(modify.count(), 0);
    QCOMPARE(shownSids(), (QList<int>{sidAll, sidTwo, sidHall, sidBold}));
    QCOMPARE(storedEnable(sidTwo), QStringLiteral("1"));
}

void TstNotificationList::staleActionsDoNothing()
{
    // An editor or question that opened anyway is closed and recorded.
    QTimer guard;
    int opened = 0;
    // The answerer records boxes, but an editor would just stay open and block the case. This
    // timer closes whatever modal window appears and counts it. The row menu is a popup, not a
    // modal window, so it is not counted.
    connect(&guard, &QTimer::timeout, [&opened] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        ++opened;
        modal->close();
    });
    guard.start(5);
    QSignalSpy modify(dialog.get(), &DialogSystemNotification::signalModify);
    // 4242 is the sid of no rule, as if the rule had gone while its menu was open. The row is
    // still found through sidAll, because only the data of the two actions is changed.
    dialog->getEditActionList().at(0)->setData(4242);
    dialog->getDeleteActionList().at(0)->setData(4242);
    QVERIFY(chooseInRow(sidAll, QStringLiteral("Edit")));
    QVERIFY(chooseInRow(sidAll, QStringLiteral("Delete"), RowMenuDriver::Pick::Click));
    // Leaves time for something that opens with a delay, while the guard is still ticking.
    QTest::qWait(50);
    guard.stop();
    QCOMPARE(opened, 0);
    QCOMPARE(modify.count(), 0);
    QVERIFY(answerer->texts().isEmpty());
    // Still counted as usage.
    QCOMPARE(buttonEvents(capture),
             (QStringList{"DialogSystemNotificationEdit", "DialogSystemNotificationDelete"}));
}

void TstNotificationList::usageEvents()
{
    // The add button, the filter button and the filter line send nothing.
    bool ran = false;
    // Closes the editor without saving, so the rule list stays as it is and the later row lookups
    // hold.
    whenEditor([](DialogSystemNotiModify *editor) { editor->close(); }, &ran);
    dialog->getAddButton()->click();
    QVERIFY(ran);
    QTest::mouseClick(dialog->getFilterButton(), Qt::LeftButton);
    // This signal and the Return key after it may give one apply event between them. A second one,
    // from the signal itself, would make the list below too long.
    emit dialog->getFilterLine()->editingFinished();
    QTest::keyClick(dialog->getFilterLine(), Qt::Key_Return);
    // Emits the signal without changing the index, so no rule is touched: the event belongs to the
    // operator's choice in the list, not to the change of the index. Index 1 is logged as
    // Enable_false and index 0 as Enable_true.
    emit dialog->getComboBoxList().at(rowOf(sidHall))->activated(1);
    emit dialog->getComboBoxList().at(rowOf(sidAll))->activated(0);
    whenEditor([](DialogSystemNotiModify *editor) { editor->close(); }, &ran);
    QVERIFY(chooseInRow(shownSids().at(0), QStringLiteral("Edit")));
    QVERIFY(ran);
    answerer->setAnswerYes(false);
    QVERIFY(chooseInRow(shownSids().at(0), QStringLiteral("Delete")));

    QStringList own;
    for (const QString &event : buttonEvents(capture)) {
        // Keeps the events of the list dialog itself. Those of the editor start with
        // DialogSystemNotiModify and fall out here.
        if (event.startsWith(QLatin1String("DialogSystemNotification")))
            own << event;
    }
    QCOMPARE(own, (QStringList{"DialogSystemNotificationFilterApply|Filter_Device+Enable+Group",
                               "DialogSystemNotificationEnable|Enable_false",
                               "DialogSystemNotificationEnable|Enable_true", "DialogSystemNotificationEdit",
                               "DialogSystemNotificationDelete"}));
    // Not an exact count, since events dropped by the filter above may be queued as well.
    QVERIFY(stats->queued() >= own.size());
}

void TstNotificationList::deviceNotices()
{
    // A notice from the real bus reaches the open dialog through the engine:
    // the dialog's copy and the open editor's camera table follow it.
    dialog.reset();
    bool ran = false;
    QString editorIp;
    bool editorFollowed = false;
    QString copyIp;
    QString rowAfter;
    // Two modal loops are nested here: the list runs inside showNotificationDialog, and the editor
    // runs inside the click on the list's add button. Each action closes its own window so that
    // the call that opened it can return.
    whenModal(
        [&](QWidget *modal) {
            auto *list = static_cast<DialogSystemNotification *>(modal);
            whenEditor(
                [&](DialogSystemNotiModify *editor) {
                    PTZDevice moved;
                    // Fills a copy of the device. The case changes the address in that copy and
                    // posts it, which leaves the model's own record alone.
                    rig.model()->getPTZDeviceData(camStage, moved);
                    moved.cameraIP = QStringLiteral("10.1.9.9");
                    MsgUtil poster;
                    poster.postDevice(MsgPoster::DataModel, MsgKind::DeviceState,
                                      DeviceChangeList::ChangeCameraIP, moved);
                    // The notice is delivered through the event loop, so the loop has to keep
                    // running while the case waits inside the editor. The address is read again on
                    // each try until it has changed or ten seconds are over.
                    editorFollowed = QTest::qWaitFor(
                        [&] {
                            for (const PTZDevice &device : editor->getTargetSection()->getShownDevices()) {
                                if (device.did == camStage)
                                    editorIp = device.cameraIP;
                            }
                            return editorIp == QLatin1String("10.1.9.9");
                        },
                        10000);
                    for (const PTZDevice &device : *list->getDeviceList()) {
                        if (device.did == camStage)
                            copyIp = device.cameraIP;
                    }
                    editor->close();
                },
                &ran);
            // Returns after the editor's action has closed the editor, so the row text read next
            // is from after the notice.
            list->getAddButton()->click();
            // Names already shown are not recomputed.
            rowAfter = list->getTable()->item(1, 0)->text();
            list->close();
        },
        "DialogSystemNotification");
    engine->showNotificationDialog(rig.model()->getPTZGroupList(), rig.model()->getPTZDeviceList());
    QVERIFY(ran);
    QVERIFY(editorFollowed);
    QCOMPARE(editorIp, QStringLiteral("10.1.9.9"));
    QCOMPARE(copyIp, QStringLiteral("10.1.9.9"));
    QCOMPARE(rowAfter, QStringLiteral("Lobby , Stage"));
    // A notice after the run reaches no dialog (and does not crash).
    PTZDevice stage;
    rig.model()->getPTZDeviceData(camStage, stage);
    MsgUtil poster;
    QVERIFY(poster.postDevice(MsgPoster::DataModel, MsgKind::DeviceState, DeviceChangeList::ChangeCameraIP,
                              stage));
    // Lets the event loop deliver the notice while no dialog exists; a connection left over from
    // the closed ones would show here.
    QTest::qWait(50);
}

void TstNotificationList::showNotificationDialogRunsModally()
{
    // Makes sure that the dialog found below is the engine's own and not the one from init().
    dialog.reset();
    bool ran = false;
    QStringList rows;
    bool storedDisable = false;
    whenModal(
        [&](QWidget *modal) {
            ran = true;
            auto *shown = qobject_cast<DialogSystemNotification *>(modal);
            QVERIFY(shown);
            QCOMPARE(engine->getNotificationDialog(), shown);
            QTableWidget *t = shown->getTable();
            for (int row = 0; row < t->rowCount(); ++row)
                rows << t->item(row, 0)->text() + QLatin1Char('|') + t->item(row, 1)->text();
            // The four connections: an enable change is stored and shown.
            shown->getComboBoxList().at(0)->setCurrentIndex(1);
            // Read straight after the change, without waiting, because request, storing and answer
            // run inside setCurrentIndex.
            storedDisable =
                storedEnable(sidAll) == QLatin1String("0") && !shown->getAllList().at(0).noti.isEnable;
            shown->close();
        },
        "DialogSystemNotification");
    DataHandler *model = rig.model();
    engine->showNotificationDialog(model->getPTZGroupList(), model->getPTZDeviceList());
    QVERIFY(ran);
    QCOMPARE(rows, (QStringList{"All|All", "Lobby , Stage|", "|Foyer", "<b>Bold</b>|"}));
    QVERIFY(storedDisable);
    // The engine must forget the dialog once the modal run is over, while the change made in it
    // stays in the engine's rules, as the next check shows.
    QVERIFY(!engine->getNotificationDialog());
    QVERIFY(!engine->getRules().at(0).noti.isEnable);
}

// The row the table highlights is the row the keys act on: Tab goes from
// control to control through the rows and the highlight follows it; Space
// opens the Enable list of the highlighted rule and the choice made there
// changes that rule alone. A click on another rule's text moves both.
void TstNotificationList::keysActOnTheHighlightedRow()
{
    // Gives the highlighted row, or -1 when no row or more than one is selected, so a doubled
    // highlight fails the comparisons as well.
    auto highlighted = [this] {
        const QModelIndexList rows = table()->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    };
    // Key presses go to the focus widget of the active window, so the case waits for activation
    // before it sends any.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    const int last = rowOf(sidBold);
    QCOMPARE(last, 3);
    // Tabs on until the last row is highlighted and the focus is on a combo box, since a row also
    // has its menu button as a stop. The limit of 30 ends the loop when that state is never
    // reached, and the next check then fails.
    for (int i = 0; i < 30 && !(highlighted() == last && qobject_cast<QComboBox *>(dialog->focusWidget()));
         ++i)
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
    QCOMPARE(highlighted(), last);
    QSignalSpy changes(dialog.get(), &TargetListDialog::signalSchdeuleEnableChange);
    // Sent to the window and not to a chosen combo box, so that the focus decides which list
    // opens. That is the very thing being tested.
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    QComboBox *shown = dialog->getComboBoxList().at(last);
    QTRY_VERIFY2(shown->view()->isVisible(), "Space opened another rule's Enable list");
    // The rule is on, so Down moves from Enable to Disable and Return takes it. That gives one
    // request with sidBold and false, and the other rules checked below stay on.
    QTest::keyClick(shown->view(), Qt::Key_Down);
    QTest::keyClick(shown->view(), Qt::Key_Return);
    QTRY_VERIFY(!shown->view()->isVisible());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), sidBold);
    QCOMPARE(changes.at(0).at(1).toBool(), false);
    QCOMPARE(storedEnable(sidBold), QStringLiteral("0"));
    QCOMPARE(storedEnable(sidAll), QStringLiteral("1"));
    QCOMPARE(storedEnable(sidTwo), QStringLiteral("1"));

    // The table takes no focus: a click on a rule's text brings the focus to
    // that rule's controls.
    const int second = rowOf(sidTwo);
    // Clicks the middle of the rule's Device cell, well away from the controls in the row.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table()->visualRect(table()->model()->index(second, 0)).center());
    QCOMPARE(highlighted(), second);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    shown = dialog->getComboBoxList().at(second);
    QTRY_VERIFY2(shown->view()->isVisible(), "Space after the click opened another rule's Enable list");
    // Escape closes the list without a choice, so the count of changes stays at the one made
    // above.
    QTest::keyClick(shown->view(), Qt::Key_Escape);
    QTRY_VERIFY(!shown->view()->isVisible());
    QCOMPARE(changes.count(), 1);
}

// The class with Q_OBJECT is defined in this .cpp file, so the code moc generates for it has to be
// included below, after the class.
QTEST_MAIN(TstNotificationList)
#include "tst_notificationlist.moc"
