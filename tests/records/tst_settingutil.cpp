// SettingUtil: the fixed limits and switches, and the overrides of the hidden
// test file <AppLocalData>/TEST/Test.ini, read once at start-up.

#include "SettingUtil.h"
#include "TemplateUtil.h"

#include <QtTest>

// Checks how limits and switches get their values from defaults and from an ini file. Most tests
// write the file with writeTestFile, load it into a new SettingUtil and then look at both the raw
// numbers and the answers of the check methods. The file on disk is the state the tests share, so
// cleanup deletes its folder after each test and each data row. initTestCase must come first: it
// sets the names that the path is built from and stops the run outside the test home.
class TestSettingUtil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void testFileLocation();
    void limitsWithoutTestFile_data();
    void limitsWithoutTestFile();
    void overrides_data();
    void overrides();
    void readTestValue_data();
    void readTestValue();
    void readOnceAtStart();
    void sharedInstance();

private:
    void writeTestFile(const QByteArray &content);
};

void TestSettingUtil::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
    // The tests overwrite files and delete a folder under the home directory. A failure here keeps
    // QtTest from running any of them, so a real user's folder is left alone.
    QVERIFY2(QDir::homePath().contains(QLatin1String("braxel-test")), "must run in the test HOME");
}

// QtTest calls this after every test function and every data row. Without it, a file from one row
// would change the defaults expected by the next.
void TestSettingUtil::cleanup()
{
    QDir(SettingUtil::testFolderPath()).removeRecursively();
}

