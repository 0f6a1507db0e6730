// Lumavex's source search: how an NDI name and URL become company, device and
// address (a table of odd names), the tables of one pass, and passes run
// against the stand-in runtime (sources that come during the waits, a pass
// that owns its copy of the sources, a sender's name logged as one line, a
// stop before and during a pass).
#include "NdiStandInKit.h"
#include "TestLogCapture.h"

#include <NDIFinder.h>
#include <NdiRuntime.h>

#include <QtTest>

using namespace NdiStandInKit;

class TstNdiFinder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void splitsNameAndUrl_data();
    void splitsNameAndUrl();
    void passTablesGroupByCompany();
    void passSeesSourcesThatComeDuringItsWaits();
    void passOwnsItsSources();
    void sourceNamesLoggedAsOneLine();
    void stopBeforeAPassEmitsNothing();
    void stopDuringAPassEndsItAtTheNextWait();

private:
    // A finder of the public group over the given sources, with waits of waitMs.
    std::unique_ptr<NDIFinder> finder(const QJsonArray &sources, int waitMs);

    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NdiRuntime> runtime;
    // One object serves all tests; finder() writes a new set of sources into it each time.
    Scenario scenario;
    // Null means there is nothing to destroy. finder() replaces the instance, so a finder from an
    // earlier call must not be used once finder() is called again.
    NDIlib_find_instance_t findInstance = nullptr;
};

void TstNdiFinder::initTestCase()
{
    // Needed before the first spy is made: QSignalSpy stores the signal's argument in a QVariant,
    // which takes a registered type.
    qRegisterMetaType<NdiFindPass>("NdiFindPass");
    logs = std::make_unique<TestLogCapture>();
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

std::unique_ptr<NDIFinder> TstNdiFinder::finder(const QJsonArray &sources, int waitMs)
{
    // The old instance goes first and the pointer is cleared at once, so the early return below
    // cannot leave a handle that the next call would destroy a second time.
    if (findInstance)
        runtime->findDestroy(findInstance);
    findInstance = nullptr;
    // The sources are written before the runtime starts. If either step fails the caller gets
    // null, which is why each test verifies the pointer before using it.
    if (!scenario.writeSources(sources) || !runtime->initialize())
        return nullptr;
    findInstance = runtime->findCreate("", "");
    // The finder gets plain pointers to the instance and the runtime; both stay with the test and
    // must outlive any pass.
    return std::make_unique<NDIFinder>(findInstance, runtime.get(), waitMs);
}

void TstNdiFinder::splitsNameAndUrl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("ip");
    // The rule behind the rows: cut at the last blank followed by an opening parenthesis. The
    // company is the text before it, the device the text after it without its final character.
    // Here "UNIT)" loses one character and gives "UNIT". The address is the URL up to its last
    // colon.
    QTest::newRow("maker and unit") << "MAKER (UNIT)"
                                    << "127.0.0.2:5961"
                                    << "MAKER"
                                    << "UNIT"
                                    << "127.0.0.2";
    // Without a cut the whole name becomes the device, and the company is one blank, not an empty
    // string.
    QTest::newRow("no parenthesis") << "NoParen"
                                    << "127.0.0.3:5961"
                                    << " "
                                    << "NoParen"
                                    << "127.0.0.3";
    // Nothing follows the cut, so there is no final character to drop and the device is empty.
    QTest::newRow("ends with the parenthesis") << "Trailing ("
                                               << "127.0.0.4:5961"
                                               << "Trailing"
                                               << ""
                                               << "127.0.0.4";
    QTest::newRow("two parentheses, the last one counts") << "A (B) (C)"
                                                          << "127.0.0.5:1"
                                                          << "A (B)"
                                                          << "C"
                                                          << "127.0.0.5";
    // The final character is dropped whatever it is: "Y" goes just as a closing parenthesis would.
    // A URL without a colon gives an empty address, not the whole text.
    QTest::newRow("no closing character left, URL without port") << "X (Y"
                                                                 << "noport"
                                                                 << "X"
                                                                 << ""
                                                                 << "";
    // The parenthesis alone is no cut, the blank before it is needed; the name is treated like one
    // without parentheses.
    QTest::newRow("parenthesis without blank") << "CAM(1)"
                                               << "127.0.0.6:80"
                                               << " "
                                               << "CAM(1)"
                                               << "127.0.0.6";
    QTest::newRow("empty name and URL") << ""
                                        << ""
                                        << " "
                                        << ""
                                        << "";
    // The cut is at position 0, so the company is empty. That is a different key from the single
    // blank used when there is no cut.
    QTest::newRow("only the opening") << " ("
                                      << ":5961"
                                      << ""
                                      << ""
                                      << "";
    // Cutting at the first colon would leave only "[" here.
    QTest::newRow("IPv6 URL, address up to the last colon") << "V6 (CAM)"
                                                            << "[::1]:5961"
                                                            << "V6"
                                                            << "CAM"
                                                            << "[::1]";
    // The last cut is before "LEFT) )". Dropping one character leaves "LEFT) " with its blank, so
    // the device text is not trimmed.
    QTest::newRow("device text kept as it stands") << "STUDIO 4 (PTZ (LEFT) )"
                                                   << "10.1.2.3:5961"
                                                   << "STUDIO 4 (PTZ"
                                                   << "LEFT) "
                                                   << "10.1.2.3";
}

