// Lumavex's NDI engine in-process against the stand-in runtime, with scenario
// timelines and short timings: the search and its ticks, the device list,
// start requests (known, waiting, repeated, stopped, bad addresses), the
// finder's settings (read from the call log), groups, connection checks and
// their results, sources that are renumbered, audio forwarding and the
// shutdown during a pass. (tst_ndisourcesearch: named requests, sources
// listed as the runtime reports them, no check of a received source.)
#include "NdiEngineKit.h"
#include "TestLogCapture.h"

#include <HeldFolder.h>
#include <NDIAudioReceiver.h>
#include <NDIFinder.h>

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

using namespace NdiStandInKit;
using namespace NdiEngineKit;

// Each test writes its own sources, calls start() and waits for the first pass. Then it drives the
// engine through direct calls and ticks, and reads the results from the device list, the log and
// the runtime's call log. "engine->" reaches the test kit's wrapper, "(*engine)->" the
// NDIServiceHandler inside it.
class TstNdiServiceHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithVersionAndAPass();
    void versionIsLoggedEscaped();
    void ticksSkipWhileAPassRuns();
    void emptyPass();
    void sourceNamesInTheDeviceList();
    void firstCompanyWinsForOneAddress();
    void startForAKnownSource();
    void twoWaitingRequestsStartTheFirstOnly();
    void startForADidThatHasAReceiver();
    void stoppingAWaitingDidDropsItsRequest();
    void badStartAddresses_data();
    void badStartAddresses();
    void finderRebuiltForGroupsAndNewAddresses();
    void editGroups_data();
    void editGroups();
    void checksReportOnlineAndOffline();
    void checkResultFollowsTheName();
    void renumberingKeepsEveryDidsStatus();
    void receivedSourceIsListedOnline();
    void receiversLearnWhatIsListed();
    void endedReceiverIsUnbound();
    void audioForwardingAndInfo();
    void shutdownDuringAPassWithCheckersRunning();
    void finderStillRunningIsLeft();
    void closedEngineAppliesNothing();

private:
    // Writes the scenario and starts an engine (its first pass under way).
    bool start(const QJsonArray &sources, const NDIServiceHandler::Timing &timing = quickTiming(),
               const QJsonObject &root = {});

    // The log capture and runtime serve all tests, the scenario and engine one each. The engine is
    // declared last and so destroyed first, while the runtime it points to still exists.
    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<Scenario> scenario;
    std::unique_ptr<Engine> engine;
};

void TstNdiServiceHandler::initTestCase()
{
    // Checked before anything is written, so that scenario files and call logs land under the
    // folder set for the tests.
    QVERIFY(QDir::tempPath().startsWith(qEnvironmentVariable("BRAXEL_TEST_TMP")));
    logs = std::make_unique<TestLogCapture>();
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

void TstNdiServiceHandler::init()
{
    // An empty log and a new scenario let a test expect exact numbers of log lines and runtime
    // calls.
    logs->clear();
    scenario = std::make_unique<Scenario>();
}

void TstNdiServiceHandler::cleanup()
{
    // The last 120 lines are printed before the close, whose own lines would otherwise push out
    // those that led to the failure.
    if (QTest::currentTestFailed())
        qInfo().noquote() << "the engine's log:\n" +
                                 logs->texts().mid(qMax(0, logs->texts().size() - 120)).join('\n');
    // The engine is null here if start() failed or the test destroyed it itself, as the two
    // shutdown tests do.
    if (engine)
        engine->close();
    engine.reset();
    // Every runtime receiver (receivers and checks) was destroyed.
    int made = 0;
    // A creation counts only if the fifth logged value is true; the others made no receiver and
    // need no destroy. For example, 3 creations of which 1 is false call for 2 destroys.
    for (const QJsonObject &line : scenario->calls(QStringLiteral("recv_create_v3")))
        made += line.value(QStringLiteral("values")).toArray().at(4).toBool() ? 1 : 0;
    QCOMPARE(scenario->calls(QStringLiteral("recv_destroy")).size(), made);
    // Only the test that holds the finder on purpose may leave a thread running. The name is
    // compared as a QByteArray because comparing plain char pointers would compare addresses.
    QVERIFY(logs->matching(QStringLiteral("left running")).isEmpty() ||
            QTest::currentTestFunction() == QByteArray("finderStillRunningIsLeft"));
}

// Gives false, with no engine made, when the scenario cannot be written or the runtime does not
// initialize. The runtime is initialized anew for each test because the engine's destructor closes
// it.
bool TstNdiServiceHandler::start(const QJsonArray &sources, const NDIServiceHandler::Timing &timing,
                                 const QJsonObject &root)
{
    // The runtime reads the scenario when it is loaded, as at Lumavex's start.
    if (!scenario->writeSources(sources, root) || !runtime->initialize())
        return false;
    engine = std::make_unique<Engine>(timing, runtime.get());
    return true;
}

void TstNdiServiceHandler::startsWithVersionAndAPass()
{
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}, quickTiming(),
                  {{QStringLiteral("version"), QStringLiteral("5.9 test build")}}));
    QCOMPARE(logs->levelOf(
                 QStringLiteral("NDIServiceHandler::NDIServiceHandler ; ndi versionInfo 5.9 test build")),
             4);
    // The version set in the scenario comes back unchanged, which also shows that the runtime has
    // read this test's file.
    QCOMPARE((*engine)->getVersionInfo(), QStringLiteral("5.9 test build"));
    // The first pass without a tick, from a finder of the public group.
    QVERIFY(engine->waitForPasses(1));
    const QVector<QJsonObject> finders = scenario->calls(QStringLiteral("find_create_v2"));
    QCOMPARE(finders.size(), 1);
    QCOMPARE(finders.first().value(QStringLiteral("values")).toArray().at(0).toBool(), true);
    // The two texts are the group names and the extra addresses. Nothing has set either yet, so
    // both are empty.
    QCOMPARE(finderTexts(finders.first()), (QStringList{"", ""}));
    QCOMPARE(engine->deviceList().size(), 1);
    // The flag is up only while the settings differ from those of the present finder; the first
    // finder was built from the present ones.
    QVERIFY(!(*engine)->isFindSettingsChanged());
    // Passes run on the work thread, not here.
    QVERIFY((*engine)->finderThread()->isRunning());
    QCOMPARE((*engine)->currentFinder()->thread(), (*engine)->finderThread());
}

// The runtime's version is its own text: one line of the log, escaped and
// cut as every outside text is, whatever it holds.
void TstNdiServiceHandler::versionIsLoggedEscaped()
{
    // The text holds a line break followed by what looks like a log entry, an escape character and
    // 5000 letters, so it tests both the escaping and the cut.
    const QString version =
        QStringLiteral("5.9\nFATAL 12:00:00.000 Lumavex : FORGED\x1b[2J") + QString(5000, QLatin1Char('v'));
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}, quickTiming(),
                  {{QStringLiteral("version"), version}}));
    // Only the log's copy is escaped and cut; callers get the runtime's text as it is.
    QCOMPARE((*engine)->getVersionInfo(), version);
    const QStringList lines = logs->matching(QStringLiteral("ndi versionInfo"));
    QCOMPARE(lines.size(), 1);
    // The line break must show as a backslash and an n, and the escape character as \x1b, so the
    // forged entry stays inside the one real line.
    QVERIFY2(lines.first().startsWith(QStringLiteral(
                 "NDIServiceHandler::NDIServiceHandler ; ndi versionInfo 5.9\\nFATAL 12:00:00.000 Lumavex : "
                 "FORGED\\x1b[2Jvvv")),
             qPrintable(lines.first().left(200)));
    QVERIFY2(lines.first().endsWith(QStringLiteral(" more bytes not shown]")),
             qPrintable(lines.first().right(80)));
    // The limit applies to the version text; the extra 200 leave room for the line's own prefix
    // and the note about the bytes not shown.
    QVERIFY(lines.first().size() < HeldFolder::MaxPrintableBytes + 200);
}

