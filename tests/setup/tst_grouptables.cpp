// The group tables: the group list beside one device table per group, in both
// layouts, with their selection signals, name shortening, language change,
// form loading and a group list read from a real database file.
#include <AccountPassword.h>
#include <AppGlobals.h>
#include <AppUiLoader.h>
#include <ClickableLabel.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <GroupStackedTable.h>
#include <GroupTableFrame.h>
#include <TestLogCapture.h>
#include <Util.h>

#include <QBuffer>
#include <QHeaderView>
#include <QPointer>
#include <QSignalMapper>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {
// The form loader loads Qt's Designer plug-ins, among them the web view's,
// which wants shared OpenGL contexts set before the application object.
const bool sharedContexts = [] {
    // This runs while the globals are initialised, so before the main function that QTEST_MAIN
    // writes makes the application object. Setting it in initTestCase would be too late, as the
    // application exists by then.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

const QString Ellipsis = QStringLiteral("...");

// Derives the other fields from the gid, so that groups differ in more than their names: gid 3
// gets the cameras "30,31" and the order 3.
PTZGroup group(int gid, const QString &name)
{
    PTZGroup g;
    g.gid = gid;
    g.groupName = name;
    g.ownCamera = QStringLiteral("%1,%2").arg(gid * 10).arg(gid * 10 + 1);
    g.gOrder = gid;
    return g;
}

QList<int> gidsOf(const QList<PTZGroup> &list)
{
    QList<int> gids;
    for (const PTZGroup &g : list)
        gids << g.gid;
    return gids;
}

// The cut text as the group list must show it, written out from the rule
// itself: a name that fits stays; one far too long is first cut to the first
// growing fraction (1/2 ... 8/9) of its characters that reaches the width,
// else to 9/10; then characters go one by one before "..." until it fits.
QString expectedText(const QString &full, const QFontMetrics &fm, int available)
{
    auto width = [&fm](const QString &s) { return fm.horizontalAdvance(s); };
    if (full.isEmpty() || width(full) <= available)
        return full;
    QString text = full;
    const int n = full.size();
    // The coarse step is for names that overrun the room by more than a third of it. With a room
    // of 210 that means wider than 280; a name 250 wide goes straight to the fine step.
    if (width(full) - available > available / 3) {
        int k = 2;
        for (; k <= 9; ++k) {
            // The division comes first and drops the remainder: 100 characters give 50, 66, 75 and
            // so on, and 15 characters at k = 4 give 9, not 11. The k = 9 pass never ends the
            // loop, so a name whose 7/8 is still too narrow gets 9/10.
            text = full.left(n / k * (k - 1));
            if (width(text) >= available && k <= 8)
                break;
        }
        if (k > 9)
            text = full.left(n / 10 * 9);
    }
    QString working = text;
    // One character goes before the first measurement, so a coarse cut that already fits still
    // loses one and gets its "...". The loop also stops at an empty text, which leaves a bare
    // "..." even where that is wider than the room.
    do {
        working.chop(1);
    } while (!working.isEmpty() && width(working + Ellipsis) > available);
    return working + Ellipsis;
}

// A translation of the three texts of the group tables.
class TestTranslator : public QTranslator
{
public:
    // The base class calls a translator with no loaded file empty, and installTranslator then
    // returns false and sends no language change.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        const QString key = QLatin1String(context) + QLatin1Char('/') + QLatin1String(sourceText);
        if (key == QLatin1String("GroupTableFrame/All Devices"))
            return QStringLiteral("Alle Geräte");
        if (key == QLatin1String("GroupTableFrame/Frame"))
            return QStringLiteral("Rahmen");
        if (key == QLatin1String("GroupStackedTable/Form"))
            return QStringLiteral("Formular");
        // A null string tells Qt that there is no translation here, so other texts keep their
        // source wording.
        return QString();
    }
};

// One group tables widget with spies on everything it tells its owner.
struct Rig
{
    // The widget stays the first member: members are made in the order they are declared, and the
    // spies below attach to it and to its frame. They are also destroyed before it.
    std::unique_ptr<GroupStackedTable> widget{new GroupStackedTable};
    QSignalSpy showTable{widget.get(), &GroupStackedTable::showTable};
    QSignalSpy header{widget.get(), &GroupStackedTable::requestShowTableHeader};
    QSignalSpy all{widget->groupTableFrame(), &GroupTableFrame::checkAllGroupSignal};
    QSignalSpy select{widget->groupTableFrame(), &GroupTableFrame::selectGroupListSignal};

    GroupTableFrame *frame() const { return widget->groupTableFrame(); }
    QList<ClickableLabel *> labels() const { return frame()->rowLabels(); }
    // Shows the widget first, so its width is settled when the rebuild cuts the names, and
    // rebuilds once, so tests can count the announcements. A failed QVERIFY leaves only this
    // helper; the calling test goes on.
    void show(const QList<PTZGroup> &groups)
    {
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        widget->setGroupList(groups);
        widget->rebuildGroupTables();
    }
    void clearSpies()
    {
        showTable.clear();
        header.clear();
        all.clear();
        select.clear();
    }
    // The row of a gid as the list shows it.
    ClickableLabel *rowOf(int gid) const
    {
        const QList<PTZGroup> list = frame()->groupList();
        // Row 0 is "All Devices", so group i sits in label i + 1: with the gids 3 and 5, gid 5
        // gives label 2. An unlisted gid gives null, which click() reports as a failure.
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i).gid == gid)
                return labels().value(i + 1);
        }
        return nullptr;
    }
    QList<QString> texts() const
    {
        QList<QString> result;
        for (ClickableLabel *label : labels())
            result << label->text();
        return result;
    }
    // The rows that carry the selected picture.
    QList<int> selectedRows() const
    {
        // Returns a list, not one number, so that a test also notices two selected rows or none.
        // The style text depends on the layout, so appResolution must still be what it was when
        // the rows were built.
        QList<int> rows;
        for (int i = 0; i < labels().size(); ++i) {
            if (labels().at(i)->styleSheet() == GroupTableFrame::rowStyleSheet(true))
                rows << i;
        }
        return rows;
    }
};

// A null widget fails the check here instead of crashing in mouseClick, but only this helper
// returns; the test itself carries on.
void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// Pictures are written only when the environment variable names a folder. A picture that can't be
// saved does not fail the test.
void saveShot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("VANTIRO_SHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The room a name has in its row: table width less the layout's margin and the scroll bar. At 1080
// with a bar of 20 that is 240 - 30 - 20 = 190, at 720 with a bar of 14 it is 155 - 18 - 14 = 123.
int availableWidth(GroupTableFrame *frame, int bar)
{
    return frame->table()->width() - (appResolution == 1080 ? 30 : 18) - bar;
}
} // namespace

