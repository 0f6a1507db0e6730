// The NDI handler with the real lumavex from the program folder (and the NDI
// runtime stand-in beside it), a tiny program of the same name that ignores
// SIGTERM or ends at once, and a service double: the runtime folder chosen by
// the settings, the frames on the command connection, restarts (found at
// start, killed, gone between watchdog ticks), the quit notice and shutdown.
#include "NdiHandlerRig.h"
#include "TreePaths.h"

#include <NDIClientSocket.h>
#include <NDIHandler.h>
#include <NdiLinkEndpoint.h>
#include <NdiServiceDouble.h>
#include <PidFile.h>
#include <ProcessCheck.h>
#include <TestLogCapture.h>
#include <Util.h>

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <sys/types.h>

namespace {
// The process has set SIGTERM to be ignored (SigIgn of /proc/<pid>/status).
bool ignoresSigterm(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}
} // namespace

class TestNdiHandler : public QObject
{
    Q_OBJECT

    std::unique_ptr<NDIHandler> handler;

    NDIHandler::Config quick(const QString &folder)
    {
        NDIHandler::Config config;
        config.programFolder = folder;
        config.restartDelayMs = 800;
        config.reconnectSteps = 4;
        config.processWaitMs = 10000;
        return config;
    }

    void writeSettings(const QString &version)
    {
        QSettings settings(Util::getSystemSettingPath(), QSettings::IniFormat);
        settings.clear();
        settings.setValue("Setting/LogLevel", 7);
        if (!version.isNull())
            settings.setValue("NDISetting/Version", version);
        settings.sync();
    }

    // Everything Lumavex logged so far.
    static QString lumavexLog() { return NdiHandlerRig::lumavexLog(); }

    static void removeLumavexLogs()
    {
        QDir(QDir::homePath() + "/Documents/Braxel/Log/Lumavex").removeRecursively();
    }

