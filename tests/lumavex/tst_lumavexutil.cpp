// Lumavex's program-wide services: its settings path, the log threshold read
// from Vantiro's settings file, the log folder with its clean-up and file names,
// the one log call, and the waiting call.
#include "FileModes.h"
#include "TestLogCapture.h"
#include "Util.h"

#include <AutoSerialFileLogger.h>
#include <Scribora.h>

#include <QtTest>

namespace {
// A missing file is created empty, since ReadWrite opens without truncating and creates what is
// not there. The file has to be open before its time can be set, so a failed open gives false
// without trying.
bool setAge(const QString &path, int days)
{
    QFile file(path);
    // Noon of a calendar day, so the age in days does not hang on the hour.
    const QDateTime when(QDate::currentDate().addDays(-days), QTime(12, 0));
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}
} // namespace

// QtTest runs the slots in the order declared here and calls init() before each test and each of
// its data rows. The tests share the log capture, the global Scribora and the files under the data
// and home folders, so each one builds the files it needs.
class TstLumavexUtil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void settingPathRule_data();
    void settingPathRule();
    void settingPathIsVantirosAndKept();
    void logLevelFromSettings_data();
    void logLevelFromSettings();
    void oldLogFilesRemoved_data();
    void oldLogFilesRemoved();
    void logsOfAnOlderVersionNarrowed();
    void logFileNamedByPattern();
    void textIsNeverAFormat();
    void nothingAfterTheLogIsClosed();
    void waitMsRefusesBelowOne_data();
    void waitMsRefusesBelowOne();
    void waitMsProcessesEvents();

private:
    // Made once in initTestCase(); a test may detach it, since init() attaches it again before the
    // next one.
    QScopedPointer<TestLogCapture> logs;
};

void TstLumavexUtil::initTestCase()
{
    // Qt would otherwise take the name of the test binary as the application name.
    QCoreApplication::setApplicationName(QStringLiteral("Lumavex"));
    logs.reset(new TestLogCapture);
}

void TstLumavexUtil::init()
{
    // The settings path is kept once formed and closeLog() silences writeLog(), so a test could
    // otherwise meet what an earlier one left. The capture is emptied last, so that nothing logged
    // before a test counts in it.
    Util::resetForTests();
    logs->attach();
    logs->clear();
}

// The part after the last slash is replaced by "Vantiro/Vantiro.ini". For
// "/home/op/.local/share/Lumavex" that part is "Lumavex", which leaves "/home/op/.local/share/" in
// front.
void TstLumavexUtil::settingPathRule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::newRow("data folder") << "/home/op/.local/share/Lumavex"
                                 << "/home/op/.local/share/Vantiro/Vantiro.ini";
    // After a closing slash the last part is empty, so "Lumavex" stays in the path instead of
    // being replaced.
    QTest::newRow("closing slash") << "/data/Lumavex/"
                                   << "/data/Lumavex/Vantiro/Vantiro.ini";
    QTest::newRow("one part") << "Lumavex"
                              << "Vantiro/Vantiro.ini";
    QTest::newRow("root") << "/"
                          << "/Vantiro/Vantiro.ini";
    // An empty folder gives an empty path, not a relative "Vantiro/Vantiro.ini" as the row "one
    // part" does.
    QTest::newRow("none") << ""
                          << "";
}

void TstLumavexUtil::settingPathRule()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(Util::settingPathFor(folder), path);
}

void TstLumavexUtil::settingPathIsVantirosAndKept()
{
    // The environment must set this variable before the test starts; the check below fails the
    // test when it does not.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!data.isEmpty());
    const QString expected = data + QStringLiteral("/Vantiro/Vantiro.ini");
    QCOMPARE(Util::getSystemSettingPath(), expected);

    // Formed once, kept for the run.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data + QStringLiteral("/elsewhere")));
    QCOMPARE(Util::getSystemSettingPath(), expected);
    // Put back because later tests form the path anew and write their settings file there.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QCOMPARE(logs->count(QStringLiteral("this ini path is error")), 0);
}

// Values outside 0 to 7 are brought to the nearer end: 9 gives 7 and -3 gives 0, while 6 passes
// unchanged. Without a LogLevel key or without the file, the level is 4.
void TstLumavexUtil::logLevelFromSettings_data()
{
    QTest::addColumn<QString>("ini"); // "" writes no file
    QTest::addColumn<int>("level");
    QTest::newRow("LogLevel 9") << "[Setting]\nLogLevel=9\n" << 7;
    QTest::newRow("LogLevel -3") << "[Setting]\nLogLevel=-3\n" << 0;
    QTest::newRow("LogLevel 6") << "[Setting]\nLogLevel=6\n" << 6;
    QTest::newRow("key missing") << "[Setting]\nLanguage=1\n" << 4;
    QTest::newRow("no file") << "" << 4;
}

