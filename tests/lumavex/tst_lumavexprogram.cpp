// The lumavex program as a whole: ending by SIGTERM or SIGINT in order, running
// hidden without a system tray, its private log file and threshold, the "-iniPath"
// argument, a listen that fails, and a link no other user can reach or be
// served by.
#include "FileModes.h"
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiStandInKit.h"
#include "TreePaths.h"

#include <NdiMessageBody.h>

#include <QDate>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using LumavexProcessKit::Lumavex;
using LumavexProcessKit::Options;

namespace {
const QString SourceName = QStringLiteral("BRAXEL (PTZ-ONE)");

// Root of the machine, not root of a user namespace: only then can a client
// run as another user.
bool isMachineRoot()
{
    if (::geteuid() != 0)
        return false;
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (!map.open(QIODevice::ReadOnly))
        return false;
    return map.readAll().simplified() == "0 0 4294967295";
}

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

int runClient(const QString &program, const QStringList &arguments)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(program, arguments);
    if (!client.waitForFinished(20000) || client.exitStatus() != QProcess::NormalExit)
        return -1;
    return client.exitCode();
}
} // namespace

class TstLumavexProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signalEndsLumavexInOrder_data();
    void signalEndsLumavexInOrder();
    void withoutTrayItRunsHiddenAndServes();
    void logFileArgumentsAndThreshold_data();
    void logFileArgumentsAndThreshold();
    void iniPathIsTakenOnlyAsAnExactArgument_data();
    void iniPathIsTakenOnlyAsAnExactArgument();
    void failedListenIsLoggedAndLumavexStays();
    void otherUsersCannotReachTheLink();

private:
    std::unique_ptr<NdiStandInKit::Scenario> scenario;
    std::unique_ptr<Lumavex> lumavex;
};

void TstLumavexProgram::initTestCase()
{
    // Every test here runs under the umask of a user with a group of its own.
    FileModes::useGroupUmask();
}

void TstLumavexProgram::init()
{
    scenario = std::make_unique<NdiStandInKit::Scenario>();
    QVERIFY(scenario->writeSources({NdiStandInKit::source(SourceName, QStringLiteral("127.0.0.2:5961"))}));
    lumavex = std::make_unique<Lumavex>();
}

void TstLumavexProgram::cleanup()
{
    if (QTest::currentTestFailed() && lumavex)
        qInfo().noquote() << "the end of lumavex's log:\n" + lumavex->logTail(80);
    if (lumavex && lumavex->isRunning())
        QCOMPARE(lumavex->stop(), 0);
    lumavex.reset();
    scenario.reset();
}

