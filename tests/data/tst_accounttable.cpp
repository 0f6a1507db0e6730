// Table Account: hashed passwords (nothing reversible in the file), legacy
// Base64 accounts that still log in and are upgraded, update-or-insert, the
// default snapshot folder, and the devices and groups an account may see, with
// id lists that never reach the SQL text.
#include "AccountPassword.h"
#include "CoreUtil.h"
#include "DataTestUtil.h"
#include "FileModes.h"
#include "TestLogCapture.h"

#include <QtTest>

using namespace DataTest;

// Runs the account side of DBManager against a real SQLite file: creating, reading, writing and
// deleting accounts, logging in, and resolving id lists to devices and groups. Qt Test calls
// init() before every test and every data row, so each starts from a new database holding just the
// default account. Tests act through the shared manager, and many then check the result through a
// RawConnection or the file's raw bytes, independent of the manager's own reading. The log capture
// stays attached for the whole run, and the iteration count is shared too, so a test that changes
// it has to put it back.
class TestAccountTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void hashForm();
    void verifyTypedPasswords_data();
    void oneByteDifferenceRefused_data();
    void oneByteDifferenceRefused();
    void verifyTypedPasswords();
    void noClearOrBase64PasswordInTheFile();
    void legacyBase64AccountLogsInAndIsUpgraded();
    void wrongPasswordDoesNotUpgradeLegacy();
    void duplicateUserNameFails();
    void writeUpdatesAllColumnsOrInserts();
    void emptyPasswordMeansUnchanged();
    void readRecordWrittenBackKeepsPassword();
    void emptySnapshotFolderReadsAsDefault();
    void snapshotFolderModes_data();
    void snapshotFolderModes();
    void deleteUnknownAidIsTrue();
    void devicesAndGroupsOfAnAccount();
    void unknownAccountSeesNothing();
    void hostileIdLists_data();
    void hostileIdLists();
    void passwordsNeverReachTheLog();

private:
    PTZAccount addAccount(const QString &name, const QString &password, const QString &ownGroup = QString(),
                          const QString &ownCamera = QString());
    ManagerPtr manager;
    TestLogCapture logs;
};

namespace {
// Keep at least one capital letter in this value: the "other case" row lowers it and expects a
// refusal.
const QString ClearPassword = QStringLiteral("Tr0ub4dor&3");

// Goes through queryAllAccount(), so the record comes back as the program sees it, with a legacy
// password marked and an empty snapshot folder filled in. The query's result is ignored: a failed
// read and an unknown id both end in a default-constructed record.
PTZAccount findAccount(DBManager &manager, int aid)
{
    QList<PTZAccount> accounts;
    manager.queryAllAccount(accounts);
    for (const PTZAccount &account : accounts) {
        if (account.aid == aid)
            return account;
    }
    return PTZAccount();
}
} // namespace

void TestAccountTable::initTestCase()
{
    initApplication();
    // Hashing stays real but quick; the default count is checked in hashForm().
    AccountPassword::setIterations(1000);
    logs.attach();
}

void TestAccountTable::cleanupTestCase()
{
    manager.reset();
    logs.detach();
}

// The old manager has to go before its files do, because its deleter closes the connection; only
// then can the next manager build its tables in a new file. On the first call the pointer is null
// and reset() does nothing.
void TestAccountTable::init()
{
    manager.reset();
    removeDatabaseFiles();
    manager = openManager();
}

// Returns the record as createAccount() left it, with the new aid and the stored hash in place of
// the clear password. A failure only prints a warning, so callers see it in the aid, which stays 0
// as passwordsNeverReachTheLog() checks.
PTZAccount TestAccountTable::addAccount(const QString &name, const QString &password, const QString &ownGroup,
                                        const QString &ownCamera)
{
    PTZAccount account;
    account.userName = name;
    account.password = password;
    account.email = name + QStringLiteral("@example.com");
    account.type = 1;
    account.ownGroup = ownGroup;
    account.ownCamera = ownCamera;
    if (!manager->createAccount(account))
        qWarning("createAccount %s failed", qPrintable(name));
    return account;
}

