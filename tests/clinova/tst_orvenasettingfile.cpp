// The adapter's configuration file "PhysicServerInfo.ini": the template written
// when it is missing, the six values read from the object under the client
// name, the log lines of every way it can be wrong (never with the password),
// and what starts only with a complete configuration: the record reader and
// the first refresh.
#include "ClinovaTestKit.h"

#include <OrvenaDLLObject.h>
#include <OrvenaSQLServerHandler.h>
#include <OrvenaSettingFile.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>

#include <QDir>
#include <QFile>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

using namespace ClinovaTestKit;

namespace {
// Compared byte for byte by templateIsPrivateAndExact, so key order, indentation and the closing
// newline all count. The .invalid names are reserved and resolve nowhere, so an adapter running on
// the template reaches no server.
const QByteArray TemplateText = R"({
    "Orvena": {
        "CGI_Info": {
            "HostName": "orvena-ws.invalid"
        },
        "DB_Info": {
            "DataSourceName": "DRIVER={SQL SERVER};SERVER=orvena-sql.invalid;DATABASE=OrvenaRecords",
            "Password": "tusk7093HBQZ",
            "TableName": "ventilator_record",
            "Type": "QODBC",
            "UserName": "braxel"
        }
    }
}
)";
// cleanup() searches the log for this text, so it must not occur in any other value used here.
const QString Password = QStringLiteral("Rec0rd-Pass");
// Nothing listens there: a refresh fails at once.
const QString DeadHost = QStringLiteral("127.0.0.9");
// A connection string with "=", ";" and braces, which has to come back from the file unchanged.
const QString Dsn = QStringLiteral("DRIVER={SQLite3};Database=/nonexistent/records.db");
// Marks a row without a file. An empty content cannot serve for that, because an existing empty
// file is a case of its own.
const QByteArray Missing = QByteArrayLiteral("<missing>");

// A complete configuration by default; a row spoils one value by passing a different argument, so
// the expected failure has a single cause.
QByteArray info(const QString &host = DeadHost, const QString &table = QStringLiteral("records"),
                const QString &client = QStringLiteral("Orvena"),
                const QString &user = QStringLiteral("reader"), const QString &password = Password)
{
    return serverInfo(host, Dsn, table, client, user, password);
}

// Works on its own copy and replaces each occurrence. If from is not found, the text comes back
// unchanged and the row would test a complete configuration, so from must match what serverInfo()
// writes, quotes included.
QByteArray replaced(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    return text.replace(from, to);
}
} // namespace

// Each test puts a configuration in place, or leaves it out, and then constructs an adapter, whose
// constructor does the reading. What was read is judged by the log and by what the adapter started
// afterwards. The bulk is the table in readSettingInfo_data, which one test body checks for
// complete and incomplete files alike; the other tests cover the template's bytes and permissions,
// files already present, an unknown database driver and a missing folder or name. cleanup() ends
// each row with the search for passwords, so a new row is covered by it without further code.
class TstOrvenaSettingFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readSettingInfo_data();
    void readSettingInfo();
    void templateIsPrivateAndExact();
    void existingFileIsKept();
    void driverMissing();
    void noFolderNoFile_data();
    void noFolderNoFile();

private:
    // The object stays owned by the adapter member; callers only borrow it.
    OrvenaDLLObject *make(const QString &client, const QString &folder);
    QString orvenaFolder() const { return dataDir->path() + QStringLiteral("/Orvena/"); }

    // Stands before adapter so that the folder outlives the object using it when the members are
    // destroyed.
    QScopedPointer<QTemporaryDir> dataDir;
    QScopedPointer<OrvenaDLLObject> adapter;
    QTemporaryDir workDir;
    TestLogCapture *capture = nullptr;
};