void TstNdiFinder::splitsNameAndUrl()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(QString, company);
    QFETCH(QString, device);
    QFETCH(QString, ip);
    // Both start with a text that no row expects, so a row with an empty result passes only if
    // splitName() really wrote it.
    QString companyName = QStringLiteral("unset"), deviceName = QStringLiteral("unset");
    NDIFinder::splitName(name, &companyName, &deviceName);
    QCOMPARE(companyName, company);
    QCOMPARE(deviceName, device);
    QCOMPARE(NDIFinder::ipOfUrl(url), ip);

    // The same through a pass's table.
    const NdiFindPass pass = NDIFinder::buildPass({NdiSource{name.toUtf8(), url.toUtf8()}});
    QCOMPARE(pass.deviceList.size(), 1);
    const NDISourceInfo &info = pass.deviceList.first();
    QCOMPARE(info.companyName, company);
    QCOMPARE(info.deviceName, device);
    QCOMPARE(info.ipAddress, ip);
    QCOMPARE(info.ndiFullName, name);
    QCOMPARE(info.ndiIndex, 0);
    // A name and a URL tell nothing about these two, so a new pass has -1 and 0 in them.
    QCOMPARE(info.deviceDid, -1);
    QCOMPARE(info.onlineStatus, 0);
    // The map is looked up by the exact company text, the single blank included.
    QCOMPARE(pass.companyDeviceMap.value(company).size(), 1);
}

void TstNdiFinder::passTablesGroupByCompany()
{
    // The two ZETA sources are kept apart on purpose, so grouping cannot pass by merely joining
    // neighbours.
    const NdiSourceList sources{{"ZETA (ONE)", "127.0.0.2:1"},
                                {"ALPHA (TWO)", "127.0.0.3:1"},
                                {"ZETA (THREE)", "127.0.0.4:1"},
                                {"Lone", "127.0.0.5:1"}};
    const NdiFindPass pass = NDIFinder::buildPass(sources);
    QCOMPARE(pass.sources, sources);
    QCOMPARE(pass.deviceList.size(), 4);
    // ndiIndex is the position in the source list, and grouping must not renumber it.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(pass.deviceList.at(i).ndiIndex, i);
        QCOMPARE(pass.deviceList.at(i).source, sources.at(i));
    }
    // The keys come out sorted, not in the order of the sources; the blank that stands for no
    // company sorts before the letters.
    QCOMPARE(pass.companyDeviceMap.keys(), (QStringList{" ", "ALPHA", "ZETA"}));
    const QList<NDISourceInfo> zeta = pass.companyDeviceMap.value(QStringLiteral("ZETA"));
    QCOMPARE(zeta.size(), 2);
    // Within a company the order of the sources is kept, with their indexes from the whole list: 0
    // and 2, not 0 and 1.
    QCOMPARE(zeta.at(0).ndiIndex, 0);
    QCOMPARE(zeta.at(1).ndiIndex, 2);
    QCOMPARE(zeta.at(1).deviceName, QStringLiteral("THREE"));
    // No sources give an empty map, without a group for the blank company.
    QVERIFY(NDIFinder::buildPass({}).companyDeviceMap.isEmpty());
}