void TestAccountTable::hashForm()
{
    // Zero is expected to bring back the default count, which the next line confirms.
    AccountPassword::setIterations(0);
    QCOMPARE(AccountPassword::iterations(), int(AccountPassword::DefaultIterations));
    QVERIFY(AccountPassword::DefaultIterations >= 100000);
    const QString hashed = AccountPassword::hash(ClearPassword);
    // Back to the quick count for the remaining hashes and the later tests. The hash made above
    // still verifies, because its own count travels inside it as the second field.
    AccountPassword::setIterations(1000);
    // The stored form is four fields joined by '$': scheme, iteration count, salt (16 bytes) and
    // derived key (32 bytes), the last two in Base64.
    const QStringList parts = hashed.split(QLatin1Char('$'));
    QCOMPARE(parts.size(), 4);
    QCOMPARE(parts.at(0), QStringLiteral("pbkdf2-sha256"));
    QCOMPARE(parts.at(1).toInt(), int(AccountPassword::DefaultIterations));
    QCOMPARE(QByteArray::fromBase64(parts.at(2).toLatin1()).size(), 16);
    QCOMPARE(QByteArray::fromBase64(parts.at(3).toLatin1()).size(), 32);
    QVERIFY(AccountPassword::isHash(hashed));
    QVERIFY(AccountPassword::verify(hashed, ClearPassword));
    // Salted: the same password hashes differently each time.
    QVERIFY(AccountPassword::hash(ClearPassword) != AccountPassword::hash(ClearPassword));
    // A stored form is never hashed a second time.
    QCOMPARE(AccountPassword::toStoredForm(hashed), hashed);
    // The "base64$" mark exists only in memory; the stored form of a legacy value is the bare
    // Base64 text, so the mark has to come off here.
    QCOMPARE(AccountPassword::toStoredForm(QStringLiteral("base64$cXVvdA==")), QStringLiteral("cXVvdA=="));
}

void TestAccountTable::verifyTypedPasswords_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("exact") << ClearPassword << true;
    QTest::newRow("other case") << ClearPassword.toLower() << false;
    QTest::newRow("trailing blank") << ClearPassword + " " << false;
    QTest::newRow("empty") << QString() << false;
    // The real hash can't be written here: its salt is random and the account doesn't exist yet.
    // The test swaps this placeholder for the value it reads from the row.
    QTest::newRow("the stored hash itself") << QStringLiteral("<stored>") << false;
}

// A credential that differs from the right one in a single byte, wherever that
// byte lies, is refused: the comparison must look at every byte.
void TestAccountTable::oneByteDifferenceRefused_data()
{
    QTest::addColumn<QString>("credential");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    AccountPassword::setIterations(1000);
    const QString hashed = AccountPassword::hash(ClearPassword);
    // The same hash with byte i of its derived key changed.
    const auto withKeyByte = [&hashed](int i) {
        // Scheme, count and salt stay as they were, so the typed password still derives the same
        // key. A refusal can then come only from comparing the 32 key bytes, where i runs from 0
        // to 31.
        QStringList parts = hashed.split(QLatin1Char('$'));
        QByteArray key = QByteArray::fromBase64(parts.at(3).toLatin1());
        // XOR with 1 flips the lowest bit, so the byte is sure to change whatever the random salt
        // made of it, and the key keeps its length.
        key[i] = char(key.at(i) ^ 0x01);
        parts[3] = QString::fromLatin1(key.toBase64());
        return parts.join(QLatin1Char('$'));
    };
    QTest::newRow("pbkdf2 right") << hashed << ClearPassword << true;
    QTest::newRow("pbkdf2 first key byte") << withKeyByte(0) << ClearPassword << false;
    QTest::newRow("pbkdf2 middle key byte") << withKeyByte(16) << ClearPassword << false;
    QTest::newRow("pbkdf2 last key byte") << withKeyByte(31) << ClearPassword << false;
    // Legacy values compare the Base64 text: "abc" is "YWJj".
    for (const QString &legacy : {QStringLiteral("YWJj"), QStringLiteral("base64$YWJj")}) {
        // The suffix keeps the row names of the two passes apart. The first pass uses the value as
        // it lies in the file, the second the same value with its memory mark.
        const QByteArray form = legacy.startsWith(QLatin1String("base64$")) ? " (memory form)" : "";
        QTest::newRow("legacy right" + form) << legacy << QStringLiteral("abc") << true;
        // Each wrong password moves the difference within the Base64 text: "xbc" gives "eGJj",
        // "axc" gives "YXhj" and "abx" gives "YWJ4", against the right "YWJj".
        QTest::newRow("legacy first byte" + form) << legacy << QStringLiteral("xbc") << false;
        QTest::newRow("legacy middle byte" + form) << legacy << QStringLiteral("axc") << false;
        QTest::newRow("legacy last byte" + form) << legacy << QStringLiteral("abx") << false;
        // "abcd" encodes to "YWJjZA==", which begins with the right "YWJj", so a comparison that
        // stopped at the shorter length would accept it.
        QTest::newRow("legacy longer" + form) << legacy << QStringLiteral("abcd") << false;
    }
}

