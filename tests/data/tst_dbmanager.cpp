// The database manager: creating the file and every table from nothing with
// the exact creation texts, upgrading an older file, transactions (nested,
// failed commit), a busy database, connections of other threads, change marks.
#include "AccountPassword.h"
#include "CoreUtil.h"
#include "DBNoticeUtil.h"
#include "DataTestUtil.h"
#include "TemplateUtil.h"
#include "TestLogCapture.h"

#include <QSettings>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

using namespace DataTest;

// Qt Test runs each private slot as a test, apart from the four fixture methods and the `_data`
// slots. The tests drive a DBManager and then look at the same file through a RawConnection, so a
// wrong answer from the manager can't hide what is really stored. They share the real database
// path and the log capture, which is why init() resets both before every test and data row.
class TestDBManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void createsEverythingFromNothing();
    void schemaMatchesCreationTexts_data();
    void schemaMatchesCreationTexts();
    void reopeningAddsNothing();
    void defaultAdministratorComesFromSettings();
    void upgradesOlderFile();
    void existingEmptyAccountTableGetsNoDefaultRow();
    void openFailureIsReported();
    void foreignFileIsReportedAndKept();
    void lockedFileStillOpens();
    void transactionCommitAndRollback();
    void nestedTransactionsUseSavepoints();
    void failedCommitLeavesFileUnchanged();
    void busyDatabaseIsAFailureWithoutDuplicates_data();
    void busyDatabaseIsAFailureWithoutDuplicates();
    void failedLookupNeverInserts();
    void otherThreadsGetTheirOwnConnection();
    void threadsWriteAtTheSameTime();
    void changeMarksAreRaisedAndCleared();
    void noticeObjectLivesWithTheManager();

private:
    // A manager whose database did not open: reported, logged, and writes fail.
    void checkNotOpened(DBManager &manager);
    // Attached once for the whole run and emptied in init(), so a levelOf() check finds a message
    // of the current test and not one left by an earlier test.
    TestLogCapture logs;
};

