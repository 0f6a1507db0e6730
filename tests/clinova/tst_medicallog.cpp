// The medical log: the module in the host's Scribora (shared mode), the log
// level from Vantiro.ini, the closed mark, the clean-up of old files and the
// private Scribora with its own daily file.
#include "ClinovaTestKit.h"
#include "FileModes.h"

#include <MedicalLog.h>
#include <MedicalSettings.h>
#include <TestLogCapture.h>

#include <Scribora.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ClinovaTestKit;

class TstMedicalLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void sharedModeWritesUnderTheModule();
    void textIsWrittenVerbatim();
    void closedLogDropsLines();
    void logLevelFromSettings_data();
    void logLevelFromSettings();
    void cleanupKeepsThirtyDays_data();
    void cleanupKeepsThirtyDays();
    void missingLogFolderIsPrivate();
    void linksUnderLogNamesRemovedAndSaid();
    void maskedForLog_data();
    void maskedForLog();
    // Runs last: the private Scribora and its file stay for the rest of the process.
    void privateModeWritesItsOwnFile();

private:
    QTemporaryDir dataDir;
    TestLogCapture *capture = nullptr;
};

void TstMedicalLog::initTestCase()
{
    // Every test here runs under the umask of a user with a group of its own.
    FileModes::useGroupUmask();
    QVERIFY(dataDir.isValid());
    setMedicalSettingsFolder(dataDir.path());
    capture = new TestLogCapture();
}

void TstMedicalLog::init()
{
    capture->clear();
}

void TstMedicalLog::sharedModeWritesUnderTheModule()
{
    QVERIFY(isMedicalLogShared());
    medicalLog(4, QStringLiteral("progress line"));
    medicalLog(2, QStringLiteral("failure line"));
    QCOMPARE(capture->levelOf(QStringLiteral("progress line")), 4);
    QCOMPARE(capture->levelOf(QStringLiteral("failure line")), 2);
    const int index = medicalLogModuleIndex();
    QVERIFY(index > 0);
    QCOMPARE(Scribora::getSysScribora()->getRegisteredModules().value(index),
             QStringLiteral("------------------- Medical"));
}

void TstMedicalLog::textIsWrittenVerbatim()
{
    const QString text = QStringLiteral("patientName=[Lee %s %d 100%] url=[http://h/p?a=%41%n]");
    medicalLog(4, text);
    QCOMPARE(capture->texts().value(0), text);
}

void TstMedicalLog::closedLogDropsLines()
{
    closeMedicalLog();
    medicalLog(2, QStringLiteral("while closed"));
    QCOMPARE(capture->count(QStringLiteral("while closed")), 0);
    reopenMedicalLog();
    medicalLog(2, QStringLiteral("after reopening"));
    QCOMPARE(capture->count(QStringLiteral("after reopening")), 1);
}

void TstMedicalLog::logLevelFromSettings_data()
{
    QTest::addColumn<QString>("written"); // empty: no LogLevel key
    QTest::addColumn<int>("level");
    QTest::newRow("7") << QStringLiteral("7") << 7;
    QTest::newRow("0") << QStringLiteral("0") << 0;
    QTest::newRow("above 7 is clamped") << QStringLiteral("12") << 7;
    QTest::newRow("below 0 is clamped") << QStringLiteral("-3") << 0;
    QTest::newRow("not a number") << QStringLiteral("verbose") << 4;
    QTest::newRow("fraction") << QStringLiteral("5.5") << 4;
    QTest::newRow("missing") << QString() << 4;
}

void TstMedicalLog::logLevelFromSettings()
{
    QFETCH(QString, written);
    QFETCH(int, level);
    if (written.isEmpty())
        writeSettings(dataDir.path(), {});
    else
        writeSettings(dataDir.path(), {{QStringLiteral("LogLevel"), written}});
    Scribora::getSysScribora()->setLogLevel(Scribora::LogMinorWarning);
    setupMedicalLog();
    QCOMPARE(int(Scribora::getSysScribora()->getLogLevel()), level);
    Scribora::getSysScribora()->setLogLevel(Scribora::LogDetailMsg);
}

// The files are made by the umask of a user with a group of its own, as an
// older version made its logs: the library's own logs that stay are narrowed,
// other files keep their modes.
void TstMedicalLog::cleanupKeepsThirtyDays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("mode");
    const QString u = FileModes::umaskFile();
    QTest::newRow("today") << QStringLiteral("Vantiro Medical-250101-001.log") << 0 << true << "600";
    QTest::newRow("30 days") << QStringLiteral("Vantiro Medical-250102-001.log") << 30 << true << "600";
    QTest::newRow("31 days") << QStringLiteral("Vantiro Medical-250103-001.log") << 31 << false << "missing";
    QTest::newRow("a year") << QStringLiteral("Vantiro Medical-240101-004.log") << 365 << false << "missing";
    QTest::newRow("name contains it")
        << QStringLiteral("old Vantiro Medical-x.txt") << 40 << false << "missing";
    QTest::newRow("not a log, today") << QStringLiteral("Vantiro Medical-notes.txt") << 0 << true << u;
    QTest::newRow("other program") << QStringLiteral("Vantiro-250101-001.log") << 90 << true << u;
    QTest::newRow("other case") << QStringLiteral("vantiro medical-250101-001.log") << 90 << true << u;
}