void TestAccountTable::oneByteDifferenceRefused()
{
    QFETCH(QString, credential);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    bool legacy = false;
    QCOMPARE(AccountPassword::verify(credential, typed, &legacy), accepted);
    // The flag asks the caller to upgrade, so it is set only for a legacy value whose password was
    // right. "YWJj" with "abc" sets it; "YWJj" with "abx" and an accepted PBKDF2 hash both leave
    // it false.
    QCOMPARE(legacy, accepted && !credential.startsWith(QLatin1String(AccountPassword::HashPrefix)));
}

void TestAccountTable::verifyTypedPasswords()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    PTZAccount account = addAccount("alice", ClearPassword);
    RawConnection raw;
    const QString stored =
        raw.value(QStringLiteral("SELECT password FROM Account WHERE aid=%1").arg(account.aid)).toString();
    // Knowing the column's content must not be enough to log in: the hash typed as a password is
    // refused.
    if (typed == QLatin1String("<stored>"))
        typed = stored;
    QCOMPARE(manager->verifyAccountPassword(account, typed), accepted);
    // A hashed account is never rewritten by a log-in.
    QCOMPARE(
        raw.value(QStringLiteral("SELECT password FROM Account WHERE aid=%1").arg(account.aid)).toString(),
        stored);
}

void TestAccountTable::noClearOrBase64PasswordInTheFile()
{
    PTZAccount account = addAccount("alice", ClearPassword);
    // createAccount() writes the new row's id back into the record; the default account already
    // occupies the table, so the id lies above 1.
    QVERIFY(account.aid > 1);
    // The record now carries the stored form, not the clear password.
    QVERIFY(AccountPassword::isHash(account.password));
    // Reads the account afresh, logs in and writes it back, as a real session does. The second
    // verify below would fail if that write had hashed the hash again.
    PTZAccount login = findAccount(*manager, account.aid);
    QVERIFY(manager->verifyAccountPassword(login, ClearPassword));
    login.lastLogin = QStringLiteral("2024.03.05-14:07:09.123");
    QVERIFY(manager->writeAccountData(login));
    QVERIFY(manager->verifyAccountPassword(login, ClearPassword));

    // Searches the raw bytes, journals included, rather than the column, so copies outside the
    // live row are found as well.
    const QByteArray bytes = allDatabaseBytes();
    // Without this, an unreadable file would give an empty array and the searches below would pass
    // without having looked at anything.
    QVERIFY(!bytes.isEmpty());
    QVERIFY(!bytes.contains(ClearPassword.toUtf8()));
    QVERIFY(!bytes.contains(CoreUtil::encodeBase64(ClearPassword).toLatin1()));
    // Nor for the default administrator's password "qelvo" in its Base64 form.
    QVERIFY(!bytes.contains(CoreUtil::encodeBase64(QStringLiteral("qelvo")).toLatin1()));
}