void TstNdiServiceHandler::ticksSkipWhileAPassRuns()
{
    // Ticks every 40 ms, passes of 5 × 60 ms: most ticks come during a pass.
    NDIServiceHandler::Timing timing = quickTiming();
    // A pass takes about 300 ms, so some seven ticks fall into each one and have to be skipped.
    timing.searchIntervalMs = 40;
    timing.findWaitMs = 60;
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}, timing));
    QTRY_VERIFY_WITH_TIMEOUT(
        logs->matching(QStringLiteral("NDIFinder::getNDIDevice ; deviceCnt = ")).size() >= 4, 20000);
    // Closed before the log is read, so that no pass adds lines during the checks below.
    engine->close();
    QVERIFY(!logs->matching(QStringLiteral("NDIServiceHandler::searchNDIDevice ; a pass runs, tick skipped"))
                 .isEmpty());
    // Passes never overlap: each start follows the end of the one before.
    bool inPass = false;
    int passes = 0;
    // The log is replayed as a two-state machine: a start line is allowed only outside a pass, and
    // a count line or a stop line ends it. The stop line matters because close() may cut the last
    // pass short.
    for (const QString &text : logs->texts()) {
        if (text.startsWith(QStringLiteral("NDIFinder::getNDIDevice start"))) {
            QVERIFY2(!inPass, "a pass began while another ran");
            inPass = true;
            ++passes;
        } else if (text.startsWith(QStringLiteral("NDIFinder::getNDIDevice ; deviceCnt = ")) ||
                   text.startsWith(QStringLiteral("NDIFinder::getNDIDevice stop requested"))) {
            inPass = false;
        }
    }
    QVERIFY(passes >= 4);
    // The settings never changed: one finder for all passes.
    QCOMPARE(scenario->calls(QStringLiteral("find_create_v2")).size(), 1);
}

void TstNdiServiceHandler::emptyPass()
{
    QVERIFY(start({}));
    QVERIFY(engine->waitForPasses(1));
    // An empty list is still a full answer: the count is the string "0" and the list an empty
    // array.
    QCOMPARE((*engine)->getDeviceListJson(), QStringLiteral("{\"Cnt\":\"0\",\"List\":[]}"));
    QVERIFY((*engine)->getCompanyDeviceMap().isEmpty());
    QCOMPARE((*engine)->checkerCount(), 0);
    QVERIFY(scenario->calls(QStringLiteral("recv_create_v3")).isEmpty());
    // An unknown address gives -1 and an index past the end an empty text, so callers can ask
    // without looking at the list's length first.
    QCOMPARE((*engine)->getNDIIndexByIp(QStringLiteral("127.0.0.2")), -1);
    QCOMPARE((*engine)->getDeviceJson(0), QString());
}

void TstNdiServiceHandler::sourceNamesInTheDeviceList()
{
    NDIServiceHandler::Timing timing = quickTiming();
    // With a limit of ten minutes no check can time out during the test, so none of the five goes
    // that way before the checkers are counted.
    timing.check.checkTimeoutMs = 600000;
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961")),
                   source(QStringLiteral("NoParen"), QStringLiteral("127.0.0.3:5961")),
                   source(QStringLiteral("Trailing ("), QStringLiteral("127.0.0.4:5961")),
                   source(QStringLiteral("A (B) (C)"), QStringLiteral("127.0.0.5:1")),
                   source(QStringLiteral("X (Y"), QStringLiteral("noport"))},
                  timing));
    QVERIFY(engine->waitForPasses(1));
    const QList<NdiDeviceRecord> list = engine->deviceList();
    QCOMPARE(list.size(), 5);
    // The name is split at its last opening parenthesis, so "A (B) (C)" gives "A (B)" and "C".
    // Without one, the whole name is the device and the company a single blank; "X (Y", which is
    // not closed, leaves the device empty.
    const QStringList companies{"MAKER", " ", "Trailing", "A (B)", "X"};
    const QStringList devices{"UNIT", "NoParen", "", "C", ""};
    // The address is the part before the port. "noport" has none and gives an empty address, but
    // the source keeps its place in the list.
    const QStringList ips{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", ""};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(list.at(i).companyName, companies.at(i));
        QCOMPARE(list.at(i).deviceName, devices.at(i));
        QCOMPARE(list.at(i).ipAddress, ips.at(i));
        QCOMPARE(list.at(i).ndiIndex, i);
        QCOMPARE(list.at(i).deviceDid, -1);
        QCOMPARE(list.at(i).bandwidth, 0);
        QCOMPARE(list.at(i).fps, 0);
        QCOMPARE(list.at(i).onlineStatus, 0);
        // The lookup has to give -1 for the fifth source although its stored address equals the
        // empty one asked for.
        QCOMPARE((*engine)->getNDIIndexByIp(ips.at(i)), i == 4 ? -1 : i);
    }
    // Every source not online is being checked.
    QCOMPARE((*engine)->checkerCount(), 5);
    // The source without an address matches no request.
    (*engine)->handleStartReceive(5, QString(), TestBandwidth);
    QVERIFY(!(*engine)->containsDid(5));
    QVERIFY((*engine)->getWaitInitList().isEmpty());
}

void TstNdiServiceHandler::firstCompanyWinsForOneAddress()
{
    QVERIFY(start({source(QStringLiteral("ZETA (ONE)"), QStringLiteral("127.0.0.2:5961")),
                   source(QStringLiteral("ALPHA (TWO)"), QStringLiteral("127.0.0.2:5962")),
                   source(QStringLiteral("ALPHA (THREE)"), QStringLiteral("127.0.0.2:5963"))}));
    QVERIFY(engine->waitForPasses(1));
    // Companies are searched in name order and not in the order reported: ALPHA comes before ZETA,
    // and within ALPHA the source TWO was listed before THREE. That gives index 1, not 0.
    QCOMPARE((*engine)->getNDIIndexByIp(QStringLiteral("127.0.0.2")), 1);
    (*engine)->handleStartReceive(3, QStringLiteral("127.0.0.2"), TestBandwidth);
    // The name is read from the runtime's call log, so it shows which source was really connected
    // and not just what the engine's tables say.
    QCOMPARE(connectedName(*scenario, lastReceiverId(*scenario)), QStringLiteral("ALPHA (TWO)"));
    QCOMPARE((*engine)->getDidByNdiIndex(1), 3);
}

