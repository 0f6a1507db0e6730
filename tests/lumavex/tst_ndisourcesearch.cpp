// Lumavex's NDI engine finding sources as the maker's runtime reports them,
// in-process against the stand-in runtime: a start request names its source
// by NDI full name among several sources of one host (an address alone takes
// the first; a name no source has falls back to the address), a source is
// listed as soon as a wait of the runtime reports it (during a pass, and
// between passes while the finder watches), a request for a source that is
// not listed starts a search at once, and a source that a receiver of ours
// shows or starts is never checked (a check's receiver leaving made the
// sender drop ours).
#include "NdiEngineKit.h"
#include "TestLogCapture.h"

#include <NDIFinder.h>

#include <QtTest>

using namespace NdiStandInKit;
using namespace NdiEngineKit;

namespace {
QJsonObject keys(std::initializer_list<QPair<QString, QJsonValue>> list)
{
    QJsonObject object;
    for (const auto &pair : list)
        object.insert(pair.first, pair.second);
    return object;
}

// The texts a finder was created with: groups, then extra addresses.
QStringList finderTexts(const QJsonObject &line)
{
    const QJsonArray values = line.value(QStringLiteral("values")).toArray();
    return {values.at(1).toString(), values.at(2).toString()};
}
} // namespace

class TstNdiSourceSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void receivedSourceIsNeverChecked_data();
    void receivedSourceIsNeverChecked();
    void namedRequestsTakeTheirSources_data();
    void namedRequestsTakeTheirSources();
    void listedWhileThePassRuns();
    void listedBetweenPasses();
    void requestForAnUnlistedSourceSearchesAtOnce();

private:
    // Writes the scenario and starts an engine (its first pass under way).
    bool start(const QJsonArray &sources, const NDIServiceHandler::Timing &timing = quickTiming(),
               const QJsonObject &root = {});

    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<Scenario> scenario;
    std::unique_ptr<Engine> engine;
};

void TstNdiSourceSearch::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

void TstNdiSourceSearch::init()
{
    logs->clear();
    scenario = std::make_unique<Scenario>();
}

void TstNdiSourceSearch::cleanup()
{
    if (QTest::currentTestFailed())
        qInfo().noquote() << "the engine's log:\n" +
                                 logs->texts().mid(qMax(0, logs->texts().size() - 120)).join('\n');
    if (engine)
        engine->close();
    engine.reset();
    // Every runtime receiver (receivers and checks) was destroyed, and no
    // finder was left running.
    int made = 0;
    for (const QJsonObject &line : scenario->calls(QStringLiteral("recv_create_v3")))
        made += line.value(QStringLiteral("values")).toArray().at(4).toBool() ? 1 : 0;
    QCOMPARE(scenario->calls(QStringLiteral("recv_destroy")).size(), made);
    QVERIFY(logs->matching(QStringLiteral("left running")).isEmpty());
}

bool TstNdiSourceSearch::start(const QJsonArray &sources, const NDIServiceHandler::Timing &timing,
                               const QJsonObject &root)
{
    if (!scenario->writeSources(sources, root) || !runtime->initialize())
        return false;
    engine = std::make_unique<Engine>(timing, runtime.get());
    return true;
}

void TstNdiSourceSearch::receivedSourceIsNeverChecked_data()
{
    QTest::addColumn<int>("appearMs");
    QTest::newRow("listed when asked for") << 0;
    QTest::newRow("found while its request waits") << 400;
}

void TstNdiSourceSearch::receivedSourceIsNeverChecked()
{
    QFETCH(int, appearMs);
    // A sender that drops every receiver of ours for a minute when a receiver
    // that took its stream leaves (as a check's receiver made with the
    // runtime's defaults did), and that connects only 800 ms after asked: a
    // check of 400 ms finds it offline.
    NDIServiceHandler::Timing timing = quickTiming();
    timing.receiver.captureTimeoutMs = 5000;
    const QString name = QStringLiteral("SENDER (CAM)");
    QVERIFY(start({source(name, QStringLiteral("127.0.0.2:5961"),
                          keys({{QStringLiteral("appearMs"), appearMs},
                                {QStringLiteral("connectDelayMs"), 800},
                                {QStringLiteral("leaveStallMs"), 60000}}))},
                  timing));
    QVERIFY(engine->waitForPasses(1));
    QSignalSpy failed(engine->get(), &NDIServiceHandler::emitNDIRunFail);
    QSignalSpy video(engine->get(), &NDIServiceHandler::emitGetVideoData);
    (*engine)->handleStartReceive(70, QStringLiteral("127.0.0.2"), TestBandwidth);
    // Starting: reports and passes while no frame has come yet.
    QTRY_VERIFY_WITH_TIMEOUT((*engine)->getNDIObjLocked(70)->isStarted(), 10000);
    QVERIFY(engine->tick());
    QVERIFY(engine->tick());
    QTRY_COMPARE_WITH_TIMEOUT((*engine)->getNDIObjLocked(70)->getFramesArriving(), 1, 15000);
    QVERIFY(engine->tick());
    QTRY_COMPARE_WITH_TIMEOUT((*engine)->checkerCount(), 0, 15000);

    // From the creation of ours on, no other receiver of the source was made.
    const QVector<QJsonObject> creations = scenario->calls(QStringLiteral("recv_create_v3"));
    bool ours = false;
    for (const QJsonObject &line : creations) {
        const int bandwidth = line.value(QStringLiteral("values")).toArray().at(1).toInt();
        if (bandwidth == TestBandwidth) {
            ours = true;
            continue;
        }
        // Checks take no stream, ever.
        QCOMPARE(bandwidth, int(NDIlib_recv_bandwidth_metadata_only));
        QVERIFY2(!ours, "a source being received was checked");
    }
    QVERIFY(ours);
    // Ours goes on getting frames (a notice about once a second).
    const int notices = video.count();
    QTRY_VERIFY_WITH_TIMEOUT(video.count() >= notices + 2, 15000);
    QVERIFY(failed.isEmpty());
    QCOMPARE(engine->deviceList().first().onlineStatus, 1);
}

