// The list-dialog base of records with targets, with a record type of the
// test's own shaped like the notification rules (two text columns with
// wrapped tooltips, three filter columns, no click statistics), in both
// layouts: set-up from its parameters, the tooltips, the results an engine
// sends (stored or refused), the row actions through each row's "•••" menu
// (a row that goes while its own menu runs the action) and device notices.
// Questions and editors are answered from a timer, questions by a click on
// their button or a key.
#include "WidgetTestHelpers.h"

#include <ModalAnswerer.h>
#include <RowMenuDriver.h>

#include <AppGlobals.h>
#include <DialogShowYesNoMessage.h>
#include <TableUtil.h>
#include <TargetListDialogT.h>
#include <WidgetUtil.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
struct Rule
{
    bool isEnable = true;
    int kind = 1;
    QString deviceText;
    QString groupText;
    int sid = 0;
};

struct RuleEntry
{
    Rule rule;
    QList<int> ids;
};

struct RuleTraits
{
    using Entry = RuleEntry;
    using Record = Rule;
    static Record &record(Entry &e) { return e.rule; }
    static const Record &record(const Entry &e) { return e.rule; }
    static int kind(const Record &r) { return r.kind; }
    static void makeOwnTexts(Record &) {}
    static QString cellText(const Record &r, int column) { return column == 0 ? r.deviceText : r.groupText; }
    static QString filterValue(const Record &r, int column) { return cellText(r, column); }
};

TargetListSetup ruleSetup()
{
    TargetListSetup setup;
    setup.formName = QStringLiteral("TestTargetList");
    setup.addButtonName = QStringLiteral("btnAddNoti");
    setup.tableName = QStringLiteral("tableWidgetNoti");
    setup.statName = QStringLiteral("TestRules");
    setup.columns = {{QStringLiteral("Device"), 200, 140},
                     {QStringLiteral("Group"), 200, 140},
                     {QStringLiteral("Enable"), 200, 140},
                     {QString(), 200, 100}};
    setup.filterColumns = {
        {QStringLiteral("Device"), QStringLiteral("Device"), 0},
        {QStringLiteral("Group"), QStringLiteral("Group"), 1},
        {QStringLiteral("Enable"), QStringLiteral("Enable"), TargetListSetup::EnableColumn}};
    setup.panelSize1080 = QSize(222, 204);
    setup.panelSize720 = QSize(145, 137);
    setup.toolTips = true;
    setup.allText = QStringLiteral("All");
    setup.enableText = QStringLiteral("Enable");
    setup.disableText = QStringLiteral("Disable");
    setup.editText = QStringLiteral("Edit");
    setup.deleteText = QStringLiteral("Delete");
    setup.filterLabelText = QStringLiteral("Filter:");
    setup.applyText = QStringLiteral("Apply");
    setup.searchText = QStringLiteral("Search");
    setup.deleteTitle = QStringLiteral("Vantiro");
    setup.deleteQuestion = QStringLiteral("Are you sure you want to delete this notification?");
    return setup;
}

// A list of rules whose editor is a plain dialog and whose engine is the test.
class RuleList : public TargetListDialogT<RuleTraits>
{
public:
    RuleList() : TargetListDialogT(nullptr, ruleSetup()) {}

    QStringList modifies;  // "<type> <sid> [ids]"
    QStringList usage;     // "name" or "name|status"
    QList<int> editorsFor; // the sid each editor was made for (0: a new rule)
    int refreshes = 0;
    // A modify request is answered as the program's engine answers it: stored,
    // on the same thread, before the request returns.
    bool engineApplies = false;
    // Runs after such an answer, still inside the request.
    std::function<void()> afterAnswer;

protected:
    QDialog *createEditor(const RuleEntry *entry) override
    {
        editorsFor << (entry ? entry->rule.sid : 0);
        auto *editor = new QDialog(this);
        connect(this, &TargetListDialog::signalUpdateFinish, editor, [editor](bool ok) {
            if (ok)
                editor->close();
        });
        return editor;
    }
    void refreshEditorDevices(QDialog *) override { ++refreshes; }
    void emitModify(int type, const Rule &rule, const QList<int> &ids) override
    {
        QStringList idTexts;
        for (const int id : ids)
            idTexts << QString::number(id);
        modifies << QStringLiteral("%1 %2 [%3]").arg(type).arg(rule.sid).arg(idTexts.join(QLatin1Char(',')));
        if (engineApplies)
            handleModifyFinish(type, rule, ids);
        if (engineApplies && afterAnswer)
            afterAnswer();
    }
    void reportUsage(const QString &name, const QString &status) override
    {
        usage << (status.isEmpty() ? name : name + QLatin1Char('|') + status);
    }
};