// Checks GroupStackedTable and its GroupTableFrame through what a user and an owner see: row
// texts, the selected picture, the table in front and the signals sent. Most tests build a Rig,
// show it with a list, clear the spies and then click or change the list, so the counts cover that
// last step alone. setGroupList only hands over the list; rebuildGroupTables turns it into rows
// and tables. Gid 0 stands for "All Devices" throughout.
class TestGroupTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // appResolution is a global that the 720 rows change. It is reset on both sides of a test, so
    // a row that fails half way can't pass its layout on to the next.
    void init() { appResolution = 1080; }
    void cleanup() { appResolution = 1080; }

    void emptyListShowsAllDevices_data();
    void emptyListShowsAllDevices();
    void sameGroupClickedTwice();
    void allDevicesClickedTwiceAfterGroup();
    void deletedSelectionFallsBack_data();
    void deletedSelectionFallsBack();
    void addedGroupWaitsForItsTable();
    void modifiedGroupKeepsItsRow();
    void mismatchedChangesAreLogged_data();
    void mismatchedChangesAreLogged();
    void gidWithoutTable();
    void headerRequests();
    void namesShortened_data();
    void namesShortened();
    void coarseCutThatFitsStillEndsInEllipsis_data();
    void coarseCutThatFitsStillEndsInEllipsis();
    void surrogatePairsStayWhole();
    void overflowingRowsLeaveRoomForTheBar_data();
    void overflowingRowsLeaveRoomForTheBar();
    void zeroWidthTableBeforeFirstShow();
    void markupShownAsTyped();
    void layouts_data();
    void layouts();
    void languageChange();
    void twoInstancesAreIndependent();
    void mapperAndLabelsReplacedByRebuild();
    void ownerRebuildingFromItsSlot();
    void listReplacedFromAnotherThread();
    void madeByTheFormLoader();
    void orderFollowsTheDatabase();
};

void TestGroupTables::initTestCase()
{
    Q_UNUSED(sharedContexts)
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    Util::loadAppFont();
    // Expected widths are measured in this font, so without it the name tests would say nothing. A
    // failure here makes QtTest skip the test functions.
    QVERIFY2(Util::getAppFontFamilies().contains(QStringLiteral("Roboto")), "the resource font is missing");
}

void TestGroupTables::emptyListShowsAllDevices_data()
{
    QTest::addColumn<int>("resolution");
    QTest::newRow("1080") << 1080;
    QTest::newRow("720") << 720;
}

void TestGroupTables::emptyListShowsAllDevices()
{
    QFETCH(int, resolution);
    appResolution = resolution;
    Rig rig;
    rig.show({});
    QCOMPARE(rig.texts(), QList<QString>{QStringLiteral("All Devices")});
    QCOMPARE(rig.frame()->table()->rowCount(), 1);
    QCOMPARE(rig.selectedRows(), QList<int>{0});
    // "All Devices" has a table of its own under gid 0, even when there are no groups.
    QCOMPARE(rig.widget->tableGroupIds(), QList<uint>{0});
    QTableWidget *all = rig.widget->tableByGroupId(0);
    QVERIFY(all);
    QVERIFY(all->horizontalHeader()->isHidden());
    QCOMPARE(rig.widget->tableStack()->currentWidget(), all);
    QCOMPARE(rig.showTable.count(), 1);
    QCOMPARE(rig.showTable.at(0).at(0).toUInt(), 0u);
    QCOMPARE(rig.showTable.at(0).at(1).value<QTableWidget *>(), all);
    // The first selection of "All Devices" is announced by checkAllGroupSignal and not by
    // selectGroupListSignal with 0. The fallback after a deletion does it the other way.
    QCOMPARE(rig.all.count(), 1);
    QCOMPARE(rig.select.count(), 0);
    QCOMPARE(rig.widget->currentGroupId(), 0);
    saveShot(rig.widget.get(), QStringLiteral("empty-%1").arg(resolution));
}

void TestGroupTables::sameGroupClickedTwice()
{
    Rig rig;
    rig.show({group(3, QStringLiteral("Lobby")), group(5, QStringLiteral("Stage"))});
    QCOMPARE(rig.texts(), (QList<QString>{QStringLiteral("All Devices"), QStringLiteral("Lobby"),
                                          QStringLiteral("Stage")}));
    rig.clearSpies();
    click(rig.rowOf(5));
    click(rig.rowOf(5));
    // A second click on the selected group is announced again, in both signals. "All Devices"
    // differs: clicking it while it is selected sends nothing.
    QCOMPARE(rig.select.count(), 2);
    QCOMPARE(rig.select.at(0).at(0).toInt(), 5);
    QCOMPARE(rig.select.at(1).at(0).toInt(), 5);
    QCOMPARE(rig.showTable.count(), 2);
    for (const QList<QVariant> &args : qAsConst(rig.showTable)) {
        QCOMPARE(args.at(0).toUInt(), 5u);
        QCOMPARE(args.at(1).value<QTableWidget *>(), rig.widget->tableByGroupId(5));
    }
    QCOMPARE(rig.widget->tableStack()->currentWidget(), rig.widget->tableByGroupId(5));
    QCOMPARE(rig.selectedRows(), QList<int>{2});
    QCOMPARE(rig.widget->currentGroupId(), 5);
    QCOMPARE(rig.all.count(), 0);
    saveShot(rig.widget.get(), QStringLiteral("selected-5"));
}

void TestGroupTables::allDevicesClickedTwiceAfterGroup()
{
    Rig rig;
    rig.show({group(3, QStringLiteral("Lobby")), group(5, QStringLiteral("Stage"))});
    click(rig.rowOf(5));
    rig.clearSpies();
    click(rig.labels().at(0));
    click(rig.labels().at(0));
    // Two clicks but one signal: the second finds "All Devices" already selected.
    QCOMPARE(rig.all.count(), 1);
    QCOMPARE(rig.showTable.count(), 1);
    QCOMPARE(rig.showTable.at(0).at(0).toUInt(), 0u);
    QCOMPARE(rig.selectedRows(), QList<int>{0});
    QCOMPARE(rig.widget->tableStack()->currentWidget(), rig.widget->tableByGroupId(0));
    // The other way round: from "All Devices" to a group and back.
    click(rig.rowOf(3));
    QCOMPARE(rig.selectedRows(), QList<int>{1});
    click(rig.labels().at(0));
    // The spies were not cleared in between, so this 2 is the one from above plus the return from
    // group 3.
    QCOMPARE(rig.all.count(), 2);
    QCOMPARE(rig.selectedRows(), QList<int>{0});
}

