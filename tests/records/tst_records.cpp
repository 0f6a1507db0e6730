// The small records: accounts (administrator only for type 0), groups, device
// positions, discovery records and device lists.

#include "DeviceList.h"
#include "PTZAccount.h"
#include "PTZGroup.h"
#include "PTZOrder.h"
#include "SearchCamInfo.h"

#include <QtTest>

// Checks the defaults, equality and lookup rules of the small record types and sends a device list
// through a QVariant. Each slot builds its own records and shares no state, so the slots can run
// in any order. A slot ending in _data fills a table, and QtTest then runs the slot of the same
// name once per row.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void defaultAccountIsTheAdministrator();
    void accountType_data();
    void accountType();
    void accountLookups();
    void group();
    void orderMatching_data();
    void orderMatching();
    void searchCamInfo();
    void deviceListTravelsInVariants();
};

void TestRecords::defaultAccountIsTheAdministrator()
{
    const PTZAccount a;
    QCOMPARE(a.aid, 0);
    QCOMPARE(a.userName, QStringLiteral("qelvo"));
    QCOMPARE(a.password, QStringLiteral("qelvo"));
    QCOMPARE(a.type, 0);
    QVERIFY(a.isAdmin());
    QVERIFY(a.email.isEmpty());
    QVERIFY(a.ownGroup.isEmpty());
    QVERIFY(a.ownCamera.isEmpty());
    QVERIFY(a.lastLogin.isEmpty());
    // The expected folder starts from the same Qt lookup, so the check follows the Documents
    // folder of whichever account runs it.
    const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first();
    QCOMPARE(a.snapshotFolder, documents + QStringLiteral("/Braxel/Vantiro/Picture/"));
    QVERIFY(a.snapshotFolder.startsWith(QDir::homePath()));
}

void TestRecords::accountType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("text");

    QTest::newRow("0 administrator") << 0 << true << "Admin";
    QTest::newRow("1 user") << 1 << false << "User";
    QTest::newRow("2 user") << 2 << false << "User";
    // The values on both sides of 0 matter: a test such as type <= 0 would pass the other rows and
    // fail this one.
    QTest::newRow("-1 user") << -1 << false << "User";
    QTest::newRow("99 user") << 99 << false << "User";
}

void TestRecords::accountType()
{
    QFETCH(int, type);
    PTZAccount a;
    a.type = type;
    // QTEST compares with the named column of the current row, so the expected value needs no
    // QFETCH.
    QTEST(a.isAdmin(), "admin");
    QCOMPARE(a.isOrdinaryUser(), !a.isAdmin());
    QTEST(a.typeText(), "text");
}

void TestRecords::accountLookups()
{
    PTZAccount a;
    a.aid = 4;
    a.userName = QStringLiteral("Operator");
    QVERIFY(a.hasId(4));
    QVERIFY(!a.hasId(5));
    QVERIFY(a.hasUserName(QStringLiteral("Operator")));
    // User names are matched with regard to case.
    QVERIFY(!a.hasUserName(QStringLiteral("operator")));
}

void TestRecords::group()
{
    PTZGroup g;
    QCOMPARE(g.gid, 0);
    QVERIFY(g.groupName.isEmpty());
    QVERIFY(g.ownCamera.isEmpty());
    QCOMPARE(g.gOrder, 0);
    g.gid = 3;
    g.groupName = QStringLiteral("Lobby");
    QVERIFY(g.hasId(3));
    // 0 was the default id; once gid is 3 it must no longer match.
    QVERIFY(!g.hasId(0));
    QVERIFY(g.hasGroupName(QStringLiteral("Lobby")));
    QVERIFY(!g.hasGroupName(QStringLiteral("lobby")));
    // Group names are compared whole, without trimming, so a trailing space makes another name.
    QVERIFY(!g.hasGroupName(QStringLiteral("Lobby ")));
}

void TestRecords::orderMatching_data()
{
    QTest::addColumn<int>("gid");
    QTest::addColumn<int>("did");
    QTest::addColumn<int>("dOrder");
    QTest::addColumn<bool>("match");

    // Position 9 against 1 in the base entry still matches, because only group and device identify
    // an entry.
    QTest::newRow("same entry, other position") << 2 << 5 << 9 << true;
    QTest::newRow("same entry, same position") << 2 << 5 << 1 << true;
    QTest::newRow("other group") << 3 << 5 << 1 << false;
    QTest::newRow("other device") << 2 << 6 << 1 << false;
}

void TestRecords::orderMatching()
{
    QFETCH(int, gid);
    QFETCH(int, did);
    QFETCH(int, dOrder);
    const PTZOrder base(2, 5, 1);
    const PTZOrder other(gid, did, dOrder);
    QTEST(base == other, "match");
    QCOMPARE(base != other, !(base == other));
    // The position is ignored by == but must still be stored as given.
    QCOMPARE(other.dOrder, dOrder);

    const PTZOrder zero;
    QCOMPARE(zero.gid, 0);
    QCOMPARE(zero.did, 0);
    QCOMPARE(zero.dOrder, 0);
    // QList look-ups use the same rule.
    const QList<PTZOrder> orders{PTZOrder(1, 1, 1), base};
    // Position 42 differs from the stored 1, yet the entry is found at index 1; entry 0 has
    // another group and device.
    QCOMPARE(orders.indexOf(PTZOrder(2, 5, 42)), 1);
}

void TestRecords::searchCamInfo()
{
    using Text = QString SearchCamInfo::*;
    // Member pointers let one loop test each text in turn. A text added to the record is covered
    // only once it is listed here.
    const Text texts[] = {&SearchCamInfo::mac,   &SearchCamInfo::model, &SearchCamInfo::softVersion,
                          &SearchCamInfo::ipAdr, &SearchCamInfo::mask,  &SearchCamInfo::gateway,
                          &SearchCamInfo::name,  &SearchCamInfo::write};
    const SearchCamInfo fresh;
    for (Text text : texts)
        QVERIFY((fresh.*text).isEmpty());
    // Every text takes part in the comparison and is emptied by clear().
    for (Text text : texts) {
        // A new object per round means exactly one text differs from fresh, so a failure points to
        // that text.
        SearchCamInfo changed;
        changed.*text = QStringLiteral("x");
        QVERIFY(changed != fresh);
        changed.clear();
        QVERIFY(changed == fresh);
    }
}

void TestRecords::deviceListTravelsInVariants()
{
    qRegisterMetaType<PTZDevice>("PTZDevice");
    qRegisterMetaType<DeviceList>("DeviceList");
    QVERIFY(QMetaType::type("DeviceList") != QMetaType::UnknownType);
    // The registered name and the C++ type must lead to the same id, or code that finds the type
    // by name would get a different one.
    QCOMPARE(QMetaType::type("DeviceList"), qMetaTypeId<DeviceList>());

    PTZDevice d;
    d.did = 9;
    d.cameraName = QStringLiteral("Gate");
    d.setAuthStatus(2, 0);
    // The second, untouched device shows that default values survive the trip too, such as port 80
    // below.
    const DeviceList list{d, PTZDevice()};
    const QVariant v = QVariant::fromValue(list);
    const DeviceList back = v.value<DeviceList>();
    // A failed QCOMPARE leaves the function, so the indexing below is not reached with a list of
    // the wrong size.
    QCOMPARE(back.size(), 2);
    QCOMPARE(back[0].did, 9);
    QCOMPARE(back[0].cameraName, QStringLiteral("Gate"));
    QCOMPARE(back[0].getAuthStatus(), 2);
    QCOMPARE(back[1].port, QStringLiteral("80"));
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