void TstLumavexUtil::logLevelFromSettings()
{
    QFETCH(QString, ini);
    QFETCH(int, level);
    const QString path = Util::getSystemSettingPath();
    // All rows use the same path, so the file of the row before has to go, or the row "no file"
    // would still find one.
    QFile::remove(path);
    if (!ini.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini.toUtf8());
        // Written out before the time is set; data still in the buffer would reach the disk on
        // close and renew the modification time.
        file.flush();
        // QSettings keeps a parsed file while its size and time look the same;
        // each row's file gets a time of its own.
        static int row = 0;
        // The counter lives on between rows, giving 10, 20, 30 and 40 seconds back. Size alone
        // would not do: the files with LogLevel 9 and 6 are equally long.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-10 * ++row),
                                 QFileDevice::FileModificationTime));
    }
    // Each row starts from the same level, so one left by the row before cannot pass for the
    // result of loadLogLevel().
    Scribora::getSysScribora()->setLogLevel(Scribora::LogCritical);
    Util::loadLogLevel();
    QCOMPARE(int(Scribora::getSysScribora()->getLogLevel()), level);
}

// A file goes when it is more than 30 days old and its name holds "Lumavex" in that exact case, at
// any place and with any ending. Age comes from the modification time, not from the date in the
// name: all three Lumavex logs carry 250101, yet just the one aged 31 days goes.
void TstLumavexUtil::oldLogFilesRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Lumavex log 31 days") << "Lumavex250101-001.log" << 31 << false;
    QTest::newRow("Lumavex log 30 days") << "Lumavex250101-002.log" << 30 << true;
    QTest::newRow("Lumavex log today") << "Lumavex250101-003.log" << 0 << true;
    QTest::newRow("other.log 40 days") << "other.log" << 40 << true;
    QTest::newRow("lower case 40 days") << "lumavex250101-001.log" << 40 << true;
    QTest::newRow("name holding Lumavex") << "old-Lumavex.txt" << 45 << false;
}

void TstLumavexUtil::oldLogFilesRemoved()
{
    QFETCH(QString, name);
    QFETCH(int, ageDays);
    QFETCH(bool, kept);
    const QString folder = Util::logFolder();
    QCOMPARE(folder, QDir::homePath() + QStringLiteral("/Documents/Braxel/Log/Lumavex/"));
    // This wipes the log folder under the current home folder, with any logs already in it.
    QDir(folder).removeRecursively();

    // The folder is created when missing.
    QVERIFY(Util::removeOldLogFiles());
    QVERIFY(QFileInfo(folder).isDir());

    const QString file = folder + name;
    QVERIFY(setAge(file, ageDays));
    // A folder of that age and name is no plain file and stays.
    const QString subFolder = folder + QStringLiteral("Lumavex-folder");
    QVERIFY(QDir().mkpath(subFolder));
    // The first call ran on an empty folder, so this one does the removal that the row checks.
    QVERIFY(Util::removeOldLogFiles());
    QCOMPARE(QFileInfo::exists(file), kept);
    QVERIFY(QFileInfo(subFolder).isDir());
}

// Under the umask 002 of a user with a group of its own, an older version
// left the log folder and its logs open to others: a start narrows both, and
// leaves files of other kinds as they are.
void TstLumavexUtil::logsOfAnOlderVersionNarrowed()
{
    // Has to come before the folder and files are made, because the umask acts at creation.
    FileModes::useGroupUmask();
    const QString folder = Util::logFolder();
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // Shows that the folder starts out wide; otherwise the check for 700 below could pass with
    // nothing narrowed.
    QCOMPARE(FileModes::octal(folder), FileModes::umaskFolder());
    const QStringList names{"Lumavex250101-001.log", "Lumavex250102-001.log", "notes.txt",
                            "Vantiro-250101-001.log"};
    for (const QString &name : names) {
        // One day is well within the 30-day limit, so the files survive the clean-up and their
        // modes can be read afterwards.
        QVERIFY(setAge(folder + name, 1));
        QCOMPARE(FileModes::octal(folder + name), FileModes::umaskFile());
    }
    QVERIFY(Util::removeOldLogFiles());
    QCOMPARE(FileModes::octal(folder), QStringLiteral("700"));
    for (const QString &name : names) {
        // True for the first two names. The Vantiro log stays as wide as notes.txt, so the ending
        // ".log" is not enough to be narrowed.
        const bool ours = name.startsWith(QLatin1String("Lumavex"));
        QCOMPARE(FileModes::octal(folder + name), ours ? QStringLiteral("600") : FileModes::umaskFile());
    }
}

