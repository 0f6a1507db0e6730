// Starts the built vantiro program the way a user would, in a home folder of
// its own, and checks the single-instance rules and the log files.
#include "FileModes.h"
#include "TreePaths.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <unistd.h>

class TstVantiroStart : public QObject
{
    Q_OBJECT

    QTemporaryDir sandbox;
    QString home;
    QString logFolder;
    QProcessEnvironment env;
    const QString program = TreePaths::build("vantiro/vantiro");

    void start(QProcess &process)
    {
        process.setProgram(program);
        process.setProcessEnvironment(env);
        // An empty working folder: translations can come only from the program's folder.
        process.setWorkingDirectory(sandbox.filePath("work"));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    }

    QString logName(int serial) const
    {
        return QStringLiteral("Vantiro-%1-%2.log")
            .arg(QDate::currentDate().toString("yyMMdd"))
            .arg(serial, 3, 10, QChar('0'));
    }
    // One start, ended by SIGTERM once the day's first log file says it runs
    // (the caller has emptied the log folder): its window is built and taken
    // down in order.
    void startAndEnd()
    {
        QProcess program;
        start(program);
        QTRY_VERIFY_WITH_TIMEOUT(logText(1).contains("main ; Vantiro 1.1.1037.0 started"), 20000);
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitCode(), 0);
    }
    QStringList todaysLogs() const
    {
        return QDir(logFolder).entryList({"Vantiro-" + QDate::currentDate().toString("yyMMdd") + "-*.log"},
                                         QDir::Files, QDir::Name);
    }
    QByteArray logText(int serial) const
    {
        QFile file(logFolder + logName(serial));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void plantLog(const QString &name, int ageDays)
    {
        QFile file(logFolder + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old\n");
        QVERIFY(file.flush()); // a later flush would set the time to now again
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-ageDays),
                                 QFileDevice::FileModificationTime));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
        QVERIFY(sandbox.isValid());
        home = sandbox.filePath("home");
        // A home of the user's own, as a desktop gives it whatever the umask:
        // the program refuses private folders below one the group may change.
        for (const char *dir : {".local/share", ".config", ".cache", "run", "tmp", "Documents"})
            QVERIFY(QDir().mkpath(home + '/' + dir));
        for (const char *dir : {"", "/.local", "/.local/share", "/.config", "/.cache", "/run", "/tmp", "/Documents"})
            QVERIFY(QFile::setPermissions(home + dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(sandbox.filePath("work")));
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("TMPDIR", home + "/tmp");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_ALL", "C");
        env.insert("LANG", "C");
        logFolder = home + "/Documents/Braxel/Log/Vantiro/";
    }

    void singleInstanceAndLogs()
    {
        QVERIFY(QDir().mkpath(logFolder));
        plantLog("Vantiro-230101-001.log", 31);
        plantLog("Vantiro-230102-001.log", 30);
        plantLog("Notes-Vantiro.txt", 10);
        plantLog("Lumavex-230101-001.log", 40);

        // First start: runs, logs to the day's first file, cleans old logs.
        QProcess first;
        start(first);
        QTRY_VERIFY_WITH_TIMEOUT(logText(1).contains("main ; Vantiro 1.1.1037.0 started"), 20000);
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(logText(1).contains(" Vantiro : "));
        QVERIFY(!QFile::exists(logFolder + "Vantiro-230101-001.log"));
        QVERIFY(QFile::exists(logFolder + "Vantiro-230102-001.log"));
        QVERIFY(QFile::exists(logFolder + "Notes-Vantiro.txt"));
        QVERIFY(QFile::exists(logFolder + "Lumavex-230101-001.log"));

        // Second start: asks the first to raise its window and leaves with 0,
        // writing no log file of its own.
        QProcess second;
        start(second);
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(logText(1).contains("raise request from a second start, 1 windows raised"),
                                 10000);
        QCOMPARE(todaysLogs(), QStringList{logName(1)});
        QCOMPARE(first.state(), QProcess::Running);

        // English texts come from the program's folder; the choice is written back.
        const QString ini = home + "/.local/share/Vantiro/Vantiro.ini";
        QCOMPARE(QSettings(ini, QSettings::IniFormat).value("Setting/Language").toInt(), 0);
        QVERIFY(QFile::exists(TreePaths::build("vantiro/Vantiro_en_US.qm")));

        // A crash leaves the guard behind; the next start must still work.
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::CrashExit);
        QProcess third;
        start(third);
        QTRY_VERIFY_WITH_TIMEOUT(logText(2).contains("main ; Vantiro 1.1.1037.0 started"), 20000);
        QCOMPARE(third.state(), QProcess::Running);
        QCOMPARE(todaysLogs(), (QStringList{logName(1), logName(2)}));

        // And it is the one copy again.
        QProcess fourth;
        start(fourth);
        QVERIFY(fourth.waitForFinished(15000));
        QCOMPARE(fourth.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(logText(2).contains("raise request from a second start"), 10000);

        // SIGTERM ends it in order and releases the guard.
        ::kill(pid_t(third.processId()), SIGTERM);
        QVERIFY(third.waitForFinished(15000));
        QCOMPARE(third.exitStatus(), QProcess::NormalExit);
        QCOMPARE(third.exitCode(), 0);
        QVERIFY(logText(2).contains("main ; signal 15 received, closing"));
        QVERIFY(logText(2).contains("main ; event loop ended with 0"));
        QVERIFY(!QFile::exists(home + "/run/BraxelVantiro"));
        QVERIFY(!QFile::exists(home + "/run/BraxelVantiro.key"));
        QCOMPARE(todaysLogs().size(), 2);
    }

    // Run as root, the program switches Qt WebEngine's sandbox off for itself
    // (the web pages would end it otherwise) and says so once; a value the
    // user set is left alone. The test wrapper sets the variable: unset here.
    void webEngineSandboxAsRoot_data()
    {
        QTest::addColumn<QString>("userValue");
        QTest::addColumn<int>("lines");
        QTest::newRow("unset") << QString() << 1;
        QTest::newRow("set by the user") << QStringLiteral("1") << 0;
    }
    void webEngineSandboxAsRoot()
    {
        if (getuid() != 0 && geteuid() != 0)
            QSKIP("only a program run as root switches the web engine's sandbox off: run as root");
        QFETCH(QString, userValue);
        QFETCH(int, lines);
        QDir(logFolder).removeRecursively();
        const QProcessEnvironment saved = env;
        env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
        if (!userValue.isEmpty())
            env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), userValue);
        QProcess program;
        start(program);
        env = saved;
        QTRY_VERIFY_WITH_TIMEOUT(logText(1).contains("main ; Vantiro 1.1.1037.0 started"), 20000);
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(15000));
        QCOMPARE(program.exitCode(), 0);
        // The whole log is written once the program has ended.
        QCOMPARE(logText(1).count("Qt WebEngine's sandbox is switched off"), lines);
    }

    // Under a umask that opens new files to the group and everyone (a user
    // with a group of its own), what the program makes in Documents is still
    // the user's alone: the log and picture folders and the log file.
    void logsAndPicturesAreTheUsersAlone()
    {
        FileModes::useGroupUmask();
        const QString documents = home + "/Documents";
        QVERIFY(QDir(documents + "/Braxel").removeRecursively());
        startAndEnd();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(FileModes::octal(logFolder + logName(1)), QStringLiteral("600"));
        for (const char *folder :
             {"/Braxel", "/Braxel/Log", "/Braxel/Log/Vantiro", "/Braxel/Vantiro", "/Braxel/Vantiro/Picture"})
            QCOMPARE(FileModes::octal(documents + folder), QStringLiteral("700"));
    }

    // An older version made everything by that umask: folders 0775, logs and
    // pictures 0664. A start takes the program's folders up to Documents/Braxel
    // back to the user alone, and its logs and snapshots in them; a folder of
    // the operator's beside them and files of other kinds stay as they were,
    // and so does the maker's folder when the recordings go to a folder the
    // operator chose in it.
    void olderLayoutIsNarrowed_data()
    {
        QTest::addColumn<bool>("recordingRootInside");
        QTest::addColumn<QString>("makerMode");
        QTest::newRow("nothing chosen there") << false << "700";
        QTest::newRow("recordings in the maker's folder") << true << FileModes::umaskFolder();
    }
    void olderLayoutIsNarrowed()
    {
        QFETCH(bool, recordingRootInside);
        QFETCH(QString, makerMode);
        FileModes::useGroupUmask();
        const QString documents = home + "/Documents";
        QVERIFY(QDir(documents + "/Braxel").removeRecursively());
        const QStringList files{"/Braxel/Log/Vantiro/Vantiro-240101-001.log", "/Braxel/Log/Vantiro/notes.txt",
                                "/Braxel/Vantiro/Picture/Snapshot01.jpg", "/Braxel/Vantiro/Picture/notes.txt",
                                "/Braxel/Shared/Snapshot01.jpg"};
        for (const QString &name : files) {
            QVERIFY(QDir().mkpath(QFileInfo(documents + name).path()));
            QFile file(documents + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(FileModes::octal(documents + name), FileModes::umaskFile());
        }
        QCOMPARE(FileModes::octal(documents + "/Braxel"), FileModes::umaskFolder());
        const QString ini = home + "/.local/share/Vantiro/Vantiro.ini";
        {
            QSettings settings(ini, QSettings::IniFormat);
            if (recordingRootInside)
                settings.setValue("RecordingFile/path", documents + "/Braxel/Shared");
            else
                settings.remove("RecordingFile/path");
        }

        startAndEnd();
        if (QTest::currentTestFailed())
            return;
        QSettings(ini, QSettings::IniFormat).remove("RecordingFile/path");
        QCOMPARE(FileModes::octal(documents + "/Braxel"), makerMode);
        for (const char *folder :
             {"/Braxel/Log", "/Braxel/Log/Vantiro", "/Braxel/Vantiro", "/Braxel/Vantiro/Picture"})
            QCOMPARE(FileModes::octal(documents + folder), QStringLiteral("700"));
        for (const char *file :
             {"/Braxel/Log/Vantiro/Vantiro-240101-001.log", "/Braxel/Vantiro/Picture/Snapshot01.jpg"})
            QCOMPARE(FileModes::octal(documents + file), QStringLiteral("600"));
        for (const char *other : {"/Braxel/Log/Vantiro/notes.txt", "/Braxel/Vantiro/Picture/notes.txt",
                                  "/Braxel/Shared/Snapshot01.jpg"})
            QCOMPARE(FileModes::octal(documents + other), FileModes::umaskFile());
        QCOMPARE(FileModes::octal(documents + "/Braxel/Shared"), FileModes::umaskFolder());
    }
};

QTEST_GUILESS_MAIN(TstVantiroStart)
#include "tst_vantiro_start.moc"