void TstNdiServiceHandler::startForAKnownSource()
{
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961")),
                   source(QStringLiteral("OTHER (CAM)"), QStringLiteral("127.0.0.3:5961"))}));
    QVERIFY(engine->waitForPasses(1));
    (*engine)->handleStartReceive(5, QStringLiteral("127.0.0.3"), TestBandwidth);
    QVERIFY((*engine)->containsDid(5));
    NDIObj *receiver = (*engine)->getNDIObjLocked(5);
    QVERIFY(receiver);
    QVERIFY(receiver->isStarted());
    // receiverCreations() leaves out the receivers made for connection checks, which are in the
    // same call log.
    QCOMPARE(receiverCreations(*scenario).size(), 1);
    QCOMPARE(connectedName(*scenario, lastReceiverId(*scenario)), QStringLiteral("OTHER (CAM)"));
    QCOMPARE((*engine)->getDidByNdiIndex(1), 5);
    QCOMPARE((*engine)->getDidByNdiIndex(0), -1);
    QVERIFY((*engine)->getWaitInitList().isEmpty());
    QCOMPARE((*engine)->getExtraIpSet(), QSet<QString>{QStringLiteral("127.0.0.3")});
    // The address joins the extra ones even though its source is already listed, so the next tick
    // builds a new finder.
    QVERIFY((*engine)->isFindSettingsChanged());
    QCOMPARE(
        logs->levelOf(QStringLiteral("NDIServiceHandler::initNDIObj mapDid_NdiIdx insert ; did 5 ndi 1")), 7);
    // Its frames reach the engine's signal.
    QSignalSpy video(engine->get(), &NDIServiceHandler::emitGetVideoData);
    QTRY_VERIFY_WITH_TIMEOUT(!video.isEmpty(), 10000);
    // The signal carries the did and the receiver's serial number, the pair by which the server
    // tells a present receiver from an earlier one.
    QCOMPARE(video.first().at(0).toInt(), 5);
    QCOMPARE(video.first().at(1).toInt(), receiver->getUid());
}

void TstNdiServiceHandler::twoWaitingRequestsStartTheFirstOnly()
{
    // The finder never sees the source by itself: the reports of it are
    // handed to the engine here, one at a time.
    QVERIFY(start({source(QStringLiteral("LATE (CAM)"), QStringLiteral("127.0.0.7:5961"),
                          keys({{QStringLiteral("appearMs"), 600000}}))}));
    // The source would appear only after ten minutes, so this pass and any later one find nothing.
    QVERIFY(engine->waitForPasses(1));
    QVERIFY(engine->deviceList().isEmpty());
    (*engine)->handleStartReceive(21, QStringLiteral("127.0.0.7"), TestBandwidth);
    (*engine)->handleStartReceive(22, QStringLiteral("127.0.0.7"), TestBandwidth);
    QCOMPARE((*engine)->getWaitInitList().size(), 2);
    // A waiting did already has its receiver object, but it is not started and has made no runtime
    // receiver yet.
    QVERIFY(!(*engine)->getNDIObjLocked(21)->isStarted());
    QVERIFY(!(*engine)->getNDIObjLocked(22)->isStarted());
    QVERIFY(receiverCreations(*scenario).isEmpty());

    // One report of the source starts the first request only.
    const NdiFindPass report = NDIFinder::buildPass({NdiSource{"LATE (CAM)", "127.0.0.7:5961"}});
    (*engine)->handleSourcesChanged(report);
    QVERIFY((*engine)->getNDIObjLocked(21)->isStarted());
    QVERIFY(!(*engine)->getNDIObjLocked(22)->isStarted());
    QCOMPARE(receiverCreations(*scenario).size(), 1);
    QCOMPARE(connectedName(*scenario, lastReceiverId(*scenario)), QStringLiteral("LATE (CAM)"));
    // The second request stays in the list with its did and bandwidth unchanged, ready for the
    // next report.
    const QList<NDISourceInfo> waiting = (*engine)->getWaitInitList();
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.first().deviceDid, 22);
    QCOMPARE(waiting.first().bandwidth, TestBandwidth);
    QCOMPARE((*engine)->getDidByNdiIndex(0), 21);
    // A missing key would give 0 here, so -1 shows that did 22 has an entry which is bound to no
    // source yet.
    QCOMPARE((*engine)->getDidIndexMap().value(22), -1);
    // The next report of it starts the second.
    (*engine)->handleSourcesChanged(report);
    QVERIFY((*engine)->getNDIObjLocked(22)->isStarted());
    QVERIFY((*engine)->getWaitInitList().isEmpty());
    QCOMPARE(receiverCreations(*scenario).size(), 2);
}

void TstNdiServiceHandler::startForADidThatHasAReceiver()
{
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961")),
                   source(QStringLiteral("LATE (CAM)"), QStringLiteral("127.0.0.8:5961"),
                          keys({{QStringLiteral("appearMs"), 500}}))}));
    QVERIFY(engine->waitForPasses(1));
    (*engine)->handleStartReceive(5, QStringLiteral("127.0.0.2"), TestBandwidth);
    NDIObj *receiver = (*engine)->getNDIObjLocked(5);
    QVERIFY(receiver);

    (*engine)->handleStartReceive(5, QStringLiteral("127.0.0.2"), TestBandwidth);
    // Repeating the request is logged and leaves the running receiver alone; no waiting entry is
    // made, since the source is known (index 0).
    QCOMPARE(logs->levelOf(
                 QStringLiteral("NDIServiceHandler::initNDIObj NDI object already exist ; ndiIndex =  0")),
             2);
    QVERIFY((*engine)->getWaitInitList().isEmpty());
    // An unknown address still leaves a waiting request.
    (*engine)->handleStartReceive(5, QStringLiteral("127.0.0.8"), TestBandwidth);
    QCOMPARE(logs->matching(QStringLiteral("NDI object already exist ; ndiIndex =  -1")).size(), 1);
    QCOMPARE((*engine)->getWaitInitList().size(), 1);
    // The same object and still one creation: the request for another address has not replaced the
    // receiver.
    QCOMPARE((*engine)->getNDIObjLocked(5), receiver);
    QCOMPARE(receiverCreations(*scenario).size(), 1);

    // When its source comes, the request goes and starts nothing; did 5 stays
    // with the source it receives.
    QVERIFY(engine->tickUntil([&] { return engine->deviceList().size() == 2; }));
    QVERIFY((*engine)->getWaitInitList().isEmpty());
    QCOMPARE(receiverCreations(*scenario).size(), 1);
    QCOMPARE((*engine)->getNDIObjLocked(5), receiver);
    // The new source gets index 1, but did 5 stays bound to index 0 and no did is bound to the
    // newcomer.
    QCOMPARE((*engine)->getDidIndexMap(), (QMap<int, int>{{5, 0}}));
    QCOMPARE((*engine)->getDidByNdiIndex(1), -1);
}

void TstNdiServiceHandler::stoppingAWaitingDidDropsItsRequest()
{
    QVERIFY(start({source(QStringLiteral("LATE (CAM)"), QStringLiteral("127.0.0.9:5961"),
                          keys({{QStringLiteral("appearMs"), 500}}))}));
    QVERIFY(engine->waitForPasses(1));
    (*engine)->handleStartReceive(30, QStringLiteral("127.0.0.9"), TestBandwidth);
    QVERIFY((*engine)->containsDid(30));
    (*engine)->stopReceive(30);
    QVERIFY(!(*engine)->containsDid(30));
    QVERIFY(!(*engine)->getDidIndexMap().contains(30));
    // The stop removes the receiver and the binding but leaves the request in the list. It is
    // cleared when its source is next reported, so its presence here is expected.
    QCOMPARE((*engine)->getWaitInitList().size(), 1);

    QVERIFY(engine->tickUntil([&] { return engine->deviceList().size() == 1; }));
    QVERIFY((*engine)->getWaitInitList().isEmpty());
    QVERIFY(!(*engine)->containsDid(30));
    // A request whose did has no receiver any more must not make one; otherwise a stopped did
    // would come back to life when its camera appears.
    QVERIFY(receiverCreations(*scenario).isEmpty());
    QVERIFY(!logs->matching(QStringLiteral("waiting did 30 has no receiver to start, dropped")).isEmpty());
}

