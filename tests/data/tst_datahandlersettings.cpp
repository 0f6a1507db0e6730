// Recording-file and preset-cruise settings of the data model on a real
// database file: the lists change only after their row was written, and the
// caller hears false when it was not.
#include "DataHandlerTestUtil.h"

#include <QThread>
#include <QtTest>

#include <atomic>

using namespace DataHandlerTest;

namespace {
// The uid keeps its default here. The tests pass the result straight into an add call, so they
// read the record back with getRecordingFileData when they need the uid of the new row.
RecordingFileInfo recording(int did, int allocate, int enable = 1)
{
    RecordingFileInfo info;
    info.did = did;
    info.allocate = allocate;
    info.enable = enable;
    return info;
}

PresetCruiseInfo cruise(int did, const QStringList &steps, bool enable = true)
{
    PresetCruiseInfo info;
    info.did = did;
    info.cruise = steps;
    info.enable = enable;
    return info;
}

// Flattens both lists into one string, so a single comparison covers order, length and these
// fields. An entry with uid 1 for device 2, disabled, with the one step "3,9", becomes
// "1:2:0:3,9". Steps hold commas themselves, hence the '#' between them. Two snapshots are equal
// only if the frame rates match as well.
QString recordingState(DataHandler &handler)
{
    QStringList parts;
    for (const RecordingFileInfo &info : handler.getRecordingFileInfoList())
        parts << QStringLiteral("%1:%2:%3:%4:%5")
                     .arg(info.uid)
                     .arg(info.did)
                     .arg(info.allocate)
                     .arg(info.enable)
                     .arg(info.frameRate);
    for (const PresetCruiseInfo &info : handler.getPresetCruiseInfoList())
        parts << QStringLiteral("%1:%2:%3:%4")
                     .arg(info.uid)
                     .arg(info.did)
                     .arg(info.enable)
                     .arg(info.cruise.join(QLatin1Char('#')));
    return parts.join(QLatin1Char('|'));
}
} // namespace

// One test object serves the whole run. Qt Test calls init() before each test function and each
// data row, so a test may change the rows freely and still leaves the next one the same three
// devices and empty settings lists.
class TestDataHandlerSettings : public QObject
{
    Q_OBJECT

    Fixture f;

private slots:
    void initTestCase() { initApplicationForModel(); }
    void init();

    void addModifyDelete();
    void failedWritesChangeNothing_data();
    void failedWritesChangeNothing();
    void modifyOfUnknownUidWritesNothing();
    void frameRateInMemoryOnly();
    void firstEntryOfADeviceWins();
    void listFollowsDisplayOrder();
    void deleteOfUnlistedCruiseDeletesItsRow();
    void otherThreadsReadCopies();
};

// Devices 1, 2, 3 shown in the order 3, 1, 2.
void TestDataHandlerSettings::init()
{
    // The rows must be in the file before f.load() reads them. The raw connection lives inside the
    // lambda and is gone by then.
    f.resetSeeded([] {
        SeedConnection raw;
        for (int did : {1, 2, 3})
            insertDevice(raw, did);
        // The arguments after the connection are group, device and position, so device 3 comes
        // first in group 0.
        insertOrder(raw, 0, 3, 1);
        insertOrder(raw, 0, 1, 2);
        insertOrder(raw, 0, 2, 3);
    });
    f.load();
    // The inserts above ignore their results. This check stops a test from running on a display
    // order that was not fully written.
    QCOMPARE(f.handler->getPTZOrderList().size(), 3);
}