void TestAccountTable::legacyBase64AccountLogsInAndIsUpgraded()
{
    // The row is inserted through a raw connection because createAccount() would hash the
    // password. The block around it closes that connection before the manager reads, and frees the
    // name "raw" for the second one below.
    const QString legacy = CoreUtil::encodeBase64(ClearPassword);
    {
        RawConnection raw;
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO Account (userName, password, email, type) VALUES "
                                        "('legacy', '%1', 'l@x.io', 1)")
                             .arg(legacy)));
    }
    QList<PTZAccount> accounts;
    QVERIFY(manager->queryAllAccount(accounts));
    QCOMPARE(accounts.size(), 2);
    // Index 0 is the default account, so the inserted row comes second.
    PTZAccount account = accounts.at(1);
    QCOMPARE(account.userName, QStringLiteral("legacy"));
    // In memory the legacy value is marked, so it is never taken for a new password.
    QVERIFY(AccountPassword::isLegacy(account.password));

    QVERIFY(manager->verifyAccountPassword(account, ClearPassword));
    QVERIFY(AccountPassword::isHash(account.password));
    RawConnection raw;
    const QString stored = raw.value("SELECT password FROM Account WHERE userName='legacy'").toString();
    // The upgrade has to reach both the row and the caller's record; a record left with the legacy
    // value could put it back on its next write.
    QCOMPARE(stored, account.password);
    // SQLite can leave replaced content in the unused space of a page, so this demands more than a
    // changed column: the old text must be gone from the whole file.
    QVERIFY(!allDatabaseBytes().contains(legacy.toLatin1()));
    // The upgraded account keeps logging in, and only with its password.
    QVERIFY(manager->verifyAccountPassword(account, ClearPassword));
    QVERIFY(!manager->verifyAccountPassword(account, QStringLiteral("wrong")));
}

void TestAccountTable::wrongPasswordDoesNotUpgradeLegacy()
{
    const QString legacy = CoreUtil::encodeBase64(ClearPassword);
    {
        RawConnection raw;
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO Account (userName, password, email, type) VALUES "
                                        "('legacy', '%1', '', 1)")
                             .arg(legacy)));
    }
    QList<PTZAccount> accounts;
    QVERIFY(manager->queryAllAccount(accounts));
    PTZAccount account = accounts.at(1);
    QVERIFY(!manager->verifyAccountPassword(account, QStringLiteral("guess")));
    // Writing the legacy record back unchanged keeps the legacy value as it was.
    account.email = QStringLiteral("changed@x.io");
    QVERIFY(manager->writeAccountData(account));
    RawConnection raw;
    // The comparison is with the bare text, so it also proves that the memory mark was removed on
    // the way to the file.
    QCOMPARE(raw.value("SELECT password FROM Account WHERE userName='legacy'").toString(), legacy);
    QVERIFY(manager->verifyAccountPassword(account, ClearPassword));
}

void TestAccountTable::duplicateUserNameFails()
{
    addAccount("bob", "one");
    PTZAccount second;
    second.userName = QStringLiteral("bob");
    second.password = QStringLiteral("two");
    // An arbitrary id, set beforehand to show that a failed createAccount() leaves the record's
    // aid alone.
    second.aid = 77;
    QVERIFY(!manager->createAccount(second));
    QCOMPARE(second.aid, 77);
    RawConnection raw;
    // The default account and the first "bob".
    QCOMPARE(raw.count("Account"), 2);
}