void TstOrvenaSettingFile::initTestCase()
{
    capture = new TestLogCapture();
    QVERIFY(workDir.isValid());
    // noFolderNoFile makes adapters without a data path, whose table then lands in the current
    // directory; this keeps it out of the place the test was started from.
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void TstOrvenaSettingFile::init()
{
    dataDir.reset(new QTemporaryDir());
    QVERIFY(dataDir->isValid());
    capture->clear();
}

void TstOrvenaSettingFile::cleanup()
{
    // Destroying the adapter comes first so that lines logged while it shuts down are searched as
    // well.
    adapter.reset();
    // The reader goes with the adapter.
    QCOMPARE(TemplateUtil<OrvenaSQLServerHandler>::existing(), nullptr);
    // Whatever happened, the password reached no log line.
    QCOMPARE(capture->count(Password), 0);
    QCOMPARE(capture->count(OrvenaSettingFile::TemplatePassword), 0);
}

// The new adapter is constructed before reset() deletes the old one. A test that needs two in turn
// has to reset the member in between, as existingFileIsKept does.
OrvenaDLLObject *TstOrvenaSettingFile::make(const QString &client, const QString &folder)
{
    adapter.reset(new OrvenaDLLObject(QStringList{client, folder}));
    return adapter.data();
}

// Rows come in groups: complete files in several forms, files that are no JSON, JSON without a
// usable object under the client name, objects lacking one value, and a file that is too large.
// Only complete rows give values.
void TstOrvenaSettingFile::readSettingInfo_data()
{
    QTest::addColumn<QByteArray>("content"); // Missing: no file
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QStringList>("lines");  // "<level> <text>" parts that must be logged
    QTest::addColumn<QStringList>("values"); // host and the connection parameters when complete

    // Exact text, including the missing space before userName. The five-argument arg() fills all
    // places in one pass; with the usual values the end reads
    // userName=[reader],password=[***],tableName=[records].
    const QString longLine =
        QStringLiteral("2 Get [Orvena] Setting Info Error! typeName=[%1], dataSourceName=[%2]"
                       "userName=[%3],password=[%4],tableName=[%5]");
    // Expected for the template too, whose server cannot be resolved, so the line tells that the
    // reader was set up and not that a server answered.
    const QStringList readerLine{QStringLiteral("4 OrvenaDLLObject::connectSQLServerDB Connection Orvena SQL "
                                                "Server success!")};
    // values may be left out, which suits the incomplete rows, where the test expects no
    // parameters.
    auto row = [](const char *name, const QByteArray &content, const QString &client, bool complete,
                  const QStringList &lines, const QStringList &values = QStringList()) {
        QTest::newRow(name) << content << client << complete << lines << values;
    };
    // Host first, then the six connection parameters in the order the adapter returns them. The
    // table name has to stay last, because readSettingInfo compares values.last() with the
    // reader's table.
    const QStringList values{DeadHost,
                             QStringLiteral("QODBC"),
                             Dsn,
                             QStringLiteral("reader"),
                             Password,
                             QStringLiteral("OrvenaSQLServerConnection"),
                             QStringLiteral("records")};

    // The values come from OrvenaSettingFile's constants and the literals of TemplateText, so the
    // file just written must be read back in the same start.
    row("missing: template written and read", Missing, "Orvena", true,
        QStringList{QStringLiteral("4 OrvenaDLLObject::readSettingInfo ; template written to [")} +
            readerLine,
        {OrvenaSettingFile::TemplateHostName, "QODBC", OrvenaSettingFile::TemplateDataSourceName, "braxel",
         OrvenaSettingFile::TemplatePassword, "OrvenaSQLServerConnection", "ventilator_record"});
    // The template's only root key is "Orvena". For another client it is written all the same, but
    // holds no object under that name, so both lines appear.
    row("missing, another client name", Missing, "Other", false,
        {QStringLiteral("2 Get [Other] Setting Info Error"), QStringLiteral("template written")});
    row("complete", info(), "Orvena", true, readerLine, values);
    row("complete, UTF-8 byte-order mark", "\xef\xbb\xbf" + info(), "Orvena", true, readerLine, values);
    // The "UTF-16" codec puts a byte-order mark in front by default, which is what the reader can
    // tell the encoding by.
    row("complete, UTF-16 with byte-order mark",
        QTextCodec::codecForName("UTF-16")->fromUnicode(QString::fromUtf8(info())), "Orvena", true,
        readerLine, values);
    row("another client's object", info(DeadHost, "records", "Ward7"), "Ward7", true, readerLine, values);
    // Adds a number beside the known keys; the values around it must still be found.
    row("extra keys ignored", replaced(info(), "\"Type\"", "\"Timeout\": 5, \"Type\""), "Orvena", true,
        readerLine, values);

    row("not JSON", "[Setting]\nHostName=ws\n", "Orvena", false,
        {QStringLiteral("2 OrvenaDLLObject::readSettingInfo ; ["), QStringLiteral("] is not JSON: ")});
    // Cuts the text in the middle of the object, as an interrupted write would.
    row("truncated", info().left(70), "Orvena", false, {QStringLiteral("] is not JSON: ")});
    row("empty file", "", "Orvena", false, {QStringLiteral("] is not JSON: ")});
    row("root key missing", info(DeadHost, "records", "Other"), "Orvena", false,
        {QStringLiteral("2 Get [Orvena] Setting Info Error")});
    row("root not an object", R"({"Orvena": "QODBC"})", "Orvena", false,
        {QStringLiteral("2 Get [Orvena] Setting Info Error")});
    row("root an empty object", R"({"Orvena": {}})", "Orvena", false,
        {QStringLiteral("2 Get [Orvena] Setting Info Error")});
    // Valid JSON, so the complaint is about the missing settings and not about the syntax.
    row("document an array", "[" + info() + "]", "Orvena", false,
        {QStringLiteral("2 Get [Orvena] Setting Info Error")});
    // The host name is not in the line; the password only as "***".
    row("host name empty", info(""), "Orvena", false,
        {longLine.arg("QODBC", Dsn, "reader", "***", "records")});
    // A number is not turned into the text "80"; the host counts as missing. All five logged
    // values are good here, which is how the line looks when only the host is wrong.
    row("host name a number", replaced(info(), "\"" + DeadHost.toUtf8() + "\"", "80"), "Orvena", false,
        {longLine.arg("QODBC", Dsn, "reader", "***", "records")});
    // An empty password is logged as empty, not as "***", so the line still shows that it is the
    // missing value.
    row("password empty", info(DeadHost, "records", "Orvena", "reader", ""), "Orvena", false,
        {longLine.arg("QODBC", Dsn, "reader", "", "records")});
    // An array holding the right name is no text either and is read as empty.
    row("user name not a text", replaced(info(), "\"reader\"", "[\"reader\"]"), "Orvena", false,
        {longLine.arg("QODBC", Dsn, "", "***", "records")});
    row("table name missing", replaced(info(), "\"TableName\"", "\"Table\""), "Orvena", false,
        {longLine.arg("QODBC", Dsn, "reader", "***", "")});
    // With the client's object present but no DB_Info, the long line appears with all five places
    // empty.
    row("DB_Info missing", R"({"Orvena": {"CGI_Info": {"HostName": "h"}}})", "Orvena", false,
        {longLine.arg("", "", "", "", "")});
    // Trailing spaces keep the JSON valid, so only the size can refuse it: 1048576 spaces plus the
    // text itself exceed the limit.
    row("larger than 1 MiB", info() + QByteArray(1024 * 1024, ' '), "Orvena", false,
        {QStringLiteral("2 OrvenaDLLObject::readSettingInfo ; read ["),
         QStringLiteral("more than 1048576 bytes")});
}

// One body for both outcomes: complete is compared directly with each thing that may start, so a
// reader or timer running on an incomplete file fails just as a missing one does. The wait for the
// first refresh is long because the template row has to fail a name lookup first, which can exceed
// QTRY's default of five seconds.
void TstOrvenaSettingFile::readSettingInfo()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, client);
    QFETCH(bool, complete);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, values);
    const QString folder = dataDir->path() + QLatin1Char('/') + client + QLatin1Char('/');
    // Has to happen before make(), as the constructor reads the file.
    if (content != Missing)
        QVERIFY(writeServerInfo(folder, content));

    OrvenaDLLObject *object = make(client, dataDir->path());
    // On a failure the whole captured log is printed along with the line that was not found.
    for (const QString &line : lines)
        QVERIFY2(capture->contains(line),
                 qPrintable(line + QStringLiteral("\n") + capture->texts().join('\n')));
    if (complete)
        QCOMPARE(capture->count(QStringLiteral("Setting Info Error")), 0);
    // Holds for each row: the file was written above or is the template.
    QVERIFY(QFile::exists(folder + QStringLiteral("PhysicServerInfo.ini")));

    // Only a complete configuration starts the reader and the first refresh.
    QCOMPARE(object->getSqlServerHandler() != nullptr, complete);
    QCOMPARE(TemplateUtil<OrvenaSQLServerHandler>::existing() != nullptr, complete);
    QCOMPARE(object->hasNetworkManager(), complete);
    QCOMPARE(object->isRequestTimerActive(), complete);
    if (complete) {
        QCOMPARE(QStringList{object->getHostName()} + object->getConnectionParameters(), values);
        QCOMPARE(object->getSqlServerHandler()->getTableName(), values.last());
        // Reading again must replace the parameters and not append to them: still 6, not 12.
        QVERIFY(object->readSettingInfo());
        QCOMPARE(object->getConnectionParameters().size(), 6);
        // The first refresh goes to the configured host (and finds nobody there).
        QTRY_VERIFY_WITH_TIMEOUT(
            capture->contains(
                QStringLiteral("2 Get CGI info Failed! url=[http://%1/Pelnor_WS_TEST/WSTemp.asmx/"
                               "getHisBedAreaList]")
                    .arg(values.first())),
            20000);
    } else {
        QVERIFY(object->getConnectionParameters().isEmpty());
        // Neither the success nor the failure line may appear, as no connection is attempted.
        QCOMPARE(capture->count(QStringLiteral("Connection Orvena SQL Server")), 0);
        QVERIFY(!object->readSettingInfo());
    }
    // The binding table works either way.
    QVERIFY(object->getDbHandler());
    QVERIFY(QFile::exists(folder + QStringLiteral("MedicalDatabase.db")));
}

