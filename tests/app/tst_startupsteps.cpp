/*
 * Checks two start-up steps: preparing the log folder and registering the types that travel
 * through queued calls. The folder tests plant files or folders in a fresh temporary directory,
 * run prepareLogFolder with a chosen clock time, then read back modes or existence, so their rows
 * share no files. Meta type registration is shared by the whole process, so each test that relies
 * on it calls registerVantiroMetaTypes itself and can run alone. The last test sends records to an
 * object on a worker thread and waits on a semaphore for the result.
 */
#include "FileModes.h"

#include <LogFolder.h>
#include <MetaTypes.h>

#include <CgiLinkData.h>
#include <DeviceList.h>
#include <PTZDevice.h>

#include <QTemporaryDir>
#include <QtTest>

// Runs take() on the thread it lives on. count is written before done is released, so a thread
// that has acquired done reads the finished value without a lock.
class DeviceReceiver : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void take(const DeviceList &devices, const CgiLinkData &)
    {
        count = devices.size();
        done.release();
    }
    int count = 0;
    QSemaphore done;
};

class TstStartupSteps : public QObject
{
    Q_OBJECT

    static bool touch(const QString &path, const QDateTime &modified)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("x\n");
        file.flush(); // a later flush would set the time to now again
        // setFileTime needs an open file, so it comes before the destructor closes it.
        return file.setFileTime(modified, QFileDevice::FileModificationTime);
    }