void TstNdiServiceHandler::badStartAddresses_data()
{
    QTest::addColumn<QString>("ip");
    // The finder takes its extra addresses as one text joined by commas, so a value with a comma
    // would slip in as two.
    QTest::newRow("two addresses") << "127.0.0.2,10.0.0.9";
    QTest::newRow("empty") << "";
    QTest::newRow("host name") << "host";
    QTest::newRow("short form") << "127.1";
    QTest::newRow("leading blank") << " 127.0.0.2";
    // Some parsers read a leading zero as octal, and the text would not equal the address in the
    // device list.
    QTest::newRow("leading zero") << "127.0.0.02";
    QTest::newRow("out of range") << "256.0.0.1";
    QTest::newRow("IPv6") << "::1";
    // Sources are reported with a port, but requests and the device list use the bare address.
    QTest::newRow("with port") << "127.0.0.2:5961";
}

void TstNdiServiceHandler::badStartAddresses()
{
    QFETCH(QString, ip);
    NDIServiceHandler::Timing timing = quickTiming();
    // Each of the nine rows starts an engine of its own; five waits of 10 ms keep a pass near 50
    // ms.
    timing.findWaitMs = 10;
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}, timing));
    QVERIFY(engine->waitForPasses(1));
    QVERIFY(!NDIServiceHandler::isAcceptedIp(ip));
    (*engine)->handleStartReceive(40, ip, TestBandwidth);
    QCOMPARE(
        logs->levelOf(QStringLiteral("NDIServiceHandler::handleStartReceive ; did 40 ; IPAddress [%1] is not "
                                     "an IPv4 address, request refused")
                          .arg(ip)),
        2);
    // The engine's own operations refuse it as well.
    (*engine)->initNDIObj(0, ip, 41, TestBandwidth);
    (*engine)->addWaitInitList(-1, ip, 42, TestBandwidth);
    (*engine)->addExtraIp(ip);
    // Each operation has its own check and its own error line, so a caller that goes past
    // handleStartReceive() cannot bring in a bad address either.
    QCOMPARE(logs->levelOf(QStringLiteral("NDIServiceHandler::initNDIObj ; did 41 ; IPAddress [%1]").arg(ip)),
             2);
    QCOMPARE(
        logs->levelOf(QStringLiteral("NDIServiceHandler::addWaitInitList ; did 42 ; IPAddress [%1]").arg(ip)),
        2);
    QVERIFY(!(*engine)->containsDid(40));
    QVERIFY(!(*engine)->containsDid(41));
    QVERIFY((*engine)->getWaitInitList().isEmpty());
    QVERIFY((*engine)->getExtraIpSet().isEmpty());
    QVERIFY(!(*engine)->isFindSettingsChanged());
    QVERIFY(receiverCreations(*scenario).isEmpty());
    // The next tick keeps the finder.
    QVERIFY(engine->tick());
    // Refused addresses left the settings flag down, so the tick reuses the first finder and the
    // count stays at 1.
    QCOMPARE(scenario->calls(QStringLiteral("find_create_v2")).size(), 1);
}

void TstNdiServiceHandler::finderRebuiltForGroupsAndNewAddresses()
{
    // Found only by a finder of group "news" that looks at 127.0.0.9 as well.
    QVERIFY(start({source(QStringLiteral("EXTRA (CAM)"), QStringLiteral("127.0.0.9:5961"),
                          keys({{QStringLiteral("extraIpOnly"), true},
                                {QStringLiteral("groups"), QJsonArray{QStringLiteral("news")}}}))}));
    // The first finder has neither the group nor the address, so the source stays hidden although
    // it exists.
    QVERIFY(engine->waitForPasses(1));
    QVERIFY(engine->deviceList().isEmpty());

    // Type 16: the next tick builds a finder with the group texts.
    (*engine)->setNDIGroupInfoList({NDIGroupInfo{1, QStringLiteral("studio"), QString()},
                                    NDIGroupInfo{2, QStringLiteral("news"), QStringLiteral("kept, unused")}});
    QVERIFY((*engine)->isFindSettingsChanged());
    QVERIFY(engine->tick());
    QVector<QJsonObject> finders = scenario->calls(QStringLiteral("find_create_v2"));
    QCOMPARE(finders.size(), 2);
    // Only the group names go to the finder, joined by commas in list order. The source is still
    // not found, because its address is missing.
    QCOMPARE(finderTexts(finders.last()), (QStringList{"studio,news", ""}));
    QVERIFY(engine->deviceList().isEmpty());

    // Type 17 alone: the finder stays.
    (*engine)->editNDIGroupInfo(0, NDIGroupInfo{3, QStringLiteral("sport"), QString()});
    // The edit changes the stored list but not the flag. "sport" therefore reaches the runtime
    // only when something else causes a rebuild, as the start request below does.
    QVERIFY(!(*engine)->isFindSettingsChanged());
    QVERIFY(engine->tick());
    QCOMPARE(scenario->calls(QStringLiteral("find_create_v2")).size(), 2);

    // A start request with a new address: rebuilt with both texts, and the
    // source that only that address reveals starts the waiting did.
    (*engine)->handleStartReceive(50, QStringLiteral("127.0.0.9"), TestBandwidth);
    QVERIFY((*engine)->isFindSettingsChanged());
    QVERIFY(engine->tick());
    finders = scenario->calls(QStringLiteral("find_create_v2"));
    QCOMPARE(finders.size(), 3);
    // The third finder carries the group edited in earlier together with the new address, so one
    // rebuild brings both up to date.
    QCOMPARE(finderTexts(finders.last()), (QStringList{"studio,news,sport", "127.0.0.9"}));
    QCOMPARE((*engine)->getGroupText(), QStringLiteral("studio,news,sport"));
    QCOMPARE((*engine)->getExtraIpText(), QStringLiteral("127.0.0.9"));
    QCOMPARE(engine->deviceList().size(), 1);
    // The did was waiting; the pass of this same tick lists the source and starts its receiver.
    QVERIFY((*engine)->getNDIObjLocked(50)->isStarted());
    QCOMPARE(connectedName(*scenario, lastReceiverId(*scenario)), QStringLiteral("EXTRA (CAM)"));

    // The same address again changes nothing; a second one is added.
    (*engine)->addExtraIp(QStringLiteral("127.0.0.9"));
    QVERIFY(!(*engine)->isFindSettingsChanged());
    (*engine)->addExtraIp(QStringLiteral("127.0.0.10"));
    QVERIFY(engine->tick());
    finders = scenario->calls(QStringLiteral("find_create_v2"));
    QCOMPARE(finders.size(), 4);
    QCOMPARE(finderTexts(finders.last()).at(1), QStringLiteral("127.0.0.10,127.0.0.9"));
}

void TstNdiServiceHandler::editGroups_data()
{
    using Groups = QList<NDIGroupInfo>;
    QTest::addColumn<int>("editType");
    QTest::addColumn<NDIGroupInfo>("group");
    QTest::addColumn<Groups>("expected");
    // Entries b and c share uid 2 on purpose, so that the change and remove rows show that only
    // the first match is touched. editGroups() has to set up the same three.
    const NDIGroupInfo a{1, QStringLiteral("a"), QStringLiteral("ra")};
    const NDIGroupInfo b{2, QStringLiteral("b"), QString()};
    const NDIGroupInfo c{2, QStringLiteral("c"), QString()};
    const NDIGroupInfo renamed{2, QStringLiteral("B2"), QStringLiteral("new")};
    const NDIGroupInfo added{7, QStringLiteral("new"), QString()};
    QTest::newRow("0 appends") << 0 << added << Groups{a, b, c, added};
    QTest::newRow("0 appends an existing uid too") << 0 << b << Groups{a, b, c, b};
    // The whole entry is replaced, name and remark alike, and it keeps its place in the list.
    QTest::newRow("1 changes the first with the uid") << 1 << renamed << Groups{a, renamed, c};
    QTest::newRow("1 with an unknown uid") << 1 << added << Groups{a, b, c};
    // Removing goes by the uid alone; the other fields are empty and b goes all the same.
    QTest::newRow("2 removes the first with the uid")
        << 2 << NDIGroupInfo{2, QString(), QString()} << Groups{a, c};
    QTest::newRow("2 with an unknown uid") << 2 << added << Groups{a, b, c};
    // Edit types other than 0, 1 and 2 leave the list as it is, even when the uid matches.
    QTest::newRow("3 changes nothing") << 3 << renamed << Groups{a, b, c};
    QTest::newRow("-1 changes nothing") << -1 << renamed << Groups{a, b, c};
}