void TstLumavexUtil::logFileNamedByPattern()
{
    QCOMPARE(Util::logFilePattern(), Util::logFolder() + QStringLiteral("LumavexYYMMDD-999.log"));
    // With the folder wiped and then created again by removeOldLogFiles(), no earlier log is there
    // and the serial number starts at 001.
    QDir(Util::logFolder()).removeRecursively();
    Util::removeOldLogFiles();

    // The capture steps aside so that the file logger below can take its place.
    logs->detach();
    Scribora *scribora = Scribora::getSysScribora();
    {
        // The block ends the logger's life before the file is read. Scribora holds a plain pointer
        // to it, so setLogger(nullptr) must come before the closing brace.
        AutoSerialFileLogger file(Util::logFilePattern());
        QVERIFY(file.isAutoSerial());
        scribora->setLogger(&file);
        // Scribora is shared by all tests, so the threshold is set here instead of relying on what
        // an earlier test left.
        scribora->setLogLevel(Scribora::LogMajorMsg);
        scribora->startLog();
        Util::writeLog(4, QStringLiteral("Start"));
        scribora->stopLog();
        scribora->setLogger(nullptr);
    }
    const QString name =
        QStringLiteral("Lumavex%1-001.log").arg(QDate::currentDate().toString(QStringLiteral("yyMMdd")));
    QFile written(Util::logFolder() + name);
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(written.fileName()));
    const QString text = QString::fromLatin1(written.readAll());
    QVERIFY2(text.contains(QStringLiteral("Lumavex : Start")), qPrintable(text));
}

void TstLumavexUtil::textIsNeverAFormat()
{
    // Holds placeholders of both printf and QString::arg(); the captured text must equal it
    // character for character.
    const QString text = QStringLiteral("NDIObj::initResource ; source 100% (A) %s %d %n %1");
    Util::writeLog(3, text);
    QCOMPARE(logs->texts(), QStringList{text});
    QCOMPARE(logs->levelOf(QStringLiteral("100% (A)")), 3);
    QVERIFY(Scribora::getSysScribora()->getRegisteredModules().contains(QStringLiteral("Lumavex")));
}

void TstLumavexUtil::nothingAfterTheLogIsClosed()
{
    Util::writeLog(4, QStringLiteral("DialogService::~DialogService end"));
    Util::closeLog();
    // Tried at level 2 and at level 4; the same level 4 got through before closeLog(), so the
    // threshold is not what stops it.
    Util::writeLog(2, QStringLiteral("after the end"));
    Util::writeLog(4, QStringLiteral("after the end"));
    QCOMPARE(logs->texts(), QStringList{QStringLiteral("DialogService::~DialogService end")});
}

void TstLumavexUtil::waitMsRefusesBelowOne_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("0") << 0;
    QTest::newRow("-5") << -5;
}

void TstLumavexUtil::waitMsRefusesBelowOne()
{
    QFETCH(int, ms);
    bool fired = false;
    // A zero timer fires as soon as events are processed, so it would give away a waitMs() that
    // ran the event loop before refusing.
    QTimer::singleShot(0, this, [&] { fired = true; });
    QCOMPARE(Util::waitMs(ms), false);
    QVERIFY(!fired); // returned without processing anything
    // Runs the event loop until the timer fires. This proves that the timer was armed, and it lets
    // the lambda run while the local flag it refers to still exists.
    QTRY_VERIFY(fired);
}

void TstLumavexUtil::waitMsProcessesEvents()
{
    bool fired = false;
    // Due after 10 ms, well inside the 60 ms wait, so it can fire there if waitMs() processes
    // events.
    QTimer::singleShot(10, this, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(Util::waitMs(60));
    // One millisecond of slack, as elapsed() counts whole milliseconds and a timer may end
    // slightly early.
    QVERIFY(clock.elapsed() >= 59);
    QVERIFY(fired);
}

// Creates a QCoreApplication, which the timers need, without asking for a display.
QTEST_GUILESS_MAIN(TstLumavexUtil)
#include "tst_lumavexutil.moc"