void TestGroupTables::deletedSelectionFallsBack_data()
{
    QTest::addColumn<bool>("byModify");
    QTest::newRow("modifyGroupData") << true;
    QTest::newRow("new list and rebuild") << false;
}

void TestGroupTables::deletedSelectionFallsBack()
{
    QFETCH(bool, byModify);
    Rig rig;
    rig.show({group(3, QStringLiteral("Lobby")), group(5, QStringLiteral("Stage"))});
    click(rig.rowOf(5));
    // The pointer is kept to show further down that the same table object survives, not a new one
    // under the same gid.
    QTableWidget *fiveTable = rig.widget->tableByGroupId(5);
    QVERIFY(fiveTable);
    rig.clearSpies();
    // An owner can drop a group by one change or by a whole new list. Both ways must end in the
    // same rows, selection and signals, so the checks below are shared.
    if (byModify) {
        rig.widget->modifyGroupData(EditDelete, group(5, QStringLiteral("Stage")));
    } else {
        rig.widget->setGroupList({group(3, QStringLiteral("Lobby"))});
        rig.widget->rebuildGroupTables();
    }
    QCOMPARE(gidsOf(rig.widget->groupList()), QList<int>{3});
    QCOMPARE(gidsOf(rig.frame()->groupList()), QList<int>{3});
    QCOMPARE(rig.texts(), (QList<QString>{QStringLiteral("All Devices"), QStringLiteral("Lobby")}));
    QCOMPARE(rig.widget->currentGroupId(), 0);
    QCOMPARE(rig.frame()->previousGroupId(), 0);
    QCOMPARE(rig.selectedRows(), QList<int>{0});
    // The fallback is announced once, as a selection of gid 0, so an owner listening to
    // selectGroupListSignal learns that its group is gone.
    QCOMPARE(rig.select.count(), 1);
    QCOMPARE(rig.select.at(0).at(0).toInt(), 0);
    QCOMPARE(rig.showTable.count(), 1);
    QCOMPARE(rig.showTable.at(0).at(0).toUInt(), 0u);
    QCOMPARE(rig.widget->tableStack()->currentWidget(), rig.widget->tableByGroupId(0));
    // The deleted group's table stays.
    QCOMPARE(rig.widget->tableByGroupId(5), fiveTable);
    QVERIFY(rig.widget->tableStack()->indexOf(fiveTable) >= 0);
    // Tables outlive the list: gid 5 is no longer a row but still has its table, so tableGroupIds
    // can't be used as the list of present groups.
    QCOMPARE(rig.widget->tableGroupIds(), (QList<uint>{0, 3, 5}));
}

void TestGroupTables::addedGroupWaitsForItsTable()
{
    Rig rig;
    rig.show({group(3, QStringLiteral("Lobby"))});
    rig.clearSpies();
    rig.widget->modifyGroupData(EditAdd, group(7, QStringLiteral("Balcony")));
    QCOMPARE(gidsOf(rig.widget->groupList()), (QList<int>{3, 7}));
    QCOMPARE(rig.texts().value(2), QStringLiteral("Balcony"));
    // The change adds the row at once, but the table comes only with rebuildGroupTables. Between
    // the two, tableByGroupId gives null for a listed group.
    QVERIFY(!rig.widget->tableByGroupId(7));
    rig.clearSpies();
    click(rig.rowOf(7));
    QCOMPARE(rig.select.count(), 1);
    QCOMPARE(rig.select.at(0).at(0).toInt(), 7);
    // With no table to hand out, the click selects the row and sends the selection, but no
    // showTable.
    QCOMPARE(rig.showTable.count(), 0);
    QCOMPARE(rig.selectedRows(), QList<int>{2});
    rig.widget->rebuildGroupTables();
    QTableWidget *seven = rig.widget->tableByGroupId(7);
    QVERIFY(seven);
    // The rebuild keeps gid 7 selected and makes its table, so the showTable that the click could
    // not send comes now.
    QCOMPARE(rig.showTable.count(), 1);
    QCOMPARE(rig.showTable.at(0).at(0).toUInt(), 7u);
    QCOMPARE(rig.showTable.at(0).at(1).value<QTableWidget *>(), seven);
    QCOMPARE(rig.widget->tableStack()->currentWidget(), seven);
    QCOMPARE(rig.selectedRows(), QList<int>{2});
}

void TestGroupTables::modifiedGroupKeepsItsRow()
{
    Rig rig;
    rig.show({group(3, QStringLiteral("Lobby")), group(5, QStringLiteral("Stage"))});
    click(rig.rowOf(3));
    PTZGroup renamed = group(3, QStringLiteral("Foyer"));
    renamed.ownCamera = QStringLiteral("1,2,3");
    // Order 9 is above the 5 of the next group, yet the row must stay first: a modify replaces the
    // entry in place and does not sort.
    renamed.gOrder = 9;
    rig.widget->modifyGroupData(EditModify, renamed);
    // The widget and its frame each give out a list, and a change has to reach both, or the rows
    // and the tables would disagree.
    for (const QList<PTZGroup> &list : {rig.widget->groupList(), rig.frame()->groupList()}) {
        QCOMPARE(gidsOf(list), (QList<int>{3, 5}));
        QCOMPARE(list.at(0).groupName, QStringLiteral("Foyer"));
        QCOMPARE(list.at(0).ownCamera, QStringLiteral("1,2,3"));
        QCOMPARE(list.at(0).gOrder, 9);
    }
    QCOMPARE(rig.texts().value(1), QStringLiteral("Foyer"));
    // The tip holds the whole name even when the row shows a cut one, so a rename must update it
    // as well.
    QCOMPARE(rig.labels().at(1)->tipText(), QStringLiteral("Foyer"));
    QCOMPARE(rig.selectedRows(), QList<int>{1});
    QCOMPARE(rig.widget->currentGroupId(), 3);
}

void TestGroupTables::mismatchedChangesAreLogged_data()
{
    QTest::addColumn<int>("editType");
    QTest::addColumn<int>("gid");
    QTest::addColumn<QString>("what");
    QTest::newRow("add of a listed gid") << int(EditAdd) << 3 << QStringLiteral("Group existed");
    QTest::newRow("modify of an unknown gid") << int(EditModify) << 8 << QStringLiteral("No Group existed");
    QTest::newRow("delete of an unknown gid") << int(EditDelete) << 8 << QStringLiteral("No Group existed");
}