void TestAccountTable::writeUpdatesAllColumnsOrInserts()
{
    PTZAccount account = addAccount("carol", "first");
    account.userName = QStringLiteral("caroline");
    // A clear password in the record counts as a new one: writeAccountData() hashes it, which is
    // why the column is checked with verify() further down and not by comparing text.
    account.password = QStringLiteral("second");
    account.email = QStringLiteral("c@x.io");
    account.type = 0;
    account.ownGroup = QStringLiteral("1,2");
    account.ownCamera = QStringLiteral("3");
    account.lastLogin = QStringLiteral("2024.01.02-03:04:05.006");
    account.snapshotFolder = QDir::homePath() + QStringLiteral("/shots/");
    QVERIFY(manager->writeAccountData(account));

    RawConnection raw;
    QSqlQuery row(raw.db());
    // SELECT * makes the indexes below the column positions in the table: 0 is aid, 1 userName, up
    // to 8 for snapshotFolder. Reordering the table's columns breaks these checks.
    QVERIFY(row.exec(QStringLiteral("SELECT * FROM Account WHERE aid=%1").arg(account.aid)));
    QVERIFY(row.next());
    QCOMPARE(row.value(1).toString(), QStringLiteral("caroline"));
    QVERIFY(AccountPassword::verify(row.value(2).toString(), QStringLiteral("second")));
    QCOMPARE(row.value(3).toString(), QStringLiteral("c@x.io"));
    QCOMPARE(row.value(4).toInt(), 0);
    QCOMPARE(row.value(5).toString(), QStringLiteral("1,2"));
    QCOMPARE(row.value(6).toString(), QStringLiteral("3"));
    QCOMPARE(row.value(7).toString(), QStringLiteral("2024.01.02-03:04:05.006"));
    QCOMPARE(row.value(8).toString(), QDir::homePath() + QStringLiteral("/shots/"));

    PTZAccount fresh;
    // No row has this id, so the write turns into an insert, and the record takes the id the
    // database assigned in place of 4242.
    fresh.aid = 4242;
    fresh.userName = QStringLiteral("dave");
    fresh.password = QStringLiteral("pw");
    row.finish(); // an open read would hold its lock against the next write
    QVERIFY(manager->writeAccountData(fresh));
    QVERIFY(fresh.aid != 4242);
    QCOMPARE(raw.value(QStringLiteral("SELECT userName FROM Account WHERE aid=%1").arg(fresh.aid)).toString(),
             QStringLiteral("dave"));
    // The default account, "caroline" and "dave"; a fourth row would mean the first write had
    // inserted instead of updating.
    QCOMPARE(raw.count("Account"), 3);
}

void TestAccountTable::emptyPasswordMeansUnchanged()
{
    PTZAccount account = addAccount("erin", ClearPassword);
    RawConnection raw;
    const QString before =
        raw.value(QStringLiteral("SELECT password FROM Account WHERE aid=%1").arg(account.aid)).toString();
    account.password.clear();
    account.email = QStringLiteral("erin@new.io");
    QVERIFY(manager->writeAccountData(account));
    QCOMPARE(
        raw.value(QStringLiteral("SELECT password FROM Account WHERE aid=%1").arg(account.aid)).toString(),
        before);
    // The write also fills the emptied field with the stored hash, so the same record can be used
    // for the log-in that follows.
    QCOMPARE(account.password, before);
    QVERIFY(manager->verifyAccountPassword(account, ClearPassword));
}

void TestAccountTable::readRecordWrittenBackKeepsPassword()
{
    const PTZAccount added = addAccount("frank", ClearPassword);
    PTZAccount read = findAccount(*manager, added.aid);
    // The password field now holds the hash read from the file. Changing another column and
    // writing the record back must pass that hash through as it is, or the log-in below fails.
    read.ownCamera = QStringLiteral("9");
    QVERIFY(manager->writeAccountData(read));
    QVERIFY(manager->verifyAccountPassword(read, ClearPassword));
}