void TstNdiSourceSearch::namedRequestsTakeTheirSources_data()
{
    QTest::addColumn<int>("appearMs");
    // "did|address|NDI full name" and "did|the source it shows".
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("shown");
    for (int appearMs : {0, 400}) {
        const QByteArray when = appearMs == 0 ? "listed" : "waiting";
        QTest::newRow(when + ": two sources of one host, each its own")
            << appearMs << QStringList{"1|127.0.0.2|HOST (TWO)", "2|127.0.0.2|HOST (ONE)"}
            << QStringList{"1|HOST (TWO)", "2|HOST (ONE)"};
        QTest::newRow(when + ": an address alone takes its first source")
            << appearMs << QStringList{"1|127.0.0.2|"} << QStringList{"1|HOST (ONE)"};
        QTest::newRow(when + ": the name wins over an address that changed")
            << appearMs << QStringList{"1|127.0.0.3|HOST (TWO)"} << QStringList{"1|HOST (TWO)"};
        QTest::newRow(when + ": a name no source has falls back to the address after a pass's time")
            << appearMs << QStringList{"1|127.0.0.2|Renamed camera"} << QStringList{"1|HOST (ONE)"};
    }
}

void TstNdiSourceSearch::namedRequestsTakeTheirSources()
{
    QFETCH(int, appearMs);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, shown);
    const QJsonObject late = keys({{QStringLiteral("appearMs"), appearMs}});
    QVERIFY(start({source(QStringLiteral("HOST (ONE)"), QStringLiteral("127.0.0.2:5961"), late),
                   source(QStringLiteral("HOST (TWO)"), QStringLiteral("127.0.0.2:5962"),
                          keys({{QStringLiteral("appearMs"), appearMs}, {QStringLiteral("width"), 32}})),
                   source(QStringLiteral("OTHER (CAM)"), QStringLiteral("127.0.0.3:5961"), late)}));
    QVERIFY(engine->waitForPasses(1));
    for (const QString &request : requests) {
        const QStringList parts = request.split(QLatin1Char('|'));
        (*engine)->handleStartReceive(parts.at(0).toInt(), parts.at(1), TestBandwidth, parts.at(2));
    }
    QStringList connected;
    for (const QString &expected : shown) {
        const QStringList parts = expected.split(QLatin1Char('|'));
        const int did = parts.at(0).toInt();
        QTRY_VERIFY_WITH_TIMEOUT(
            (*engine)->getNDIObjLocked(did) && (*engine)->getNDIObjLocked(did)->isStarted(), 15000);
        const int index = (*engine)->getDidIndexMap().value(did, -1);
        QVERIFY(index >= 0);
        QCOMPARE((*engine)->getNdiDeviceList().at(index).ndiFullName, parts.at(1));
        connected << parts.at(1);
    }
    QVERIFY((*engine)->getWaitInitList().isEmpty());
    // What the runtime's receivers connected to.
    QStringList names;
    for (const QJsonObject &line : receiverCreations(*scenario))
        names << connectedName(*scenario, line.value(QStringLiteral("recv")).toInt());
    names.sort();
    connected.sort();
    QCOMPARE(names, connected);
    const bool fallback = requests.first().contains(QStringLiteral("Renamed"));
    QCOMPARE(!logs->matching(QStringLiteral("no source is named Renamed camera ; the first source of "
                                            "127.0.0.2 is taken"))
                  .isEmpty(),
             fallback);
}