void TstNdiServiceHandler::editGroups()
{
    using Groups = QList<NDIGroupInfo>;
    QFETCH(int, editType);
    QFETCH(NDIGroupInfo, group);
    QFETCH(Groups, expected);
    NDIServiceHandler::Timing timing = quickTiming();
    timing.findWaitMs = 10;
    QVERIFY(start({}, timing));
    QVERIFY(engine->waitForPasses(1));
    (*engine)->setNDIGroupInfoList({NDIGroupInfo{1, QStringLiteral("a"), QStringLiteral("ra")},
                                    NDIGroupInfo{2, QStringLiteral("b"), QString()},
                                    NDIGroupInfo{2, QStringLiteral("c"), QString()}});
    // Setting the list raised the flag; this tick uses it up, so the check at the end is about the
    // edit alone.
    QVERIFY(engine->tick());
    QVERIFY(!(*engine)->isFindSettingsChanged());
    (*engine)->editNDIGroupInfo(editType, group);
    QCOMPARE((*engine)->getNDIGroupInfoList(), expected);
    QVERIFY(!(*engine)->isFindSettingsChanged());
}

void TstNdiServiceHandler::checksReportOnlineAndOffline()
{
    NDIServiceHandler::Timing timing = quickTiming();
    // The limit lies between the two sources: the slow one connects after 300 ms and is found
    // online, the dead one runs into the 800 ms and is reported offline.
    timing.check.checkTimeoutMs = 800;
    QVERIFY(start({source(QStringLiteral("SLOW (CAM)"), QStringLiteral("127.0.0.2:5961"),
                          keys({{QStringLiteral("connectDelayMs"), 300}})),
                   source(QStringLiteral("DEAD (CAM)"), QStringLiteral("127.0.0.3:5961"),
                          keys({{QStringLiteral("neverConnects"), true}}))},
                  timing));
    QVERIFY(engine->waitForPasses(1));
    QCOMPARE((*engine)->checkerCount(), 2);
    // A did bound to the dead source: its result is announced.
    (*engine)->handleStartReceive(60, QStringLiteral("127.0.0.3"), TestBandwidth);
    QTRY_COMPARE_WITH_TIMEOUT((*engine)->checkerCount(), 0, 10000);
    // One update for two results: the slow source has no did, so only did 60 is told. It is told
    // although the status was 0 before and still is.
    QTRY_COMPARE_WITH_TIMEOUT(engine->statusUpdates.size(), 1, 10000);
    QList<NdiDeviceRecord> list = engine->deviceList();
    QCOMPARE(list.at(0).onlineStatus, 1);
    QCOMPARE(list.at(1).onlineStatus, 0);
    QCOMPARE(engine->statusUpdates.first().first, 60);
    const NdiDeviceRecord notice = NdiMessageBody::decodeDevice(engine->statusUpdates.first().second);
    QCOMPARE(notice.ndiFullName, QStringLiteral("DEAD (CAM)"));
    QCOMPARE(notice.deviceDid, 60);
    QCOMPARE(notice.ndiIndex, 1);
    QCOMPARE(notice.onlineStatus, 0);
    // The next pass checks neither: the slow one is online (it stays so
    // until a check says otherwise), the dead one is being received.
    const int checks =
        scenario->calls(QStringLiteral("recv_create_v3")).size() - receiverCreations(*scenario).size();
    QVERIFY(engine->tick());
    QCOMPARE((*engine)->checkerCount(), 0);
    QCOMPARE(scenario->calls(QStringLiteral("recv_create_v3")).size() - receiverCreations(*scenario).size(),
             checks);
    list = engine->deviceList();
    QCOMPARE(list.at(0).onlineStatus, 1);
    QCOMPARE(list.at(1).onlineStatus, 0);
    QCOMPARE(engine->statusUpdates.size(), 1);
    // Once its receiver has gone, the dead one is checked again; the result
    // is not announced, since no did is bound to it any more.
    (*engine)->stopReceive(60);
    QVERIFY(engine->tick());
    // With did 60 gone the source is neither online nor received, which makes it due for a check
    // again.
    QCOMPARE((*engine)->checkerCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT((*engine)->checkerCount(), 0, 10000);
    QCOMPARE(engine->statusUpdates.size(), 1);
}

void TstNdiServiceHandler::checkResultFollowsTheName()
{
    NDIServiceHandler::Timing timing = quickTiming();
    // The engine's own checks cannot time out within the test and mix an offline result into those
    // handed in below.
    timing.check.checkTimeoutMs = 600000;
    QVERIFY(start({source(QStringLiteral("ONE (CAM)"), QStringLiteral("127.0.0.2:5961")),
                   source(QStringLiteral("TWO (CAM)"), QStringLiteral("127.0.0.3:5961"))},
                  timing));
    QVERIFY(engine->waitForPasses(1));
    (*engine)->handleStartReceive(70, QStringLiteral("127.0.0.3"), TestBandwidth);

    // A result whose index now belongs to another source goes by the name.
    (*engine)->handleCheckResult(true, 0, QStringLiteral("TWO (CAM)"));
    QList<NdiDeviceRecord> list = engine->deviceList();
    // The result came with index 0, which is now ONE, but with the name TWO. The name decides, so
    // index 1 goes online and index 0 stays as it was.
    QCOMPARE(list.at(0).onlineStatus, 0);
    QCOMPARE(list.at(1).onlineStatus, 1);
    // The table by company holds a status of its own for each source and has to follow the device
    // list.
    for (const NDISourceInfo &entry : (*engine)->getCompanyDeviceMap().value(QStringLiteral("TWO")))
        QCOMPARE(entry.onlineStatus, 1);
    QCOMPARE(engine->statusUpdates.size(), 1);
    QCOMPARE(engine->statusUpdates.first().first, 70);
    QCOMPARE(NdiMessageBody::decodeDevice(engine->statusUpdates.first().second).ndiIndex, 1);

    // A source no longer found: dropped, nothing changes.
    (*engine)->handleCheckResult(true, 1, QStringLiteral("GONE (CAM)"));
    (*engine)->handleCheckResult(true, 7, QStringLiteral("GONE (CAM)"));
    // Two cases leave the list untouched: an index that exists but has another name, and an index
    // past the end (7 of 2).
    QCOMPARE(engine->deviceList(), list);
    QCOMPARE(engine->statusUpdates.size(), 1);
    QCOMPARE(
        logs->levelOf(QStringLiteral("NDIServiceHandler::handleCheckResult ; GONE (CAM) is no longer among "
                                     "the sources, result dropped")),
        7);
    // A source without a did: stored, not announced.
    (*engine)->handleCheckResult(true, 0, QStringLiteral("ONE (CAM)"));
    QCOMPARE(engine->deviceList().at(0).onlineStatus, 1);
    QCOMPARE(engine->statusUpdates.size(), 1);
}

void TstNdiServiceHandler::renumberingKeepsEveryDidsStatus()
{
    // The first source goes after the dids are bound; the other two move up.
    // Checks of 2.5 s span the renumbering.
    NDIServiceHandler::Timing timing = quickTiming();
    // The first source vanishes after 700 ms, so checks begun with the old numbers are still
    // running when the list is renumbered.
    timing.check.checkTimeoutMs = 2500;
    QVERIFY(start({source(QStringLiteral("FIRST (GONE)"), QStringLiteral("127.0.0.2:5961"),
                          keys({{QStringLiteral("vanishMs"), 700}})),
                   source(QStringLiteral("SECOND (DEAD)"), QStringLiteral("127.0.0.3:5961"),
                          keys({{QStringLiteral("neverConnects"), true}})),
                   source(QStringLiteral("THIRD (LIVE)"), QStringLiteral("127.0.0.4:5961"))},
                  timing));
    QVERIFY(engine->waitForPasses(1));
    QCOMPARE(engine->deviceList().size(), 3);
    (*engine)->handleStartReceive(11, QStringLiteral("127.0.0.3"), TestBandwidth);
    (*engine)->handleStartReceive(12, QStringLiteral("127.0.0.4"), TestBandwidth);
    QCOMPARE((*engine)->getDidIndexMap(), (QMap<int, int>{{11, 1}, {12, 2}}));
    // The frames have to arrive before the list shrinks, since the third source's online status
    // below rests on them.
    QTRY_COMPARE_WITH_TIMEOUT((*engine)->getNDIObjLocked(12)->getFramesArriving(), 1, 10000);

    QVERIFY(engine->tickUntil([&] { return engine->deviceList().size() == 2; }));
    // The bindings follow the sources, not the numbers: did 11 goes from 1 to 0 and did 12 from 2
    // to 1.
    QCOMPARE((*engine)->getDidIndexMap(), (QMap<int, int>{{11, 0}, {12, 1}}));
    QCOMPARE((*engine)->getDidByNdiIndex(0), 11);
    QCOMPARE((*engine)->getDidByNdiIndex(1), 12);
    QList<NdiDeviceRecord> list = engine->deviceList();
    QCOMPARE(list.at(0).ndiFullName, QStringLiteral("SECOND (DEAD)"));
    QCOMPARE(list.at(1).ndiFullName, QStringLiteral("THIRD (LIVE)"));
    // The received live source is online from its frames.
    QCOMPARE(list.at(1).onlineStatus, 1);

    // Every check of the first pass has reported (or was dropped).
    QTRY_COMPARE_WITH_TIMEOUT((*engine)->checkerCount(), 0, 15000);
    // The live source's update may come first: wait for the dead one's.
    const auto deadReported = [&] {
        for (const auto &update : qAsConst(engine->statusUpdates)) {
            if (update.first == 11)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(deadReported(), 10000);
    // Each update must name the source its did asked for, whichever index that source had when its
    // check began.
    const QMap<int, QString> sourceOfDid{{11, QStringLiteral("SECOND (DEAD)")},
                                         {12, QStringLiteral("THIRD (LIVE)")}};
    bool sawDead = false;
    for (const auto &update : qAsConst(engine->statusUpdates)) {
        const NdiDeviceRecord record = NdiMessageBody::decodeDevice(update.second);
        QCOMPARE(record.ndiFullName, sourceOfDid.value(update.first));
        QCOMPARE(record.deviceDid, update.first);
        if (update.first == 11) {
            sawDead = true;
            QCOMPARE(record.onlineStatus, 0);
            // The update carries the new index 0 and not the 1 the check was started with.
            QCOMPARE(record.ndiIndex, 0);
        } else {
            QCOMPARE(record.onlineStatus, 1);
        }
    }
    // Without this, the loop would also pass if no update for the dead source had come.
    QVERIFY(sawDead);
    list = engine->deviceList();
    QCOMPARE(list.at(0).onlineStatus, 0);
    QCOMPARE(list.at(1).onlineStatus, 1);
}

void TstNdiServiceHandler::receivedSourceIsListedOnline()
{
    NDIServiceHandler::Timing timing = quickTiming();
    timing.check.checkTimeoutMs = 100;
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"),
                          keys({{QStringLiteral("connectDelayMs"), 50}}))},
                  timing));
    QVERIFY(engine->waitForPasses(1));
    (*engine)->handleStartReceive(80, QStringLiteral("127.0.0.2"), TestBandwidth);
    QTRY_COMPARE_WITH_TIMEOUT((*engine)->getNDIObjLocked(80)->getFramesArriving(), 1, 10000);
    // The first pass's check has to be over before checks are counted, so that a rise later could
    // only come from a new one.
    QTRY_COMPARE_WITH_TIMEOUT((*engine)->checkerCount(), 0, 10000);
    const int checks =
        scenario->calls(QStringLiteral("recv_create_v3")).size() - receiverCreations(*scenario).size();

    QVERIFY(engine->tick());
    QCOMPARE(engine->deviceList().at(0).onlineStatus, 1);
    // The status won from the frames must stand in both tables, not only in the list sent to
    // clients.
    QCOMPARE((*engine)->getCompanyDeviceMap().value(QStringLiteral("MAKER")).first().onlineStatus, 1);
    // Online from its frames: no check.
    QCOMPARE((*engine)->checkerCount(), 0);
    QCOMPARE(scenario->calls(QStringLiteral("recv_create_v3")).size() - receiverCreations(*scenario).size(),
             checks);
}