PTZDevice device(int did, const QString &name)
{
    PTZDevice d;
    d.did = did;
    d.cameraName = name;
    d.cameraIP = QStringLiteral("10.3.0.%1").arg(did);
    return d;
}

Rule rule(int sid, int kind, bool enable = true)
{
    Rule r;
    r.sid = sid;
    r.kind = kind;
    r.isEnable = enable;
    return r;
}
} // namespace

class TstTargetListDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<RuleList> list;
    DeviceList devices;

    QList<int> shownSids() const
    {
        QList<int> sids;
        for (const RuleEntry &e : list->getShowList())
            sids << e.rule.sid;
        return sids;
    }
    void checkInvariant() const
    {
        const int rows = list->getTable()->rowCount();
        QCOMPARE(list->getShowList().size(), rows);
        QCOMPARE(list->getComboBoxList().size(), rows);
        QCOMPARE(list->getSettingButtonList().size(), rows);
        QCOMPARE(list->getEditActionList().size(), rows);
        QCOMPARE(list->getDeleteActionList().size(), rows);
        for (int row = 0; row < rows; ++row) {
            const int sid = list->getShowList().at(row).rule.sid;
            QCOMPARE(list->getComboBoxList().at(row)->itemData(0).toInt(), sid);
            QCOMPARE(list->getEditActionList().at(row)->data().toInt(), sid);
            QCOMPARE(list->getDeleteActionList().at(row)->data().toInt(), sid);
            QVERIFY(list->getTable()->cellWidget(row, 2)->isAncestorOf(list->getComboBoxList().at(row)));
            QVERIFY(list->getTable()->cellWidget(row, 3)->isAncestorOf(list->getSettingButtonList().at(row)));
        }
    }
    void applyFilter(const QStringList &ticked, const QString &text)
    {
        list->on_btnFilter_clicked();
        for (QCheckBox *box : list->getFilterWidget()->findChildren<QCheckBox *>()) {
            if (box->isChecked() != ticked.contains(box->text()))
                box->click();
        }
        list->getFilterLine()->setText(text);
        list->clickBtnFilter();
    }

private slots:
    void initTestCase_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    void initTestCase() { Q_INIT_RESOURCE(targetlistforms); }
    void init()
    {
        QFETCH_GLOBAL(int, resolution);
        appResolution = resolution;
        devices = {device(1, QStringLiteral("Lobby")), device(2, QStringLiteral("Stage")),
                   device(3, QStringLiteral("Hall"))};
        QList<PTZGroup> groups;
        PTZGroup lobby;
        lobby.gid = 10;
        lobby.groupName = QStringLiteral("Lobby group");
        groups << lobby;
        list = std::make_unique<RuleList>();
        list->setEntryList({{rule(1, 1), {}}, {rule(2, 2, false), {2, 1}}, {rule(3, 3), {10, 11}}}, groups,
                           devices);
        list->initTable();
        list->show();
    }
    void cleanup()
    {
        list.reset();
        appResolution = 1080;
    }

    void builtFromItsParameters();
    void wrappedToolTipsGoWithTheNextMove();
    void resultsApplied();
    void refusedResultsChangeNothing();
    void rowActions();
    void rowMenuRemovesItsOwnRow_data();
    void rowMenuRemovesItsOwnRow();
    void deleteQuestionDefaultsToCancel_data();
    void deleteQuestionDefaultsToCancel();
    void deviceNotices();
    void rowMenuOpensByKeys_data();
    void rowMenuOpensByKeys();
};