namespace {
// Expected text per table, compared character by character with what SQLite keeps in
// sqlite_master. The odd spaces, such as the two after "deviceGroup", are part of the expected
// value and must not be tidied. The keys also serve as the list of tables a new file has, so a
// table added here is checked in several tests at once.
const QMap<QString, QString> &creationTexts()
{
    // Built at the first call and kept until the program ends, so returning a reference is valid.
    // A look-up with value() of an unknown table gives an empty string, which then fails the
    // comparison.
    static const QMap<QString, QString> texts = {
        {"Account",
         "CREATE TABLE Account ( aid INTEGER PRIMARY KEY AUTOINCREMENT,userName TEXT UNIQUE NOT "
         "NULL,password TEXT NOT NULL,email TEXT NOT NULL,type INTEGER NOT NULL,ownGroup TEXT ,ownCamera "
         "TEXT , lastLogin TEXT ,snapshotFolder TEXT )"},
        {"Device",
         "CREATE TABLE Device ( did INTEGER PRIMARY KEY AUTOINCREMENT,cameraName TEXT NOT NULL,cameraIP "
         "TEXT,cameraMAC TEXT,port TEXT, loginAccount TEXT, password TEXT,remark TEXT, inGroup TEXT, "
         "cameraModel TEXT, firmwareVer TEXT,lastUpdateExeTime TEXT,lastUpdateDoneTime TEXT,hostName "
         "TEXT )"},
        {"deviceGroup",
         "CREATE TABLE deviceGroup  ( gid INTEGER PRIMARY KEY AUTOINCREMENT,groupName TEXT NOT NULL "
         ",ownCamera TEXT ,gOrder INTEGER )"},
        {"deviceOrder",
         "CREATE TABLE deviceOrder  ( gid INTEGER NOT NULL ,did INTEGER NOT NULL ,dOrder INTEGER "
         ",PRIMARY KEY(gid,did) )"},
        {"Schedule",
         "CREATE TABLE Schedule ( sid INTEGER PRIMARY KEY AUTOINCREMENT,onTime TEXT,offTime "
         "TEXT,rebootTime TEXT,isEnable INTEGER,isMon INTEGER,isTue INTEGER,isWed INTEGER,isThu "
         "INTEGER,isFri INTEGER,isSat INTEGER,isSun INTEGER, scheduleObject INTEGER, isPowerOn INTEGER, "
         "isPowerOff INTEGER, isReboot INTEGER )"},
        {"ScheduleGroupMap",
         "CREATE TABLE ScheduleGroupMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER "
         "REFERENCES Schedule (sid),gid INTEGER REFERENCES deviceGroup (gid))"},
        {"ScheduleDeviceMap",
         "CREATE TABLE ScheduleDeviceMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER "
         "REFERENCES Schedule (sid),did INTEGER REFERENCES Device (did))"},
        {"SystemNotification",
         "CREATE TABLE SystemNotification ( sid INTEGER PRIMARY KEY AUTOINCREMENT,isEnable "
         "INTEGER,notifyEnum INTEGER, isEventNotify INTEGER, isFirmwareNotify INTEGER, "
         "EMail TEXT )"},
        {"SysNotiGroupMap", "CREATE TABLE SysNotiGroupMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER "
                            "REFERENCES SystemNotification (sid),gid INTEGER REFERENCES deviceGroup (gid))"},
        {"SysNotiDeviceMap",
         "CREATE TABLE SysNotiDeviceMap (key INTEGER PRIMARY KEY AUTOINCREMENT,sid INTEGER "
         "REFERENCES SystemNotification (sid),did INTEGER REFERENCES Device (did))"},
        {"NDIGroupInfo",
         "CREATE TABLE NDIGroupInfo ( uid INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT,remark TEXT)"},
        {"RecordingFile",
         "CREATE TABLE RecordingFile ( uid INTEGER PRIMARY KEY AUTOINCREMENT,did INTEGER,allocate "
         "INTEGER,enable INTEGER)"},
        {"PresetCruise",
         "CREATE TABLE PresetCruise ( uid INTEGER PRIMARY KEY AUTOINCREMENT,did INTEGER,enable "
         "INTEGER,cruise TEXT)"},
    };
    return texts;
}

// PRAGMA table_info of every table of a new file: "name type [notnull] [pk]" per column.
const QMap<QString, QStringList> &tableColumns()
{
    // The lists are compared in order, so a column that moved fails just like a missing one.
    // deviceOrder has a key of two columns, and both carry "pk".
    static const QMap<QString, QStringList> columns = {
        {"Account",
         {"aid INTEGER pk", "userName TEXT notnull", "password TEXT notnull", "email TEXT notnull",
          "type INTEGER notnull", "ownGroup TEXT", "ownCamera TEXT", "lastLogin TEXT",
          "snapshotFolder TEXT"}},
        {"Device",
         {"did INTEGER pk", "cameraName TEXT notnull", "cameraIP TEXT", "cameraMAC TEXT", "port TEXT",
          "loginAccount TEXT", "password TEXT", "remark TEXT", "inGroup TEXT", "cameraModel TEXT",
          "firmwareVer TEXT", "lastUpdateExeTime TEXT", "lastUpdateDoneTime TEXT", "hostName TEXT"}},
        {"deviceGroup", {"gid INTEGER pk", "groupName TEXT notnull", "ownCamera TEXT", "gOrder INTEGER"}},
        {"deviceOrder", {"gid INTEGER notnull pk", "did INTEGER notnull pk", "dOrder INTEGER"}},
        {"Schedule",
         {"sid INTEGER pk", "onTime TEXT", "offTime TEXT", "rebootTime TEXT", "isEnable INTEGER",
          "isMon INTEGER", "isTue INTEGER", "isWed INTEGER", "isThu INTEGER", "isFri INTEGER",
          "isSat INTEGER", "isSun INTEGER", "scheduleObject INTEGER", "isPowerOn INTEGER",
          "isPowerOff INTEGER", "isReboot INTEGER"}},
        {"ScheduleGroupMap", {"key INTEGER pk", "sid INTEGER", "gid INTEGER"}},
        {"ScheduleDeviceMap", {"key INTEGER pk", "sid INTEGER", "did INTEGER"}},
        {"SystemNotification",
         {"sid INTEGER pk", "isEnable INTEGER", "notifyEnum INTEGER", "isEventNotify INTEGER",
          "isFirmwareNotify INTEGER", "EMail TEXT"}},
        {"SysNotiGroupMap", {"key INTEGER pk", "sid INTEGER", "gid INTEGER"}},
        {"SysNotiDeviceMap", {"key INTEGER pk", "sid INTEGER", "did INTEGER"}},
        {"NDIGroupInfo", {"uid INTEGER pk", "name TEXT", "remark TEXT"}},
        {"RecordingFile", {"uid INTEGER pk", "did INTEGER", "allocate INTEGER", "enable INTEGER"}},
        {"PresetCruise", {"uid INTEGER pk", "did INTEGER", "enable INTEGER", "cruise TEXT"}},
    };
    return columns;
}

// Turns the columns of a table into the short form used by tableColumns(). For Account the row of
// aid has notnull 0 and pk 1 and becomes "aid INTEGER pk"; userName has notnull 1 and pk 0 and
// becomes "userName TEXT notnull". An unknown table gives no rows and so an empty list, not an
// error.
QStringList tableInfo(RawConnection &raw, const QString &table)
{
    QStringList columns;
    QSqlQuery query(raw.db());
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (query.next()) {
        QString column = query.value(1).toString() + QLatin1Char(' ') + query.value(2).toString();
        if (query.value(3).toInt() != 0)
            column += QStringLiteral(" notnull");
        // SQLite reports the position within the primary key here, counted from 1, and 0 for other
        // columns. In deviceOrder gid gives 1 and did gives 2, so the test has to be for non-zero,
        // not for 1.
        if (query.value(5).toInt() != 0)
            column += QStringLiteral(" pk");
        columns << column;
    }
    return columns;
}

// Permission bits of a file or folder, or -1 if it can't be read, a value that equals no mode and
// so fails the comparison.
int modeOf(const QString &path)
{
    struct stat info;
    // The mask drops the file type, which st_mode holds in its higher bits: a plain file with
    // 0100600 gives 0600, and a folder with 040700 gives 0700.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Names alone, in table order. This suits an upgraded file, where the test is about which columns
// exist and where they stand.
QStringList columnsOf(RawConnection &raw, const QString &table)
{
    QStringList names;
    QSqlQuery query(raw.db());
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (query.next())
        names << query.value(1).toString();
    return names;
}

// A device with its required name and a plain login, not stored yet. The address is the same for
// every sample, so tests that store several of them also rely on equal addresses being accepted.
PTZDevice sampleDevice(const QString &name)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = QStringLiteral("10.0.0.5");
    device.loginAccount = QStringLiteral("admin");
    device.password = QStringLiteral("campass");
    return device;
}

// Runs a function on a thread of its own and waits for it.
class FunctionThread : public QThread
{
public:
    // Takes over the function but does not start it; the caller calls start() and then wait().
    // Whatever the function captures by reference has to outlive the thread.
    explicit FunctionThread(std::function<void()> body) : body(std::move(body)) {}

protected:
    // Runs on the new thread and ends it when the function returns. There is no event loop, so
    // queued signals would not be delivered there.
    void run() override { body(); }

private:
    std::function<void()> body;
};
} // namespace

// The iteration count is set before the first manager opens, because creating a new file already
// hashes the default password. PBKDF2 takes time in proportion to this count, and nearly every
// test creates a new file.
void TestDBManager::initTestCase()
{
    initApplication();
    AccountPassword::setIterations(1000);
    logs.attach();
}

void TestDBManager::cleanupTestCase()
{
    logs.detach();
}

// Each test starts with no database, which createsEverythingFromNothing() checks and the row
// counts in the other tests depend on.
void TestDBManager::init()
{
    removeDatabaseFiles();
    logs.clear();
}

// Runs after a failed test too. Without it the administrator name and password written by
// defaultAdministratorComesFromSettings() would stay and change the default account in the tests
// that follow.
void TestDBManager::cleanup()
{
    QFile::remove(CoreUtil::getSystemSettingPath());
}