void TestDataHandlerSettings::addModifyDelete()
{
    QVERIFY(f.handler->addRecordingFileInfo(recording(1, 500)));
    QVERIFY(f.handler->addPresetCruiseInfo(cruise(2, {"1,5", "2,5"})));
    RecordingFileInfo stored;
    QVERIFY(f.handler->getRecordingFileData(1, stored));
    // A positive uid shows that the record in memory carries the id of its row. The modify and
    // delete calls below depend on it.
    QVERIFY(stored.uid > 0);
    stored.allocate = 900;
    stored.enable = 0;
    QVERIFY(f.handler->modifyRecordingFileInfo(stored));
    // This call finds the entry by device id, while modifyRecordingFileInfo above is given a
    // record with its uid.
    QVERIFY(f.handler->setPresetCruiseByDid(2, {"3,9"}, false));

    // A separate connection sees what reached the database, independent of the lists the handler
    // keeps.
    RawConnection raw;
    QCOMPARE(raw.value(QStringLiteral("SELECT allocate FROM RecordingFile WHERE did = 1")).toInt(), 900);
    QCOMPARE(raw.value(QStringLiteral("SELECT cruise FROM PresetCruise WHERE did = 2")).toString(),
             QStringLiteral("3,9"));
    // What memory holds is what a fresh load reads.
    const QString memory = recordingState(*f.handler);
    DataHandler reloaded;
    reloaded.initData(f.manager.get());
    // The recording and cruise lists have load calls of their own, which follow initData because
    // that hands over the manager they read through.
    reloaded.loadRecordingFileInfo();
    reloaded.loadPresetCruiseInfo();
    QCOMPARE(recordingState(reloaded), memory);

    QVERIFY(f.handler->deleteRecordingFileInfo(stored));
    PresetCruiseInfo steps;
    // The delete needs the stored record with its uid, so it is fetched first instead of being
    // built with cruise().
    QVERIFY(f.handler->getPresetCruiseData(2, steps));
    QVERIFY(f.handler->deletePresetCruiseInfo(steps));
    QVERIFY(f.handler->getRecordingFileInfoList().isEmpty());
    QVERIFY(!f.handler->getPresetCruiseData(2, steps));
    QCOMPARE(raw.count(QStringLiteral("RecordingFile")), 0);
    QCOMPARE(raw.count(QStringLiteral("PresetCruise")), 0);
}

// Two failures times seven operations give 14 rows. The column carries just the operation; the
// test reads the kind of failure from the end of the row's name, so the wording of the names
// matters.
void TestDataHandlerSettings::failedWritesChangeNothing_data()
{
    QTest::addColumn<QString>("operation");
    for (const char *failure : {"file locked", "statement refused"}) {
        for (const char *op : {"addRecording", "addCruise", "modifyRecording", "modifyCruise",
                               "setCruiseByDid", "deleteRecording", "deleteCruise"})
            QTest::newRow(
                qPrintable(QStringLiteral("%1 / %2").arg(QLatin1String(op), QLatin1String(failure))))
                << QString::fromLatin1(op);
    }
}

void TestDataHandlerSettings::failedWritesChangeNothing()
{
    QFETCH(QString, operation);
    const bool refuse = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("refused"));
    // The entries to modify and delete have to be written before the failure is set up, or these
    // calls would fail themselves.
    QVERIFY(f.handler->addRecordingFileInfo(recording(1, 100)));
    QVERIFY(f.handler->addPresetCruiseInfo(cruise(1, {"1,3"})));
    RecordingFileInfo rec;
    QVERIFY(f.handler->getRecordingFileData(1, rec));
    PresetCruiseInfo cru;
    QVERIFY(f.handler->getPresetCruiseData(1, cru));

    RawConnection raw(QStringLiteral("blocker"));
    // Refusing writes changes the database, so it is set up before fileBefore is taken. The lock
    // comes after both snapshots and is released again before they are compared.
    if (refuse) {
        QVERIFY(failWritesOn(raw, QStringLiteral("RecordingFile")));
        QVERIFY(failWritesOn(raw, QStringLiteral("PresetCruise")));
    }
    const QString before = recordingState(*f.handler);
    const QByteArray fileBefore = allDatabaseBytes();
    if (!refuse)
        QVERIFY(raw.lockExclusive());

    bool ok = true;
    if (operation == QLatin1String("addRecording")) {
        ok = f.handler->addRecordingFileInfo(recording(2, 50));
    } else if (operation == QLatin1String("addCruise")) {
        ok = f.handler->addPresetCruiseInfo(cruise(2, {"4,4"}));
    } else if (operation == QLatin1String("modifyRecording")) {
        rec.allocate = 7;
        ok = f.handler->modifyRecordingFileInfo(rec);
    } else if (operation == QLatin1String("modifyCruise")) {
        cru.cruise = QStringList{"9,9"};
        ok = f.handler->modifyPresetCruiseInfo(cru);
    } else if (operation == QLatin1String("setCruiseByDid")) {
        ok = f.handler->setPresetCruiseByDid(1, {"8,8"}, false);
    } else if (operation == QLatin1String("deleteRecording")) {
        // The last branch takes "deleteCruise" without naming it. A new operation in the data
        // table needs its own branch above, or it would silently run this delete.
        ok = f.handler->deleteRecordingFileInfo(rec);
    } else {
        ok = f.handler->deletePresetCruiseInfo(cru);
    }
    raw.release();
    QVERIFY(!ok);
    QCOMPARE(recordingState(*f.handler), before);
    QCOMPARE(allDatabaseBytes(), fileBefore);
}