void TstTargetListDialog::builtFromItsParameters()
{
    const bool big = appResolution == 1080;
    QTableWidget *table = list->getTable();
    QCOMPARE(table->objectName(), QStringLiteral("tableWidgetNoti"));
    QCOMPARE(table->columnCount(), 4);
    for (int column = 0; column < 3; ++column)
        QCOMPARE(table->columnWidth(column), big ? 200 : 140);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("All"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Stage , Lobby"));
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("Lobby group"));
    QCOMPARE(list->getComboBoxList().at(1)->currentText(), QStringLiteral("Disable"));
    checkInvariant();

    QCOMPARE(list->getFilterLine()->placeholderText(), QStringLiteral("Search"));
    list->on_btnFilter_clicked();
    QCOMPARE(list->getFilterWidget()->size(), big ? QSize(222, 204) : QSize(145, 137));
    QCOMPARE(list->getFilterWidget()->findChildren<QCheckBox *>().size(), 3);
    QCOMPARE(list->getFilterCheckMap().keys(), (QStringList{"Device", "Enable", "Group"}));
    list->clickBtnFilter();

    // No events for the add button, the filter button or the filter line.
    QTest::mouseClick(list->getFilterButton(), Qt::LeftButton);
    emit list->getFilterLine()->editingFinished();
    applyFilter({QStringLiteral("Enable")}, QStringLiteral("enable"));
    QCOMPARE(shownSids(), (QList<int>{1, 3}));
    emit list->getComboBoxList().at(0)->activated(1);
    QCOMPARE(list->usage,
             (QStringList{"TestRulesFilterApply|Filter_Device+Enable+Group",
                          "TestRulesFilterApply|Filter_Enable", "TestRulesEnable|Enable_false"}));
}

void TstTargetListDialog::wrappedToolTipsGoWithTheNextMove()
{
    QStringList names;
    DeviceList many;
    QList<int> ids;
    for (int did = 20; did < 40; ++did) {
        many << device(did, QStringLiteral("Camera number %1").arg(did));
        ids << did;
    }
    list = std::make_unique<RuleList>();
    list->setEntryList({{rule(7, 2), ids}}, {}, many);
    list->initTable();
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    QTableWidget *table = list->getTable();
    const QString tip = table->item(0, 0)->toolTip();
    QVERIFY(tip.contains(QLatin1Char('\n')));
    QCOMPARE(QString(tip).replace(QLatin1Char('\n'), QString()).remove(QLatin1Char(' ')),
             table->item(0, 0)->text().remove(QLatin1Char(' ')));
    const QFontMetrics metrics(QToolTip::font());
    for (const QString &line : tip.split(QLatin1Char('\n')))
        QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= TableUtil::toolTipWidth(table, 0),
                 qPrintable(line));
    // A text that fits stays one line.
    QVERIFY(!table->item(0, 1)->toolTip().contains(QLatin1Char('\n')));

    QVERIFY(table->viewport()->hasMouseTracking());
    QToolTip::showText(table->viewport()->mapToGlobal(QPoint(10, 10)), tip, table->viewport());
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
    QMouseEvent move(QEvent::MouseMove, QPointF(12, 12), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(list->eventFilter(table->viewport(), &move));
    // Qt lets a hidden tooltip go after a short delay.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 10000);
    // Without a tooltip showing, a move goes on to the table.
    QVERIFY(!list->eventFilter(table->viewport(), &move));
}

