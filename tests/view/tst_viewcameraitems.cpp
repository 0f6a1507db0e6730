// The shown group's camera items without any widget: look-up by did, removal
// that keeps the others' order and deletes the item, an unknown did, clearing,
// and loading a group from the real data model for an administrator and for
// an ordinary user limited to one group.
#include "ViewTestKit.h"

#include <CameraItem.h>
#include <ViewCameraItems.h>

#include <QPointer>
#include <QtTest>

using namespace ViewTestKit;

namespace {
PTZDevice deviceOf(int did, const QString &name)
{
    PTZDevice device;
    device.did = did;
    device.cameraName = name;
    device.cameraModel = QStringLiteral("BX-H400");
    return device;
}

QList<int> didsOf(const ViewCameraItems &cameras)
{
    QList<int> dids;
    for (CameraItem *item : cameras.items())
        dids << item->device.did;
    return dids;
}
} // namespace

class TstViewCameraItems : public QObject
{
    Q_OBJECT

    // Items of dids 11, 12, 13 and 14 in this order.
    static void fill(ViewCameraItems &cameras)
    {
        for (int did : {11, 12, 13, 14})
            cameras.add(deviceOf(did, QStringLiteral("Cam%1").arg(did)));
    }

private slots:
    void lookUpByDid()
    {
        ViewCameraItems cameras;
        fill(cameras);
        QCOMPARE(cameras.size(), 4);
        QCOMPARE(cameras.indexOf(13), 2);
        QCOMPARE(cameras.byId(13), cameras.at(2));
        QCOMPARE(cameras.byId(13)->device.cameraName, QStringLiteral("Cam13"));
        // The item knows its model's facts as soon as it is made.
        QCOMPARE(cameras.byId(13)->device.cameraModel, QStringLiteral("BX-H400"));
    }

    void removalKeepsOrderAndDeletesTheItem_data()
    {
        QTest::addColumn<int>("did");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("first") << 11 << QList<int>{12, 13, 14};
        QTest::newRow("middle") << 12 << QList<int>{11, 13, 14};
        QTest::newRow("last") << 14 << QList<int>{11, 12, 13};
    }
    void removalKeepsOrderAndDeletesTheItem()
    {
        QFETCH(int, did);
        QFETCH(QList<int>, left);
        ViewCameraItems cameras;
        fill(cameras);
        QPointer<CameraItem> item = cameras.byId(did);
        QVERIFY(cameras.remove(did));
        QVERIFY(item.isNull());
        QCOMPARE(didsOf(cameras), left);
        QCOMPARE(cameras.byId(did), nullptr);
        QCOMPARE(cameras.indexOf(did), -1);
        // Only once.
        QVERIFY(!cameras.remove(did));
        QCOMPARE(didsOf(cameras), left);
    }

    void unknownDid_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("empty list") << true;
        QTest::newRow("other cameras") << false;
    }
    void unknownDid()
    {
        QFETCH(bool, empty);
        ViewCameraItems cameras;
        if (!empty)
            fill(cameras);
        const QList<int> before = didsOf(cameras);
        for (int did : {0, -1, 99}) {
            QCOMPARE(cameras.byId(did), nullptr);
            QCOMPARE(cameras.indexOf(did), -1);
            QVERIFY(!cameras.remove(did));
        }
        QCOMPARE(didsOf(cameras), before);
    }

    // Every item goes, and none is still listed while it is being deleted.
    void clearDeletesEveryItem()
    {
        ViewCameraItems cameras;
        fill(cameras);
        QList<QPointer<CameraItem>> items;
        QList<int> listedWhileDeleted;
        for (CameraItem *item : cameras.items()) {
            items << item;
            connect(item, &QObject::destroyed, this,
                    [&cameras, &listedWhileDeleted] { listedWhileDeleted << cameras.size(); });
        }
        cameras.clear();
        QVERIFY(cameras.isEmpty());
        QCOMPARE(listedWhileDeleted, (QList<int>{0, 0, 0, 0}));
        for (const QPointer<CameraItem> &item : items)
            QVERIFY(item.isNull());
    }

    void endDeletesTheItems()
    {
        QPointer<CameraItem> item;
        {
            ViewCameraItems cameras;
            fill(cameras);
            item = cameras.at(0);
        }
        QVERIFY(item.isNull());
    }

    // Group 0 is every camera for an administrator; an ordinary user sees
    // only its own group's, also there. Loading appends to what is listed.
    void loadGroupFromTheModel()
    {
        ModelRig rig;
        QVERIFY(rig.open());
        QList<int> dids;
        for (int i = 0; i < 3; ++i) {
            CameraSpec spec;
            spec.name = QStringLiteral("Load%1").arg(i);
            spec.simIndex = 70 + i;
            dids << rig.addCamera(spec);
            QVERIFY(dids.last() > 0);
        }
        const int pair = rig.addGroup(QStringLiteral("pair"), {dids.at(2), dids.at(0)});
        const int single = rig.addGroup(QStringLiteral("single"), {dids.at(1)});
        QVERIFY(pair > 0 && single > 0);

        ViewCameraItems cameras;
        cameras.loadGroup(*rig.model(), pair);
        QCOMPARE(didsOf(cameras), (QList<int>{dids.at(2), dids.at(0)}));
        QCOMPARE(cameras.devices().size(), 2);
        QCOMPARE(cameras.byId(dids.at(0))->device.cameraName, QStringLiteral("Load0"));
        cameras.clear();
        cameras.loadGroup(*rig.model(), 0);
        QCOMPARE(cameras.size(), 3);
        QCOMPARE(cameras.devices().size(), 3);

        QVERIFY(rig.logInOrdinaryUser({single}));
        cameras.clear();
        cameras.clearDevices();
        QVERIFY(cameras.devices().isEmpty());
        cameras.loadGroup(*rig.model(), 0);
        QCOMPARE(didsOf(cameras), (QList<int>{dids.at(1)}));
        cameras.loadGroup(*rig.model(), pair);
        QCOMPARE(didsOf(cameras), (QList<int>{dids.at(1)}));
        QVERIFY(cameras.devices().isEmpty());
        rig.model()->setCurrentAccount(PTZAccount());
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QCoreApplication app(argc, argv);
    TstViewCameraItems test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_viewcameraitems.moc"