void TestDataHandlerSettings::modifyOfUnknownUidWritesNothing()
{
    QVERIFY(f.handler->addRecordingFileInfo(recording(1, 100)));
    const QByteArray fileBefore = allDatabaseBytes();
    RecordingFileInfo unknown = recording(1, 5);
    // Device 1 does have a recording entry, but the uid decides: 999 matches no row, so the call
    // must fail instead of falling back to the device id.
    unknown.uid = 999;
    QVERIFY(!f.handler->modifyRecordingFileInfo(unknown));
    PresetCruiseInfo unknownCruise = cruise(1, {"1,1"});
    unknownCruise.uid = 999;
    QVERIFY(!f.handler->modifyPresetCruiseInfo(unknownCruise));
    // Device 3 exists but has no cruise entry. Setting by device id changes an existing entry and
    // does not create one.
    QVERIFY(!f.handler->setPresetCruiseByDid(3, {"1,1"}, true));
    QCOMPARE(allDatabaseBytes(), fileBefore);
}

void TestDataHandlerSettings::frameRateInMemoryOnly()
{
    QVERIFY(f.handler->addRecordingFileInfo(recording(1, 100)));
    const QString before = recordingState(*f.handler);
    // Device 2 has no recording entry, so the call must leave the list as it is and add nothing.
    f.handler->setRecordingFileFrameRate(2, 30);
    QCOMPARE(recordingState(*f.handler), before);
    // Taken after the add, so the comparison below covers the frame rate change alone: 25 shows up
    // in memory while the file stays the same byte for byte.
    const QByteArray fileBefore = allDatabaseBytes();
    f.handler->setRecordingFileFrameRate(1, 25);
    RecordingFileInfo info;
    QVERIFY(f.handler->getRecordingFileData(1, info));
    QCOMPARE(info.frameRate, 25);
    QCOMPARE(allDatabaseBytes(), fileBefore);
}

void TestDataHandlerSettings::firstEntryOfADeviceWins()
{
    QVERIFY(f.handler->addRecordingFileInfo(recording(2, 100)));
    // The second add for the same device reports success, yet lookup, frame rate and list all keep
    // to the first entry, the one with 100.
    QVERIFY(f.handler->addRecordingFileInfo(recording(2, 200)));
    f.handler->setRecordingFileFrameRate(2, 60);
    RecordingFileInfo info;
    QVERIFY(f.handler->getRecordingFileData(2, info));
    QCOMPARE(info.allocate, 100);
    QCOMPARE(info.frameRate, 60);
    const QList<RecordingFileInfo> list = f.handler->getRecordingFileInfoList();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().allocate, 100);
    QVERIFY(f.handler->addPresetCruiseInfo(cruise(2, {"a"})));
    QVERIFY(f.handler->addPresetCruiseInfo(cruise(2, {"b"})));
    PresetCruiseInfo steps;
    QVERIFY(f.handler->getPresetCruiseData(2, steps));
    QCOMPARE(steps.cruise, QStringList{"a"});
}