void TstTargetListDialog::resultsApplied()
{
    QSignalSpy finish(list.get(), &TargetListDialog::signalUpdateFinish);
    applyFilter({QStringLiteral("Group")}, QStringLiteral("lobby"));
    QCOMPARE(shownSids(), QList<int>{3});

    // Added: kept, shown only when it matches the filter.
    list->handleModifyFinish(0, rule(4, 2), {3});
    list->handleModifyFinish(0, rule(5, 3), {10});
    QCOMPARE(list->getAllList().size(), 5);
    QCOMPARE(shownSids(), (QList<int>{3, 5}));
    checkInvariant();
    // Modified out of the filter: the row goes, the entry keeps its new values.
    list->handleModifyFinish(1, rule(3, 1), {});
    QCOMPARE(shownSids(), QList<int>{5});
    QCOMPARE(list->getAllList().at(2).rule.groupText, QStringLiteral("All"));
    checkInvariant();
    // Switched off under the filter, then the filter cleared.
    list->handleEnableChangeFinish(5, false);
    applyFilter({QStringLiteral("Device"), QStringLiteral("Group"), QStringLiteral("Enable")}, QString());
    QCOMPARE(shownSids(), (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(list->getComboBoxList().at(4)->currentText(), QStringLiteral("Disable"));
    QCOMPARE(list->getTable()->item(3, 0)->text(), QStringLiteral("Hall"));
    // Deleted: both lists and the row.
    list->handleModifyFinish(2, rule(2, 2), {});
    QCOMPARE(shownSids(), (QList<int>{1, 3, 4, 5}));
    QCOMPARE(list->getAllList().size(), 4);
    checkInvariant();
    // A result for a sid the dialog does not hold changes nothing.
    list->handleModifyFinish(1, rule(99, 1), {});
    list->handleModifyFinish(2, rule(98, 1), {});
    list->handleEnableChangeFinish(97, false);
    QCOMPARE(list->getAllList().size(), 4);
    QCOMPARE(finish.count(), 6);
    for (const QList<QVariant> &args : finish)
        QVERIFY(args.at(0).toBool());
}

void TstTargetListDialog::refusedResultsChangeNothing()
{
    QSignalSpy finish(list.get(), &TargetListDialog::signalUpdateFinish);
    QSignalSpy changes(list.get(), &TargetListDialog::signalSchdeuleEnableChange);
    list->handleModifyFinish(0, rule(4, 1), {}, false);
    list->handleModifyFinish(1, rule(2, 1), {}, false);
    list->handleModifyFinish(2, rule(1, 1), {}, false);
    QCOMPARE(finish.count(), 3);
    for (const QList<QVariant> &args : finish)
        QVERIFY(!args.at(0).toBool());
    QCOMPARE(shownSids(), (QList<int>{1, 2, 3}));
    QCOMPARE(list->getTable()->item(1, 0)->text(), QStringLiteral("Stage , Lobby"));

    // The operator's pick shows at once; a refusal puts the stored choice back
    // without a second request.
    QComboBox *combo = list->getComboBoxList().at(0);
    combo->setCurrentIndex(1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), 1);
    QCOMPARE(changes.at(0).at(1).toBool(), false);
    list->handleEnableChangeFinish(1, false, false);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(changes.count(), 1);
    QVERIFY(list->getAllList().at(0).rule.isEnable);
}

void TstTargetListDialog::rowActions()
{
    using RowMenuDriver::choose;
    // Add and edit open the editor; the stored result closes it.
    WidgetTest::whenModal([this](QWidget *) { list->handleModifyFinish(0, rule(8, 1), {}); });
    list->getAddButton()->click();
    WidgetTest::whenModal([this](QWidget *) { list->handleModifyFinish(1, rule(2, 1), {}); });
    const RowMenuDriver::Outcome edited = choose(list->getSettingButtonList().at(1), QStringLiteral("Edit"));
    QVERIFY(edited);
    QCOMPARE(edited.entries, (QStringList{"Edit", "Delete"}));
    QCOMPARE(list->editorsFor, (QList<int>{0, 2}));
    QVERIFY(!list->getModifyDialog());
    QCOMPARE(list->getTable()->item(1, 0)->text(), QStringLiteral("All"));

    // Delete asks; no leaves everything, yes asks the engine.
    ModalAnswerer answerer(false);
    answerer.setReply(ModalAnswerer::Reply::Click);
    QVERIFY(choose(list->getSettingButtonList().at(2), QStringLiteral("Delete")));
    QCOMPARE(answerer.texts(), QStringList{"Vantiro|Are you sure you want to delete this notification?"});
    QCOMPARE(list->modifies, QStringList());
    answerer.setAnswerYes(true);
    QVERIFY(choose(list->getSettingButtonList().at(2), QStringLiteral("Delete"), RowMenuDriver::Pick::Click));
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(list->modifies, QStringList{"2 3 [10,11]"});
    QCOMPARE(shownSids(), (QList<int>{1, 2, 3, 8}));

    // Actions of a sid the dialog no longer holds do nothing.
    list->getEditActionList().at(0)->setData(555);
    QVERIFY(choose(list->getSettingButtonList().at(0), QStringLiteral("Edit")));
    list->getDeleteActionList().at(0)->setData(555);
    QVERIFY(choose(list->getSettingButtonList().at(0), QStringLiteral("Delete")));
    QCOMPARE(answerer.seen.size(), 2);
    QCOMPARE(list->editorsFor.size(), 2);
    QCOMPARE(list->modifies.size(), 1);
    QCOMPARE(list->usage.filter(QStringLiteral("TestRulesEdit")).size(), 2);
    QCOMPARE(list->usage.filter(QStringLiteral("TestRulesDelete")).size(), 3);
}

// The engine's answer takes a row away while that row's own menu is still
// running the action that asked (Delete, or an Edit the filter no longer
// matches): the lists lose the row at once, its widgets go afterwards, also
// when a message box runs its own event loop after the answer, before the
// action has returned (as the program's warnings may).
void TstTargetListDialog::rowMenuRemovesItsOwnRow_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<bool>("boxAfterAnswer");
    QTest::newRow("delete, keys") << QStringLiteral("Delete") << false << false;
    QTest::newRow("delete, click") << QStringLiteral("Delete") << true << false;
    QTest::newRow("delete, click, box after the answer") << QStringLiteral("Delete") << true << true;
    QTest::newRow("edit out of the filter, keys") << QStringLiteral("Edit") << false << false;
    QTest::newRow("edit out of the filter, click") << QStringLiteral("Edit") << true << false;
    QTest::newRow("edit out of the filter, keys, box after the answer") << QStringLiteral("Edit") << false << true;
}