void TstNdiServiceHandler::receiversLearnWhatIsListed()
{
    // Two cameras of one host; the received one goes. A receiver that lost its
    // connection goes back only to a source of its own name.
    QVERIFY(start({source(QStringLiteral("HOST (ONE)"), QStringLiteral("127.0.0.2:5961"),
                          keys({{QStringLiteral("vanishMs"), 1500}})),
                   source(QStringLiteral("HOST (TWO)"), QStringLiteral("127.0.0.2:5962"))}));
    QVERIFY(engine->waitForPasses(1));
    (*engine)->handleStartReceive(85, QStringLiteral("127.0.0.2"), TestBandwidth,
                                  QStringLiteral("HOST (ONE)"));
    // A QPointer, because the receiver may end and delete itself once its source is gone; the wait
    // below takes that as well.
    QPointer<NDIObj> receiver = (*engine)->getNDIObjLocked(85);
    QVERIFY(receiver);
    QTRY_COMPARE_WITH_TIMEOUT(receiver->getFramesArriving(), 1, 10000);
    QVERIFY(receiver->isSourceListed());
    QVERIFY(engine->tickUntil([&] { return engine->deviceList().size() == 1; }));
    // The news of the new list need not have reached the receiver when the tick returns, so this
    // is polled.
    QTRY_VERIFY_WITH_TIMEOUT(!receiver || !receiver->isSourceListed(), 10000);
    // Each connect call this receiver made is checked, the first and those after the loss alike;
    // none may name HOST (TWO).
    for (const QJsonObject &line : scenario->calls(QStringLiteral("recv_connect"))) {
        if (line.value(QStringLiteral("recv")).toInt() == lastReceiverId(*scenario))
            QCOMPARE(line.value(QStringLiteral("values")).toArray().at(0).toString(),
                     QStringLiteral("HOST (ONE)"));
    }
}