void TestGroupTables::mismatchedChangesAreLogged()
{
    QFETCH(int, editType);
    QFETCH(int, gid);
    QFETCH(QString, what);
    Rig rig;
    const QList<PTZGroup> groups{group(3, QStringLiteral("Lobby")), group(5, QStringLiteral("Stage"))};
    rig.show(groups);
    // These pointers are only compared later, never followed, because the rebuild gives up the
    // labels they point to.
    const QList<ClickableLabel *> before = rig.labels();
    rig.clearSpies();
    TestLogCapture log;
    // A '%' in the name is printed, never read as a place holder.
    rig.widget->modifyGroupData(EditType(editType), group(gid, QStringLiteral("x%1y")));
    log.detach();

    // A mismatched change must leave both lists alone. For the add, gid 3 keeps the name "Lobby"
    // and does not take the one that came with the change.
    for (const QList<PTZGroup> &list : {rig.widget->groupList(), rig.frame()->groupList()}) {
        QCOMPARE(gidsOf(list), (QList<int>{3, 5}));
        QCOMPARE(list.at(0).groupName, QStringLiteral("Lobby"));
    }
    const QString name = QStringLiteral("x%1y");
    // The name is joined on after arg() has run. Put in through arg(), the "%1" inside it could be
    // taken for a place holder and the expected text would be wrong. Both classes log the
    // mismatch, each under its own name.
    const QString mismatch = QStringLiteral("3 [%1] %2 editType=[%3],gid=[%4] groupName=[");
    for (const QString &caller : {QStringLiteral("GroupStackedTable::modifyGroupData"),
                                  QStringLiteral("GroupTableFrame::modifyGroupData")}) {
        const QString expected = mismatch.arg(caller, what, QString::number(editType), QString::number(gid)) +
                                 name + QLatin1Char(']');
        QCOMPARE(log.count(expected), 1);
    }
    // The plain record of the change is expected along with the mismatch, and the two classes word
    // it differently: only the frame's line carries the edit type.
    QCOMPARE(
        log.count(
            QStringLiteral("7 [GroupStackedTable::modifyGroupData]modify group gid=[%1]name=[").arg(gid) +
            name + QLatin1Char(']')),
        1);
    QCOMPARE(log.count(QStringLiteral(
                           "7 [GroupTableFrame::modifyGroupData]modify group editType=[%1],gid=[%2]name=[")
                           .arg(editType)
                           .arg(gid) +
                       name + QLatin1Char(']')),
             1);
    // Rebuilt all the same: new labels, the selection announced once.
    QCOMPARE(rig.labels().size(), 3);
    for (ClickableLabel *label : rig.labels())
        QVERIFY(!before.contains(label));
    QCOMPARE(rig.all.count(), 1);
    QCOMPARE(rig.showTable.count(), 1);
}

void TestGroupTables::gidWithoutTable()
{
    Rig rig;
    rig.show({group(3, QStringLiteral("Lobby"))});
    rig.clearSpies();
    QWidget *front = rig.widget->tableStack()->currentWidget();
    // Neither an unknown gid nor a negative one may send a signal or change the table in front.
    rig.widget->showGroupTable(99);
    rig.widget->showGroupTable(-1);
    rig.widget->handleShowTableHeader(99);
    QCOMPARE(rig.showTable.count(), 0);
    QCOMPARE(rig.header.count(), 0);
    QCOMPARE(rig.widget->tableStack()->currentWidget(), front);
    // A gid the list does not hold selects "All Devices", which is announced.
    rig.frame()->selectGroupList(99);
    QCOMPARE(rig.widget->currentGroupId(), 0);
    QCOMPARE(rig.selectedRows(), QList<int>{0});
    // "All Devices" was already selected here, yet the failed selection still sends gid 0, so the
    // caller hears that 99 was not taken.
    QCOMPARE(rig.select.count(), 1);
    QCOMPARE(rig.select.at(0).at(0).toInt(), 0);
    QCOMPARE(rig.widget->tableStack()->currentWidget(), rig.widget->tableByGroupId(0));
}

void TestGroupTables::headerRequests()
{
    Rig rig;
    rig.show({group(3, QStringLiteral("Lobby"))});
    click(rig.rowOf(3));
    rig.clearSpies();
    // Refreshing the labels asks for the header of the selected group's table. It does not
    // announce the table again, as a rebuild does.
    rig.widget->refreshGroupLabels();
    QCOMPARE(rig.header.count(), 1);
    QCOMPARE(rig.header.at(0).at(0).toUInt(), 3u);
    QCOMPARE(rig.header.at(0).at(1).value<QTableWidget *>(), rig.widget->tableByGroupId(3));
    QCOMPARE(rig.showTable.count(), 0);
}

void TestGroupTables::namesShortened_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("kind");
    // Two layouts times eight kinds give 16 rows, with tags such as "1080 fits".
    for (int resolution : {1080, 720}) {
        for (const char *kind : {"fits", "slightly too long", "one character too wide", "ten times too long",
                                 "300 characters", "empty", "CJK", "markup"}) {
            QTest::addRow("%d %s", resolution, kind) << resolution << QString::fromLatin1(kind);
        }
    }
}