void TestDBManager::createsEverythingFromNothing()
{
    // Guards the premise of the test: with a folder left over, the checks below could pass without
    // anything having been created.
    QVERIFY(!QDir(DBManager::databaseFolder()).exists());
    ManagerPtr manager = openManager();
    QVERIFY(manager->isOpen());
    QVERIFY(manager->openErrorText().isEmpty());
    // The thread that creates the manager works on Qt's default connection; other threads get
    // names of their own, see otherThreadsGetTheirOwnConnection().
    QCOMPARE(manager->connectionName(), QLatin1String(QSqlDatabase::defaultConnection));
    QCOMPARE(DBManager::databaseFilePath(),
             QDir::homePath() + QStringLiteral("/.local/share/Vantiro/dbManagement/VantiroDB.db"));

    // Folder and file hold camera passwords: private to the user.
    QCOMPARE(modeOf(DBManager::databaseFolder()), 0700);
    // The exact modes are compared, so a file created with just the usual umask, typically 0644,
    // fails here.
    QCOMPARE(modeOf(DBManager::databaseFilePath()), 0600);

    RawConnection raw;
    QStringList tables = raw.db().tables(QSql::Tables);
    // SQLite adds this table by itself as soon as a table uses AUTOINCREMENT, so it does not
    // belong to the manager's own tables.
    tables.removeAll(QStringLiteral("sqlite_sequence"));
    QStringList expected = creationTexts().keys();
    // Both lists are sorted because the order in which tables are created doesn't matter. The
    // comparison is for equality, so a surplus table fails as well as a missing one.
    tables.sort();
    expected.sort();
    QCOMPARE(tables, expected);

    // Exactly the default administrator, stored hashed.
    QCOMPARE(raw.count("Account"), 1);
    QSqlQuery account(raw.db());
    QVERIFY(account.exec("SELECT aid, userName, password, email, type, ownGroup, ownCamera, lastLogin, "
                         "snapshotFolder FROM Account"));
    QVERIFY(account.next());
    QCOMPARE(account.value(0).toInt(), 1);
    QCOMPARE(account.value(1).toString(), QStringLiteral("qelvo"));
    // The stored text can't be compared with a constant, as a salted hash differs from file to
    // file. So the prefix shows the format, and verify() shows that it belongs to the right
    // password.
    const QString stored = account.value(2).toString();
    QVERIFY2(stored.startsWith(QStringLiteral("pbkdf2-sha256$")), qPrintable(stored));
    QVERIFY(AccountPassword::verify(stored, QStringLiteral("qelvo")));
    // The same word with a capital letter must fail, which rules out a comparison that ignores
    // case.
    QVERIFY(!AccountPassword::verify(stored, QStringLiteral("Qelvo")));
    // A null QString and an empty one compare equal, so this accepts either from the driver.
    QCOMPARE(account.value(3).toString(), QString());
    QCOMPARE(account.value(4).toInt(), 0);
    QCOMPARE(account.value(8).toString(), PTZAccount::defaultSnapshotFolder());

    // Exactly the group "Public".
    QCOMPARE(raw.count("NDIGroupInfo"), 1);
    QCOMPARE(raw.value("SELECT uid FROM NDIGroupInfo").toInt(), 1);
    QCOMPARE(raw.value("SELECT name FROM NDIGroupInfo").toString(), QStringLiteral("Public"));
    QCOMPARE(raw.value("SELECT remark FROM NDIGroupInfo").toString(),
             QStringLiteral("All ungrouped NDI sources"));
    // These eleven tables plus Account and NDIGroupInfo make up the thirteen of creationTexts(),
    // so no table is left without a row count.
    for (const char *empty :
         {"Device", "deviceGroup", "deviceOrder", "Schedule", "ScheduleGroupMap", "ScheduleDeviceMap",
          "SystemNotification", "SysNotiGroupMap", "SysNotiDeviceMap", "RecordingFile", "PresetCruise"})
        QCOMPARE(raw.count(QLatin1String(empty)), 0);
}

// One row per table, named after it, so a failure names the table and the others are still
// checked. Each row gets a new file, since init() runs before every row.
void TestDBManager::schemaMatchesCreationTexts_data()
{
    QTest::addColumn<QString>("table");
    for (const QString &table : creationTexts().keys())
        QTest::newRow(qPrintable(table)) << table;
}

void TestDBManager::schemaMatchesCreationTexts()
{
    QFETCH(QString, table);
    ManagerPtr manager = openManager();
    RawConnection raw;
    const QString sql =
        raw.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name='%1'").arg(table))
            .toString();
    // The text and the parsed columns are both compared: the first catches any change of wording,
    // the second a mistake made alike in the code and in the expected text.
    QCOMPARE(sql, creationTexts().value(table));
    QCOMPARE(tableInfo(raw, table), tableColumns().value(table));
}

// Opening a finished file a second time must neither insert the default rows again nor change the
// file otherwise. The digest covers what the two counts can't see.
void TestDBManager::reopeningAddsNothing()
{
    {
        // The block destroys the manager, so the digest is taken from a file nobody is working on.
        ManagerPtr first = openManager();
    }
    const QByteArray before = fileDigest();
    {
        ManagerPtr second = openManager();
    }
    RawConnection raw;
    QCOMPARE(raw.count("Account"), 1);
    QCOMPARE(raw.count("NDIGroupInfo"), 1);
    QCOMPARE(fileDigest(), before);
}

void TestDBManager::defaultAdministratorComesFromSettings()
{
    // Both settings have to be written before the manager opens, because the default account is
    // inserted while the new file is being created.
    CoreUtil::writeSettingString(QStringLiteral("Setting"), QStringLiteral("DefaultAdminName"),
                                 QStringLiteral("chief"));
    CoreUtil::writeSettingString(QStringLiteral("Setting"), QStringLiteral("DefaultAdminPassword"),
                                 QStringLiteral("Sett1ngs!"));
    ManagerPtr manager = openManager();
    QList<PTZAccount> accounts;
    QVERIFY(manager->queryAllAccount(accounts));
    QCOMPARE(accounts.size(), 1);
    QCOMPARE(accounts.first().userName, QStringLiteral("chief"));
    QCOMPARE(accounts.first().type, 0);
    QVERIFY(manager->verifyAccountPassword(accounts.first(), QStringLiteral("Sett1ngs!")));
    // The built-in password must stop working once the settings give another one; otherwise the
    // account would have two.
    QVERIFY(!manager->verifyAccountPassword(accounts.first(), QStringLiteral("qelvo")));
}

