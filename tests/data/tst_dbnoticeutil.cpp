// The change-notice object: which signals a publish emits, in which order, and
// that every publish request clears the marks.
#include "DBNoticeUtil.h"

#include <QtTest>

#include <utility>

using Setter = void (DBNoticeUtil::*)(bool);
// Registering the member pointer and its list lets them travel through QVariant, which is how
// QtTest data columns carry their values.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(QList<Setter>)

class TestDBNoticeUtil : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void publishEmitsMarkedChangesInOrder_data();
    void publishEmitsMarkedChangesInOrder();
    void publishSwitchOffEmitsNothingAndClears();
    void clearChangeFlagsClearsAll();

private:
    // Connects every signal; returns the names in emission order through `emitted`.
    void recordSignals(QStringList &emitted);

    // One object serves all test functions, so connections and marks left by one would reach the
    // next; init() removes both.
    DBNoticeUtil notices;
};

// Each connection keeps a reference to the caller's list, so that list must be alive whenever a
// publish runs. The connections themselves last until init() cuts them before the next test
// function.
void TestDBNoticeUtil::recordSignals(QStringList &emitted)
{
    using Signal = void (DBNoticeUtil::*)();
    // The order of this table does not affect a result: a name is appended when its signal fires,
    // so the recorded order is the emission order.
    const std::pair<const char *, Signal> all[] = {
        {"noticeInsertAccount", &DBNoticeUtil::noticeInsertAccount},
        {"noticeUpdateAccount", &DBNoticeUtil::noticeUpdateAccount},
        {"noticeDeleteAccount", &DBNoticeUtil::noticeDeleteAccount},
        {"noticeChangeAccount", &DBNoticeUtil::noticeChangeAccount},
        {"noticeInsertDevice", &DBNoticeUtil::noticeInsertDevice},
        {"noticeUpdateDevice", &DBNoticeUtil::noticeUpdateDevice},
        {"noticeDeleteDevice", &DBNoticeUtil::noticeDeleteDevice},
        {"noticeChangeDevice", &DBNoticeUtil::noticeChangeDevice},
        {"noticeInsertGroup", &DBNoticeUtil::noticeInsertGroup},
        {"noticeUpdateGroup", &DBNoticeUtil::noticeUpdateGroup},
        {"noticeDeleteGroup", &DBNoticeUtil::noticeDeleteGroup},
        {"noticeChangeGroup", &DBNoticeUtil::noticeChangeGroup},
        {"noticeChangeDeviceOrGroup", &DBNoticeUtil::noticeChangeDeviceOrGroup},
    };
    // The name is captured by value because the table is local and gone by the time a signal
    // fires.
    for (const auto &entry : all) {
        const QString name = QLatin1String(entry.first);
        connect(&notices, entry.second, this, [&emitted, name]() { emitted << name; });
    }
}

void TestDBNoticeUtil::init()
{
    // The lambdas were connected with this object as context, so disconnecting it as receiver
    // drops them all. Without this, an earlier test's lambda would append to a list that no longer
    // exists.
    notices.disconnect(this);
    notices.clearChangeFlags();
}