// Replaces the whole file, creating the folder if needed. The file object closes at the end of the
// function, which flushes the content before the caller loads it. A failed check here returns only
// from this helper, though the test is still marked as failed.
void TestSettingUtil::writeTestFile(const QByteArray &content)
{
    QVERIFY(QDir().mkpath(SettingUtil::testFolderPath()));
    QFile file(SettingUtil::testFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

void TestSettingUtil::testFileLocation()
{
    // This is the usual Linux data folder, so the check expects XDG_DATA_HOME not to point
    // elsewhere. With an empty organization name, only the application name appears in the path.
    QCOMPARE(SettingUtil::testFilePath(),
             QDir::homePath() + QStringLiteral("/.local/share/Vantiro/TEST/Test.ini"));
}

using LimitCheck = bool (SettingUtil::*)(int) const;
// Needed so that QtTest can store the member function pointer in a table column and fetch it
// again.
Q_DECLARE_METATYPE(LimitCheck)

void TestSettingUtil::limitsWithoutTestFile_data()
{
    QTest::addColumn<LimitCheck>("check");
    QTest::addColumn<int>("limit");

    QTest::newRow("users") << &SettingUtil::isOverUserLimit << 100;
    QTest::newRow("devices") << &SettingUtil::isOverDeviceLimit << 256;
    QTest::newRow("groups") << &SettingUtil::isOverGroupLimit << 64;
    QTest::newRow("devices in a group") << &SettingUtil::isOverGroupContainLimit << 16;
}

void TestSettingUtil::limitsWithoutTestFile()
{
    QFETCH(LimitCheck, check);
    QFETCH(int, limit);
    SettingUtil s;
    // No file exists at this point, so loading has to leave the built-in values in place.
    s.loadTestOverrides();
    QVERIFY(!(s.*check)(0));
    QVERIFY(!(s.*check)(limit - 1));
    // The limit itself is still allowed: for devices, 256 is not over and 257 is.
    QVERIFY(!(s.*check)(limit));
    QVERIFY((s.*check)(limit + 1));
    QVERIFY(s.isBlockSameIP());
    QVERIFY(!s.isIPConflictInDBDisabled());
    QVERIFY(!s.isIPConflictInLANDisabled());
    QVERIFY(!s.isIPConflictInCGIDisabled());
}

void TestSettingUtil::overrides_data()
{
    QTest::addColumn<QByteArray>("file");
    // user, device, group, groupContain, BlockSameIP, DB, LAN, CGI
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QList<bool>>("switches"); // block, DB off, LAN off, CGI off

    // The order follows the columns named above; the checks in overrides() read the list by index,
    // so both must change together.
    const QList<int> defaults{100, 256, 64, 16, 1, 0, 0, 0};
    QTest::newRow("empty file") << QByteArray() << defaults << QList<bool>{true, false, false, false};
    QTest::newRow("three devices") << QByteArray("[2_TestDevice]\nMaxDeviceSize=3\n")
                                   << QList<int>{100, 3, 64, 16, 1, 0, 0, 0}
                                   << QList<bool>{true, false, false, false};
    QTest::newRow("BlockSameIP 0") << QByteArray("[2_TestDevice]\nBlockSameIP=0\n")
                                   << QList<int>{100, 256, 64, 16, 0, 0, 0, 0}
                                   << QList<bool>{false, false, false, false};
    // The raw number is kept as -4, but the switch counts as on only above 0.
    QTest::newRow("BlockSameIP negative")
        << QByteArray("[2_TestDevice]\nBlockSameIP=-4\n") << QList<int>{100, 256, 64, 16, -4, 0, 0, 0}
        << QList<bool>{false, false, false, false};
    // The four limits and BlockSameIP get five different numbers, so values read into the wrong
    // field show up. LAN is 2 to show that a switch is on for values other than 1. The key
    // spelling must match what the loader reads.
    QTest::newRow("every value") << QByteArray("[1_TestUser]\nMaxUserSize=2\n"
                                               "[2_TestDevice]\nMaxDeviceSize=5\nBlockSameIP=3\n"
                                               "[3_TestGroup]\nMaxGroupSize=7\nMaxGroupContainSize=4\n"
                                               "[4_TestIPConflict]\nDisableIPConlictInDB=1\n"
                                               "DisableIPConlictInLAN=2\nDisableIPConlictInCGI=1\n")
                                 << QList<int>{2, 5, 7, 4, 3, 1, 2, 1} << QList<bool>{true, true, true, true};
    QTest::newRow("switches 0 and negative")
        << QByteArray("[4_TestIPConflict]\nDisableIPConlictInDB=0\nDisableIPConlictInLAN=-1\n")
        << QList<int>{100, 256, 64, 16, 1, 0, -1, 0} << QList<bool>{true, false, false, false};
    // Zero is a real limit and not a sign for "unset": a count of 0 passes and a count of 1 is
    // already over.
    QTest::newRow("zero limit refuses everything")
        << QByteArray("[1_TestUser]\nMaxUserSize=0\n") << QList<int>{0, 256, 64, 16, 1, 0, 0, 0}
        << QList<bool>{true, false, false, false};
    // The key is valid only under its own group, so the device limit stays at 256.
    QTest::newRow("key in the wrong group is ignored") << QByteArray("[1_TestUser]\nMaxDeviceSize=3\n")
                                                       << defaults << QList<bool>{true, false, false, false};
    // "many" cannot be converted and leaves 256, while the spaces around 12 do no harm.
    QTest::newRow("not a number keeps the default")
        << QByteArray("[2_TestDevice]\nMaxDeviceSize=many\n[3_TestGroup]\nMaxGroupSize= 12 \n")
        << QList<int>{100, 256, 12, 16, 1, 0, 0, 0} << QList<bool>{true, false, false, false};
    // The length of 10 is given because the text contains a zero byte; without it the array would
    // end there and lose the last two bytes.
    QTest::newRow("binary junk") << QByteArray("\x01\x02\xff==\n=\n\x00\x7f", 10) << defaults
                                 << QList<bool>{true, false, false, false};
}

void TestSettingUtil::overrides()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<int>, values);
    QFETCH(QList<bool>, switches);
    // The file must be in place before loadTestOverrides() runs, as the values are taken at that
    // moment.
    writeTestFile(file);

    SettingUtil s;
    s.loadTestOverrides();
    QCOMPARE(s.maxUserLimit, values[0]);
    QCOMPARE(s.maxDeviceLimit, values[1]);
    QCOMPARE(s.maxGroupLimit, values[2]);
    QCOMPARE(s.maxGroupContainLimit, values[3]);
    QCOMPARE(s.BlockSameIP, values[4]);
    QCOMPARE(s.DisableIPConlictInDB, values[5]);
    QCOMPARE(s.DisableIPConlictInLAN, values[6]);
    QCOMPARE(s.DisableIPConlictInCGI, values[7]);
    QCOMPARE(s.isBlockSameIP(), switches[0]);
    QCOMPARE(s.isIPConflictInDBDisabled(), switches[1]);
    QCOMPARE(s.isIPConflictInLANDisabled(), switches[2]);
    QCOMPARE(s.isIPConflictInCGIDisabled(), switches[3]);
    // The limit checks follow the loaded values: count may reach, not pass.
    QCOMPARE(s.isOverUserLimit(values[0]), false);
    // In the row "every value" the limits 2, 5, 7 and 4 are passed by counts of 3, 6, 8 and 5.
    QCOMPARE(s.isOverUserLimit(values[0] + 1), true);
    QCOMPARE(s.isOverDeviceLimit(values[1] + 1), true);
    QCOMPARE(s.isOverGroupLimit(values[2] + 1), true);
    QCOMPARE(s.isOverGroupContainLimit(values[3] + 1), true);
}