void TstLumavexProgram::signalEndsLumavexInOrder_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TstLumavexProgram::signalEndsLumavexInOrder()
{
    QFETCH(int, signalNumber);
    QVERIFY(lumavex->startAndServe());
    LinkTestClient command(NdiCommandConnection);
    LinkTestClient video(NdiVideoConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(video.connectAndRegister(lumavex->serverPath()));
    QVERIFY(command.waitFor([&] {
        const int did = 7000 + command.frames.size();
        return command.roundTrip(did) && command.framesOf(Control_QueryAllDevice_Reply, did)
                                             .last()
                                             .message.payload.contains(SourceName);
    }));
    NdiMessageBody::StartReceive body;
    body.ipAddress = QStringLiteral("127.0.0.2");
    command.send(7, Control_StartReceive_Request, NdiMessageBody::encodeStartReceive(body));
    QVERIFY(video.waitForCount(Video_Data_Notify, 1));
    QVERIFY(NdiStandInKit::segmentSize(7, lumavex->runtimeDir()) > 0);

    QCOMPARE(lumavex->stop(signalNumber), 0);
    const QString log = lumavex->logText();
    QVERIFY(log.contains(QStringLiteral("main ; signal %1 received, quitting").arg(signalNumber)));
    const int start = log.indexOf(QLatin1String("DialogService::~DialogService start"));
    const int closing = log.indexOf(QLatin1String("DialogService::readyToClose"));
    const int end = log.indexOf(QLatin1String("DialogService::~DialogService end"));
    QVERIFY(start >= 0);
    QVERIFY(closing > start);
    QVERIFY(end > closing);
    // Nothing is logged after the end.
    QVERIFY(log.mid(end).count(QLatin1Char('\n')) <= 1);

    // The receiver, its segment and the socket are gone; Vantiro's quit
    // request is answered by ending, not by a quit notice.
    QCOMPARE(NdiStandInKit::segmentSize(7, lumavex->runtimeDir()), -1);
    QVERIFY(!scenario->calls(QStringLiteral("recv_destroy")).isEmpty());
    QVERIFY(!QFileInfo::exists(lumavex->serverPath()));
    QVERIFY(command.waitForEnd());
    QCOMPARE(command.countOf(Control_App_Quit), 0);
}

void TstLumavexProgram::withoutTrayItRunsHiddenAndServes()
{
    // The test platform has no system tray.
    QVERIFY(lumavex->startAndServe());
    const QStringList warnings = lumavex->logLines(QStringLiteral("I couldn't detect any system tray"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.first().startsWith(QLatin1String("MAJOR WARNING")));
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(command.waitForCount(Control_QueryAllGroupInfo_Request, 1));
    QVERIFY(lumavex->isRunning());
    QCOMPARE(lumavex->stop(), 0);
}

void TstLumavexProgram::logFileArgumentsAndThreshold_data()
{
    QTest::addColumn<int>("logLevel");
    QTest::addColumn<bool>("majorMessages");
    QTest::addColumn<bool>("details");
    QTest::newRow("no settings file: 4") << -1 << true << false;
    QTest::newRow("7") << 7 << true << true;
    QTest::newRow("3") << 3 << false << false;
    QTest::newRow("9 is 7") << 9 << true << true;
}

void TstLumavexProgram::logFileArgumentsAndThreshold()
{
    QFETCH(int, logLevel);
    QFETCH(bool, majorMessages);
    QFETCH(bool, details);
    const QDate before = QDate::currentDate();
    // Under the umask that opens new files to the group and everyone, the log
    // stays Lumavex's user's alone.
    Options options;
    options.logLevel = logLevel;
    QVERIFY(lumavex->startAndServe(options));
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(command.roundTrip());
    QCOMPARE(lumavex->stop(), 0);

    const QStringList files = lumavex->logFiles();
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first() ==
                     QStringLiteral("Lumavex%1-001.log").arg(before.toString(QStringLiteral("yyMMdd"))) ||
                 files.first() == QStringLiteral("Lumavex%1-001.log")
                                      .arg(QDate::currentDate().toString(QStringLiteral("yyMMdd"))),
             qPrintable(files.first()));
    QCOMPARE(FileModes::octal(lumavex->logDir() + QLatin1Char('/') + files.first()), QStringLiteral("600"));
    const QString documents = lumavex->homeDir() + QStringLiteral("/Documents");
    for (const QString &folder :
         {QStringLiteral("/Braxel"), QStringLiteral("/Braxel/Log"), QStringLiteral("/Braxel/Log/Lumavex")})
        QCOMPARE(FileModes::octal(documents + folder), QStringLiteral("700"));

    const QString log = lumavex->logText();
    QCOMPARE(log.contains(QLatin1String(" Lumavex : Start\n")), majorMessages);
    QCOMPARE(log.contains(QLatin1String(" Lumavex : argv[1] -iniPath\n")), majorMessages);
    QCOMPARE(log.contains(QStringLiteral(" Lumavex : argv[2] %1\n").arg(lumavex->iniPath())), majorMessages);
    QCOMPARE(log.contains(QStringLiteral(" Lumavex : argv[0] %1\n").arg(LumavexProcessKit::program())),
             majorMessages);
    QCOMPARE(log.contains(QLatin1String("NDIServer::socketReadyReadHandler; cmd.type 0")), details);
    // Warnings pass every threshold from 3 on.
    QVERIFY(log.contains(QLatin1String("I couldn't detect any system tray")));
    if (majorMessages)
        QVERIFY(log.indexOf(QLatin1String("Lumavex : Start")) < log.indexOf(QLatin1String("argv[0]")));
}

void TstLumavexProgram::iniPathIsTakenOnlyAsAnExactArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("taken");
    const QString other = QStringLiteral("/nowhere/Vantiro.ini");
    QTest::newRow("exact") << QStringList{QStringLiteral("-iniPath"), other} << other;
    QTest::newRow("longer") << QStringList{QStringLiteral("-iniPathX"), other} << QString();
    QTest::newRow("other case") << QStringList{QStringLiteral("-inipath"), other} << QString();
    QTest::newRow("no value") << QStringList{other, QStringLiteral("-iniPath")} << QString();
    QTest::newRow("second") << QStringList{QStringLiteral("-x"), QStringLiteral("-iniPath"), other} << other;
}