void TestDBNoticeUtil::publishEmitsMarkedChangesInOrder_data()
{
    QTest::addColumn<QList<Setter>>("marks");
    QTest::addColumn<QStringList>("expected");

    // One device mark and one group mark give five signals: each specific change is followed by
    // the summary for its kind, and the combined signal closes the sequence.
    QTest::newRow("insert device + update group")
        << QList<Setter>{&DBNoticeUtil::setInsertDeviceFlag, &DBNoticeUtil::setUpdateGroupFlag}
        << QStringList{"noticeInsertDevice", "noticeChangeDevice", "noticeUpdateGroup", "noticeChangeGroup",
                       "noticeChangeDeviceOrGroup"};
    // Delete is marked before insert here, yet insert is expected first: the emission order is
    // fixed and does not follow the order of marking.
    QTest::newRow("accounts alone never reach device-or-group")
        << QList<Setter>{&DBNoticeUtil::setDeleteAccountFlag, &DBNoticeUtil::setInsertAccountFlag}
        << QStringList{"noticeInsertAccount", "noticeDeleteAccount", "noticeChangeAccount"};
    QTest::newRow("device alone") << QList<Setter>{&DBNoticeUtil::setUpdateDeviceFlag,
                                                   &DBNoticeUtil::setDeleteDeviceFlag}
                                  << QStringList{"noticeUpdateDevice", "noticeDeleteDevice",
                                                 "noticeChangeDevice", "noticeChangeDeviceOrGroup"};
    // Both kinds are marked, and the combined signal still comes a single time, after both
    // summaries.
    QTest::newRow("device and group: device-or-group once")
        << QList<Setter>{&DBNoticeUtil::setDeleteDeviceFlag, &DBNoticeUtil::setInsertGroupFlag,
                         &DBNoticeUtil::setDeleteGroupFlag}
        << QStringList{"noticeDeleteDevice", "noticeChangeDevice", "noticeInsertGroup",
                       "noticeDeleteGroup",  "noticeChangeGroup",  "noticeChangeDeviceOrGroup"};
    // With no marks, even the summary signals must stay silent.
    QTest::newRow("nothing marked") << QList<Setter>{} << QStringList{};
}

void TestDBNoticeUtil::publishEmitsMarkedChangesInOrder()
{
    QFETCH(QList<Setter>, marks);
    QFETCH(QStringList, expected);

    QStringList emitted;
    recordSignals(emitted);
    for (const Setter setter : marks)
        (notices.*setter)(true);
    // The empty row expects no flag and every other row expects one, which shows that the setters
    // took effect before the publish is judged.
    QCOMPARE(DBNoticeUtil::anyFlagSet(), !marks.isEmpty());
    notices.noticeAllChanges(true);
    QCOMPARE(emitted, expected);
    QVERIFY(!DBNoticeUtil::anyFlagSet());

    // The marks are gone: a second publish emits nothing.
    emitted.clear();
    // The connections are still in place, so an empty list here means that no signal was emitted,
    // not that nobody was listening.
    notices.noticeAllChanges(true);
    QVERIFY(emitted.isEmpty());
}

// One mark of each kind is set, so a publish with the switch off would be caught if it let any
// kind through or left its mark behind.
void TestDBNoticeUtil::publishSwitchOffEmitsNothingAndClears()
{
    QStringList emitted;
    recordSignals(emitted);
    notices.setInsertAccountFlag(true);
    notices.setUpdateDeviceFlag(true);
    notices.setDeleteGroupFlag(true);
    notices.noticeAllChanges(false);
    QVERIFY(emitted.isEmpty());
    QVERIFY(!DBNoticeUtil::anyFlagSet());
}

void TestDBNoticeUtil::clearChangeFlagsClearsAll()
{
    // The setters are tried one at a time. Marking all nine together would hide a flag that
    // anyFlagSet() overlooks, because another one would answer for it.
    const Setter all[] = {&DBNoticeUtil::setInsertAccountFlag, &DBNoticeUtil::setUpdateAccountFlag,
                          &DBNoticeUtil::setDeleteAccountFlag, &DBNoticeUtil::setInsertDeviceFlag,
                          &DBNoticeUtil::setUpdateDeviceFlag,  &DBNoticeUtil::setDeleteDeviceFlag,
                          &DBNoticeUtil::setInsertGroupFlag,   &DBNoticeUtil::setUpdateGroupFlag,
                          &DBNoticeUtil::setDeleteGroupFlag};
    for (const Setter setter : all) {
        (notices.*setter)(true);
        QVERIFY(DBNoticeUtil::anyFlagSet());
        notices.clearChangeFlags();
        QVERIFY(!DBNoticeUtil::anyFlagSet());
    }
    // A mark set to false is cleared too.
    notices.setUpdateGroupFlag(true);
    // The setter must store its argument; one that merely raised the flag would still leave the
    // mark set after this call.
    notices.setUpdateGroupFlag(false);
    QVERIFY(!DBNoticeUtil::anyFlagSet());
}

QTEST_GUILESS_MAIN(TestDBNoticeUtil)
#include "tst_dbnoticeutil.moc"