void TstOrvenaSettingFile::templateIsPrivateAndExact()
{
    make(QStringLiteral("Orvena"), dataDir->path());
    QFile file(orvenaFolder() + QStringLiteral("PhysicServerInfo.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Opened without the Text flag, so line endings are compared as they are on disk.
    QCOMPARE(file.readAll(), TemplateText);
    // The file holds a login, so of all permission bits only read and write for the owner may be
    // set.
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                   QFile::WriteOther | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
    QVERIFY(file.permissions() & QFile::ReadOwner);
    QVERIFY(file.permissions() & QFile::WriteOwner);
    QCOMPARE(OrvenaSettingFile::templateText(), TemplateText);
}

// A template is written only where no file exists. A file with an empty host is useless to the
// adapter but belongs to the user, so two starts must leave its bytes alone.
void TstOrvenaSettingFile::existingFileIsKept()
{
    const QByteArray incomplete = info("");
    QVERIFY(writeServerInfo(orvenaFolder(), incomplete));
    make(QStringLiteral("Orvena"), dataDir->path());
    // Ends the first adapter before the second is constructed, so that this is a true restart and
    // the two do not share the table.
    adapter.reset();
    make(QStringLiteral("Orvena"), dataDir->path());
    QFile file(orvenaFolder() + QStringLiteral("PhysicServerInfo.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), incomplete);
    QCOMPARE(capture->count(QStringLiteral("template written")), 0);
    // The function itself refuses an existing path, independent of any check by its caller.
    QVERIFY(!OrvenaSettingFile::writeTemplate(file.fileName()));
}

// The configuration counts as complete because all six values are present; whether the driver
// exists shows only when the reader sets up its database. A caller therefore has to look at
// isValid() and not just at the pointer.
void TstOrvenaSettingFile::driverMissing()
{
    QVERIFY(writeServerInfo(orvenaFolder(), replaced(info(), "\"QODBC\"", "\"QNOSUCHDRIVER\"")));
    OrvenaDLLObject *object = make(QStringLiteral("Orvena"), dataDir->path());
    // The reader runs and answers, but its database is not valid.
    QVERIFY(object->getSqlServerHandler());
    QVERIFY(!object->getSqlServerHandler()->isValid());
    QVERIFY(capture->contains(
        QStringLiteral("2 OrvenaDLLObject::connectSQLServerDB Connection Orvena SQL Server Failed!")));
}

// Either half missing is enough to leave the adapter without a data path.
void TstOrvenaSettingFile::noFolderNoFile_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("withFolder");
    QTest::newRow("empty client name") << QString() << true;
    QTest::newRow("empty data folder") << QStringLiteral("Orvena") << false;
}

// No path can be built, so nothing may be created in the given folder and no template may slip
// into the current directory. The binding table is the exception and is removed at the end.
void TstOrvenaSettingFile::noFolderNoFile()
{
    QFETCH(QString, client);
    QFETCH(bool, withFolder);
    OrvenaDLLObject *object = make(client, withFolder ? dataDir->path() : QString());
    QCOMPARE(object->dataPath(), QString());
    QVERIFY(!object->getSqlServerHandler());
    QVERIFY(!object->hasNetworkManager());
    QVERIFY(capture->contains(
        QStringLiteral("2 OrvenaDLLObject::readSettingInfo ; no data folder or client name")));
    QVERIFY(!QFile::exists(QDir(workDir.path()).filePath(QStringLiteral("PhysicServerInfo.ini"))));
    QVERIFY(QDir(dataDir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // The table has to be closed before its file is removed, and removed before the next row
    // starts.
    adapter.reset();
    QFile::remove(QDir(workDir.path()).filePath(QStringLiteral("MedicalDatabase.db")));
}

QTEST_GUILESS_MAIN(TstOrvenaSettingFile)
#include "tst_orvenasettingfile.moc"