void TstLumavexProgram::iniPathIsTakenOnlyAsAnExactArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, taken);
    Options options;
    options.ownArguments = true;
    options.arguments = arguments;
    options.logLevel = 7;
    QVERIFY(lumavex->startAndServe(options));
    QCOMPARE(lumavex->stop(), 0);
    const QString log = lumavex->logText();
    for (int i = 0; i < arguments.size(); ++i)
        QVERIFY(log.contains(QStringLiteral(" Lumavex : argv[%1] %2\n").arg(i + 1).arg(arguments.at(i))));
    const QStringList lines = lumavex->logLines(QStringLiteral("main ; -iniPath "));
    if (taken.isEmpty()) {
        QVERIFY(lines.isEmpty());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(
            QStringLiteral("-iniPath %1 ; settings are read from %2").arg(taken, lumavex->iniPath())));
    }
    // Whatever the arguments, the threshold comes from Vantiro's own settings file.
    QVERIFY(log.contains(QLatin1String("DETAIL MSG")));
}

void TstLumavexProgram::failedListenIsLoggedAndLumavexStays()
{
    // A runtime folder others may enter is not used, the fallback folders
    // under the temp folder and the cache folder are taken by files, and the
    // last one, in the home folder, is refused too (that home is open to
    // the group under this test's umask, else a file has its name).
    QTemporaryDir place;
    const QString open = place.filePath(QStringLiteral("open"));
    const QString temp = place.filePath(QStringLiteral("tmp"));
    const QString cache = place.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(open) && QDir().mkpath(temp));
    QVERIFY(QFile::setPermissions(open, QFileDevice::Permissions(0x7755)));
    // Only the name inside the temp folder is taken, not the folder itself:
    // it is the user's alone, not the umask's 775.
    QVERIFY(QFile::setPermissions(temp, QFileDevice::Permissions(0x7700)));
    const QString last =
        lumavex->homeDir() + QStringLiteral("/.braxel-runtime-") + QSysInfo::machineHostName();
    for (const QString &name : {temp + QStringLiteral("/braxel-%1").arg(::geteuid()), cache, last}) {
        QFile blocker(name);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    Options options;
    options.runtimeDir = open;
    options.environment.insert(QStringLiteral("TMPDIR"), temp);
    options.environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    QVERIFY(lumavex->start(options));
    QVERIFY(lumavex->waitForLog(QStringLiteral("nothing is served")));
    const QStringList lines = lumavex->logLines(QStringLiteral("NDIServer::run ; no private folder"));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().startsWith(QLatin1String("ERROR")));
    QVERIFY(!QFileInfo::exists(open + QStringLiteral("/NDIServer")));
    // Why each folder was passed by, said once however often it was asked for.
    const QString fallback = temp + QStringLiteral("/braxel-%1").arg(::geteuid());
    for (const QString &why :
         {QStringLiteral("$XDG_RUNTIME_DIR not used: %1 is open to other users").arg(open),
          QStringLiteral("%1 not used: %1 is not a folder of this user").arg(fallback),
          QStringLiteral("%1/braxel-runtime-").arg(cache), QStringLiteral("%1 not used: ").arg(last)}) {
        const QStringList skipped =
            lumavex->logLines(QStringLiteral("PrivateRuntimeDir::path ; private runtime folder: ") + why);
        QVERIFY2(skipped.size() == 1,
                 qPrintable(why + QStringLiteral(" in:\n") +
                            lumavex->logLines(QStringLiteral("PrivateRuntimeDir")).join(QLatin1Char('\n'))));
        QVERIFY2(skipped.first().startsWith(QLatin1String("MAJOR WARNING")), qPrintable(skipped.first()));
    }
    // The window stays: Lumavex runs on until it is asked to end.
    QVERIFY(lumavex->waitForLog(QStringLiteral("NDIFinder::getNDIDevice ; deviceCnt")));
    QVERIFY(lumavex->isRunning());
    QCOMPARE(lumavex->stop(), 0);
    QVERIFY(lumavex->logText().contains(QLatin1String("DialogService::~DialogService end")));
}