void TestGroupTables::namesShortened()
{
    QFETCH(int, resolution);
    QFETCH(QString, kind);
    appResolution = resolution;
    Rig rig;
    // An empty list still has the "All Devices" row, which lends its font for measuring before the
    // real name is made.
    rig.show({});
    // The label font and the width the rows have in this layout.
    ClickableLabel *probe = rig.labels().at(0);
    const QFontMetrics fm(probe->font());
    QCOMPARE(probe->font().family(), QStringLiteral("Roboto"));
    QCOMPARE(probe->font().pointSize(), resolution == 1080 ? 12 : 8);
    const int available = availableWidth(rig.frame(), 0);
    QCOMPARE(available, resolution == 1080 ? 240 - 30 : 155 - 18);

    // The longest run of 'm' that fits.
    QString fitting;
    while (fm.horizontalAdvance(fitting + QLatin1Char('m')) <= available)
        fitting += QLatin1Char('m');
    // The kind "empty" has no branch below, so its name stays the empty string.
    QString name;
    if (kind == QLatin1String("fits"))
        name = QStringLiteral("Lobby");
    else if (kind == QLatin1String("slightly too long"))
        name = fitting + QStringLiteral("mmm");
    else if (kind == QLatin1String("one character too wide"))
        name = fitting + QLatin1Char('m');
    else if (kind == QLatin1String("ten times too long"))
        name = fitting.repeated(10);
    else if (kind == QLatin1String("300 characters"))
        name = QStringLiteral("Camera group ").repeated(24).left(300);
    else if (kind == QLatin1String("CJK"))
        name = QStringLiteral("大廳攝影機群組第一層東側入口大廳攝影機群組第一層東側入口");
    else if (kind == QLatin1String("markup"))
        name = QStringLiteral("<b>Stage</b> <img src=\"x.png\"> &amp; <i>") + fitting;
    // Guards the test data: "Camera group " has 13 characters, 24 of them make 312, and the cut
    // leaves exactly 300.
    QCOMPARE(name.size() == 300, kind == QLatin1String("300 characters"));

    rig.widget->setGroupList({group(4, name)});
    rig.widget->rebuildGroupTables();
    ClickableLabel *label = rig.labels().at(1);
    const QString shown = label->text();
    QCOMPARE(shown, expectedText(name, fm, available));
    QCOMPARE(label->tipText(), name);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // These checks do not lean on expectedText: a cut name ends in "...", fits its room, and
    // without those three characters is the beginning of the full name.
    if (shown != name) {
        QVERIFY(shown.endsWith(Ellipsis));
        QVERIFY2(fm.horizontalAdvance(shown) <= available, qPrintable(shown));
        QVERIFY(name.startsWith(shown.chopped(3)));
    }
    if (kind == QLatin1String("fits") || kind == QLatin1String("empty"))
        QCOMPARE(shown, name);
    if (kind == QLatin1String("slightly too long") || kind == QLatin1String("one character too wide")) {
        // Only the fine step: the tail cut one by one before "...".
        QVERIFY(shown.size() > fitting.size() / 2);
        QVERIFY(shown != name);
    }
    if (kind == QLatin1String("ten times too long"))
        QVERIFY(shown.size() < name.size() / 2);
    // A second pass starts again from the whole name and gives the same text.
    rig.widget->refreshGroupLabels();
    // The same label is read again: a refresh rewrites the texts in place, while a rebuild would
    // have replaced the label.
    QCOMPARE(label->text(), shown);
}

void TestGroupTables::coarseCutThatFitsStillEndsInEllipsis_data()
{
    QTest::addColumn<int>("narrow");
    QTest::addColumn<int>("wide");
    QTest::addColumn<int>("fittingNarrow");
    QTest::addColumn<bool>("roomForEllipsis");
    // n = 120: the first 9/10 are exactly as wide as the room.
    QTest::newRow("nine tenths just fit") << 108 << 12 << 108 << false;
    // n = 3000: the first 9/10 leave room for six more narrow characters.
    QTest::newRow("nine tenths leave room") << 2710 << 290 << 2706 << true;
}

void TestGroupTables::coarseCutThatFitsStillEndsInEllipsis()
{
    // A name whose first nine tenths are narrow while the whole is far too
    // wide: the coarse step ends with 9/10 of the name, which fits, and the
    // name must still show that it was cut.
    QFETCH(int, narrow);
    QFETCH(int, wide);
    QFETCH(int, fittingNarrow);
    QFETCH(bool, roomForEllipsis);
    Rig rig;
    rig.show({});
    const QFontMetrics fm(rig.labels().at(0)->font());
    const QString name = QString(narrow, QLatin1Char('i')) + QString(wide, QLatin1Char('W'));
    const int ninth = name.size() / 10 * 9;
    const int available = fm.horizontalAdvance(QString(fittingNarrow, QLatin1Char('i')));
    // Without this overrun the name would skip the coarse step. The next check makes sure that 7/8
    // is too narrow to end that step early, and the last that 9/10 fits.
    QVERIFY2(fm.horizontalAdvance(name) - available > available / 3, "the wide tail is not wide enough");
    QVERIFY(fm.horizontalAdvance(name.left(name.size() / 8 * 7)) < available);
    QVERIFY(fm.horizontalAdvance(name.left(ninth)) <= available);
    const QString shown = GroupTableFrame::shortenToWidth(name, fm, available);
    QVERIFY2(shown.endsWith(Ellipsis), qPrintable(shown.right(20)));
    QVERIFY(fm.horizontalAdvance(shown) <= available);
    // Cut from the 9/10 text, not from the whole name.
    if (roomForEllipsis)
        QCOMPARE(shown, QString(ninth - 1, QLatin1Char('i')) + Ellipsis);
    else
        QVERIFY(shown.size() - Ellipsis.size() < ninth - 1);
    QCOMPARE(shown, expectedText(name, fm, available));
}

void TestGroupTables::surrogatePairsStayWhole()
{
    Rig rig;
    rig.show({});
    const QFontMetrics fm(rig.labels().at(0)->font());
    // A surrogate pair is never split by a cut.
    const QString faces = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(40);
    // Room for k faces and half of the next one before "...", and a few plain widths.
    QList<int> widths{10, 80, 150};
    for (int k = 1; k <= 4; ++k)
        widths << fm.horizontalAdvance(faces.left(2 * k + 1) + Ellipsis);
    for (int width : qAsConst(widths)) {
        const QString cut = GroupTableFrame::shortenToWidth(faces, fm, width);
        // Both directions are checked, so a lone first half at the very end fails as well as a
        // second half with nothing before it.
        for (int i = 0; i < cut.size(); ++i) {
            if (cut.at(i).isHighSurrogate())
                QVERIFY(i + 1 < cut.size() && cut.at(i + 1).isLowSurrogate());
            if (cut.at(i).isLowSurrogate())
                QVERIFY(i > 0 && cut.at(i - 1).isHighSurrogate());
        }
    }
}

void TestGroupTables::overflowingRowsLeaveRoomForTheBar_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("groupCount");
    QTest::addColumn<int>("bar");
    // The widget is 400 px high: 6 rows of 60 px fit, 7 do not; 10 of 37 fit, 11 do not.
    QTest::newRow("1080 fits") << 1080 << 5 << 0;
    QTest::newRow("1080 overflows") << 1080 << 6 << 20;
    QTest::newRow("720 fits") << 720 << 9 << 0;
    QTest::newRow("720 overflows") << 720 << 10 << 14;
}