void TstNdiSourceSearch::listedWhileThePassRuns()
{
    // Waits of 2 s as the maker's runtime has them: a pass takes 10 s, each
    // wait blocking in full while nothing changes.
    NDIServiceHandler::Timing timing = quickTiming();
    timing.findWaitMs = 2000;
    QVERIFY(start({source(QStringLiteral("LATE (CAM)"), QStringLiteral("127.0.0.4:5961"),
                          keys({{QStringLiteral("appearMs"), 400}}))},
                  timing));
    QTRY_COMPARE_WITH_TIMEOUT(engine->deviceList().size(), 1, 15000);
    // Listed while the first pass still runs: not at its end.
    QVERIFY(!(*engine)->currentFinder()->isFindSrcFinish.load());
    QVERIFY(logs->matching(QStringLiteral("NDIFinder::getNDIDevice ; deviceCnt = ")).isEmpty());
    QCOMPARE(logs->matching(QStringLiteral("NDIFinder::getNDIDevice start")).size(), 1);
    // A request for it starts at once.
    (*engine)->handleStartReceive(40, QStringLiteral("127.0.0.4"), TestBandwidth,
                                  QStringLiteral("LATE (CAM)"));
    QVERIFY((*engine)->getNDIObjLocked(40)->isStarted());
    QCOMPARE(connectedName(*scenario, lastReceiverId(*scenario)), QStringLiteral("LATE (CAM)"));
}

void TstNdiSourceSearch::listedBetweenPasses()
{
    // Passes of 150 ms, no tick for an hour, a source that comes after 3 s.
    QVERIFY(start({source(QStringLiteral("LATE (CAM)"), QStringLiteral("127.0.0.4:5961"),
                          keys({{QStringLiteral("appearMs"), 3000}}))}));
    QTRY_VERIFY_WITH_TIMEOUT(
        !logs->matching(QStringLiteral("NDIFinder::getNDIDevice ; deviceCnt = 0 ; finish")).isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(engine->deviceList().size(), 1, 15000);
    // The finder watching after its pass listed it: no second pass ran.
    QCOMPARE(logs->matching(QStringLiteral("NDIFinder::getNDIDevice start")).size(), 1);
    QCOMPARE(engine->deviceList().first().ndiFullName, QStringLiteral("LATE (CAM)"));
    // A tick now makes the finder leave its watch for a pass, one at a time.
    QVERIFY(engine->tickUntil(
        [&] { return logs->matching(QStringLiteral("NDIFinder::getNDIDevice start")).size() == 2; }));
    QVERIFY(!logs->matching(QStringLiteral("NDIFinder::watch ; left after")).isEmpty());
}

void TstNdiSourceSearch::requestForAnUnlistedSourceSearchesAtOnce()
{
    // Found only by a finder that is named its address; no tick for an hour.
    NDIServiceHandler::Timing timing = quickTiming();
    timing.findWaitMs = 200;
    QVERIFY(start({source(QStringLiteral("EXTRA (CAM)"), QStringLiteral("127.0.0.9:5961"),
                          keys({{QStringLiteral("extraIpOnly"), true}})),
                   source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))},
                  timing));
    // Asked for during the first pass.
    QTRY_COMPARE_WITH_TIMEOUT(engine->deviceList().size(), 1, 10000);
    (*engine)->handleStartReceive(55, QStringLiteral("127.0.0.9"), TestBandwidth);
    QTRY_VERIFY_WITH_TIMEOUT((*engine)->getNDIObjLocked(55)->isStarted(), 15000);
    QCOMPARE(connectedName(*scenario, lastReceiverId(*scenario)), QStringLiteral("EXTRA (CAM)"));
    const QVector<QJsonObject> finders = scenario->calls(QStringLiteral("find_create_v2"));
    QCOMPARE(finders.size(), 2);
    QCOMPARE(finderTexts(finders.last()), (QStringList{"", "127.0.0.9"}));
    // The running pass was left first: the old finder went only once it had
    // ended, and the new one began after that.
    const QStringList texts = logs->texts();
    const auto firstIndex = [&](const QString &start, int from = 0) {
        for (int i = from; i < texts.size(); ++i)
            if (texts.at(i).startsWith(start))
                return i;
        return -1;
    };
    int left = firstIndex(QStringLiteral("NDIFinder::getNDIDevice stop requested"));
    if (left < 0)
        left = firstIndex(QStringLiteral("NDIFinder::watch ; left after"));
    const int gone = firstIndex(QStringLiteral("NDIFinder::~NDIFinder"));
    const int second = firstIndex(QStringLiteral("NDIFinder::getNDIDevice start"),
                                  firstIndex(QStringLiteral("NDIFinder::getNDIDevice start")) + 1);
    QVERIFY(left >= 0 && gone > left && second > left);
    QVERIFY(logs->matching(QStringLiteral("fail to wait isFindSrcFinish")).isEmpty());
}

QTEST_GUILESS_MAIN(TstNdiSourceSearch)
#include "tst_ndisourcesearch.moc"