void TestAccountTable::emptySnapshotFolderReadsAsDefault()
{
    RawConnection raw;
    QVERIFY(raw.exec("INSERT INTO Account (userName, password, email, type, snapshotFolder) VALUES ('snap', "
                     "'eA==', '', 1, '')"));
    // Removed first, so finding the folder afterwards shows that reading the account created it.
    QDir(PTZAccount::defaultSnapshotFolder()).removeRecursively();
    const PTZAccount account =
        findAccount(*manager, raw.value("SELECT aid FROM Account WHERE userName='snap'").toInt());
    QCOMPARE(account.snapshotFolder, PTZAccount::defaultSnapshotFolder());
    QVERIFY(QDir(PTZAccount::defaultSnapshotFolder()).exists());
    // The default is filled in only in the record; the column stays empty, so the account keeps
    // following the default instead of being pinned to a path.
    QCOMPARE(raw.value("SELECT snapshotFolder FROM Account WHERE userName='snap'").toString(), QString());
}

void TestAccountTable::snapshotFolderModes_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("mode");
    QTest::newRow("the default, made now") << false << false << "700";
    // Reading the account must also tighten a default folder that already exists, not just choose
    // the mode of a new one.
    QTest::newRow("the default, left open by an older version") << false << true << "700";
    QTest::newRow("a folder the account chose, made now") << true << false << FileModes::umaskFolder();
    QTest::newRow("a folder the account chose, open") << true << true << FileModes::umaskFolder();
}

// Under the umask of a user with a group of its own (002): the program's own
// picture folder, and the folders it makes above it, are the user's alone;
// a folder the account chose keeps the umask's mode.
void TestAccountTable::snapshotFolderModes()
{
    QFETCH(bool, chosen);
    QFETCH(bool, existing);
    QFETCH(QString, mode);
    // Under umask 002 a plainly made folder gets 777 without 002, that is 775. Finding 700
    // therefore proves that the program set the mode itself.
    FileModes::useGroupUmask();
    // Three levels above the default folder. cleanPath() resolves the ".." steps as text, so this
    // works even when the folders don't exist.
    const QString documents =
        QDir::cleanPath(PTZAccount::defaultSnapshotFolder() + QStringLiteral("/../../.."));
    // Clears the whole tree, parents included, so that modes left by an earlier row can't decide
    // this one. A folder that isn't there counts as removed.
    QVERIFY(QDir(documents + QStringLiteral("/Braxel")).removeRecursively());
    const QString folder =
        chosen ? QDir::homePath() + QStringLiteral("/shared/shots/") : PTZAccount::defaultSnapshotFolder();
    QDir(folder).removeRecursively();
    // mkpath() follows the umask, which gives the open folder that the "existing" rows start from.
    if (existing)
        QVERIFY(QDir().mkpath(folder));
    RawConnection raw;
    // An empty column selects the default folder; a path makes it the account's own choice.
    QVERIFY(raw.exec(QStringLiteral("INSERT INTO Account (userName, password, email, type, snapshotFolder) "
                                    "VALUES ('snap', 'eA==', '', 1, '%1')")
                         .arg(chosen ? folder : QString())));
    // This read is the step under test: it creates the folder or adjusts its mode.
    const PTZAccount account =
        findAccount(*manager, raw.value("SELECT aid FROM Account WHERE userName='snap'").toInt());
    QCOMPARE(account.snapshotFolder, folder);
    QCOMPARE(FileModes::octal(QDir::cleanPath(folder)), mode);
    // The parents are checked only when the program made them; in the "existing" row they came
    // from the mkpath() above.
    if (!chosen && !existing) {
        QCOMPARE(FileModes::octal(documents + QStringLiteral("/Braxel")), QStringLiteral("700"));
        QCOMPARE(FileModes::octal(documents + QStringLiteral("/Braxel/Vantiro")), QStringLiteral("700"));
    }
    // init() clears only the database folder, so this one has to be removed here.
    QDir(QDir::homePath() + QStringLiteral("/shared")).removeRecursively();
}

void TestAccountTable::deleteUnknownAidIsTrue()
{
    // Deleting an id that no row has counts as success, since the account is gone either way.
    QVERIFY(manager->deleteAccount(987));
    PTZAccount account = addAccount("gone", "pw");
    QVERIFY(manager->deleteAccount(account.aid));
    RawConnection raw;
    QCOMPARE(raw.count("Account"), 1);
}