void TestDBManager::upgradesOlderFile()
{
    // SQLite creates a missing file but not a missing folder, and here the file is made without
    // the manager.
    QDir().mkpath(DBManager::databaseFolder());
    {
        // The connection lives in this block alone, so the old file is complete and closed before
        // the manager opens it.
        RawConnection old(QStringLiteral("old"));
        QVERIFY(
            old.exec("CREATE TABLE Account ( aid INTEGER PRIMARY KEY AUTOINCREMENT,userName TEXT UNIQUE NOT "
                     "NULL,password TEXT NOT NULL,email TEXT NOT NULL,type INTEGER NOT NULL,ownGroup TEXT "
                     ",ownCamera TEXT , lastLogin TEXT )"));
        // The password is in an older stored form, without the "pbkdf2-sha256$" prefix of new
        // accounts. It still has to verify after the upgrade, see the check below.
        QVERIFY(
            old.exec("INSERT INTO Account (userName, password, email, type, ownGroup, ownCamera, lastLogin) "
                     "VALUES ('olduser', 'b2xkcGFzcw==', 'o@x.io', 1, '2', '5', '2020.01.01-10:00:00.000')"));
        // Five columns of today's table are missing: cameraModel, firmwareVer, lastUpdateExeTime,
        // lastUpdateDoneTime and hostName.
        QVERIFY(old.exec(
            "CREATE TABLE Device ( did INTEGER PRIMARY KEY AUTOINCREMENT,cameraName TEXT NOT "
            "NULL,cameraIP TEXT,cameraMAC TEXT,port TEXT, loginAccount TEXT, password TEXT,remark TEXT, "
            "inGroup TEXT)"));
        // The address is padded with zeros on purpose; the manager has to return it as
        // 192.168.1.10.
        QVERIFY(old.exec("INSERT INTO Device (cameraName, cameraIP, cameraMAC, port, loginAccount, password, "
                         "remark, inGroup) VALUES ('Hall', '192.168.001.010', 'AA:BB', '8080', 'root', 'pw', "
                         "'r', '2')"));
        // Here gOrder is missing, so the two groups below have no order number of their own.
        QVERIFY(
            old.exec("CREATE TABLE deviceGroup  ( gid INTEGER PRIMARY KEY AUTOINCREMENT,groupName TEXT NOT "
                     "NULL ,ownCamera TEXT )"));
        QVERIFY(old.exec("INSERT INTO deviceGroup (groupName, ownCamera) VALUES ('First', '1')"));
        QVERIFY(old.exec("INSERT INTO deviceGroup (groupName, ownCamera) VALUES ('Second', '1')"));
    }

    // A file of an older version, made with the usual umask, becomes private.
    QFile::setPermissions(DBManager::databaseFolder(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(DBManager::databaseFilePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Confirms that the file really is readable by others at this point, so that the 0600 below
    // can only come from opening it.
    QCOMPARE(modeOf(DBManager::databaseFilePath()), 0644);
    ManagerPtr manager = openManager();
    QCOMPARE(modeOf(DBManager::databaseFolder()), 0700);
    QCOMPARE(modeOf(DBManager::databaseFilePath()), 0600);
    RawConnection raw;
    // SQLite appends an added column at the end, so an upgraded table has the same column order as
    // a new one as long as the columns are added in that order.
    QCOMPARE(columnsOf(raw, "Account"),
             QStringList({"aid", "userName", "password", "email", "type", "ownGroup", "ownCamera",
                          "lastLogin", "snapshotFolder"}));
    QCOMPARE(columnsOf(raw, "Device"),
             QStringList({"did", "cameraName", "cameraIP", "cameraMAC", "port", "loginAccount", "password",
                          "remark", "inGroup", "cameraModel", "firmwareVer", "lastUpdateExeTime",
                          "lastUpdateDoneTime", "hostName"}));
    QCOMPARE(columnsOf(raw, "deviceGroup"), QStringList({"gid", "groupName", "ownCamera", "gOrder"}));
    // The tables missing from the old file are created.
    QCOMPARE(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name <> 'sqlite_sequence'")
                 .toInt(),
             13);

    // The existing account is kept and no default account is added.
    QList<PTZAccount> accounts;
    // The values written by hand above must come back through the manager unchanged, which shows
    // that adding a column did not shift or lose the others.
    QVERIFY(manager->queryAllAccount(accounts));
    QCOMPARE(accounts.size(), 1);
    QCOMPARE(accounts.first().userName, QStringLiteral("olduser"));
    QCOMPARE(accounts.first().email, QStringLiteral("o@x.io"));
    QCOMPARE(accounts.first().type, 1);
    QCOMPARE(accounts.first().ownGroup, QStringLiteral("2"));
    QCOMPARE(accounts.first().ownCamera, QStringLiteral("5"));
    QCOMPARE(accounts.first().lastLogin, QStringLiteral("2020.01.01-10:00:00.000"));
    QCOMPARE(accounts.first().snapshotFolder, PTZAccount::defaultSnapshotFolder());
    // The row still holds NULL while the manager returned the default folder one line earlier: the
    // default is filled in when reading and is not written to the file.
    QVERIFY(raw.value("SELECT snapshotFolder FROM Account").isNull());
    QVERIFY(manager->verifyAccountPassword(accounts.first(), QStringLiteral("oldpass")));

    DeviceList devices;
    QVERIFY(manager->queryAllDevice(devices));
    QCOMPARE(devices.size(), 1);
    const PTZDevice &hall = devices.first();
    QCOMPARE(hall.cameraName, QStringLiteral("Hall"));
    QCOMPARE(hall.cameraIP, QStringLiteral("192.168.1.10"));
    QCOMPARE(hall.port, QStringLiteral("8080"));
    QCOMPARE(hall.password, QStringLiteral("pw"));
    QCOMPARE(hall.inGroup, QStringLiteral("2"));
    // The added columns hold no value for the old row and must arrive as empty text. The loop goes
    // over pointers so that the strings are not copied.
    for (const QString *text : {&hall.cameraModel, &hall.firmwareVer, &hall.lastUpdateExeTime,
                                &hall.lastUpdateDoneTime, &hall.hostName})
        QVERIFY(text->isEmpty());

    QList<PTZGroup> groups;
    QVERIFY(manager->queryAllGroup(groups));
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups.at(0).groupName, QStringLiteral("First"));
    // Without a stored order number both groups read as 0, and they still come back in the order
    // they were inserted.
    QCOMPARE(groups.at(0).gOrder, 0);
    QCOMPARE(groups.at(1).gOrder, 0);
}

// The default rows belong to the creation of a table, not to its being empty. A user who removed
// the rows must not find them back after the next start.
void TestDBManager::existingEmptyAccountTableGetsNoDefaultRow()
{
    QDir().mkpath(DBManager::databaseFolder());
    {
        RawConnection old(QStringLiteral("old"));
        // Both tables are made with today's texts, so there is nothing to upgrade and the missing
        // rows are the one difference from a new file.
        QVERIFY(old.exec(creationTexts().value("Account")));
        QVERIFY(old.exec(creationTexts().value("NDIGroupInfo")));
    }
    ManagerPtr manager = openManager();
    RawConnection raw;
    QCOMPARE(raw.count("Account"), 0);
    QCOMPARE(raw.count("NDIGroupInfo"), 0);
}

// Shared by the two tests in which opening fails. A failing check leaves this method but not the
// test that called it, so the caller carries on with its own checks.
void TestDBManager::checkNotOpened(DBManager &manager)
{
    QVERIFY(!manager.isOpen());
    QVERIFY(manager.connectionName().isEmpty());
    QVERIFY(!manager.openErrorText().isEmpty());
    QCOMPARE(logs.levelOf(QStringLiteral("DBManager::openDatabase ; sqlErrLog, Open database failed")), 2);
    PTZDevice device = sampleDevice("x");
    QVERIFY(!manager.createDevice(device));
    // A failed insert must leave the id at 0, so that the object still counts as not stored.
    QCOMPARE(device.did, 0);
}

void TestDBManager::openFailureIsReported()
{
    // A plain file where the folder should be: nothing can be created there.
    QDir().mkpath(QFileInfo(DBManager::databaseFolder().chopped(1)).absolutePath());
    {
        // Opening for writing creates an empty file. The path is the folder's without its closing
        // separator, so making the folder later fails because the name is taken.
        QFile blocker(DBManager::databaseFolder().chopped(1));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    ManagerPtr manager = openManager();
    checkNotOpened(*manager);
    // Failure is reported in three ways, depending on the method: false, DB_ERR_SQL, or -1 where a
    // query returns a number. A caller must not read the -1 as a count.
    QList<PTZAccount> accounts;
    QVERIFY(!manager->queryAllAccount(accounts));
    BraxelSchedule schedule;
    QCOMPARE(manager->createScheduleLink(schedule, {}), int(DB_ERR_SQL));
    QList<BraxelSchedule> schedules;
    QCOMPARE(manager->queryAllSchedule(schedules), -1);
    QVERIFY(!manager->beginTransaction());
    // Frees the name again for the real folder that the following tests need.
    QFile::remove(DBManager::databaseFolder().chopped(1));
}

void TestDBManager::foreignFileIsReportedAndKept()
{
    // A file that is not a database (damaged, or something else under that
    // name) does not count as opened, and is left exactly as it was.
    QDir().mkpath(DBManager::databaseFolder());
    // 29 bytes repeated 200 times give 5800, well above the 100 bytes of an SQLite header. So the
    // file is rejected for its content, not for being too short or empty; an empty file would be
    // accepted as a new database.
    const QByteArray foreign = QByteArray("This is not a database file.\n").repeated(200);
    {
        QFile file(DBManager::databaseFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(foreign), qint64(foreign.size()));
    }
    {
        // The block ends the manager before the bytes are compared, so a write made while closing
        // would show up too.
        ManagerPtr manager = openManager();
        checkNotOpened(*manager);
        NDIGroupInfo group;
        group.name = QStringLiteral("g");
        QCOMPARE(manager->createNDIGroupInfoItem(group), int(DB_ERR_SQL));
        QList<NDIGroupInfo> groups;
        QCOMPARE(manager->queryAllNDIGroupInfo(groups), -1);
    }
    QCOMPARE(fileBytes(DBManager::databaseFilePath()), foreign);
}

void TestDBManager::lockedFileStillOpens()
{
    // A database that another connection holds locked while the program starts
    // is not a broken file: it opens, and works once the lock is gone.
    {
        // Creates the complete file first. The lock below then stands in the way of a good
        // database, and no table is missing when the second manager opens.
        ManagerPtr first = openManager();
    }
    RawConnection locker(QStringLiteral("locker"));
    // An exclusive lock keeps other connections from reading as well, so the manager can't even
    // look at the schema while it opens.
    QVERIFY(locker.lockExclusive());
    // A short wait for locks, so that opening and the failing write below don't hold up the test
    // for long.
    ManagerPtr manager = openManager(100);
    QVERIFY(manager->isOpen());
    QVERIFY(!manager->connectionName().isEmpty());
    QVERIFY(manager->openErrorText().isEmpty());
    QCOMPARE(logs.levelOf(QStringLiteral("Database locked by another connection at opening")), 2);
    PTZDevice device = sampleDevice("waits");
    QVERIFY(!manager->createDevice(device));
    // The same object and the same manager are used again: after the failed try neither may need
    // to be set up anew.
    locker.release();
    QVERIFY(manager->createDevice(device));
    RawConnection raw;
    QCOMPARE(raw.count("Device"), 1);
    // One account shows that the look-up blocked during opening was not taken for a missing table
    // with a default row to insert.
    QCOMPARE(raw.count("Account"), 1);
}

void TestDBManager::transactionCommitAndRollback()
{
    ManagerPtr manager = openManager();
    RawConnection raw;

    QVERIFY(!manager->isInTransaction());
    QVERIFY(manager->beginTransaction());
    QVERIFY(manager->isInTransaction());
    PTZDevice kept = sampleDevice("kept");
    QVERIFY(manager->createDevice(kept));
    QVERIFY(manager->commitTransaction());
    QVERIFY(!manager->isInTransaction());
    // The count comes from a second connection, which sees committed rows and nothing else, so it
    // proves that the commit reached the file.
    QCOMPARE(raw.count("Device"), 1);

    QVERIFY(manager->beginTransaction());
    PTZDevice dropped = sampleDevice("dropped");
    QVERIFY(manager->createDevice(dropped));
    QVERIFY(manager->rollbackTransaction());
    QCOMPARE(raw.count("Device"), 1);

    // Commit or roll back without a transaction: false, nothing else.
    QVERIFY(!manager->commitTransaction());
    QVERIFY(!manager->rollbackTransaction());
}

// A second beginTransaction() sets a savepoint within the first. The test undoes one inner level
// and keeps another, so of outer, inner and second just outer and second may remain.
void TestDBManager::nestedTransactionsUseSavepoints()
{
    ManagerPtr manager = openManager();
    RawConnection raw;
    QVERIFY(manager->beginTransaction());
    PTZDevice outer = sampleDevice("outer");
    QVERIFY(manager->createDevice(outer));

    QVERIFY(manager->beginTransaction());
    PTZDevice inner = sampleDevice("inner");
    QVERIFY(manager->createDevice(inner));
    QVERIFY(manager->rollbackTransaction());
    // Rolling back the inner level must leave the outer transaction open, or the writes that
    // follow would be committed one by one.
    QVERIFY(manager->isInTransaction());

    QVERIFY(manager->beginTransaction());
    PTZDevice second = sampleDevice("second");
    QVERIFY(manager->createDevice(second));
    // Committing an inner level merges it into the outer transaction; the other connection
    // therefore still counts 0 rows below.
    QVERIFY(manager->commitTransaction());
    // Nothing is visible outside before the outer commit.
    QCOMPARE(raw.count("Device"), 0);
    QVERIFY(manager->commitTransaction());

    QCOMPARE(raw.column("SELECT cameraName FROM Device ORDER BY did"), QVariantList({"outer", "second"}));
}

// A reader blocks the commit itself, not the writes before it. The whole transaction must then be
// gone, both the inserted device and the changed name, and the manager must be ready for the next
// one.
void TestDBManager::failedCommitLeavesFileUnchanged()
{
    ManagerPtr manager = openManager(100);
    PTZDevice existing = sampleDevice("existing");
    QVERIFY(manager->createDevice(existing));
    const QByteArray before = fileDigest();

    RawConnection reader(QStringLiteral("reader"));
    // A shared lock lets another connection begin and prepare its changes, but the changes can't
    // be put into the file while the lock is held. This is how begin and both writes succeed and
    // the commit fails.
    QVERIFY(reader.holdSharedLock());
    QVERIFY(manager->beginTransaction());
    PTZDevice added = sampleDevice("added");
    QVERIFY(manager->createDevice(added));
    existing.cameraName = QStringLiteral("renamed");
    QVERIFY(manager->writeDeviceData(existing));
    QVERIFY(!manager->commitTransaction());
    QCOMPARE(logs.levelOf(QStringLiteral("DBManager::commitTransaction ; sqlErrLog, Commit failed")), 2);
    // SQLite keeps a transaction open when its commit fails because the database is busy. The
    // manager has to roll back by itself, or the next beginTransaction() would merely nest inside
    // the old one.
    QVERIFY(!manager->isInTransaction());
    reader.release();

    QCOMPARE(fileDigest(), before);
    RawConnection raw;
    QCOMPARE(raw.column("SELECT cameraName FROM Device"), QVariantList({"existing"}));

    // The connection is usable again afterwards.
    QVERIFY(manager->beginTransaction());
    // This object already went through a createDevice() whose row was rolled back. It must be
    // inserted as a new row now, giving two devices.
    QVERIFY(manager->createDevice(added));
    QVERIFY(manager->commitTransaction());
    QCOMPARE(raw.count("Device"), 2);
}

// The numbers select the case in the switch of the test below. A new row needs a case of its own,
// as a number without one would pass with nothing tried.
void TestDBManager::busyDatabaseIsAFailureWithoutDuplicates_data()
{
    QTest::addColumn<int>("operation");
    QTest::newRow("writeDeviceData of a stored device") << 0;
    QTest::newRow("writeAccountData of a stored account") << 1;
    QTest::newRow("writeGroupData of a stored group") << 2;
    QTest::newRow("createScheduleLink") << 3;
    QTest::newRow("createOneRecordingFileInfo") << 4;
    QTest::newRow("beginTransaction") << 5;
    QTest::newRow("createDevice") << 6;
    QTest::newRow("deleteDevice") << 7;
    QTest::newRow("createAccount") << 8;
    QTest::newRow("deleteAccount") << 9;
    QTest::newRow("deleteGroup") << 10;
    QTest::newRow("createPresetCruise") << 11;
}

// Every write has to report a failure while another connection holds the file, and must leave the
// number of rows alone. The critical ones are those that update or insert: a look-up that failed
// must not be read as "no such row".
void TestDBManager::busyDatabaseIsAFailureWithoutDuplicates()
{
    QFETCH(int, operation);
    ManagerPtr manager = openManager(100);
    PTZDevice device = sampleDevice("cam");
    QVERIFY(manager->createDevice(device));
    PTZGroup group;
    group.groupName = QStringLiteral("g");
    QVERIFY(manager->createGroup(group));
    QList<PTZAccount> accounts;
    // Everything that has to be read is read before the lock is taken, since queries would fail
    // under it as well.
    QVERIFY(manager->queryAllAccount(accounts));
    PTZAccount account = accounts.first();

    const QStringList tables = {
        "Device", "Account", "deviceGroup", "Schedule", "ScheduleDeviceMap", "RecordingFile", "PresetCruise"};
    QMap<QString, int> countsBefore;
    {
        // The block closes this connection again before the exclusive lock is requested.
        RawConnection raw;
        for (const QString &table : tables)
            countsBefore[table] = raw.count(table);
    }

    RawConnection locker(QStringLiteral("locker"));
    QVERIFY(locker.lockExclusive());
    // Changed in memory alone; the ids stay, so the writes below concern rows that exist and
    // should be updates.
    device.cameraName = QStringLiteral("renamed");
    account.email = QStringLiteral("new@x.io");
    group.groupName = QStringLiteral("renamed");
    BraxelSchedule schedule;
    schedule.scheduleObject = BraxelSchedule::ObjectDevices;
    RecordingFileInfo recording;
    recording.did = device.did;
    switch (operation) {
    case 0:
        QVERIFY(!manager->writeDeviceData(device));
        break;
    case 1:
        QVERIFY(!manager->writeAccountData(account));
        break;
    case 2:
        QVERIFY(!manager->writeGroupData(group));
        break;
    case 3:
        // The device id makes this a write to two tables, Schedule and ScheduleDeviceMap. Both are
        // counted afterwards, so half a link would be noticed.
        QCOMPARE(manager->createScheduleLink(schedule, {device.did}), int(DB_ERR_SQL));
        QCOMPARE(schedule.sid, 0);
        break;
    case 4:
        QCOMPARE(manager->createOneRecordingFileInfo(recording), int(DB_ERR_SQL));
        // The id of this type is -1 when not stored, while schedules, devices and accounts have 0.
        QCOMPARE(recording.uid, -1);
        break;
    case 5:
        QVERIFY(!manager->beginTransaction());
        // A begin that failed must not be counted as a level, or later commits would act on a
        // transaction that doesn't exist.
        QVERIFY(!manager->isInTransaction());
        break;
    case 6: {
        PTZDevice added = sampleDevice("added");
        QVERIFY(!manager->createDevice(added));
        QCOMPARE(added.did, 0);
        break;
    }
    case 7:
        QVERIFY(!manager->deleteDevice(device.did));
        break;
    case 8: {
        PTZAccount added;
        added.userName = QStringLiteral("added");
        added.password = QStringLiteral("pw");
        QVERIFY(!manager->createAccount(added));
        QCOMPARE(added.aid, 0);
        break;
    }
    case 9:
        QVERIFY(!manager->deleteAccount(account.aid));
        break;
    case 10:
        QVERIFY(!manager->deleteGroup(group.gid));
        break;
    case 11: {
        PresetCruiseInfo cruise;
        cruise.did = device.did;
        cruise.cruise = QStringList({"A", "B"});
        QCOMPARE(manager->createOnePresetCruiseInfo(cruise), int(DB_ERR_SQL));
        QCOMPARE(cruise.uid, -1);
        break;
    }
    }
    // The lock has to go first, since the counts below are read through another connection.
    locker.release();

    RawConnection raw;
    for (const QString &table : tables)
        QCOMPARE(raw.count(table), countsBefore.value(table));
    // The row count alone would miss an update that went through in spite of the reported failure,
    // so the old name is checked as well.
    QCOMPARE(raw.value("SELECT cameraName FROM Device").toString(), QStringLiteral("cam"));

    // Once the lock is gone the same write updates, still without a second row.
    if (operation == 0) {
        QVERIFY(manager->writeDeviceData(device));
        QCOMPARE(raw.column("SELECT cameraName FROM Device"), QVariantList({"renamed"}));
    }
}

void TestDBManager::failedLookupNeverInserts()
{
    // The look-up of an update-or-insert times out on a lock that is released
    // while the write waits: the write must not turn into a second row.
    ManagerPtr manager = openManager(300);
    PTZDevice device = sampleDevice("only");
    QVERIFY(manager->createDevice(device));

    // Starts at 0, so acquire() below blocks until the other thread holds the lock. Without it the
    // write could be finished before the lock exists and the test would prove nothing.
    QSemaphore locked;
    FunctionThread locker([&locked]() {
        // Created inside the thread because a Qt database connection may be used only by the
        // thread that created it.
        RawConnection lock(QStringLiteral("timed-locker"));
        lock.lockExclusive();
        locked.release();
        QThread::msleep(450);
        lock.release();
    });
    locker.start();
    locked.acquire();
    device.cameraName = QStringLiteral("renamed");
    const bool written = manager->writeDeviceData(device);
    QVERIFY(locker.wait(10000));

    RawConnection raw;
    QCOMPARE(raw.count("Device"), 1);
    // Timing decides whether the update succeeds, so both results are accepted. What counts is
    // that the returned value matches the stored name and that there is one row.
    QCOMPARE(raw.value("SELECT cameraName FROM Device").toString(),
             written ? QStringLiteral("renamed") : QStringLiteral("only"));
}

void TestDBManager::otherThreadsGetTheirOwnConnection()
{
    ManagerPtr manager = openManager();
    QString workerConnection;
    bool workerWrote = false;
    // Starts at -1 so that a query that failed can be told from one that found no devices.
    int workerSawDevices = -1;
    bool workerTransaction = false;
    // The results are captured by reference and read after wait() has returned, so they need no
    // mutex.
    FunctionThread worker([&]() {
        workerConnection = manager->database().connectionName();
        workerTransaction = manager->beginTransaction();
        PTZDevice device = sampleDevice("from worker");
        workerWrote = manager->createDevice(device);
        // The commit stands on the left so that it is carried out even if the begin failed; the
        // flag ends up true only if both succeeded.
        workerTransaction = manager->commitTransaction() && workerTransaction;
        DeviceList devices;
        if (manager->queryAllDevice(devices))
            workerSawDevices = devices.size();
    });
    worker.start();
    QVERIFY(worker.wait(10000));

    QVERIFY(workerWrote);
    QVERIFY(workerTransaction);
    QCOMPARE(workerSawDevices, 1);
    QVERIFY(!workerConnection.isEmpty());
    QVERIFY(workerConnection != manager->connectionName());
    // The worker's use of the manager must not have changed the connection of this thread.
    QCOMPARE(manager->database().connectionName(), manager->connectionName());
    // The worker's connection is closed and removed when its thread ends.
    QVERIFY(!QSqlDatabase::contains(workerConnection));

    DeviceList devices;
    QVERIFY(manager->queryAllDevice(devices));
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.first().cameraName, QStringLiteral("from worker"));
}

void TestDBManager::threadsWriteAtTheSameTime()
{
    // Each thread writes on its own connection; transactions take the write
    // lock at their start, so concurrent writers wait instead of failing.
    ManagerPtr manager = openManager(10000);
    constexpr int Threads = 4;
    constexpr int PerThread = 20;
    std::vector<std::unique_ptr<FunctionThread>> workers;
    // Each thread changes just the element with its own number, so no lock is needed. The vectors
    // get their full size beforehand and are not copied while the threads run, so indexing doesn't
    // move their data.
    QVector<int> written(Threads, 0);
    QVector<QStringList> connections(Threads);
    for (int t = 0; t < Threads; ++t) {
        // The number is captured by value because the loop variable changes and is gone before the
        // threads start.
        workers.push_back(std::make_unique<FunctionThread>([&, t]() {
            connections[t] << manager->database().connectionName();
            for (int i = 0; i < PerThread; ++i) {
                // Even numbers write inside a transaction and odd ones without, so each thread
                // does ten of both kinds and the two mix with those of the other threads.
                const bool inTransaction = i % 2 == 0;
                // A failed begin skips the device without counting it. The total of that thread
                // then stays below 20 and the check at the end fails.
                if (inTransaction && !manager->beginTransaction())
                    continue;
                PTZDevice device = sampleDevice(QStringLiteral("t%1-%2").arg(t).arg(i));
                bool ok = manager->createDevice(device);
                if (inTransaction)
                    ok = manager->commitTransaction() && ok;
                if (ok)
                    ++written[t];
            }
        }));
    }
    for (auto &worker : workers)
        worker->start();
    for (auto &worker : workers)
        QVERIFY(worker->wait(30000));

    for (int t = 0; t < Threads; ++t)
        QCOMPARE(written.at(t), PerThread);
    QStringList names;
    for (const QStringList &list : connections)
        names += list;
    // Four names must remain after removing duplicates, which shows that no two threads shared a
    // connection.
    names.removeDuplicates();
    QCOMPARE(names.size(), Threads);
    RawConnection raw;
    QCOMPARE(raw.count("Device"), Threads * PerThread);
    // 4 threads with 20 devices each give 80 rows. Names run from "t0-0" to "t3-19", so 80
    // distinct ones mean that no device was lost while another was stored twice.
    QCOMPARE(raw.value("SELECT COUNT(DISTINCT cameraName) FROM Device").toInt(), Threads * PerThread);
}

// Writes through the manager must leave no flag set and emit none of the seven signals, and
// starting a transaction clears a flag that was set by hand.
void TestDBManager::changeMarksAreRaisedAndCleared()
{
    ManagerPtr manager = openManager();
    DBNoticeUtil *notices = TemplateUtil<DBNoticeUtil>::acquireInstantiate();
    int emitted = 0;
    // The loop works because the seven signals have the same signature and so the same pointer
    // type. The connections are direct, as everything happens on this thread, so the counter is up
    // to date right after each call.
    for (auto signal : {&DBNoticeUtil::noticeChangeAccount, &DBNoticeUtil::noticeChangeDevice,
                        &DBNoticeUtil::noticeChangeGroup, &DBNoticeUtil::noticeChangeDeviceOrGroup,
                        &DBNoticeUtil::noticeInsertAccount, &DBNoticeUtil::noticeInsertDevice,
                        &DBNoticeUtil::noticeDeleteGroup})
        connect(notices, signal, this, [&emitted]() { ++emitted; });

    QVERIFY(manager->beginTransaction());
    PTZAccount account;
    account.userName = QStringLiteral("marks");
    account.password = QStringLiteral("pw");
    QVERIFY(manager->createAccount(account));
    QVERIFY(!DBNoticeUtil::anyFlagSet());
    QVERIFY(manager->commitTransaction());
    PTZDevice device = sampleDevice("d");
    QVERIFY(manager->createDevice(device));
    // No group has this id; deleting it still counts as success.
    QVERIFY(manager->deleteGroup(99));
    // Set by hand to have something to clear: the check right after beginTransaction() shows that
    // the flag did not survive it.
    notices->setInsertGroupFlag(true);
    QVERIFY(manager->beginTransaction());
    QVERIFY(!DBNoticeUtil::anyFlagSet());
    QVERIFY(manager->rollbackTransaction());
    QVERIFY(!DBNoticeUtil::anyFlagSet());
    QCOMPARE(emitted, 0);
    // The connected functions refer to the local counter, which is gone after this test, so they
    // are cut off before the object is given back.
    notices->disconnect(this);
    // Matches the acquire above. Without it the shared object would outlive the manager and
    // noticeObjectLivesWithTheManager() would fail at its first check.
    TemplateUtil<DBNoticeUtil>::release(notices);
}

void TestDBManager::noticeObjectLivesWithTheManager()
{
    // Depends on the earlier tests having given back every hold on the shared object.
    QVERIFY(!TemplateUtil<DBNoticeUtil>::exists());
    {
        ManagerPtr manager = openManager();
        QVERIFY(TemplateUtil<DBNoticeUtil>::exists());
        // The manager is the one holder. The test asks through static methods and takes no hold of
        // its own, which would change the count.
        QCOMPARE(TemplateUtil<DBNoticeUtil>::holderCount(), 1);
        QCOMPARE(logs.levelOf(QStringLiteral(
                     "TemplateUtil<class DBNoticeUtil>::acquireInstantiate new inst ; instObjCnt = 1")),
                 4);
    }
    // The end of the block destroyed the manager, and with its last holder the shared object goes
    // too.
    QVERIFY(!TemplateUtil<DBNoticeUtil>::exists());
    QCOMPARE(logs.levelOf(QStringLiteral("TemplateUtil<class DBNoticeUtil>::release ; instObjCnt = 0")), 4);
}

// Runs the tests with a core application and no display. The class is declared in a .cpp file, so
// the moc output has to be included after it for Q_OBJECT and the slots to work.
QTEST_GUILESS_MAIN(TestDBManager)
#include "tst_dbmanager.moc"