void TestDataHandlerSettings::listFollowsDisplayOrder()
{
    QVERIFY(f.handler->addRecordingFileInfo(recording(1, 10)));
    QVERIFY(f.handler->addRecordingFileInfo(recording(2, 20)));
    QVERIFY(f.handler->addRecordingFileInfo(recording(3, 30)));
    QVERIFY(f.handler->addRecordingFileInfo(recording(44, 40))); // a device that no longer exists
    QList<int> order;
    for (const RecordingFileInfo &info : f.handler->getRecordingFileInfoList())
        order << info.did;
    // The entries were added as 1, 2, 3 but come out in the seeded display order. Device 44 has no
    // position there and drops out, although adding it succeeded.
    QCOMPARE(order, (QList<int>{3, 1, 2}));
}

void TestDataHandlerSettings::deleteOfUnlistedCruiseDeletesItsRow()
{
    PresetCruiseInfo info = cruise(3, {"1,1"});
    // Writes the row through the manager, past the handler, and fills in info.uid. The handler's
    // list stays empty, so the delete below has to work from the passed record and not from a list
    // entry.
    QVERIFY(f.manager->createOnePresetCruiseInfo(info) == DB_OK);
    QVERIFY(info.uid > 0);
    QVERIFY(f.handler->getPresetCruiseInfoList().isEmpty());
    QVERIFY(f.handler->deletePresetCruiseInfo(info));
    RawConnection raw;
    QCOMPARE(raw.count(QStringLiteral("PresetCruise")), 0);
}

void TestDataHandlerSettings::otherThreadsReadCopies()
{
    std::atomic<bool> stop{false};
    // The reader counts faults instead of using QVERIFY, which on failure would merely return from
    // the lambda.
    std::atomic<int> faults{0};
    std::atomic<int> rounds{0};
    // A recording or cruise thread reading while the GUI thread changes the lists.
    QScopedPointer<QThread> reader(QThread::create([&] {
        while (!stop.load()) {
            for (const RecordingFileInfo &info : f.handler->getRecordingFileInfoList()) {
                if (info.uid <= 0)
                    ++faults;
            }
            PresetCruiseInfo steps;
            // A false result is fine, since the reader may run before the first cruise is added. A
            // fault is an entry that was found but has no steps.
            if (f.handler->getPresetCruiseData(1, steps) && steps.cruise.isEmpty())
                ++faults;
            f.handler->setRecordingFileFrameRate(1, rounds % 60);
            ++rounds;
        }
    }));
    reader->start();
    QVERIFY(f.handler->addPresetCruiseInfo(cruise(1, {"1,1"})));
    for (int i = 0; i < 20; ++i) {
        // The device ids cycle through 1, 2, 3, so 20 adds give repeated entries per device, and
        // the list checked at the end still has three.
        QVERIFY(f.handler->addRecordingFileInfo(recording(i % 3 + 1, i)));
        QVERIFY(f.handler->setPresetCruiseByDid(1, {QString::number(i)}, i % 2 == 0));
    }
    // Makes sure the reader has really run several rounds before it is told to stop. Otherwise a
    // late start could pass without a single read.
    QTRY_VERIFY(rounds.load() > 5);
    stop = true;
    QVERIFY(reader->wait(10000));
    QCOMPARE(faults.load(), 0);
    QCOMPARE(f.handler->getRecordingFileInfoList().size(), 3);
    PresetCruiseInfo steps;
    QVERIFY(f.handler->getPresetCruiseData(1, steps));
    // The loop's last pass has i = 19, so that step must be the one left.
    QCOMPARE(steps.cruise, QStringList{"19"});
}

// Runs the tests without a GUI. The moc include after it is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestDataHandlerSettings)
#include "tst_datahandlersettings.moc"