void TstNdiServiceHandler::endedReceiverIsUnbound()
{
    // A frame without pixels ends the receiver's loop, and it deletes itself.
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"),
                          keys({{QStringLiteral("badFrameAfterFrames"), 2}}))}));
    QVERIFY(engine->waitForPasses(1));
    // The spy is set before the start, because the failure comes after two frames and could
    // otherwise be missed.
    QSignalSpy failed(engine->get(), &NDIServiceHandler::emitNDIRunFail);
    (*engine)->handleStartReceive(90, QStringLiteral("127.0.0.2"), TestBandwidth);
    QPointer<NDIObj> receiver = (*engine)->getNDIObjLocked(90);
    QVERIFY(receiver);
    // The pointer turns null by itself when the receiver is deleted; nothing in the test stops it.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.isNull(), 10000);
    QVERIFY(!failed.isEmpty());
    QCOMPARE(failed.last().at(0).toInt(), 90);
    QCOMPARE(failed.last().at(1).toInt(), 4);
    // The engine gives the did up without a call to stopReceive(), so the object that is gone
    // cannot be reached through it.
    QVERIFY(!(*engine)->containsDid(90));
    QVERIFY(!(*engine)->getNDIObjLocked(90));
    QVERIFY(engine->tick());
    // After the next pass no binding to the old source is left, and index 0 belongs to no did.
    QVERIFY((*engine)->getDidIndexMap().isEmpty());
    QCOMPARE((*engine)->getDidByNdiIndex(0), -1);
    // The did can be started again.
    (*engine)->handleStartReceive(90, QStringLiteral("127.0.0.2"), TestBandwidth);
    QVERIFY((*engine)->containsDid(90));
    // One creation for the receiver that failed and one for the new start under the same did.
    QCOMPARE(receiverCreations(*scenario).size(), 2);
}

void TstNdiServiceHandler::audioForwardingAndInfo()
{
    const QJsonObject audio = keys({{QStringLiteral("rate"), 48000}, {QStringLiteral("samples"), 480}});
    QVERIFY(start({source(QStringLiteral("ONE (CAM)"), QStringLiteral("127.0.0.2:5961"), audio),
                   source(QStringLiteral("TWO (CAM)"), QStringLiteral("127.0.0.3:5961"), audio),
                   source(QStringLiteral("LATE (CAM)"), QStringLiteral("127.0.0.4:5961"),
                          keys({{QStringLiteral("appearMs"), 600000}}))}));
    QVERIFY(engine->waitForPasses(1));
    QSignalSpy info(engine->get(), &NDIServiceHandler::emitGetAudioInfo);
    QSignalSpy data(engine->get(), &NDIServiceHandler::emitGetAudioData);
    (*engine)->handleStartReceive(61, QStringLiteral("127.0.0.2"), TestBandwidth);
    (*engine)->handleStartReceive(62, QStringLiteral("127.0.0.3"), TestBandwidth);
    (*engine)->handleStartReceive(63, QStringLiteral("127.0.0.4"), TestBandwidth);
    // Plain pointers will do here: neither did is stopped or started again before the test ends.
    NDIObj *one = (*engine)->getNDIObjLocked(61);
    NDIObj *two = (*engine)->getNDIObjLocked(62);
    // Nothing forwarded yet: a format of zeros; no receiver or no audio part: "".
    const QString zeros =
        QStringLiteral("{\"AudioNoChannel\":\"0\",\"AudioNoSample\":\"0\",\"AudioSampleRate\":\"0\"}");
    QCOMPARE((*engine)->getAudioInfoJson(61), zeros);
    QCOMPARE((*engine)->getAudioInfoJson(62), zeros);
    QCOMPARE((*engine)->getAudioInfoJson(99), QString());
    // Did 63 has a receiver, but its source is ten minutes away, so it was not started and has no
    // audio part. Its answer is the same as for did 99, which has no receiver at all.
    QCOMPARE((*engine)->getAudioInfoJson(63), QString());

    (*engine)->handleAudioPlayControl(62, true);
    // Forwarding is on for one did at most. Switching 62 on must leave 61 off, and switching 61 on
    // later must switch 62 off.
    QVERIFY(!one->isAudioPlay());
    QVERIFY(two->isAudioPlay());
    // The flag has to reach the audio part too, not only the receiver that owns it.
    QVERIFY(two->audioReceiver()->isAudioPlay());
    // Forwarded blocks and the format reach the engine's signals, with the did.
    QTRY_VERIFY_WITH_TIMEOUT(!info.isEmpty() && !data.isEmpty(), 10000);
    // Did 61 receives sound as well but is not played, so the first signals must come from 62.
    QCOMPARE(info.first().at(0).toInt(), 62);
    QCOMPARE(data.first().at(0).toInt(), 62);
    QCOMPARE(
        (*engine)->getAudioInfoJson(62),
        QStringLiteral("{\"AudioNoChannel\":\"2\",\"AudioNoSample\":\"480\",\"AudioSampleRate\":\"48000\"}"));

    (*engine)->handleAudioPlayControl(61, true);
    QVERIFY(one->isAudioPlay());
    QVERIFY(!two->isAudioPlay());
    QVERIFY(!two->audioReceiver()->isAudioPlay());

    // A did without a receiver: all off.
    (*engine)->handleAudioPlayControl(99, true);
    // Asking for an unknown did still switches the one that was playing off, so afterwards nothing
    // is forwarded.
    QVERIFY(!one->isAudioPlay());
    QVERIFY(!two->isAudioPlay());
    QCOMPARE(logs->levelOf(QStringLiteral("NDIServiceHandler::handleAudioPlayControl ; getNDIObj 99 null!")),
             2);
    (*engine)->handleAudioPlayControl(61, true);
    (*engine)->handleAudioPlayControl(61, false);
    QVERIFY(!one->isAudioPlay());
    QVERIFY(!two->isAudioPlay());
}