void TstTargetListDialog::rowMenuRemovesItsOwnRow()
{
    QFETCH(QString, entry);
    QFETCH(bool, byClick);
    QFETCH(bool, boxAfterAnswer);
    const RowMenuDriver::Pick pick = byClick ? RowMenuDriver::Pick::Click : RowMenuDriver::Pick::Keys;
    const bool edit = entry == QLatin1String("Edit");
    list->engineApplies = true;
    ModalAnswerer answerer(true);
    answerer.setReply(ModalAnswerer::Reply::Click);
    const auto box = [] { WidgetUtil::showMessage(QStringLiteral("Vantiro"), QStringLiteral("Stored."), nullptr); };
    if (boxAfterAnswer && !edit)
        list->afterAnswer = box;
    if (edit) {
        // Only the group rule shows; its edit makes it a rule for every camera.
        applyFilter({QStringLiteral("Group")}, QStringLiteral("lobby"));
        QCOMPARE(shownSids(), QList<int>{3});
        WidgetTest::whenModal([this, boxAfterAnswer, box](QWidget *) {
            list->handleModifyFinish(1, rule(3, 1), {});
            if (boxAfterAnswer)
                box();
        });
    }
    const int row = edit ? 0 : 1;
    const QPointer<QToolButton> button = list->getSettingButtonList().at(row);
    const QPointer<QComboBox> combo = list->getComboBoxList().at(row);
    const QPointer<QAction> action = (edit ? list->getEditActionList() : list->getDeleteActionList()).at(row);
    const RowMenuDriver::Outcome outcome = RowMenuDriver::choose(button, entry, pick);
    QVERIFY(outcome.chosen);
    QVERIFY2(!outcome.menuDeletedWhileRunning, "the row's menu was deleted inside its own action");

    QCOMPARE(answerer.seen.size(), (edit ? 0 : 1) + (boxAfterAnswer ? 1 : 0));
    QCOMPARE(shownSids(), edit ? QList<int>{} : (QList<int>{1, 3}));
    QCOMPARE(list->getAllList().size(), edit ? 3 : 2);
    checkInvariant();
    QTRY_VERIFY_WITH_TIMEOUT(!button && !combo && !action, 10000);
    list->afterAnswer = nullptr;
    if (edit)
        applyFilter({QStringLiteral("Device"), QStringLiteral("Group"), QStringLiteral("Enable")}, QString());
    // The rows left still act on their own records, through their own menus.
    const int last = list->getSettingButtonList().size() - 1;
    const int lastSid = shownSids().at(last);
    QVERIFY(RowMenuDriver::choose(list->getSettingButtonList().at(last), QStringLiteral("Delete"), pick));
    QVERIFY(!shownSids().contains(lastSid));
    QCOMPARE(list->getAllList().size(), edit ? 2 : 1);
    checkInvariant();
}