void TestGroupTables::overflowingRowsLeaveRoomForTheBar()
{
    QFETCH(int, resolution);
    QFETCH(int, groupCount);
    QFETCH(int, bar);
    appResolution = resolution;
    Rig rig;
    rig.show({});
    QCOMPARE(rig.frame()->height(), 400);
    const QFontMetrics fm(rig.labels().at(0)->font());
    // Names just a little wider than the room left beside a bar.
    const int available = availableWidth(rig.frame(), bar);
    QString name;
    // Stops where one more 'n' with a digit would be too wide, so the name with a single digit
    // just fills the row when there is no bar. The two-digit number 10 occurs only in a row that
    // has the bar.
    while (fm.horizontalAdvance(name + QStringLiteral("n9")) <= availableWidth(rig.frame(), 0))
        name += QLatin1Char('n');
    QList<PTZGroup> groups;
    for (int i = 1; i <= groupCount; ++i)
        groups << group(i, name + QString::number(i));
    rig.widget->setGroupList(groups);
    rig.widget->rebuildGroupTables();
    for (int row = 1; row <= groupCount; ++row) {
        ClickableLabel *label = rig.labels().at(row);
        QCOMPARE(label->text(), expectedText(label->tipText(), fm, available));
        // Without a bar each name shows whole, with one each is cut. Names that ignored the bar
        // would fail here in the overflow rows.
        QCOMPARE(label->text() == label->tipText(), bar == 0);
        QVERIFY(fm.horizontalAdvance(label->text()) <= available);
    }
    saveShot(rig.widget.get(), QStringLiteral("overflow-%1-%2").arg(resolution).arg(groupCount));
}

void TestGroupTables::zeroWidthTableBeforeFirstShow()
{
    GroupTableFrame frame;
    QSignalSpy all(&frame, &GroupTableFrame::checkAllGroupSignal);
    // With no width the room is negative, 0 - 30. The empty name stays empty, and the others
    // shrink to a bare "...", the least the cut leaves.
    frame.table()->resize(0, 0);
    const QList<PTZGroup> groups{group(1, QString()), group(2, QStringLiteral("Lobby")),
                                 group(3, QStringLiteral("x").repeated(300))};
    frame.setGroupList(groups);
    frame.rebuildTable();
    QCOMPARE(all.count(), 1);
    const QList<ClickableLabel *> labels = frame.rowLabels();
    QCOMPARE(labels.size(), 4);
    QCOMPARE(labels.at(1)->text(), QString());
    QCOMPARE(labels.at(2)->text(), Ellipsis);
    QCOMPARE(labels.at(3)->text(), Ellipsis);
    QCOMPARE(labels.at(3)->tipText(), groups.at(2).groupName);
    // Once the frame has its width the names are cut for it.
    frame.resize(240, 726);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.table()->width(), 240);
    const QFontMetrics fm(labels.at(2)->font());
    // The labels fetched before the resize are read again, so no rebuild took place. "Lobby" comes
    // back from "...", which works only because the cut starts from the kept full name.
    QCOMPARE(labels.at(2)->text(), QStringLiteral("Lobby"));
    QCOMPARE(labels.at(3)->text(), expectedText(groups.at(2).groupName, fm, 240 - 30));
}

void TestGroupTables::markupShownAsTyped()
{
    Rig rig;
    const QString name = QStringLiteral("<b>x</b><img src=\"a.png\">");
    // Makes sure of the test data: Qt would take this name for rich text if the label were left to
    // guess.
    QVERIFY(Qt::mightBeRichText(name));
    rig.show({group(2, name)});
    ClickableLabel *label = rig.labels().at(1);
    QCOMPARE(label->text(), name);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // Drawn as plain text it is far wider than the bold "x" markup would be.
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    plain.setText(name);
    QLabel rich;
    rich.setTextFormat(Qt::RichText);
    rich.setFont(label->font());
    rich.setText(name);
    QVERIFY(label->sizeHint().width() >= plain.sizeHint().width());
    // Checks the comparison itself: rich text swallows the tags and comes out much narrower, so
    // the width check on the label can tell the two apart.
    QVERIFY(plain.sizeHint().width() > rich.sizeHint().width() + 50);
}

void TestGroupTables::layouts_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("frameWidth");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<QString>("normal");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("normalPicture");
    QTest::newRow("1080") << 1080 << 240 << 60
                          << QStringLiteral("color: #FFFFFF;background-image: "
                                            "url(:/picture/Picture/group_bt_normal.png);padding-left:15px;")
                          << QStringLiteral("color: #FFFFFF;background-image: "
                                            "url(:/picture/Picture/group_bt_pressed.png);padding-left:15px;")
                          << QStringLiteral(":/picture/Picture/group_bt_normal.png");
    QTest::newRow("720") << 720 << 155 << 37
                         << QStringLiteral(
                                "color: #FFFFFF;background-image: "
                                "url(:/picture720p/Picture_720p/group_bt_normal.png);padding-left:9px;")
                         << QStringLiteral(
                                "color: #FFFFFF;background-image: "
                                "url(:/picture720p/Picture_720p/group_bt_pressed.png);padding-left:9px;")
                         << QStringLiteral(":/picture720p/Picture_720p/group_bt_normal.png");
}

void TestGroupTables::layouts()
{
    QFETCH(int, resolution);
    QFETCH(int, frameWidth);
    QFETCH(int, rowHeight);
    QFETCH(QString, normal);
    QFETCH(QString, selected);
    QFETCH(QString, normalPicture);
    appResolution = resolution;
    Rig rig;
    QCOMPARE(rig.widget->objectName(), QStringLiteral("GroupStackedTable"));
    QCOMPARE(rig.widget->size(), QSize(1200, 400));
    QCOMPARE(rig.widget->windowTitle(), QStringLiteral("Form"));
    QCOMPARE(rig.frame()->windowTitle(), QStringLiteral("Frame"));
    rig.show({group(3, QStringLiteral("Lobby")), group(5, QStringLiteral("Stage"))});
    QCOMPARE(rig.frame()->width(), frameWidth);
    QCOMPARE(rig.frame()->table()->width(), frameWidth);
    // One pixel of the 1200 stays between list and tables: 1200 - 240 - 1 = 959, or 1200 - 155 - 1
    // = 1044 in the small layout.
    QCOMPARE(rig.widget->tableStack()->width(), 1200 - frameWidth - 1);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(rig.frame()->table()->rowHeight(row), rowHeight);
    QCOMPARE(rig.labels().at(0)->styleSheet(), selected);
    QCOMPARE(rig.labels().at(1)->styleSheet(), normal);
    QCOMPARE(GroupTableFrame::rowStyleSheet(false), normal);
    click(rig.rowOf(5));
    QCOMPARE(rig.labels().at(0)->styleSheet(), normal);
    QCOMPARE(rig.labels().at(2)->styleSheet(), selected);
    // Both pictures of the layout exist at the row size.
    for (const QString &path :
         {normalPicture,
          QString(normalPicture).replace(QStringLiteral("normal"), QStringLiteral("pressed"))}) {
        const QImage picture(path);
        QVERIFY2(!picture.isNull(), qPrintable(path));
        QCOMPARE(picture.size(), QSize(frameWidth, rowHeight));
    }
    // The selected row is drawn brighter and bluer than a normal one.
    const QImage shot = rig.frame()->grab().toImage();
    // Samples the middle of a row, 10 px from the right edge and clear of the short names. At 1080
    // that is (230, 150) in the selected row 2 and (230, 90) in row 1.
    const QColor selectedPixel = shot.pixelColor(frameWidth - 10, rowHeight * 2 + rowHeight / 2);
    const QColor normalPixel = shot.pixelColor(frameWidth - 10, rowHeight + rowHeight / 2);
    QVERIFY2(selectedPixel.blue() > normalPixel.blue() + 40,
             qPrintable(selectedPixel.name() + QLatin1Char(' ') + normalPixel.name()));
    saveShot(rig.widget.get(), QStringLiteral("layout-%1").arg(resolution));
}