void TestSettingUtil::readTestValue_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("defaultValue");
    QTest::addColumn<int>("expected");

    // "-" stands for no file at all, which differs from an empty array: that would create an empty
    // file.
    QTest::newRow("no file") << QByteArray("-") << "2_TestDevice"
                             << "MaxDeviceSize" << 256 << 256;
    QTest::newRow("present") << QByteArray("[2_TestDevice]\nMaxDeviceSize=3\n") << "2_TestDevice"
                             << "MaxDeviceSize" << 256 << 3;
    QTest::newRow("absent key") << QByteArray("[2_TestDevice]\nMaxDeviceSize=3\n") << "2_TestDevice"
                                << "BlockSameIP" << 1 << 1;
    // 42 is not a built-in limit, so the result can only be the default handed in by the caller.
    QTest::newRow("absent group") << QByteArray("[2_TestDevice]\nMaxDeviceSize=3\n") << "9_Other"
                                  << "MaxDeviceSize" << 42 << 42;
    // Negative numbers are returned as they are, neither clamped nor replaced by the default.
    QTest::newRow("negative") << QByteArray("[4_TestIPConflict]\nDisableIPConlictInCGI=-2\n")
                              << "4_TestIPConflict"
                              << "DisableIPConlictInCGI" << 0 << -2;
}

void TestSettingUtil::readTestValue()
{
    QFETCH(QByteArray, file);
    if (file != "-")
        writeTestFile(file);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(int, defaultValue);
    // Nothing is loaded first: readTestValue() looks into the file itself and works on a const
    // object.
    const SettingUtil s;
    QTEST(s.readTestValue(group, key, defaultValue), "expected");
}

void TestSettingUtil::readOnceAtStart()
{
    writeTestFile("[1_TestUser]\nMaxUserSize=3\n");
    SettingUtil s;
    s.loadTestOverrides();
    QVERIFY(s.isOverUserLimit(4));

    // A later edit of the file takes effect only at the next start.
    writeTestFile("[1_TestUser]\nMaxUserSize=50\n");
    // The limit is still 3, so 4 stays over; had the new file been read, 50 would allow it.
    QVERIFY(s.isOverUserLimit(4));
    QCOMPARE(s.maxUserLimit, 3);

    QVERIFY(QFile::remove(SettingUtil::testFilePath()));
    // A new object stands for the next start. With the file gone it returns to 100 and keeps
    // nothing from the earlier object.
    SettingUtil next;
    next.loadTestOverrides();
    QCOMPARE(next.maxUserLimit, 100);
}

void TestSettingUtil::sharedInstance()
{
    writeTestFile("[3_TestGroup]\nMaxGroupContainSize=2\n");
    SettingUtil *first = TemplateUtil<SettingUtil>::acquireInstantiate();
    first->loadTestOverrides();
    SettingUtil *second = TemplateUtil<SettingUtil>::acquireInstantiate();
    // Both calls give the same object, so the limit of 2 loaded through first also applies through
    // second: 3 is over, 2 is not.
    QCOMPARE(second, first);
    QVERIFY(second->isOverGroupContainLimit(3));
    QVERIFY(!second->isOverGroupContainLimit(2));
    // Releasing sets the caller's pointer to null but keeps the object while another holder
    // remains. Each acquire needs its own release; only the last one, below, ends the instance.
    TemplateUtil<SettingUtil>::release(second);
    QVERIFY(!second);
    QVERIFY(TemplateUtil<SettingUtil>::exists());
    TemplateUtil<SettingUtil>::release(first);
    QVERIFY(!TemplateUtil<SettingUtil>::exists());
}

QTEST_GUILESS_MAIN(TestSettingUtil)
#include "tst_settingutil.moc"
