// The maintenance tables' action cells on their own, without any table: a
// click on a cell reaches the receiver's action slot with the camera of its
// row, queued; a renewed group maps every cell once to the new row order;
// rows that go take their widgets with them; after disconnectActions no
// click reaches the receiver.
#include <ClickableLabel.h>
#include <DeviceList.h>
#include <ManagementRowCells.h>
#include <PTZDevice.h>

#include <QSignalMapper>
#include <QtTest>

#include <algorithm>
#include <memory>

// Records the camera ids the three action slots receive.
class ActionReceiver : public QObject
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void selectManageDevice(int did) { calls << QStringLiteral("reset(%1)").arg(did); }
    void selectAndShowReboot(int did) { calls << QStringLiteral("reboot(%1)").arg(did); }
    void selectAndSwitchPower(int did) { calls << QStringLiteral("power(%1)").arg(did); }
};

class TstManagementRowCells : public QObject
{
    Q_OBJECT

    ActionReceiver receiver;
    std::unique_ptr<ManagementRowCells> cells;
    QWidget window;

    static DeviceList devices(const QList<int> &dids)
    {
        DeviceList list;
        for (int did : dids) {
            PTZDevice device;
            device.did = did;
            list << device;
        }
        return list;
    }
    // One row of the group: a cell for each action, mapped to did.
    QList<ClickableLabel *> addRow(uint gid, int row, int did)
    {
        QList<ClickableLabel *> row3;
        for (ManagementRowCells::Action action :
             {ManagementRowCells::FactoryReset, ManagementRowCells::Reboot, ManagementRowCells::Power}) {
            auto *cell = new ClickableLabel(&window);
            cells->mapRowWidget(action, gid, did, cell);
            cells->registerRowWidget(action, gid, row, cell);
            row3 << cell;
        }
        return row3;
    }

private slots:
    void init()
    {
        receiver.calls.clear();
        cells = std::make_unique<ManagementRowCells>(&receiver);
    }
    void cleanup() { cells.reset(); }

    void clickReachesTheActionOfItsRow()
    {
        cells->addGroup(3);
        cells->addGroup(3); // made once
        QCOMPARE(cells->mappers().size(), 3);
        const QList<ClickableLabel *> first = addRow(3, 0, 101);
        const QList<ClickableLabel *> second = addRow(3, 1, 102);
        QCOMPARE(cells->rowWidgets(ManagementRowCells::Reboot, 3),
                 (QList<QWidget *>{first.at(1), second.at(1)}));
        emit second.at(0)->clicked();
        emit first.at(1)->clicked();
        emit second.at(2)->clicked();
        // Queued: nothing before the event loop runs.
        QCOMPARE(receiver.calls, QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(receiver.calls.size(), 3, 10000);
        QCOMPARE(receiver.calls, (QStringList{"reset(102)", "reboot(101)", "power(102)"}));
        // A group that was never added keeps nothing.
        auto *stray = new ClickableLabel(&window);
        cells->registerRowWidget(ManagementRowCells::Power, 4, 0, stray);
        cells->mapRowWidget(ManagementRowCells::Power, 4, 7, stray);
        QCOMPARE(cells->rowWidgets(ManagementRowCells::Power, 4), QList<QWidget *>());
        QCOMPARE(cells->mappers().size(), 3);
    }

    void remapFollowsTheNewOrderOnce()
    {
        cells->addGroup(3);
        const QList<ClickableLabel *> first = addRow(3, 0, 101);
        const QList<ClickableLabel *> second = addRow(3, 1, 102);
        QList<QPointer<QSignalMapper>> before;
        for (QSignalMapper *mapper : cells->mappers())
            before << mapper;
        cells->remapGroup(3, devices({202, 201}));
        QCOMPARE(cells->mappers().size(), 3);
        // The group's mappers are made anew.
        for (const QPointer<QSignalMapper> &mapper : before)
            QVERIFY(!mapper);
        emit first.at(0)->clicked();
        emit second.at(2)->clicked();
        QTRY_COMPARE_WITH_TIMEOUT(receiver.calls.size(), 2, 10000);
        QTest::qWait(50);
        // Each cell is tied to one camera only: the old mapping is gone.
        QCOMPARE(receiver.calls, (QStringList{"reset(202)", "power(201)"}));
    }

    void rowsThatGoTakeTheirWidgets()
    {
        cells->addGroup(5);
        QList<QPointer<ClickableLabel>> made;
        for (int row = 0; row < 3; ++row) {
            for (ClickableLabel *cell : addRow(5, row, 300 + row))
                made << cell;
        }
        cells->trimGroup(5, 1);
        QCOMPARE(cells->rowWidgets(ManagementRowCells::FactoryReset, 5).size(), 1);
        QCOMPARE(cells->rowWidgets(ManagementRowCells::Power, 5).size(), 1);
        QCOMPARE(
            std::count_if(made.cbegin(), made.cend(), [](const QPointer<ClickableLabel> &p) { return !p; }),
            6);
        // A row held already keeps its widget.
        auto *again = new ClickableLabel(&window);
        cells->registerRowWidget(ManagementRowCells::Reboot, 5, 0, again);
        QCOMPARE(cells->rowWidgets(ManagementRowCells::Reboot, 5).size(), 1);
        QVERIFY(cells->rowWidgets(ManagementRowCells::Reboot, 5).first() != again);
        cells->trimGroup(5, 0);
        QCOMPARE(
            std::count_if(made.cbegin(), made.cend(), [](const QPointer<ClickableLabel> &p) { return !p; }),
            9);
        delete again;
    }

    void nothingAfterDisconnect()
    {
        cells->addGroup(3);
        const QList<ClickableLabel *> row = addRow(3, 0, 101);
        cells->disconnectActions();
        for (ClickableLabel *cell : row)
            emit cell->clicked();
        QTest::qWait(100);
        QCOMPARE(receiver.calls, QStringList());
        QList<QPointer<QSignalMapper>> mappers;
        for (QSignalMapper *mapper : cells->mappers())
            mappers << mapper;
        cells->deleteMappers();
        QVERIFY(cells->mappers().isEmpty());
        for (const QPointer<QSignalMapper> &mapper : mappers)
            QVERIFY(!mapper);
    }
};

QTEST_MAIN(TstManagementRowCells)
#include "tst_managementrowcells.moc"