void TstLumavexProgram::otherUsersCannotReachTheLink()
{
    // A runtime folder below one that everybody may pass through, so only the
    // link's own folder and socket keep others out.
    QTemporaryDir place(QStringLiteral("/tmp/lumavex-link-XXXXXX"));
    QVERIFY(place.isValid());
    QVERIFY(QFile::setPermissions(place.path(), QFileDevice::Permissions(0x7755)));
    const QString runtime = place.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::Permissions(0x7700)));
    Options options;
    options.runtimeDir = runtime;
    QVERIFY(lumavex->startAndServe(options));

    QCOMPARE(modeOf(runtime) & 0777, mode_t(0700));
    const mode_t socketMode = modeOf(lumavex->serverPath());
    QVERIFY(S_ISSOCK(socketMode));
    QCOMPARE(socketMode & 077, mode_t(0));
    QCOMPARE(runClient(LINK_CLIENT, {lumavex->serverPath()}), 0);

    if (!isMachineRoot()) {
        qInfo("not the machine's root: no client can run as another user here; the modes were checked");
        return;
    }
    // The client as nobody, from a folder nobody may read.
    QTemporaryDir bin(QStringLiteral("/tmp/lumavex-client-XXXXXX"));
    QVERIFY(QFile::setPermissions(bin.path(), QFileDevice::Permissions(0x7755)));
    const QString client = bin.filePath(QStringLiteral("link_client"));
    QVERIFY(QFile::copy(LINK_CLIENT, client));
    QVERIFY(QFile::setPermissions(client, QFileDevice::Permissions(0x7755)));
    const QStringList asNobody{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                               QStringLiteral("--clear-groups"), client};
    QCOMPARE(runClient(QStringLiteral("setpriv"), asNobody + QStringList{QStringLiteral("--probe")}), 0);
    // Refused by the private folder ...
    QCOMPARE(runClient(QStringLiteral("setpriv"), asNobody + QStringList{lumavex->serverPath()}), 3);
    // ... and by the socket itself when the folder lets others pass.
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::Permissions(0x7711)));
    QCOMPARE(runClient(QStringLiteral("setpriv"), asNobody + QStringList{lumavex->serverPath()}), 3);
    // Lumavex never saw a connection of them.
    QCOMPARE(lumavex->logLines(QStringLiteral("registered as the command connection")).size(), 1);
    // ... and by Lumavex itself when the socket is opened up by hand too: it
    // closes their connections unanswered, and says so once however often
    // they come.
    QVERIFY(::chmod(QFile::encodeName(lumavex->serverPath()).constData(), 0777) == 0);
    for (int attempt = 0; attempt < 3; ++attempt)
        QCOMPARE(runClient(QStringLiteral("setpriv"), asNobody + QStringList{lumavex->serverPath()}), 4);
    const QString refusal =
        QStringLiteral("NDILocalServer::incomingConnection ; local peer refused: uid 65534 ");
    QVERIFY(lumavex->waitForLog(refusal));
    const QStringList refused = lumavex->logLines(refusal);
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().startsWith(QLatin1String("ERROR")), qPrintable(refused.first()));
    QCOMPARE(lumavex->logLines(QStringLiteral("registered as the command connection")).size(), 1);
    // The user's own client is still served.
    QCOMPARE(runClient(LINK_CLIENT, {lumavex->serverPath()}), 0);
    QVERIFY(::chmod(QFile::encodeName(lumavex->serverPath()).constData(), 0700) == 0);
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::Permissions(0x7700)));
}

QTEST_GUILESS_MAIN(TstLumavexProgram)
#include "tst_lumavexprogram.moc"