void TstMedicalLog::cleanupKeepsThirtyDays()
{
    QFETCH(QString, name);
    QFETCH(int, ageDays);
    QFETCH(bool, kept);
    QFETCH(QString, mode);
    const QString folder = expectedLogFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + name;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(FileModes::octal(path), FileModes::umaskFile());
    QVERIFY(ageFile(path, ageDays));
    cleanupMedicalLogFiles();
    QCOMPARE(QFile::exists(path), kept);
    QCOMPARE(FileModes::octal(path), mode);
    QFile::remove(path);
}

// Made under the umask that opens new folders to the group and everyone: still
// the user's alone, like every level the clean-up makes.
void TstMedicalLog::missingLogFolderIsPrivate()
{
    const QString documents = QDir::cleanPath(expectedLogFolder() + QStringLiteral("/../../.."));
    QVERIFY(QDir(documents + QStringLiteral("/Braxel")).removeRecursively());
    cleanupMedicalLogFiles();
    for (const QString &folder :
         {QStringLiteral("/Braxel"), QStringLiteral("/Braxel/Log"), QStringLiteral("/Braxel/Log/Vantiro")})
        QCOMPARE(FileModes::octal(documents + folder), QStringLiteral("700"));
}

// A link under one of the library's log names (another user's, put there
// while the folder was open to them) is removed, never followed, and the
// host's log, the one in use, says so; other names are left alone.
void TstMedicalLog::linksUnderLogNamesRemovedAndSaid()
{
    const QString folder = expectedLogFolder();
    QVERIFY(QDir().mkpath(folder));
    const QString target = dataDir.filePath(QStringLiteral("planted.txt"));
    QVERIFY(QFile::link(target, folder + QStringLiteral("Vantiro Medical-250101-001.log")));
    QVERIFY(QFile::link(target, folder + QStringLiteral("notes.lnk")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^PrivateFiles::keepLogFolder ; ")));
    cleanupMedicalLogFiles();
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo(folder + QStringLiteral("Vantiro Medical-250101-001.log")).isSymLink());
    QVERIFY(QFileInfo(folder + QStringLiteral("notes.lnk")).isSymLink());
    QCOMPARE(capture->count(QStringLiteral("Vantiro Medical-250101-001.log (a link to %1)").arg(target)), 1);
    QVERIFY(QFile::remove(folder + QStringLiteral("notes.lnk")));
}

void TstMedicalLog::maskedForLog_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("masked");
    QTest::newRow("name") << QStringLiteral("Lin Mei") << QStringLiteral("L***");
    QTest::newRow("chart number") << QStringLiteral("0012345") << QStringLiteral("0***");
    QTest::newRow("one character") << QStringLiteral("A") << QStringLiteral("A***");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("Chinese") << QStringLiteral("\u738b\u5c0f\u660e") << QStringLiteral("\u738b***");
    QTest::newRow("outside the BMP") << QStringLiteral("\U00020000\u5c0f") << QStringLiteral("\U00020000***");
}

void TstMedicalLog::maskedForLog()
{
    QFETCH(QString, value);
    QFETCH(QString, masked);
    QCOMPARE(::maskedForLog(value), masked);
}

void TstMedicalLog::privateModeWritesItsOwnFile()
{
    writeSettings(dataDir.path(), {{QStringLiteral("LogLevel"), QStringLiteral("4")}});
    const QString folder = expectedLogFolder();
    QDir(folder).removeRecursively();
    // Old files are cleaned when the private log is set up; the folder an
    // older version left open to others is narrowed.
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(FileModes::octal(folder), FileModes::umaskFolder());
    {
        QFile old(folder + QStringLiteral("Vantiro Medical-240101-001.log"));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }
    QVERIFY(ageFile(folder + QStringLiteral("Vantiro Medical-240101-001.log"), 31));

    resetMedicalLog(false);
    QVERIFY(!isMedicalLogShared());
    QVERIFY(!QFile::exists(folder + QStringLiteral("Vantiro Medical-240101-001.log")));
    medicalLog(4, QStringLiteral("into the private file 100%"));
    medicalLog(7, QStringLiteral("above the level"));

    const QString today = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    const QString expected = QStringLiteral("Vantiro Medical-%1-001.log").arg(today);
    QVERIFY2(QFile::exists(folder + expected), qPrintable(QDir(folder).entryList(QDir::Files).join(", ")));
    QCOMPARE(FileModes::octal(folder), QStringLiteral("700"));
    QCOMPARE(FileModes::octal(folder + expected), QStringLiteral("600"));
    const QStringList lines = logLines(folder, expected);
    const QStringList written = lines.filter(QStringLiteral("into the private file 100%"));
    QCOMPARE(written.size(), 1);
    QVERIFY(written.first().startsWith(QStringLiteral("MAJOR MSG")));
    QVERIFY(written.first().contains(
        QStringLiteral(" ------------------- Medical : into the private file 100%")));
    QVERIFY(lines.filter(QStringLiteral("above the level")).isEmpty());
    // Nothing reaches the host's Scribora in private mode.
    QCOMPARE(capture->count(QStringLiteral("into the private file")), 0);

    // Back to shared: lines go to the host again, the private file gets no more.
    resetMedicalLog(true);
    medicalLog(4, QStringLiteral("shared again"));
    QCOMPARE(capture->count(QStringLiteral("shared again")), 1);
    QVERIFY(logLines(folder, expected).filter(QStringLiteral("shared again")).isEmpty());
}

QTEST_GUILESS_MAIN(TstMedicalLog)
#include "tst_medicallog.moc"