void TestAccountTable::devicesAndGroupsOfAnAccount()
{
    DeviceList devices;
    for (int i = 1; i <= 7; ++i) {
        PTZDevice device;
        device.cameraName = QStringLiteral("cam%1").arg(i);
        QVERIFY(manager->createDevice(device));
        // The id lists below name cameras by number, so they depend on a new database handing out
        // ids 1, 2, 3 and so on.
        QCOMPARE(device.did, i);
    }
    PTZGroup first;
    first.groupName = QStringLiteral("g1");
    first.ownCamera = QStringLiteral("3,4");
    PTZGroup second;
    second.groupName = QStringLiteral("g2");
    second.ownCamera = QStringLiteral("4,5");
    QVERIFY(manager->createGroup(first));
    QVERIFY(manager->createGroup(second));

    const PTZAccount account = addAccount("viewer", "pw", QStringLiteral("1,2"), QStringLiteral("5,6"));
    QStringList names;
    for (const PTZDevice &device : manager->queryAccountDevices(account.aid))
        names << device.cameraName;
    // Groups 1 and 2 bring cameras 3,4 and 4,5, and the account adds 5,6. The union is 3, 4, 5, 6:
    // cameras 4 and 5 appear once though each is named twice, and 1, 2 and 7 stay hidden.
    QCOMPARE(names, QStringList({"cam3", "cam4", "cam5", "cam6"}));

    QStringList groups;
    for (const PTZGroup &group : manager->queryAccountGroups(account.aid))
        groups << group.groupName;
    QCOMPARE(groups, QStringList({"g1", "g2"}));
}

void TestAccountTable::unknownAccountSeesNothing()
{
    QVERIFY(manager->queryAccountDevices(555).isEmpty());
    QVERIFY(manager->queryAccountGroups(555).isEmpty());
}

void TestAccountTable::hostileIdLists_data()
{
    QTest::addColumn<QString>("ownGroup");
    QTest::addColumn<QString>("ownCamera");
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QStringList>("groups");

    QTest::newRow("always-true camera list") << ""
                                             << "0) OR (1=1" << QStringList() << QStringList();
    // The list starts with the valid id 1, yet no device is expected: one bad entry voids the
    // whole list instead of leaving its good part.
    QTest::newRow("drop in camera list") << ""
                                         << "1); DROP TABLE Device; --" << QStringList() << QStringList();
    QTest::newRow("always-true group list") << "1) OR 1=1 --"
                                            << "" << QStringList() << QStringList();
    // A broken group list drops the groups' cameras; the account's own cameras stay.
    QTest::newRow("subselect") << "(SELECT gid FROM deviceGroup)"
                               << "2" << QStringList({"cam2"}) << QStringList();
    QTest::newRow("quote") << "1'"
                           << "" << QStringList() << QStringList();
    // Blanks around ids are accepted. "2, 1" still yields cam1 before cam2, so the result doesn't
    // follow the order of the list, and cameras also reached through groups 1 and 2 aren't
    // repeated.
    QTest::newRow("clean lists with blanks")
        << " 1 ,2"
        << "2, 1" << QStringList({"cam1", "cam2"}) << QStringList({"g1", "g2"});
    // A list of nothing but separators holds no ids and gives no devices.
    QTest::newRow("empty lists") << ""
                                 << ",," << QStringList() << QStringList();
}