void TestGroupTables::languageChange()
{
    Rig rig;
    rig.show({group(3, QStringLiteral("Lobby")), group(5, QStringLiteral("Stage"))});
    // The headers are made visible first, so that a language change which hid them again would be
    // noticed below.
    for (uint gid : rig.widget->tableGroupIds())
        rig.widget->tableByGroupId(gid)->horizontalHeader()->setVisible(true);
    TestTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    ClickableLabel *first = rig.labels().at(0);
    // The change reaches the widgets through the event loop, so the text is polled for instead of
    // being read at once.
    QTRY_COMPARE(first->text(), QStringLiteral("Alle Geräte"));
    QCOMPARE(first->tipText(), QStringLiteral("Alle Geräte"));
    QVERIFY(first->isShowTip());
    QCOMPARE(rig.widget->windowTitle(), QStringLiteral("Formular"));
    QCOMPARE(rig.frame()->windowTitle(), QStringLiteral("Rahmen"));
    // The tables keep their headers (their owners retranslate the headings).
    for (uint gid : rig.widget->tableGroupIds())
        QVERIFY(!rig.widget->tableByGroupId(gid)->horizontalHeader()->isHidden());
    // The groups keep their names; a rebuild uses the translation too.
    QCOMPARE(rig.labels().at(1)->text(), QStringLiteral("Lobby"));
    rig.widget->rebuildGroupTables();
    QCOMPARE(rig.labels().at(0)->text(), QStringLiteral("Alle Geräte"));
    QCoreApplication::removeTranslator(&translator);
    // The label is fetched again because the rebuild replaced it; the pointer in first must not be
    // used any more.
    QTRY_COMPARE(rig.labels().at(0)->text(), QStringLiteral("All Devices"));
}

void TestGroupTables::twoInstancesAreIndependent()
{
    Rig setupPage;
    Rig maintenancePage;
    const QList<PTZGroup> groups{group(3, QStringLiteral("Lobby")), group(5, QStringLiteral("Stage"))};
    setupPage.show(groups);
    maintenancePage.show(groups);
    setupPage.clearSpies();
    maintenancePage.clearSpies();
    click(setupPage.rowOf(5));
    QCOMPARE(setupPage.widget->currentGroupId(), 5);
    QCOMPARE(maintenancePage.widget->currentGroupId(), 0);
    QCOMPARE(maintenancePage.showTable.count(), 0);
    QCOMPARE(maintenancePage.selectedRows(), QList<int>{0});
    // Each widget needs its own tables, since a table can sit in only one stack at a time.
    for (uint gid : {0u, 3u, 5u})
        QVERIFY(setupPage.widget->tableByGroupId(gid) != maintenancePage.widget->tableByGroupId(gid));
    // A deletion told to one widget stays there. The owner has to pass a change to each of its
    // widgets, and the other keeps its rows and selection.
    maintenancePage.widget->modifyGroupData(EditDelete, groups.at(0));
    QCOMPARE(gidsOf(setupPage.widget->groupList()), (QList<int>{3, 5}));
    QCOMPARE(setupPage.labels().size(), 3);
    QCOMPARE(maintenancePage.labels().size(), 2);
    QCOMPARE(setupPage.selectedRows(), QList<int>{2});
}

void TestGroupTables::mapperAndLabelsReplacedByRebuild()
{
    // These pointers turn null when their object is deleted, which is how the test sees the
    // deletion.
    QPointer<QSignalMapper> firstMapper;
    QList<QPointer<ClickableLabel>> firstLabels;
    QPointer<QSignalMapper> lastMapper;
    {
        Rig rig;
        rig.show({group(3, QStringLiteral("Lobby"))});
        firstMapper = rig.frame()->signalMapper();
        QVERIFY(firstMapper);
        // The mapper has no parent, so Qt's object tree won't delete it. The frame has to, at a
        // rebuild and at its own end, and the last check of the test covers the latter.
        QVERIFY(!firstMapper->parent());
        for (ClickableLabel *label : rig.labels())
            firstLabels << label;
        rig.widget->rebuildGroupTables();
        // Old labels are cut off at once and leave the table.
        for (const QPointer<ClickableLabel> &label : qAsConst(firstLabels))
            QVERIFY(!label || label->isHidden());
        // Objects given to deleteLater go only when such events are delivered, and the test has
        // not returned to an event loop, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!firstMapper);
        for (const QPointer<ClickableLabel> &label : qAsConst(firstLabels))
            QVERIFY(!label);
        lastMapper = rig.frame()->signalMapper();
        QVERIFY(lastMapper && lastMapper != firstMapper);
        // A click on the new rows still works.
        rig.clearSpies();
        click(rig.rowOf(3));
        QCOMPARE(rig.select.count(), 1);
    }
    QVERIFY(!lastMapper);
}

