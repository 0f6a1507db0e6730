// scripts/run --demo without a display: its set-up and tear-down, with the
// demo probe (demo_probe) run in Vantiro's place. The probe checks from inside
// that the cameras answer; this test checks that the demo keeps to its own
// HOME, keeps what is stored between runs, refuses to start without a local
// display, and leaves no process behind.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "TreePaths.h"

namespace {
// Processes of this PID namespace other than this test and the ones that
// started it (the namespace's shell and scripts/testenv).
QStringList strayProcesses()
{
    QSet<qint64> ours{qint64(::getpid())};
    for (qint64 pid = ::getppid(); pid > 1;) {
        ours.insert(pid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            break;
        const QByteArray text = stat.readAll();
        pid = text.mid(text.lastIndexOf(')') + 4).split(' ').value(0).toLongLong();
    }
    QStringList stray;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok || pid == 1 || ours.contains(pid))
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly)) {
            const QByteArray text = status.readAll();
            if (!text.contains("State:\tZ"))
                stray << QString::fromUtf8(text.left(text.indexOf('\n')));
        }
    }
    return stray;
}
} // namespace

class TstRunDemo : public QObject
{
    Q_OBJECT

    QTemporaryDir place;
    QString demoHome() const { return place.filePath("demo home"); }

    // scripts/run --demo with the given options; its exit code (-1 when it
    // did not end) and everything it wrote.
    int runDemo(const QStringList &options, QString *output, const QMap<QString, QString> &changes = {})
    {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BRAXEL_BUILD_DIR", TreePaths::build(""));
        environment.insert("BRAXEL_DEMO_HOME", demoHome());
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        for (auto it = changes.begin(); it != changes.end(); ++it)
            environment.insert(it.key(), it.value());
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(TreePaths::source("scripts/run"), QStringList{"--demo", "--no-build"} + options);
        const bool ended = run.waitForStarted(10000) && run.waitForFinished(110000);
        *output = QString::fromUtf8(run.readAll());
        qDebug().noquote() << *output;
        return ended && run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }

private slots:
    void initTestCase() { QVERIFY(place.isValid()); }

    void demoRunsAndLeavesNothingBehind()
    {
        const QString ownData = QDir::homePath() + "/.local/share/Vantiro";
        QVERIFY(!QFile::exists(ownData));
        const QString simulatorLog = demoHome() + "/camsim.log";
        QByteArray firstLog;
        for (int run = 1; run <= 2; ++run) {
            QString output;
            // The first run starts from nothing and probes everything; the
            // second keeps what was stored (the four cameras once, not twice).
            const QStringList options = run == 1 ? QStringList{"--fresh", "--exec", DEMO_PROBE}
                                                 : QStringList{"--exec", DEMO_PROBE, "homeIsTheDemoHome",
                                                               "databaseHoldsTheCameras"};
            QCOMPARE(runDemo(options, &output), 0);
            QVERIFY(output.contains("PASS   : DemoProbe::databaseHoldsTheCameras()"));
            if (run == 1)
                QVERIFY(output.contains("PASS   : DemoProbe::camerasStreamRtsp()"));
            QVERIFY(output.contains(" 0 failed, 0 skipped"));
            QVERIFY(output.contains("cameras stopped, namespaces removed"));
            // Nothing is left running, and the user's own data was not touched.
            QCOMPARE(strayProcesses(), QStringList());
            QVERIFY(!QFile::exists(ownData));
            QVERIFY(QFile::exists(demoHome() + "/.local/share/Vantiro/dbManagement/VantiroDB.db"));
            // Each run logs what the cameras were asked; the run before's log stays beside it.
            QFile log(simulatorLog);
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QByteArray logged = log.readAll();
            QVERIFY(!logged.isEmpty());
            if (run == 1) {
                firstLog = logged;
            } else {
                QFile before(simulatorLog + ".1");
                QVERIFY(before.open(QIODevice::ReadOnly));
                QCOMPARE(before.readAll(), firstLog);
            }
        }
    }

    // The program itself needs a display it can reach from the demo's network.
    void refusedWithoutALocalDisplay_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << QString() << "no display";
        QTest::newRow("over TCP") << "localhost:10.0" << "is reached over TCP";
    }
    void refusedWithoutALocalDisplay()
    {
        QFETCH(QString, display);
        QFETCH(QString, message);
        QString output;
        QMap<QString, QString> changes;
        if (!display.isEmpty())
            changes.insert("DISPLAY", display);
        QCOMPARE(runDemo({}, &output, changes), 1);
        QVERIFY2(output.contains(message), qPrintable(output));
        QCOMPARE(strayProcesses(), QStringList());
    }

    // A demo HOME that holds anything but the demo's files is neither used
    // nor emptied, even when a fresh start is asked for.
    void foreignFolderIsNeverUsed()
    {
        const QString folder = place.filePath("yours");
        QVERIFY(QDir().mkpath(folder));
        QFile precious(folder + "/notes.txt");
        QVERIFY(precious.open(QIODevice::WriteOnly));
        precious.write("mine");
        precious.close();
        QString output;
        QCOMPARE(runDemo({"--fresh", "--exec", "true"}, &output, {{"BRAXEL_DEMO_HOME", folder}}), 1);
        QVERIFY2(output.contains("holds files that are not the demo's"), qPrintable(output));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"notes.txt"});
    }

    // --help lists every option and variable, alone or after --demo, and
    // neither installs, configures, builds nor makes a demo HOME.
    void helpListsTheOptions_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("--demo --help") << QStringList{"--demo", "--help"};
        QTest::newRow("--demo --fresh -h") << QStringList{"--demo", "--fresh", "-h"};
    }
    void helpListsTheOptions()
    {
        QFETCH(QStringList, arguments);
        const QString build = place.filePath("no build");
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BRAXEL_BUILD_DIR", build);
        environment.insert("BRAXEL_DEMO_HOME", demoHome() + " (help)");
        // Only what printing needs is on the path: scripts/setup (apt-get,
        // sudo) or cmake would fail, and so would the run.
        const QString tools = place.filePath("help tools");
        QVERIFY(QDir().mkpath(tools));
        QFile::link("/usr/bin/cat", tools + "/cat");
        environment.insert("PATH", tools);
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start("/bin/bash", QStringList{TreePaths::source("scripts/run")} + arguments);
        QVERIFY(run.waitForFinished(30000));
        const QString output = QString::fromUtf8(run.readAll());
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.exitCode() == 0, qPrintable(output));
        for (const char *word : {"--demo", "--no-build", "--fresh", "--exec", "--help", "BRAXEL_BUILD_DIR",
                                 "BRAXEL_DEMO_HOME", "BRAXEL_NDI_SCENARIO"})
            QVERIFY2(output.contains(QLatin1String(word)), word);
        QVERIFY(!QFile::exists(build));
        QVERIFY(!QFile::exists(demoHome() + " (help)"));
    }

    void unknownOptionIsRefused()
    {
        QString output;
        QCOMPARE(runDemo({"--colour"}, &output), 1);
        QVERIFY(output.contains("unknown option --colour"));
    }
};

QTEST_GUILESS_MAIN(TstRunDemo)
#include "tst_rundemo.moc"