void TstNdiFinder::passSeesSourcesThatComeDuringItsWaits()
{
    // The second source appears after 120 ms. Five waits of 60 ms last up to 300 ms, so it is
    // missing when the pass begins and there before it ends.
    auto searching = finder({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961")),
                             source(QStringLiteral("LATE (CAM)"), QStringLiteral("127.0.0.3:5961"),
                                    {{QStringLiteral("appearMs"), 120}})},
                            60);
    QVERIFY(searching);
    QSignalSpy finished(searching.get(), &NDIFinder::emitRunFinished);
    // The messages are counted below, so those from before the pass must go.
    logs->clear();
    // A direct call runs the whole pass in this thread, so the signal is already in the spy when
    // it returns.
    searching->getNDIDevice();
    QCOMPARE(finished.count(), 1);
    QVERIFY(searching->isFindSrcFinish.load());
    const NdiFindPass pass = finished.first().first().value<NdiFindPass>();
    QCOMPARE(pass.deviceList.size(), 2);
    QCOMPARE(pass.deviceList.at(0).ndiFullName, QStringLiteral("MAKER (UNIT)"));
    QCOMPARE(pass.deviceList.at(1).ndiFullName, QStringLiteral("LATE (CAM)"));
    QCOMPARE(pass.deviceList.at(1).ipAddress, QStringLiteral("127.0.0.3"));
    // Five waits: the late source ended one of them early, the others ran out.
    const int found =
        logs->matching(QStringLiteral("NDIFinder::getNDIDevice New sources found. cnt ")).size();
    const int unchanged =
        logs->matching(QStringLiteral("NDIFinder::getNDIDevice No change to the sources found. cnt ")).size();
    // How many waits end early depends on the timing, so only one is required here. The sum below
    // is exact, because each wait logs one of the two messages.
    QVERIFY2(found >= 1, qPrintable(QString::number(found)));
    QCOMPARE(found + unchanged, NDIFinder::FindWaitTries);
    QCOMPARE(logs->levelOf(QStringLiteral("NDIFinder::getNDIDevice ; index: 1 ; name: LATE (CAM) ; ip: "
                                          "127.0.0.3:5961")),
             7);
    QCOMPARE(logs->levelOf(QStringLiteral("NDIFinder::getNDIDevice ; deviceCnt = 2 ; finish")), 7);
}

// Whoever runs a sender names it: a name with a line break in it, found
// during a wait, is logged escaped on its one line, never as a line of its own.
void TstNdiFinder::sourceNamesLoggedAsOneLine()
{
    // The text after the line break is shaped like a log entry, so an unescaped name would look
    // like a second message. The source appears after 30 ms, inside the first wait of 60 ms.
    auto searching =
        finder({source(QStringLiteral("MAKER (<b>UNIT</b>\nFATAL 12:00:00.000 Lumavex : FORGED)"),
                       QStringLiteral("127.0.0.2:5961"), {{QStringLiteral("appearMs"), 30}})},
               60);
    QVERIFY(searching);
    QSignalSpy finished(searching.get(), &NDIFinder::emitRunFinished);
    logs->clear();
    searching->getNDIDevice();
    QCOMPARE(finished.count(), 1);
    // The expected text has a backslash and the letter n where the name has a line break, while
    // the angle brackets stay as they are. Comparing the whole list also shows that there is just
    // one such line.
    QCOMPARE(
        logs->matching(QStringLiteral("NDIFinder::getNDIDevice ; index: 0 ; name: ")),
        QStringList(QStringLiteral("NDIFinder::getNDIDevice ; index: 0 ; name: MAKER (<b>UNIT</b>\\nFATAL "
                                   "12:00:00.000 Lumavex : FORGED) ; ip: 127.0.0.2:5961")));
    // Looks at every captured message, not only the one above: none may contain a real line break.
    QCOMPARE(logs->texts().filter(QStringLiteral("\n")), QStringList());
}