// Cancel is the delete question's default: Return or Space on the box as it
// opens deletes nothing.
void TstTargetListDialog::deleteQuestionDefaultsToCancel_data()
{
    QTest::addColumn<int>("reply");
    QTest::newRow("return") << int(ModalAnswerer::Reply::Return);
    QTest::newRow("space") << int(ModalAnswerer::Reply::Space);
}

void TstTargetListDialog::deleteQuestionDefaultsToCancel()
{
    QFETCH(int, reply);
    list->engineApplies = true;
    ModalAnswerer answerer(true);
    answerer.setReply(ModalAnswerer::Reply(reply));
    QVERIFY(RowMenuDriver::choose(list->getSettingButtonList().at(0), QStringLiteral("Delete")));
    QCOMPARE(answerer.seen.size(), 1);
    QCOMPARE(answerer.seen.at(0).focus, QStringLiteral("toolButtonCancel"));
    // The key closed the box.
    QVERIFY(!answerer.seen.at(0).openAfterKey);
    QCOMPARE(list->modifies, QStringList());
    QCOMPARE(shownSids(), (QList<int>{1, 2, 3}));
}

void TstTargetListDialog::deviceNotices()
{
    PTZDevice changed = devices.at(1);
    changed.cameraIP = QStringLiteral("10.9.9.9");
    MsgStruct msg;
    msg.msgType = 3;
    msg.subMsgType = 1;
    msg.data = &changed;
    list->updateDevice(msg);
    QCOMPARE(list->getDeviceList()->at(1).cameraIP, QStringLiteral("10.9.9.9"));
    QCOMPARE(list->refreshes, 0); // no editor open

    int refreshesSeen = -1;
    WidgetTest::whenModal([&](QWidget *editor) {
        MsgStruct notice = msg;
        notice.subMsgType = 0x10 | 0x20;
        list->updateDevice(notice);
        notice.subMsgType = 2;
        list->updateDevice(notice);
        PTZDevice stranger = changed;
        stranger.did = 77;
        notice.data = &stranger;
        list->updateDevice(notice);
        refreshesSeen = list->refreshes;
        editor->close();
    });
    list->getAddButton()->click();
    QCOMPARE(refreshesSeen, 1);
    QCOMPARE(list->getDeviceList()->size(), 3);
}

void TstTargetListDialog::rowMenuOpensByKeys_data()
{
    QTest::addColumn<int>("open");
    QTest::newRow("Return") << int(RowMenuDriver::Open::Return);
    QTest::newRow("Space") << int(RowMenuDriver::Open::Space);
}

// Tab goes through the rows' controls (the table does not keep it), the row
// of the control with the focus is the one highlighted, and Return or Space
// on a row's "•••" opens its menu, whose entry then acts on that row.
void TstTargetListDialog::rowMenuOpensByKeys()
{
    QFETCH(int, open);
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    QToolButton *button = list->getSettingButtonList().at(1);
    QStringList reached;
    for (int i = 0; i < 20 && list->focusWidget() != button; ++i) {
        QTest::keyClick(list->windowHandle(), Qt::Key_Tab);
        reached << (list->focusWidget() ? list->focusWidget()->objectName() : QString());
    }
    QVERIFY2(list->focusWidget() == button, qPrintable(reached.join(QLatin1Char(' '))));
    // On its way Tab stopped on the first row's controls, then the second's.
    QVERIFY2(reached.contains(QStringLiteral("settings0")), qPrintable(reached.join(QLatin1Char(' '))));
    QCOMPARE(list->getTable()->currentRow(), 1);
    QCOMPARE(list->getTable()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list->getTable()->selectionModel()->selectedRows().at(0).row(), 1);

    WidgetTest::whenModal([this](QWidget *) { list->handleModifyFinish(1, rule(2, 1), {}); });
    const RowMenuDriver::Outcome edited = RowMenuDriver::choose(
        button, QStringLiteral("Edit"), RowMenuDriver::Pick::Keys, RowMenuDriver::Open(open));
    QVERIFY2(edited.menuShown, "the key did not open the row's menu");
    QVERIFY(edited);
    QCOMPARE(list->editorsFor, QList<int>{2});
    QCOMPARE(list->getTable()->item(1, 0)->text(), QStringLiteral("All"));
}

QTEST_MAIN(TstTargetListDialog)
#include "tst_targetlistdialog.moc"