private slots:
    void logFolderIsInDocuments()
    {
        QCOMPARE(vantiroLogFolder(), QDir::homePath() + "/Documents/Braxel/Log/Vantiro/");
    }

    // The logs are the user's alone, under a umask that opens new folders to
    // the group and everyone: missing folders are made 0700, a log folder an
    // older start left open is narrowed with the program's logs in it (other
    // files keep their modes), a link the operator put there is not touched,
    // nor what lies behind it: a folder others may change is no log folder.
    void logFolderIsPrivate_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("usable");
        QTest::newRow("missing") << "missing"
                                 << "700" << true;
        QTest::newRow("left open by an older start") << "open"
                                                     << "700" << true;
        QTest::newRow("a link to a shared folder") << "link" << FileModes::umaskFolder() << false;
    }
    void logFolderIsPrivate()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(bool, usable);
        // A umask acts when something is created, so it is set before the first mkpath.
        FileModes::useGroupUmask();
        QTemporaryDir root;
        const QString documents = root.path() + "/Documents";
        QVERIFY(QDir().mkpath(documents));
        const QString folder = documents + "/Braxel/Log/Vantiro/";
        // Where the files really lie: the log folder itself or, in the link row, the shared folder
        // behind it.
        QString target = folder;
        if (before == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(folder));
        } else if (before == QLatin1String("link")) {
            target = root.path() + "/shared/";
            QVERIFY(QDir().mkpath(target));
            QVERIFY(QDir().mkpath(documents + "/Braxel/Log"));
            QVERIFY(QFile::link(target, documents + "/Braxel/Log/Vantiro"));
        }
        const QStringList planted{"Vantiro-240101-001.log", "Vantiro-240101-002.log", "Notes-Vantiro.txt",
                                  "Lumavex240101-001.log"};
        if (before != QLatin1String("missing")) {
            for (const QString &name : planted) {
                // Fresh modification times keep the deletion of old logs from removing these files
                // before their modes are read.
                QVERIFY(touch(target + name, QDateTime::currentDateTime()));
                QCOMPARE(FileModes::octal(target + name), FileModes::umaskFile());
            }
        }
        QCOMPARE(prepareLogFolder(folder, QDateTime::currentDateTime()), usable);
        // isDir() follows links, so this also holds in the link row, where the call has just
        // returned false.
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(FileModes::octal(target), after);
        if (before == QLatin1String("missing")) {
            QCOMPARE(FileModes::octal(documents + "/Braxel"), QStringLiteral("700"));
            QCOMPARE(FileModes::octal(documents + "/Braxel/Log"), QStringLiteral("700"));
        }
        // The folder that was there is not the program's own.
        QCOMPARE(FileModes::octal(documents), FileModes::umaskFolder());
        if (before != QLatin1String("missing")) {
            for (const QString &name : planted) {
                // In the link row no file counts as ours, so even the "Vantiro-" files behind the
                // link must keep the umask's mode.
                const bool ours = before == QLatin1String("open") && name.startsWith("Vantiro-");
                QCOMPARE(FileModes::octal(target + name),
                         ours ? QStringLiteral("600") : FileModes::umaskFile());
            }
        }
    }

    void oldLogsAreDeleted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<bool>("kept");
        QTest::newRow("31 days") << "Vantiro-240101-001.log" << 31 << false;
        QTest::newRow("400 days") << "Vantiro-230101-004.log" << 400 << false;
        QTest::newRow("exactly 30 days") << "Vantiro-240102-001.log" << 30 << true;
        QTest::newRow("today") << "Vantiro-240201-001.log" << 0 << true;
        QTest::newRow("other program, 40 days") << "Lumavex-240101-001.log" << 40 << true;
        QTest::newRow("without dash, 40 days") << "Vantiro.log" << 40 << true;
        QTest::newRow("case differs, 40 days") << "vantiro-240101-001.log" << 40 << true;
        // A name counts when it contains "Vantiro-" in this exact case, not just at the start;
        // "Vantiro.log" and "vantiro-..." above fall outside and stay.
        QTest::newRow("any file of ours, 40 days") << "old-Vantiro-notes.txt" << 40 << false;
    }
    void oldLogsAreDeleted()
    {
        QFETCH(QString, name);
        QFETCH(int, ageDays);
        QFETCH(bool, kept);
        QTemporaryDir root;
        // One clock reading serves both the file's age and the call. With a second reading the
        // "exactly 30 days" file would be slightly older than 30 days and could be deleted.
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(touch(root.filePath(name), now.addDays(-ageDays)));
        QVERIFY(prepareLogFolder(root.path() + '/', now));
        QCOMPARE(QFileInfo::exists(root.filePath(name)), kept);
    }

    void foldersAreLeftAlone()
    {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("Vantiro-old"));
        // The clock is moved 90 days ahead instead of ageing the folder, whose name matches and
        // whose age is then past the limit.
        QVERIFY(prepareLogFolder(root.path() + '/', QDateTime::currentDateTime().addDays(90)));
        QVERIFY(QFileInfo(root.filePath("Vantiro-old")).isDir());
    }

    void metaTypesAreRegistered_data()
    {
        QTest::addColumn<QByteArray>("name");
        for (const char *name :
             {"MsgStruct&", "ScheduleMap", "ScheduleIntMap", "CGI_FUNCTION_TYPE", "CgiErrorMsg", "PTZDevice",
              "DeviceList", "QNetworkAccessManager*", "qint64", "CgiLinkData", "bool", "QDateTime"})
            QTest::newRow(name) << QByteArray(name);
    }
    void metaTypesAreRegistered()
    {
        QFETCH(QByteArray, name);
        registerVantiroMetaTypes();
        QVERIFY2(QMetaType::type(name.constData()) != QMetaType::UnknownType, name.constData());
    }

    void aliasesNameTheSameType()
    {
        registerVantiroMetaTypes();
        using ScheduleMap = QMap<int, QList<int>>;
        // Equal ids mean that the name stands for this very map type; a name registered for
        // another type would still pass the test above.
        QCOMPARE(QMetaType::type("ScheduleMap"), qMetaTypeId<ScheduleMap>());
        QCOMPARE(QMetaType::type("ScheduleIntMap"), qMetaTypeId<ScheduleMap>());
        QCOMPARE(QMetaType::type("DeviceList"), qMetaTypeId<DeviceList>());
    }

    void recordsCrossThreadsByQueuedCall()
    {
        registerVantiroMetaTypes();
        // Queuing by type name works only for registered types.
        QThread worker;
        DeviceReceiver receiver;
        receiver.moveToThread(&worker);
        worker.start();
        PTZDevice device;
        const DeviceList devices{device, device};
        // The call is queued with copies of the arguments, made through their registered types,
        // and take() runs once the worker's event loop picks it up.
        QVERIFY(QMetaObject::invokeMethod(&receiver, "take", Qt::QueuedConnection, Q_ARG(DeviceList, devices),
                                          Q_ARG(CgiLinkData, CgiLinkData())));
        QVERIFY(receiver.done.tryAcquire(1, 5000));
        QCOMPARE(receiver.count, 2);
        // quit() ends the event loop and wait() lets the thread finish before receiver and worker
        // are destroyed; destroying a running QThread aborts the program.
        worker.quit();
        worker.wait();
    }
};

QTEST_GUILESS_MAIN(TstStartupSteps)
#include "tst_startupsteps.moc"