void TstNdiFinder::passOwnsItsSources()
{
    auto searching = finder({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}, 10);
    QVERIFY(searching);
    QSignalSpy finished(searching.get(), &NDIFinder::emitRunFinished);
    searching->getNDIDevice();
    QCOMPARE(finished.count(), 1);
    // The runtime frees the array it handed out at its next call; the pass
    // keeps its own texts (AddressSanitizer would catch a pass that did not).
    QCOMPARE(runtime->findGetCurrentSources(findInstance).size(), 1);
    // The instance goes before the pass is read, so the texts compared below cannot come from its
    // memory. The finder still holds the old handle, so no further pass may run on it.
    runtime->findDestroy(findInstance);
    // Without this the next finder() would destroy the same instance again.
    findInstance = nullptr;
    const NdiFindPass pass = finished.first().first().value<NdiFindPass>();
    QCOMPARE(pass.sources.size(), 1);
    QCOMPARE(pass.sources.first().ndiName, QByteArray("MAKER (UNIT)"));
    QCOMPARE(pass.sources.first().urlAddress, QByteArray("127.0.0.2:5961"));
    QCOMPARE(pass.deviceList.first().source, pass.sources.first());
}

void TstNdiFinder::stopBeforeAPassEmitsNothing()
{
    auto searching = finder({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}, 10);
    QVERIFY(searching);
    QSignalSpy finished(searching.get(), &NDIFinder::emitRunFinished);
    searching->stopRequested.store(true);
    // Set to false by hand, so the check at the end shows that the pass itself set it to true even
    // though it did no search.
    searching->isFindSrcFinish.store(false);
    searching->getNDIDevice();
    QCOMPARE(finished.count(), 0);
    QVERIFY(searching->isFindSrcFinish.load());
}

void TstNdiFinder::stopDuringAPassEndsItAtTheNextWait()
{
    // Waits of 400 ms; the stop comes during the first.
    auto searching = finder({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}, 400);
    QVERIFY(searching);
    // The thread is declared after the finder and has ended before either goes out of scope, so
    // the finder is not destroyed while its pass runs.
    QThread thread;
    thread.start();
    // Moved from the thread that owns it, as Qt requires, and before the call is queued, so that
    // the pass runs in the new thread.
    searching->moveToThread(&thread);
    QSignalSpy finished(searching.get(), &NDIFinder::emitRunFinished);
    logs->clear();
    // Queued, because a direct call would block this thread until the pass was over and leave no
    // chance to stop it.
    QMetaObject::invokeMethod(searching.get(), &NDIFinder::getNDIDevice, Qt::QueuedConnection);
    // False marks a pass under way. Stopping before that would only repeat
    // stopBeforeAPassEmitsNothing().
    QTRY_VERIFY_WITH_TIMEOUT(!searching->isFindSrcFinish.load(), 10000);
    searching->stopRequested.store(true);
    QTRY_VERIFY_WITH_TIMEOUT(searching->isFindSrcFinish.load(), 10000);
    thread.quit();
    // With the thread ended, nothing can add to the spy any more, so a count of 0 is final.
    QVERIFY(thread.wait(10000));
    QCOMPARE(finished.count(), 0);
    // Fewer than five waits ran.
    const int waits =
        logs->matching(QStringLiteral("NDIFinder::getNDIDevice New sources found")).size() +
        logs->matching(QStringLiteral("NDIFinder::getNDIDevice No change to the sources found")).size();
    // A full pass would log five waits, up to 5 x 400 = 2000 ms. Together with the stop message
    // below, fewer waits show that the pass was cut short and did not just finish.
    QVERIFY2(waits < NDIFinder::FindWaitTries, qPrintable(QString::number(waits)));
    QVERIFY(!logs->matching(QStringLiteral("NDIFinder::getNDIDevice stop requested ; cnt ")).isEmpty());
}

QTEST_GUILESS_MAIN(TstNdiFinder)
#include "tst_ndifinder.moc"