void TestGroupTables::ownerRebuildingFromItsSlot()
{
    // An owner may rebuild while the click that announced a table is still
    // being delivered; the clicked label must survive its own signal.
    Rig rig;
    rig.show({group(3, QStringLiteral("Lobby")), group(5, QStringLiteral("Stage"))});
    int rebuilds = 0;
    connect(rig.widget.get(), &GroupStackedTable::showTable, rig.widget.get(), [&rig, &rebuilds](uint gid) {
        // The count goes up with each announcement of gid 5, not with each rebuild. The click
        // announces it (0 to 1) and rebuilds, the rebuild announces it again from inside (1 to 2),
        // and the test against 0 stops it there. Hence the 2 below.
        if (gid == 5 && rebuilds++ == 0)
            rig.widget->rebuildGroupTables();
    });
    click(rig.rowOf(5));
    QCOMPARE(rebuilds, 2);
    // Now the labels replaced during the click really go. The selection and a further click must
    // not depend on them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(rig.widget->currentGroupId(), 5);
    QCOMPARE(rig.selectedRows(), QList<int>{2});
    rig.clearSpies();
    click(rig.rowOf(3));
    QCOMPARE(rig.select.count(), 1);
}

void TestGroupTables::listReplacedFromAnotherThread()
{
    Rig rig;
    rig.show({group(1, QStringLiteral("one"))});
    std::atomic<bool> stop{false};
    std::thread writer([&rig, &stop] {
        int round = 0;
        while (!stop.load()) {
            QList<PTZGroup> list;
            // round % 8 runs from 0 to 7, so the lists have 1 to 8 groups. With "All Devices" that
            // makes the 2 to 9 rows checked below.
            for (int i = 1; i <= 1 + round % 8; ++i)
                list << group(i, QStringLiteral("group %1").arg(i));
            rig.widget->setGroupList(list);
            rig.widget->groupList();
            ++round;
        }
    });
    for (int i = 0; i < 40; ++i) {
        rig.widget->rebuildGroupTables();
        const int rows = rig.frame()->table()->rowCount();
        QVERIFY(rows >= 2 && rows <= 9);
        // The rebuild has to work from one state of the list. If it read the list again half way,
        // labels and rows could differ in number.
        QCOMPARE(rig.labels().size(), rows);
    }
    stop = true;
    // The writer must have ended before the final list is set, or it could still put one of its
    // own in its place.
    writer.join();
    rig.widget->setGroupList({group(2, QStringLiteral("two"))});
    rig.widget->rebuildGroupTables();
    QCOMPARE(rig.texts(), (QList<QString>{QStringLiteral("All Devices"), QStringLiteral("two")}));
}

void TestGroupTables::madeByTheFormLoader()
{
    QVERIFY(AppUiLoader::isRegistered(QStringLiteral("GroupStackedTable")));
    QByteArray form = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>SetupDevicePage</class>
 <widget class="QWidget" name="SetupDevicePage">
  <layout class="QVBoxLayout" name="verticalLayout">
   <item>
    <widget class="GroupStackedTable" name="widgetStackedDeviceTable"/>
   </item>
  </layout>
 </widget>
 <customwidgets>
  <customwidget>
   <class>GroupStackedTable</class>
   <extends>QWidget</extends>
   <header>GroupStackedTable.h</header>
   <container>1</container>
  </customwidget>
 </customwidgets>
</ui>
)";
    // The buffer reads from form directly and takes no copy, so form has to outlive the loading.
    QBuffer buffer(&form);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QWidget host;
    AppUiLoader loader;
    // The page becomes a child of host and is deleted with it, so the test does not delete it.
    QWidget *page = loader.load(&buffer, &host);
    QVERIFY2(page, qPrintable(loader.errorString()));
    // Found by class and object name, which shows that the loader made the real widget and not a
    // plain QWidget in its place.
    auto *table = page->findChild<GroupStackedTable *>(QStringLiteral("widgetStackedDeviceTable"));
    QVERIFY(table);
    QVERIFY(table->groupTableFrame());
    table->setGroupList({group(3, QStringLiteral("Lobby"))});
    QSignalSpy shown(table, &GroupStackedTable::showTable);
    table->rebuildGroupTables();
    QCOMPARE(shown.count(), 1);
}

void TestGroupTables::orderFollowsTheDatabase()
{
    AccountPassword::setIterations(1000);
    QList<PTZGroup> model;
    QString connection;
    {
        // The block ends the manager and the handler before the connection is removed by name
        // further down; Qt warns when a connection is removed while still in use. The inner block
        // does the same for "raw" and its query.
        DBManager manager(100);
        connection = manager.connectionName();
        {
            // Rows written out of gid order by a second connection.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(DBManager::databaseFilePath());
            QVERIFY(raw.open());
            QSqlQuery query(raw);
            QVERIFY(query.prepare(QStringLiteral(
                "INSERT INTO deviceGroup (gid, groupName, ownCamera, gOrder) VALUES (?, ?, '', ?)")));
            // The names are chosen so that sorting by them would give 5, 2, 9, and the order of
            // writing is 9, 2, 5; neither passes for 2, 5, 9. gOrder is given the gid's value, so
            // sorting by either of the two looks the same here.
            const QList<QPair<int, QString>> rows{{9, QStringLiteral("Zulu <b>yard</b>")},
                                                  {2, QStringLiteral("Mike")},
                                                  {5, QStringLiteral("Alpha")}};
            for (const auto &row : rows) {
                query.addBindValue(row.first);
                query.addBindValue(row.second);
                query.addBindValue(row.first);
                QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            }
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        DataHandler handler;
        handler.initData(&manager);
        // The list is copied out because the handler and the manager are gone when the widget is
        // filled.
        model = handler.getPTZGroupList();
    }
    // An empty name stands for the default connection, which has to be removed under Qt's own name
    // for it.
    QSqlDatabase::removeDatabase(connection.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection)
                                                      : connection);
    QCOMPARE(gidsOf(model), (QList<int>{2, 5, 9}));

    Rig rig;
    rig.show(model);
    QList<QString> expected{QStringLiteral("All Devices")};
    for (const PTZGroup &g : qAsConst(model))
        expected << g.groupName;
    QCOMPARE(rig.texts(), expected);
    QCOMPARE(rig.widget->tableGroupIds(), (QList<uint>{0, 2, 5, 9}));
    rig.clearSpies();
    // Label 3 is the third group after "All Devices", gid 9, although it was the first to be
    // written. Row, signal and table have to agree on the gid and not on the row number.
    click(rig.labels().at(3));
    QCOMPARE(rig.select.at(0).at(0).toInt(), 9);
    QCOMPARE(rig.showTable.at(0).at(1).value<QTableWidget *>(), rig.widget->tableByGroupId(9));
}

QTEST_MAIN(TestGroupTables)
#include "tst_grouptables.moc"
