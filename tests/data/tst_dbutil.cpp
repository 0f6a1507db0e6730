// The dialogs' database helper: it holds the data model for its lifetime, hands
// out the model's live lists, and numbers new devices of a group after the
// existing ones in the order they are checked.
#include "DBUtil.h"
#include "DataHandlerTestUtil.h"
#include "TemplateUtil.h"

#include <QtTest>

using namespace DataHandlerTest;

class TestDBUtil : public QObject
{
    Q_OBJECT

    Fixture f;

private slots:
    void initTestCase() { initApplicationForModel(); }
    void init();
    void cleanup();

    void holdsTheModel();
    void listsAreTheModels();
    void appendExistingOrder();
    void appendNewOrder_data();
    void appendNewOrder();

private:
    // Both pointers are acquired afresh in init() and given back in cleanup(), so no test function
    // may release one without acquiring it again.
    DBUtil *util = nullptr;
    DataHandler *model = nullptr;
};

// Group 4 holds devices 1, 2, 3 at positions 1..3; device 7 is in no group.
void TestDBUtil::init()
{
    f.reset();
    {
        // The inner block ends the seeding connection before the helper and the model are
        // acquired, and the rows must be in place before initData() reads them.
        SeedConnection raw;
        for (int did : {1, 2, 3, 7})
            QVERIFY(insertDevice(raw, did));
        QVERIFY(insertGroup(raw, 4, QStringLiteral("1,2,3"), 1));
        // Positions equal the device ids, so the highest position in group 4 is 3 and the next
        // free one is 4. The numbering tests depend on this.
        for (int did : {1, 2, 3})
            QVERIFY(insertOrder(raw, 4, did, did));
    }
    util = TemplateUtil<DBUtil>::acquireInstantiate();
    model = TemplateUtil<DataHandler>::acquireInstantiate();
    model->initData(f.manager.get());
}

void TestDBUtil::cleanup()
{
    // After both releases no holder may remain, which also proves that the helper gave back its
    // own hold on the model.
    TemplateUtil<DataHandler>::release(model);
    TemplateUtil<DBUtil>::release(util);
    QVERIFY(!TemplateUtil<DataHandler>::exists());
}

void TestDBUtil::holdsTheModel()
{
    QCOMPARE(util->getDataHandler(), model);
    // The two holders are the helper and this test, which acquired the model in init().
    QCOMPARE(TemplateUtil<DataHandler>::holderCount(), 2);
    // The model outlives every other holder while the helper exists.
    TemplateUtil<DataHandler>::release(model);
    QVERIFY(TemplateUtil<DataHandler>::exists());
    // Acquiring again restores the hold that cleanup() will release; without it the releases would
    // outnumber the acquisitions.
    model = TemplateUtil<DataHandler>::acquireInstantiate();
}

void TestDBUtil::listsAreTheModels()
{
    // The list pointers stay null until takeListsFromModel() is called, so code using them has to
    // call it first.
    QVERIFY(!util->deviceList);
    util->takeListsFromModel();
    QCOMPARE(util->dbManager, f.manager.get());
    QCOMPARE(util->deviceList, model->getPTZDeviceListPtr());
    QCOMPARE(util->orderList, model->getPTZOrderListPtr());
    QCOMPARE(util->groupDeviceMap, model->getGroupDeviceMapPtr());
    PTZDevice device;
    device.cameraName = QStringLiteral("late");
    // The device is added after the lists were taken. Finding it through the helper's pointer,
    // with no second call, shows that the list is shared and not a snapshot.
    QVERIFY(model->addDevice(device));
    QCOMPARE(util->deviceList->last().did, device.did);
}

void TestDBUtil::appendExistingOrder()
{
    // The unrelated entry shows that results are appended to the caller's list and do not replace
    // it.
    QList<PTZOrder> orders{PTZOrder(4, 9, 9)};
    QVERIFY(util->appendExistingOrder(4, 2, orders));
    QCOMPARE(orders.size(), 2);
    QCOMPARE(orders.last().dOrder, 2);
    // Device 7 exists but has no position in group 4, and group 5 has no positions at all. Both
    // calls return false and leave the list at two entries.
    QVERIFY(!util->appendExistingOrder(4, 7, orders));
    QVERIFY(!util->appendExistingOrder(5, 1, orders));
    QCOMPARE(orders.size(), 2);
}

void TestDBUtil::appendNewOrder_data()
{
    QTest::addColumn<QList<PTZOrder>>("start");
    QTest::addColumn<int>("gid");
    QTest::addColumn<QList<int>>("newDids");
    QTest::addColumn<QList<int>>("positions");
    // The model's last position is 3, so device 7 gets 4. Device 8 then gets 5 because the entry
    // just appended counts too. Device 8 was never seeded, so numbering does not require a known
    // device.
    QTest::newRow("after the model's last") << QList<PTZOrder>() << 4 << QList<int>{7, 8} << QList<int>{4, 5};
    // The list already reaches 9 in group 4, beyond the model's 3, so the larger of the two
    // decides and the new position is 10.
    QTest::newRow("after the list's last")
        << QList<PTZOrder>{PTZOrder(4, 1, 1), PTZOrder(4, 2, 9)} << 4 << QList<int>{7} << QList<int>{10};
    // Position 40 belongs to group 6 and is ignored, leaving the model's 3 as the maximum and 4 as
    // the result.
    QTest::newRow("other gids in the list do not count")
        << QList<PTZOrder>{PTZOrder(6, 1, 40)} << 4 << QList<int>{7} << QList<int>{4};
    // Group 6 has no positions in the model or the list, so numbering starts at 1. Device 1 gets 2
    // although it is ordered in group 4, since only the same group matters.
    QTest::newRow("group without positions")
        << QList<PTZOrder>() << 6 << QList<int>{7, 1} << QList<int>{1, 2};
}

void TestDBUtil::appendNewOrder()
{
    QFETCH(QList<PTZOrder>, start);
    QFETCH(int, gid);
    QFETCH(QList<int>, newDids);
    QFETCH(QList<int>, positions);
    QList<PTZOrder> orders = start;
    for (int did : newDids)
        QVERIFY(util->appendNewOrder(gid, did, orders));
    QCOMPARE(orders.size(), start.size() + newDids.size());
    for (int i = 0; i < newDids.size(); ++i) {
        // New entries follow the starting ones, so the index is offset by the size of the starting
        // list.
        const PTZOrder &added = orders.at(start.size() + i);
        QCOMPARE(added.gid, gid);
        QCOMPARE(added.did, newDids.at(i));
        QCOMPARE(added.dOrder, positions.at(i));
    }
    // A device the model already orders in that group is not added again.
    const int size = orders.size();
    // The call still returns true, so success does not mean that an entry was added; callers have
    // to look at the list for that.
    QVERIFY(util->appendNewOrder(4, 3, orders));
    QCOMPARE(orders.size(), size);
}

QTEST_GUILESS_MAIN(TestDBUtil)
#include "tst_dbutil.moc"