    // Closes the handler as the log-in window does; the exit code of the
    // Lumavex it started, -1 when none ended normally.
    int closeHandler()
    {
        int exitCode = -1;
        if (QProcess *process = handler->serviceProcess())
            connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                    [&exitCode](int code, QProcess::ExitStatus status) {
                        exitCode = status == QProcess::NormalExit ? code : -1;
                    });
        handler->readyToClose();
        handler.reset();
        return exitCode;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName("Vantiro");
        QDir().mkpath(QFileInfo(Util::getSystemSettingPath()).path());
    }

    void cleanup()
    {
        handler.reset();
        qunsetenv("BRAXEL_FAKE_LUMAVEX");
        qunsetenv("BRAXEL_NDI_SCENARIO");
        qunsetenv("BRAXEL_LUMAVEX_TIMEOUTS");
        qunsetenv("NDI_RUNTIME_DIR_V5");
        removeLumavexLogs();
    }

    // [NDISetting] Version picks the stand-in folder Lumavex loads when no NDI
    // runtime is installed; Lumavex gets the settings path, connects, and at
    // the close quits in order with 0.
    void runtimeFolderAndOrderlyClose_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("folder");
        QTest::newRow("absent") << QString() << "NDI5";
        QTest::newRow("5") << "5"
                           << "NDI5";
        QTest::newRow("4") << "4"
                           << "NDI4";
        QTest::newRow("05") << "05"
                            << "NDI4";
    }
    void runtimeFolderAndOrderlyClose()
    {
        QFETCH(QString, version);
        QFETCH(QString, folder);
        writeSettings(version);
        TestLogCapture capture;
        handler.reset(new NDIHandler(nullptr, quick(LUMAVEX_PROGRAM_DIR)));
        QCOMPARE(handler->runtimeFolder(), LUMAVEX_PROGRAM_DIR + QLatin1Char('/') + folder);
        QCOMPARE(capture.levelOf("stand-in NDI runtime " + handler->runtimeFolder()), 4);
        QSignalSpy connected(handler->commandSocket(), &NDIClientSocket::emitServerConnected);
        QVERIFY(connected.wait(15000));
        QTRY_VERIFY(handler->queryTimerActive());
        const QString expected =
            folder == "NDI5" ? "Braxel NDI runtime stand-in 5.0" : "Braxel NDI runtime stand-in 4.0";
        QTRY_VERIFY_WITH_TIMEOUT(lumavexLog().contains("ndi versionInfo " + expected), 10000);
        const QString log = lumavexLog();
        QVERIFY(log.contains("argv[1] -iniPath"));
        QVERIFY(log.contains("argv[2] " + Util::getSystemSettingPath()));
        const qint64 pid = handler->serviceProcess()->processId();
        QVERIFY(processAlive(pid));
        QCOMPARE(closeHandler(), 0);
        QVERIFY(!processAlive(pid));
        QVERIFY(lumavexLog().contains("DialogService::~DialogService end"));
        QVERIFY(capture.matching("SIGTERM to Lumavex " + QString::number(pid)).size() == 1);
        // Every socket thread ended and was deleted.
        QVERIFY(capture.matching("left running").isEmpty());
        QVERIFY(capture.matching("killed").isEmpty());
    }

    // A runtime installed where the NDI SDK says (here the folder that
    // NDI_RUNTIME_DIR_V5 names) is what the Lumavex we start loads: it gets our
    // environment as it is, with no folder of ours before the loader path.
    void lumavexTakesAnInstalledRuntime()
    {
        writeSettings(QString());
        QTemporaryDir folder;
        const QString installed = folder.filePath("libndi.so.5");
        QVERIFY(QFile::copy(INSTALLED_NDI_RUNTIME, installed));
        qputenv("NDI_RUNTIME_DIR_V5", QFile::encodeName(folder.path()));
        handler.reset(new NDIHandler(nullptr, quick(LUMAVEX_PROGRAM_DIR)));
        QSignalSpy connected(handler->commandSocket(), &NDIClientSocket::emitServerConnected);
        QVERIFY(connected.wait(15000));
        QTRY_VERIFY_WITH_TIMEOUT(lumavexLog().contains("NDI runtime loaded from " + installed +
                                                       " ; version NDI SDK LINUX test runtime"),
                                 10000);
        QVERIFY(lumavexLog().contains("ndi versionInfo NDI SDK LINUX test runtime 5.6.1"));
        QFile environ(QString("/proc/%1/environ").arg(handler->serviceProcess()->processId()));
        QVERIFY(environ.open(QIODevice::ReadOnly));
        const QList<QByteArray> variables = environ.readAll().split('\0');
        const QByteArray loaderPath = qgetenv("LD_LIBRARY_PATH");
        for (const QByteArray &variable : variables)
            QVERIFY2(!variable.startsWith("LD_LIBRARY_PATH=") || variable == "LD_LIBRARY_PATH=" + loaderPath,
                     variable.constData());
        QVERIFY(variables.contains("NDI_RUNTIME_DIR_V5=" + QFile::encodeName(folder.path())));
        QCOMPARE(closeHandler(), 0);
    }

    // With the stand-in's simulated source, the list query of the command
    // connection reaches Lumavex and its answer comes back.
    void sourceListFromTheRealLumavex()
    {
        writeSettings(QString());
        QTemporaryDir folder;
        const QString scenario = folder.filePath("scenario.json");
        QFile file(scenario);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"sources\":[{\"name\":\"BRAXEL (CAM-7)\",\"url\":\"127.0.0.2:5961\"}]}");
        file.close();
        qputenv("BRAXEL_NDI_SCENARIO", scenario.toUtf8());
        qputenv("BRAXEL_LUMAVEX_TIMEOUTS", "search=300,findWait=50,capture=500,check=1500,checkPoll=100");
        NDIHandler::Config config = quick(LUMAVEX_PROGRAM_DIR);
        config.queryPeriodMs = 300;
        handler.reset(new NDIHandler(nullptr, config));
        QSignalSpy replies(handler->commandSocket(), &NDIClientSocket::emitControl_QueryAllDevice_Reply);
        QTRY_VERIFY_WITH_TIMEOUT(
            !replies.isEmpty() && replies.last().at(1).toString().contains("BRAXEL (CAM-7)"), 20000);
        QCOMPARE(closeHandler(), 0);
        qunsetenv("BRAXEL_NDI_SCENARIO");
        qunsetenv("BRAXEL_LUMAVEX_TIMEOUTS");
    }

    // A Lumavex killed while connected is started again by the first lost
    // connection; when the command connection is back the list is queried and
    // the view is told to restart its NDI streams.
    void killedLumavexIsRestarted()
    {
        writeSettings(QString());
        TestLogCapture capture;
        handler.reset(new NDIHandler(nullptr, quick(LUMAVEX_PROGRAM_DIR)));
        QSignalSpy connected(handler->commandSocket(), &NDIClientSocket::emitServerConnected);
        QSignalSpy videoUp(handler->videoSocket(), &NDIClientSocket::emitServerConnected);
        QSignalSpy reconnect(handler.get(), &NDIHandler::emitNDIReconnect);
        QTRY_VERIFY_WITH_TIMEOUT(connected.count() == 1 && videoUp.count() == 1, 15000);
        const qint64 first = handler->serviceProcess()->processId();
        QCOMPARE(reconnect.count(), 0);
        ::kill(pid_t(first), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(!capture.matching("NDIHandler::handleServerDisonnect ; kind 1").isEmpty(),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(handler->serviceProcess() &&
                                     handler->serviceProcess()->processId() != first &&
                                     processAlive(handler->serviceProcess()->processId()),
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(reconnect.count(), 1, 15000);
        QVERIFY(connected.count() >= 2);
        QVERIFY(handler->queryTimerActive());
        QVERIFY(!capture.matching("NDIHandler::stopReceive all").isEmpty());
        QCOMPARE(closeHandler(), 0);
    }

    // A Lumavex of this session (registered beside its socket) running before
    // the handler is asked to quit; the handler's own starts after the restart
    // delay. One of another session (not registered here) is left running.
    void runningAtStartIsReplaced_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("this session's") << true;
        QTest::newRow("another session's") << false;
    }
    void runningAtStartIsReplaced()
    {
        QFETCH(bool, registered);
        writeSettings(QString());
        QProcess old;
        old.start(FAKE_LUMAVEX_DIR + QStringLiteral("/lumavex"), QStringList());
        QVERIFY(old.waitForStarted(10000));
        QTRY_COMPARE(Util::findOtherProcessId("lumavex"), old.processId());
        const QString pidFile = NdiLinkEndpoint::pidFilePath(NdiLinkEndpoint::serverPath());
        if (registered)
            QVERIFY(PidFile::write(pidFile, old.processId()));
        QCOMPARE(NDIHandler::findSessionLumavex(NdiLinkEndpoint::serverPath()),
                 registered ? old.processId() : 0);
        TestLogCapture capture;
        handler.reset(new NDIHandler(nullptr, quick(LUMAVEX_PROGRAM_DIR)));
        const QString found =
            QString("NDIHandler::NDIHandler Braxel NDI service exist id = %1 , ready to restart")
                .arg(old.processId());
        if (registered) {
            QCOMPARE(capture.levelOf(found), 7);
            QVERIFY(!handler->serviceProcess());
            QVERIFY(old.waitForFinished(10000));
            QCOMPARE(old.exitStatus(), QProcess::CrashExit); // ended by SIGTERM
        } else {
            QVERIFY(capture.matching(found).isEmpty());
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            handler->serviceProcess() && handler->serviceProcess()->state() == QProcess::Running, 10000);
        QSignalSpy connected(handler->commandSocket(), &NDIClientSocket::emitServerConnected);
        QVERIFY(connected.wait(15000));
        // The Lumavex serving the handler has registered itself.
        QTRY_COMPARE(PidFile::read(pidFile), handler->serviceProcess()->processId());
        QCOMPARE(closeHandler(), 0);
        if (!registered) {
            QCOMPARE(old.state(), QProcess::Running);
            old.kill();
            QVERIFY(old.waitForFinished(10000));
        }
        // The orderly end took the registration with it.
        QVERIFY(!QFile::exists(pidFile));
    }

    // A Lumavex gone between connections is started again by the watchdog.
    void watchdogRestartsAVanishedLumavex()
    {
        writeSettings(QString());
        NDIHandler::Config config = quick(FAKE_LUMAVEX_DIR);
        config.watchdogMs = 300;
        handler.reset(new NDIHandler(nullptr, config));
        QTRY_VERIFY_WITH_TIMEOUT(
            handler->serviceProcess() && handler->serviceProcess()->state() == QProcess::Running, 10000);
        const qint64 first = handler->serviceProcess()->processId();
        // Not replaced while it runs.
        QTest::qWait(1000);
        QCOMPARE(handler->serviceProcess()->processId(), first);
        ::kill(pid_t(first), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(handler->serviceProcess()->processId() != first &&
                                     processAlive(handler->serviceProcess()->processId()),
                                 10000);
    }

    // One that ignores SIGTERM is killed after the wait, and that is logged.
    void ignoringSigtermGetsKilled()
    {
        writeSettings(QString());
        qputenv("BRAXEL_FAKE_LUMAVEX", "ignore");
        NDIHandler::Config config = quick(FAKE_LUMAVEX_DIR);
        config.processWaitMs = 500;
        TestLogCapture capture;
        handler.reset(new NDIHandler(nullptr, config));
        QTRY_VERIFY_WITH_TIMEOUT(
            handler->serviceProcess() && handler->serviceProcess()->state() == QProcess::Running, 10000);
        const qint64 pid = handler->serviceProcess()->processId();
        QTRY_VERIFY_WITH_TIMEOUT(ignoresSigterm(pid), 10000);
        closeHandler();
        QVERIFY(!processAlive(pid));
        QCOMPARE(capture.levelOf(QString("Lumavex %1 still runs after 500 ms, killed").arg(pid)), 2);
    }

    // Without a program nothing is waited for: the failed start is logged and
    // the close does not wait for a process.
    void missingProgramIsLoggedAndNotWaitedFor()
    {
        writeSettings(QString());
        QTemporaryDir empty;
        TestLogCapture capture;
        handler.reset(new NDIHandler(nullptr, quick(empty.path())));
        QTRY_COMPARE(capture.levelOf("cannot start " + empty.path() + "/lumavex"), 2);
        QCOMPARE(capture.levelOf("no stand-in NDI runtime folder " + empty.path() + "/NDI5"), 2);
        closeHandler();
        QVERIFY(capture.matching("ndiServiceProc->waitForFinished").isEmpty());
        QCOMPARE(capture.matching("NDIHandler::~NDIHandler finish").size(), 1);
    }

    // Against the double: the group list goes first, then the hello, then the
    // query; a quit notice becomes emitLumavexQuit; a lost video connection
    // stops the receivers and announces the reconnection.
    void commandConnectionAgainstTheDouble()
    {
        writeSettings(QString());
        TestLogCapture capture;
        QTemporaryDir empty;
        NdiServiceDouble service(NdiLinkEndpoint::serverPath());
        QVERIFY(service.listen());
        handler.reset(new NDIHandler(nullptr, quick(empty.path())));
        QSignalSpy quit(handler.get(), &NDIHandler::emitLumavexQuit);
        QSignalSpy reconnect(handler.get(), &NDIHandler::emitNDIReconnect);
        QTRY_COMPARE_WITH_TIMEOUT(service.frames(0).size(), 3, 10000);
        const QList<NdiSocketMessage> frames = service.frames(0);
        QCOMPARE(frames.at(0), NdiSocketMessage(9999, Control_GroupInfoList_Request,
                                                "{\"GroupInfoCnt\":\"0\",\"List\":[]}"));
        QCOMPARE(frames.at(1), NdiSocketMessage(0, Control_Register, "This is command socket!"));
        QCOMPARE(frames.at(2), NdiSocketMessage(9999, Control_QueryAllDevice_Request, ""));
        QCOMPARE(service.rawFrames(0).at(2).size(), 24);
        QTRY_COMPARE_WITH_TIMEOUT(service.hellos(1) + service.hellos(2), 2, 10000);

        QVERIFY(service.send(0, {NdiSocketMessage(9999, Control_App_Quit, "quit")}));
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 10000);
        QCOMPARE(quit.first(), (QVariantList{9999, QString("quit")}));

        // All three drop (Lumavex gone); the command connection's return
        // queries again and announces the reconnection once.
        service.vanish();
        QTRY_VERIFY_WITH_TIMEOUT(!handler->queryTimerActive(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!capture.matching("NDIHandler::stopReceive all").isEmpty(), 10000);
        QVERIFY(service.listen());
        QTRY_COMPARE_WITH_TIMEOUT(reconnect.count(), 1, 15000);
        // After the second hello the first frame other than the group list
        // (the answer to the double's request 15, which may go either way
        // round the drop) is the query.
        auto afterSecondHello = [&service] {
            QList<int> types;
            int hellos = 0;
            for (const NdiSocketMessage &frame : service.frames(0)) {
                hellos += frame.type == Control_Register ? 1 : 0;
                if (hellos == 2 && frame.type != Control_Register &&
                    frame.type != Control_GroupInfoList_Request)
                    types << frame.type;
            }
            return types;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!afterSecondHello().isEmpty(), 10000);
        QCOMPARE(afterSecondHello().first(), int(Control_QueryAllDevice_Request));
        handler->readyToClose();
        QVERIFY(handler->isClosing());
        handler.reset();
    }
};

QTEST_MAIN(TestNdiHandler)
#include "tst_ndihandler.moc"