void TestAccountTable::hostileIdLists()
{
    QFETCH(QString, ownGroup);
    QFETCH(QString, ownCamera);
    QFETCH(QStringList, devices);
    QFETCH(QStringList, groups);

    for (int i = 1; i <= 3; ++i) {
        PTZDevice device;
        device.cameraName = QStringLiteral("cam%1").arg(i);
        QVERIFY(manager->createDevice(device));
    }
    for (int i = 1; i <= 2; ++i) {
        PTZGroup group;
        group.groupName = QStringLiteral("g%1").arg(i);
        // Group i owns camera i, so a group list that wrongly got through would show up in the
        // devices as well as in the groups.
        group.ownCamera = QString::number(i);
        QVERIFY(manager->createGroup(group));
    }
    const PTZAccount account = addAccount("mallory", "pw", ownGroup, ownCamera);

    QStringList seenDevices;
    for (const PTZDevice &device : manager->queryAccountDevices(account.aid))
        seenDevices << device.cameraName;
    QStringList seenGroups;
    for (const PTZGroup &group : manager->queryAccountGroups(account.aid))
        seenGroups << group.groupName;
    QCOMPARE(seenDevices, devices);
    QCOMPARE(seenGroups, groups);

    RawConnection raw;
    // If a list had dropped the table, the count query would fail and count() would return 0
    // instead of 3.
    QCOMPARE(raw.count("Device"), 3);
    QCOMPARE(raw.count("deviceGroup"), 2);
}

void TestAccountTable::passwordsNeverReachTheLog()
{
    const QString cameraPassword = QStringLiteral("Cam3ra-S3cret");
    const QString legacy = CoreUtil::encodeBase64(ClearPassword);
    {
        RawConnection raw;
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO Account (userName, password, email, type) VALUES "
                                        "('legacy', '%1', '', 1)")
                             .arg(legacy)));
    }
    // Drops the messages of earlier tests, so the search at the end covers what is logged from
    // here on.
    logs.clear();
    PTZAccount account = addAccount("alice", ClearPassword);
    QVERIFY(manager->verifyAccountPassword(account, ClearPassword));
    QVERIFY(!manager->verifyAccountPassword(account, ClearPassword + "x"));
    QList<PTZAccount> accounts;
    QVERIFY(manager->queryAllAccount(accounts));
    // The legacy row was inserted before "alice", so it follows the default account directly.
    PTZAccount legacyAccount = accounts.at(1);
    // This log-in triggers the upgrade whose message is looked for below.
    QVERIFY(manager->verifyAccountPassword(legacyAccount, ClearPassword));
    PTZDevice device;
    device.cameraName = QStringLiteral("cam");
    device.password = cameraPassword;
    QVERIFY(manager->createDevice(device));
    // Failures too: a busy database and a broken id list.
    {
        RawConnection locker(QStringLiteral("locker"));
        QVERIFY(locker.lockExclusive());
        // The lock is held throughout, so both writes wait out the full timeout; 50 ms keeps that
        // short.
        manager->setBusyTimeout(50);
        PTZAccount blocked = addAccount("blocked", ClearPassword);
        QCOMPARE(blocked.aid, 0);
        QVERIFY(!manager->writeDeviceData(device));
        // Released before the next addAccount(), which would otherwise fail like the blocked one.
        locker.release();
    }
    PTZAccount hostile =
        addAccount("mallory", ClearPassword, QStringLiteral("1) OR 1=1"), QStringLiteral("2; --"));
    QVERIFY(manager->queryAccountDevices(hostile.aid).isEmpty());

    // Something was logged (the legacy upgrade), but never a password in any form.
    QVERIFY(!logs.matching(QStringLiteral("now stored hashed")).isEmpty());
    // The clear password, its Base64 form, the camera's password and the default administrator's
    // password, each searched for in every captured line.
    for (const QString &secret : {ClearPassword, legacy, cameraPassword, QStringLiteral("qelvo")}) {
        for (const TestLogCapture::Line &line : logs.lines()) {
            if (secret == QLatin1String("qelvo") && line.text.contains(QStringLiteral("Account:[qelvo]")))
                continue; // the default administrator's name, not its password
            QVERIFY2(!line.text.contains(secret), qPrintable(line.text));
        }
    }
}

// Supplies a main() with a QCoreApplication, so the test needs no display. The .moc include below
// it is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAccountTable)
#include "tst_accounttable.moc"
