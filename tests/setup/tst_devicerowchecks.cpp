// The check boxes of the device tables on their own: row boxes put into a
// table and reused, which rows are checked, clicks told apart from the
// boxes being set, all checked or cleared by the account's rights, the header
// box kept in step, and the header boxes owned and let go.
#include <CheckboxHeader.h>
#include <DeviceRowChecks.h>

#include <QCheckBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

class TestDeviceRowChecks : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> holder;
    QTableWidget *table = nullptr;
    std::unique_ptr<DeviceRowChecks> checks;

    // rows boxes in column 0, the first `enabled` of them enabled.
    void fill(int rows, int enabled)
    {
        table->setRowCount(rows);
        table->setColumnCount(3);
        for (int row = 0; row < rows; ++row)
            checks->addRowBox(table, row, 0, row < enabled);
    }
    QCheckBox *box(int row) const { return DeviceRowChecks::boxIn(table->cellWidget(row, 0)); }

private slots:
    void init()
    {
        holder = std::make_unique<QWidget>();
        table = new QTableWidget(holder.get());
        checks = std::make_unique<DeviceRowChecks>(holder.get());
    }
    void cleanup()
    {
        checks.reset();
        holder.reset();
    }

    void rowBoxesAreMadeOnceAndStartUnchecked()
    {
        fill(3, 2);
        QCOMPARE(checks->rowBoxes().size(), 3);
        for (int row = 0; row < 3; ++row) {
            QVERIFY(box(row));
            QCOMPARE(checks->rowBoxes().at(row), box(row));
            QCOMPARE(box(row)->isEnabled(), row < 2);
        }
        box(1)->setChecked(true);
        // A refill reuses the boxes in the cells, unchecked again.
        QCheckBox *first = box(0);
        checks->forgetRows();
        QVERIFY(checks->rowBoxes().isEmpty());
        fill(3, 3);
        QCOMPARE(box(0), first);
        QCOMPARE(checks->checkedCount(), 0);
        QVERIFY(box(2)->isEnabled());
    }

    void checkedRows()
    {
        fill(4, 4);
        QCOMPARE(checks->firstCheckedRow(), -1);
        box(3)->setChecked(true);
        box(1)->setChecked(true);
        QCOMPARE(checks->checkedRows(), QList<int>({1, 3}));
        QCOMPARE(checks->checkedCount(), 2);
        QCOMPARE(checks->firstCheckedRow(), 1);
        checks->checkOnly({0, 2});
        QCOMPARE(checks->checkedRows(), QList<int>({0, 2}));
    }

    void onlyTheUsersClicksAreTold()
    {
        fill(2, 2);
        QSignalSpy clicks(checks.get(), &DeviceRowChecks::rowClicked);
        box(0)->click();
        QCOMPARE(clicks.count(), 1);
        QVERIFY(box(0)->isChecked());
        // Setting the boxes is no click, and the links stay single.
        checks->checkOnly({1});
        QCOMPARE(clicks.count(), 1);
        box(1)->click();
        QCOMPARE(clicks.count(), 2);
        // A forgotten box is no longer heard; reused, it is heard once.
        checks->forgetRows();
        box(0)->click();
        QCOMPARE(clicks.count(), 2);
        fill(2, 2);
        box(0)->click();
        QCOMPARE(clicks.count(), 3);
    }

    void setAll_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QList<int>>("checkedAfter");
        QTest::addColumn<int>("enabledAfter");
        // Rows 0 and 1 enabled, row 2 not; row 2 checked before.
        QTest::newRow("administrator checks") << true << true << QList<int>({0, 1}) << 2;
        QTest::newRow("administrator clears") << false << true << QList<int>() << 2;
        QTest::newRow("ordinary user") << true << false << QList<int>() << 0;
    }
    void setAll()
    {
        QFETCH(bool, checked);
        QFETCH(bool, admin);
        QFETCH(QList<int>, checkedAfter);
        QFETCH(int, enabledAfter);
        fill(3, 2);
        box(2)->setChecked(true);
        checks->setAll(checked, admin);
        QCOMPARE(checks->checkedRows(), checkedAfter);
        int enabled = 0;
        for (QCheckBox *rowBox : checks->rowBoxes())
            enabled += rowBox->isEnabled() ? 1 : 0;
        QCOMPARE(enabled, enabledAfter);
    }

    void headerFollowsTheRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("checkedRows");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::newRow("no rows") << 0 << 0 << true << false << false;
        QTest::newRow("ordinary user") << 2 << 2 << false << false << false;
        QTest::newRow("some checked") << 3 << 2 << true << true << false;
        QTest::newRow("all checked") << 3 << 3 << true << true << true;
    }
    void headerFollowsTheRows()
    {
        QFETCH(int, rows);
        QFETCH(int, checkedRows);
        QFETCH(bool, admin);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        fill(rows, rows);
        for (int row = 0; row < checkedRows; ++row)
            box(row)->setChecked(true);
        CheckboxHeader *header = checks->header(7);
        header->setChecked(!checked);
        QCOMPARE(checks->updateHeader(7, admin), checkable);
        QCOMPARE(header->isCheckable(), checkable);
        QCOMPARE(header->isChecked(), checked);
    }

    void headersPerGroupAreOwned()
    {
        QVERIFY(!checks->existingHeader(3));
        QPointer<CheckboxHeader> three = checks->header(3);
        QCOMPARE(checks->header(3), three.data());
        QCOMPARE(checks->existingHeader(3), three.data());
        QPointer<CheckboxHeader> zero = checks->header(0);
        QVERIFY(zero != three);
        QCOMPARE(three->parent(), holder.get());
        // The header's click reaches the keeper's signal.
        QSignalSpy toggled(checks.get(), &DeviceRowChecks::headerToggled);
        emit three->checkStausChange(true);
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        // A table that shows one does not keep it beyond the keeper.
        table->setHorizontalHeader(three);
        checks.reset();
        QVERIFY(!three);
        QVERIFY(!zero);
    }

    // The selection by rows: told in the order of the items, set exactly,
    // rows without an item left alone.
    void selectionByRows()
    {
        QVERIFY(DeviceRowChecks::selectedRows(nullptr).isEmpty());
        QCOMPARE(DeviceRowChecks::selectedRow(nullptr), -1);
        fill(5, 5);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::MultiSelection);
        for (int row = 0; row < 4; ++row)
            table->setItem(row, 1, new QTableWidgetItem(QString::number(row + 1)));
        QVERIFY(DeviceRowChecks::selectedRows(table).isEmpty());
        QCOMPARE(DeviceRowChecks::selectedRow(table), -1);

        DeviceRowChecks::selectOnly(table, {3, 1}, 1, 0);
        QList<int> rows = DeviceRowChecks::selectedRows(table);
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, (QList<int>{1, 3}));
        QVERIFY(DeviceRowChecks::selectedRow(table) == 1 || DeviceRowChecks::selectedRow(table) == 3);

        // Row 4 has no item: asking for it selects nothing there.
        DeviceRowChecks::selectOnly(table, {0, 4}, 1, 0);
        QCOMPARE(DeviceRowChecks::selectedRows(table), QList<int>{0});
        QCOMPARE(DeviceRowChecks::selectedRow(table), 0);
        DeviceRowChecks::selectOnly(table, {}, 1, 0);
        QVERIFY(DeviceRowChecks::selectedRows(table).isEmpty());
    }
};

QTEST_MAIN(TestDeviceRowChecks)

#include "tst_devicerowchecks.moc"
