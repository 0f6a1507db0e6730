// A page's copies of the lists: every edit type against a listed and an
// unlisted id for each of the three kinds, the logged-in account following its
// own edits only, and readers on another thread while the GUI thread edits.
#include <PageLists.h>
#include <TestRecords.h>

#include <QThread>
#include <QtTest>

#include <atomic>

Q_DECLARE_METATYPE(EditType)
Q_DECLARE_METATYPE(ListEditResult)

namespace {
using TestRecords::accountOf;
using TestRecords::deviceOf;
using TestRecords::groupOf;

// "id:name" of each record, in list order.
template<typename Record, typename Name>
QStringList shown(const QList<Record> &list, int Record::*id, Name Record::*name)
{
    QStringList out;
    for (const Record &record : list)
        out << QStringLiteral("%1:%2").arg(record.*id).arg(record.*name);
    return out;
}
} // namespace

class TstPageLists : public QObject
{
    Q_OBJECT

    PageLists lists;

private slots:
    void init()
    {
        lists.setAll({accountOf(1, "admin"), accountOf(2, "ops")}, accountOf(2, "ops"),
                     {deviceOf(10, "Hall"), deviceOf(11, "Stage")},
                     {groupOf(5, "North"), groupOf(6, "South")});
    }

    // Each row edits id (listed: 2, 11, 6; unlisted: 9, 19, 9) of all three
    // kinds and expects the same outcome and the same list shape for each.
    void editsOfEveryKind_data()
    {
        QTest::addColumn<EditType>("editType");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<ListEditResult>("result");
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("groups");
        const QStringList accounts{"1:admin", "2:ops"};
        const QStringList devices{"10:Hall", "11:Stage"};
        const QStringList groups{"5:North", "6:South"};
        QTest::newRow("add unlisted")
            << EditAdd << false << ListEditResult::Applied << (accounts + QStringList{"9:new"})
            << (devices + QStringList{"19:new"}) << (groups + QStringList{"9:new"});
        QTest::newRow("add listed") << EditAdd << true << ListEditResult::AlreadyListed << accounts << devices
                                    << groups;
        QTest::newRow("modify listed")
            << EditModify << true << ListEditResult::Applied << QStringList{"1:admin", "2:new"}
            << QStringList{"10:Hall", "11:new"} << QStringList{"5:North", "6:new"};
        QTest::newRow("modify unlisted")
            << EditModify << false << ListEditResult::NotListed << accounts << devices << groups;
        QTest::newRow("delete listed")
            << EditDelete << true << ListEditResult::Applied << QStringList{"1:admin"}
            << QStringList{"10:Hall"} << QStringList{"5:North"};
        QTest::newRow("delete unlisted")
            << EditDelete << false << ListEditResult::NotListed << accounts << devices << groups;
    }

    void editsOfEveryKind()
    {
        QFETCH(EditType, editType);
        QFETCH(bool, listed);
        QFETCH(ListEditResult, result);
        QCOMPARE(lists.editAccount(editType, accountOf(listed ? 2 : 9, "new")), result);
        QCOMPARE(lists.editDevice(editType, deviceOf(listed ? 11 : 19, "new")), result);
        QCOMPARE(lists.editGroup(editType, groupOf(listed ? 6 : 9, "new")), result);
        QTEST(shown(lists.accounts(), &PTZAccount::aid, &PTZAccount::userName), "accounts");
        QTEST(shown(lists.devices(), &PTZDevice::did, &PTZDevice::cameraName), "devices");
        QTEST(shown(lists.groups(), &PTZGroup::gid, &PTZGroup::groupName), "groups");
    }

    void lookUpById()
    {
        PTZDevice device;
        QVERIFY(lists.device(11, device));
        QCOMPARE(device.cameraName, QString("Stage"));
        QVERIFY(!lists.device(12, device));
        QCOMPARE(device.cameraName, QString("Stage"));
        PTZGroup group;
        QVERIFY(lists.group(5, group));
        QCOMPARE(group.groupName, QString("North"));
        QVERIFY(!lists.group(10, group));
    }

    // The logged-in account is a copy of its own: only an edit of its aid
    // replaces it, and a list edit never touches it by itself.
    void loginAccountFollowsItsOwnAid()
    {
        QVERIFY(!lists.followLoginAccount(accountOf(1, "admin2")));
        QCOMPARE(lists.loginAccount().userName, QString("ops"));
        lists.editAccount(EditModify, accountOf(2, "ops2"));
        QCOMPARE(lists.loginAccount().userName, QString("ops"));
        QVERIFY(lists.followLoginAccount(accountOf(2, "ops3")));
        QCOMPARE(lists.loginAccount().userName, QString("ops3"));
        lists.setLoginAccount(accountOf(1, "admin"));
        QCOMPARE(lists.loginAccount().aid, 1);
    }

    // Another thread reads while this one adds and removes devices: every copy
    // it takes is a whole list (the two fixed devices first, in order).
    void readersSeeWholeLists()
    {
        std::atomic<bool> stop{false};
        std::atomic<int> torn{0};
        std::atomic<int> reads{0};
        QScopedPointer<QThread> reader(QThread::create([&] {
            while (!stop.load()) {
                const DeviceList devices = lists.devices();
                if (devices.size() < 2 || devices.at(0).did != 10 || devices.at(1).did != 11)
                    ++torn;
                PTZDevice device;
                if (!lists.device(10, device) || device.cameraName != QLatin1String("Hall"))
                    ++torn;
                ++reads;
            }
        }));
        reader->start();
        for (int round = 0; round < 2000 || reads.load() < 100; ++round) {
            lists.editDevice(EditAdd, deviceOf(100 + round % 7, "x"));
            lists.editDevice(EditDelete, deviceOf(100 + (round + 3) % 7, "x"));
        }
        stop = true;
        QVERIFY(reader->wait(30000));
        QCOMPARE(torn.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TstPageLists)
#include "tst_pagelists.moc"