void TstNdiServiceHandler::shutdownDuringAPassWithCheckersRunning()
{
    // Checks that would take ten minutes, waits of 400 ms, captures of 500 ms.
    NDIServiceHandler::Timing timing = quickTiming();
    // A pass has five waits of this length, about two seconds, which leaves time to call the
    // shutdown in the middle of one.
    timing.findWaitMs = 400;
    timing.check.checkTimeoutMs = 600000;
    // A checker looks only every ten minutes, so it can end quickly only if the shutdown wakes it.
    timing.check.pollMs = 600000;
    timing.receiver.captureTimeoutMs = 500;
    QJsonArray sources{source(QStringLiteral("LIVE (CAM)"), QStringLiteral("127.0.0.2:5961"),
                              keys({{QStringLiteral("rate"), 48000}, {QStringLiteral("samples"), 480}}))};
    for (int i = 0; i < 6; ++i)
        sources.append(source(QStringLiteral("DEAD (CAM %1)").arg(i),
                              QStringLiteral("127.0.0.%1:5961").arg(10 + i),
                              keys({{QStringLiteral("neverConnects"), true}})));
    QVERIFY(start(sources, timing));
    // Longer than the kit's usual wait is allowed here, since a pass is slowed down by its 400 ms
    // waits.
    QVERIFY(engine->waitForPasses(1, 20000));
    (*engine)->handleStartReceive(100, QStringLiteral("127.0.0.2"), TestBandwidth);
    (*engine)->handleStartReceive(101, QStringLiteral("127.0.0.200"), TestBandwidth);
    QPointer<NDIObj> live = (*engine)->getNDIObjLocked(100);
    // No source has the address asked for did 101, so this receiver is waiting and was not
    // started. The shutdown has to delete that kind too.
    QPointer<NDIObj> waiting = (*engine)->getNDIObjLocked(101);
    QTRY_COMPARE_WITH_TIMEOUT(live->getFramesArriving(), 1, 10000);
    // The six dead sources keep their checkers busy. The live one may or may not have finished its
    // own, hence at least 6.
    QVERIFY((*engine)->checkerCount() >= 6);
    QTRY_VERIFY_WITH_TIMEOUT(scenario->calls(QStringLiteral("recv_connect")).size() >= 2, 10000);

    // A pass under way.
    (*engine)->searchNDIDevice();
    // The finish flag is down only while the finder works, so from here on the shutdown meets a
    // running pass.
    QTRY_VERIFY_WITH_TIMEOUT(!(*engine)->currentFinder()->isFindSrcFinish.load(), 10000);
    const int passesBefore = engine->passCount;
    QSignalSpy closing(engine->get(), &NDIServiceHandler::emitReadyToClose);
    QElapsedTimer clock;
    clock.start();
    (*engine)->readyToClose();
    const qint64 closedMs = clock.elapsed();

    QCOMPARE(closing.count(), 1);
    QVERIFY((*engine)->isClosingDown());
    QVERIFY((*engine)->finderThread()->isFinished());
    QCOMPARE((*engine)->checkerCount(), 0);
    // Both receivers are deleted by the time readyToClose() returns, so nothing is left to a later
    // event loop.
    QVERIFY(live.isNull());
    QVERIFY(waiting.isNull());
    QVERIFY(!(*engine)->getNDIObjLocked(100));
    QCOMPARE((*engine)->getAudioInfoJson(100), QString());
    // Nothing was waited out: the checks would have run for ten minutes.
    QVERIFY2(closedMs < 60000, qPrintable(QString::number(closedMs)));
    // These texts belong to the ways out that give up on a thread. None may appear, since
    // everything here can end when asked.
    QVERIFY(logs->matching(QStringLiteral("still run")).isEmpty());
    QVERIFY(logs->matching(QStringLiteral("not ended")).isEmpty());
    QVERIFY(logs->matching(QStringLiteral("terminate")).isEmpty());
    // The running pass was broken off at a stop check and did not run to its end.
    QVERIFY(!logs->matching(QStringLiteral("NDIFinder::getNDIDevice stop requested")).isEmpty());
    QCOMPARE(
        logs->levelOf(QStringLiteral("NDIServiceHandler::readyToClose finish ; workThread isRunning = 0")),
        7);
    // Every runtime receiver is gone before the engine is.
    int made = 0;
    // Counted here while the engine still exists; cleanup() counts again only after it is gone.
    for (const QJsonObject &line : scenario->calls(QStringLiteral("recv_create_v3")))
        made += line.value(QStringLiteral("values")).toArray().at(4).toBool() ? 1 : 0;
    QCOMPARE(scenario->calls(QStringLiteral("recv_destroy")).size(), made);

    // No result and no pass are taken any more.
    QTest::qWait(200);
    QCOMPARE(engine->passCount, passesBefore);
    QVERIFY(engine->statusUpdates.isEmpty());
    QVERIFY(logs->matching(QStringLiteral("NDIConnectionChecker::run index:")).size() >= 1);
    // Checks were started, but no line with a result exists, so they were broken off and did not
    // report a false offline.
    QVERIFY(logs->matching(QStringLiteral(" res:")).isEmpty());

    // The runtime closes last: after every checker and receiver went.
    engine.reset();
    const QStringList texts = logs->texts();
    // indexOf() looks for an entry equal to the whole text and gives -1 if there is none, which
    // the check below would catch.
    const int destroyAt =
        texts.indexOf(QStringLiteral("NDIServiceHandler::~NDIServiceHandler ; destroy the NDI runtime"));
    QVERIFY(destroyAt > 0);
    int gone = 0;
    for (int i = 0; i < texts.size(); ++i) {
        // Both kinds hold runtime receivers, so the end of each has to be logged before the line
        // that closes the runtime.
        const bool receiverGone = texts.at(i).startsWith(QStringLiteral("NDIObj::~NDIObj")) &&
                                  texts.at(i).endsWith(QStringLiteral(" finish"));
        if (receiverGone ||
            texts.at(i).startsWith(QStringLiteral("NDIConnectionChecker::~NDIConnectionChecker"))) {
            QVERIFY(i < destroyAt);
            ++gone;
        }
    }
    // At least the six checkers of the dead sources and the two receivers, 100 and 101. Without
    // the count, the loop would also pass if it matched no line.
    QVERIFY(gone >= 8);
    QCOMPARE(logs->levelOf(QStringLiteral("NDIServiceHandler::~NDIServiceHandler finish")), 7);
}

void TstNdiServiceHandler::finderStillRunningIsLeft()
{
    // The finder is held inside its find call (the stand-in's gate) while the
    // engine closes: it cannot have ended within the 1 ms the close waits,
    // however the threads are scheduled.
    FindGate gate(libraryPath(5));
    QVERIFY(gate.isValid());
    // Closed before the engine starts, so that its very first pass is caught.
    gate.close();
    NDIServiceHandler::Timing timing = quickTiming();
    timing.finderStopWaitMs = 1;
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}, timing));
    // One thread is now inside the find call. Only from here is it certain that the finder cannot
    // see a stop request.
    QTRY_COMPARE_WITH_TIMEOUT(gate.held(), 1, 10000);
    QVERIFY((*engine)->finderThread()->isRunning());
    QVERIFY(!(*engine)->currentFinder()->isFindSrcFinish.load());
    (*engine)->readyToClose();
    // The close reports the thread as an error and goes on; it neither waits longer nor kills it.
    QVERIFY2(logs->levelOf(
                 QStringLiteral("NDIServiceHandler::readyToClose ; the finder's thread still runs after 1 "
                                "ms ; left running")) == 2,
             qPrintable(logs->texts().join(QLatin1Char('\n'))));
    QVERIFY(logs->matching(QStringLiteral("terminate")).isEmpty());
    // Let go, it ends by itself at its next check.
    QThread *thread = (*engine)->finderThread();
    QVERIFY(thread->isRunning());
    // The gate opens and the thread ends while the engine still exists, so the finder is not
    // running when the engine is destroyed below.
    gate.open();
    QVERIFY(thread->wait(20000));
    engine.reset();
    // The runtime is closed as usual, since the late thread has ended by now.
    QCOMPARE(logs->levelOf(QStringLiteral("NDIServiceHandler::~NDIServiceHandler ; destroy the NDI runtime")),
             7);
}

void TstNdiServiceHandler::closedEngineAppliesNothing()
{
    QVERIFY(start({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}));
    QVERIFY(engine->waitForPasses(1));
    // The list holds one source, so an empty pass taken after the close would show as a count of
    // 0.
    const QString listBefore = (*engine)->getDeviceListJson();
    (*engine)->readyToClose();
    // A late pass and a late result are not taken; the last tables are still served.
    (*engine)->handleFindFinished(NDIFinder::buildPass({}));
    (*engine)->handleCheckResult(true, 0, QStringLiteral("MAKER (UNIT)"));
    QCOMPARE((*engine)->getDeviceListJson(), listBefore);
    QVERIFY(engine->statusUpdates.isEmpty());
    (*engine)->handleStartReceive(110, QStringLiteral("127.0.0.2"), TestBandwidth);
    // A start request after the close makes neither a receiver nor a waiting entry for the did.
    QVERIFY(!(*engine)->containsDid(110));
    QVERIFY(receiverCreations(*scenario).isEmpty());
    (*engine)->searchNDIDevice();
    // The tick does nothing either: the only finder is still the one of the first pass.
    QCOMPARE(scenario->calls(QStringLiteral("find_create_v2")).size(), 1);
    // A second close does nothing more.
    (*engine)->readyToClose();
    // The finish line is logged once, so readyToClose() may be called again without harm.
    QCOMPARE(logs->matching(QStringLiteral("NDIServiceHandler::readyToClose finish")).size(), 1);
}

QTEST_GUILESS_MAIN(TstNdiServiceHandler)
#include "tst_ndiservicehandler.moc"
