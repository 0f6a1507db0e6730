// Lumavex's NDI receiver (NDIObj) against a stand-in sender that drops every
// connection soon after it came: the lines of its losses are paced (one of
// each kind a period, with the count, and every loss counted once), its
// reconnections back off while the losses go on, and the first reconnection
// after a connection that held is still made at once.
#include "NdiReceiverDropKit.h"

#include <QRegularExpression>

namespace {
// What the lines of one kind told: how many were written and the events they
// count (a line without a count is one).
struct Told
{
    int lines = 0;
    int events = 0;
    bool counted = false;
};

Told toldBy(const QStringList &lines, const QString &what)
{
    const QRegularExpression count(QStringLiteral(" ; (\\d+) %1 since the last line$").arg(what));
    Told told;
    for (const QString &line : lines) {
        ++told.lines;
        const QRegularExpressionMatch match = count.match(line);
        told.counted = told.counted || match.hasMatch();
        told.events += match.hasMatch() ? match.captured(1).toInt() : 1;
    }
    return told;
}
} // namespace

class TstNdiReceiverReconnectBackoff : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { kit.loadRuntime(); }
    void init() { kit.next(); }
    void cleanup() { kit.stop(); }
    void linesOfManyLossesArePaced();
    void reconnectionsBackOffWhileLossesGoOn();
    void firstReconnectionIsAtOnce_data();
    void firstReconnectionIsAtOnce();

private:
    NdiReceiverDropKit kit{700};
};

void TstNdiReceiverReconnectBackoff::linesOfManyLossesArePaced()
{
    // Each connection dropped 100 ms after it came (long enough for the
    // receiver to see it up on a busy machine), many times, then one that
    // holds; short back-off waits keep the losses coming fast.
    constexpr int Drops = 30;
    NDIObj::Timing timing = NdiReceiverDropKit::shortTiming();
    timing.connectionCheckMs = 10;
    timing.lossLineMs = 500;
    timing.connectionHeldMs = 300;
    timing.reconnectBackoffMs = 5;
    timing.reconnectBackoffMaxMs = 20;
    QElapsedTimer sinceStart;
    sinceStart.start();
    kit.start(QJsonObject{{QStringLiteral("dropAfterMs"), 100}, {QStringLiteral("dropConnections"), Drops}},
              timing);
    QTRY_COMPARE_WITH_TIMEOUT(kit.receiver->getReconnects(), Drops, 30000);
    kit.expectFramesGoOn();

    const QStringList lost = kit.logs->matching(
        kit.prefix() + QStringLiteral("the connection to %1 was lost").arg(NdiReceiverDropKit::name()));
    const QStringList again =
        kit.logs->matching(kit.prefix() + QStringLiteral("NDIlib_recv_connect again to %1 at %2")
                                              .arg(NdiReceiverDropKit::name(), NdiReceiverDropKit::url()));
    const QStringList framesAgain = kit.logs->matching(kit.prefix() + QStringLiteral("frames again"));
    // Read after the lines: no more periods have passed than this allows.
    const qint64 periods = sinceStart.elapsed() / timing.lossLineMs;
    qInfo() << Drops << "losses:" << lost.size() << "lost lines," << again.size() << "reconnection lines,"
            << framesAgain.size() << "frames-again lines in" << periods << "periods";
    for (const QStringList *lines : {&lost, &again, &framesAgain})
        QVERIFY2(lines->size() <= periods + 1, qPrintable(lines->join(QLatin1Char('\n'))));
    // The texts stay as they were, with the count behind them.
    for (const QString &line : lost)
        QVERIFY2(
            line.startsWith(kit.prefix() + QStringLiteral("the connection to %1 was lost ; connecting again")
                                               .arg(NdiReceiverDropKit::name())),
            qPrintable(line));
    const Told toldLost = toldBy(lost, QStringLiteral("losses"));
    const Told toldAgain = toldBy(again, QStringLiteral("reconnections"));
    const Told toldFrames = toldBy(framesAgain, QStringLiteral("recoveries"));
    // Every loss is counted once: in a lost line or in the line of the
    // connection that held, which tells what the paced lines left untold.
    const QString holds =
        kit.prefix() +
        QStringLiteral("the connection to %1 holds again after ").arg(NdiReceiverDropKit::name());
    QTRY_VERIFY_WITH_TIMEOUT(!kit.logs->matching(holds).isEmpty(), 20000);
    const QStringList held = kit.logs->matching(holds);
    QCOMPARE(held.size(), 1);
    const QRegularExpression untold(
        QStringLiteral("after %1 losses in a row( ; (\\d+) losses since the last line)?$").arg(Drops));
    const QRegularExpressionMatch untoldMatch = untold.match(held.first());
    QVERIFY2(untoldMatch.hasMatch(), qPrintable(held.first()));
    const int untoldLosses = untoldMatch.captured(2).toInt();
    QCOMPARE(toldLost.events + untoldLosses, Drops);
    QVERIFY(toldLost.counted || untoldLosses > 0);
    QVERIFY(toldAgain.events <= Drops);
    QVERIFY(toldFrames.events <= Drops);
    QCOMPARE(kit.logs->levelOf(holds), 4);
    QVERIFY(kit.codes().isEmpty());
}

void TstNdiReceiverReconnectBackoff::reconnectionsBackOffWhileLossesGoOn()
{
    // Each of the first six connections dropped 150 ms after it came: the
    // first loss is made again at once, each further one in the row after a
    // wait that doubles up to its maximum.
    constexpr int Drops = 6;
    constexpr int DropAfterMs = 150;
    NDIObj::Timing timing = NdiReceiverDropKit::shortTiming();
    timing.connectionCheckMs = 10;
    timing.captureTimeoutMs = 4000;
    timing.connectionHeldMs = 2000;
    timing.reconnectBackoffMs = 200;
    timing.reconnectBackoffMaxMs = 800;
    // Every line written, to be read here.
    timing.lossLineMs = 1;
    const QList<qint64> waits{0, 200, 400, 800, 800, 800};
    kit.start(
        QJsonObject{{QStringLiteral("dropAfterMs"), DropAfterMs}, {QStringLiteral("dropConnections"), Drops}},
        timing);
    QTRY_COMPARE_WITH_TIMEOUT(kit.receiver->getReconnects(), Drops, 30000);
    kit.expectFramesGoOn();
    QCOMPARE(kit.receiver->getReconnects(), Drops);

    // The runtime's record of the connections: the first and one after each drop.
    QList<qint64> connectedNs;
    for (const QJsonObject &call : kit.scenario->calls(QStringLiteral("recv_connect")))
        connectedNs << qint64(call.value(QStringLiteral("t")).toDouble());
    QCOMPARE(connectedNs.size(), Drops + 1);
    QList<qint64> gapsMs;
    for (int k = 0; k < Drops; ++k) {
        // The sender dropped connection k DropAfterMs after it came; the next
        // came no sooner than its wait allowed (a little slack for the
        // record's own time).
        gapsMs << (connectedNs.at(k + 1) - connectedNs.at(k)) / 1000000 - DropAfterMs;
    }
    qInfo() << "from each drop to the next connection (ms):" << gapsMs;
    for (int k = 0; k < Drops; ++k)
        QVERIFY2(
            gapsMs.at(k) >= waits.at(k) - 25,
            qPrintable(
                QStringLiteral("loss %1: %2 ms, wait %3 ms").arg(k + 1).arg(gapsMs.at(k)).arg(waits.at(k))));
    // Each wait was said with its loss, and the did never failed meanwhile.
    const QStringList lost = kit.logs->matching(
        kit.prefix() + QStringLiteral("the connection to %1 was lost").arg(NdiReceiverDropKit::name()));
    QCOMPARE(lost.size(), Drops);
    QVERIFY2(lost.first().endsWith(QLatin1String(" ; connecting again")), qPrintable(lost.first()));
    for (int k = 1; k < Drops; ++k)
        QVERIFY2(
            lost.at(k).endsWith(QStringLiteral(" ; connecting again ; waiting %1 ms first: loss %2 in a row "
                                               "of connections that did not hold")
                                    .arg(waits.at(k))
                                    .arg(k + 1)),
            qPrintable(lost.at(k)));
    QVERIFY(kit.codes().isEmpty());
    QCOMPARE(kit.receiver->getFramesArriving(), 1);
}

void TstNdiReceiverReconnectBackoff::firstReconnectionIsAtOnce_data()
{
    // The sender drops the n-th connection that long after it came; the
    // later ones stay.
    QTest::addColumn<QJsonArray>("drops");
    QTest::newRow("one drop after a connection that held") << QJsonArray{600};
    QTest::newRow("one drop soon after the connection came") << QJsonArray{100};
    QTest::newRow("a drop soon after, then one after a connection that held") << QJsonArray{100, 900};
}

void TstNdiReceiverReconnectBackoff::firstReconnectionIsAtOnce()
{
    QFETCH(QJsonArray, drops);
    // A back-off far beyond this test's waits and the capture time-out: each
    // reconnection that brings frames here, with no failure, was made
    // without one.
    NDIObj::Timing timing = NdiReceiverDropKit::shortTiming();
    timing.connectionCheckMs = 20;
    timing.connectionHeldMs = 400;
    timing.reconnectBackoffMs = 150000;
    timing.reconnectBackoffMaxMs = 150000;
    kit.start(QJsonObject{{QStringLiteral("dropEachAfterMs"), drops}}, timing);
    // Each loss is told as it comes (the first of a row, and the first after
    // a connection that held), with the wait before its reconnection. The
    // sender drops on its own schedule, so the lines come whatever the wait:
    // a back-off where none belongs shows here at once, not as a
    // reconnection missing until the test's time is up.
    const QString lostLine =
        kit.prefix() + QStringLiteral("the connection to %1 was lost").arg(NdiReceiverDropKit::name());
    QTRY_COMPARE_WITH_TIMEOUT(kit.logs->matching(lostLine).size(), drops.size(), 20000);
    for (const QString &line : kit.logs->matching(lostLine))
        QVERIFY2(line.endsWith(QLatin1String(" ; connecting again")), qPrintable(line));
    QTRY_COMPARE_WITH_TIMEOUT(kit.receiver->getReconnects(), drops.size(), 20000);
    kit.expectFramesGoOn();
    QTRY_VERIFY_WITH_TIMEOUT(!kit.logs->matching(kit.prefix() + QStringLiteral("frames again")).isEmpty(),
                             10000);
    QCOMPARE(kit.receiver->getReconnects(), drops.size());
    QCOMPARE(kit.logs->matching(lostLine).size(), drops.size());
    QVERIFY(kit.codes().isEmpty());
}

QTEST_GUILESS_MAIN(TstNdiReceiverReconnectBackoff)
#include "tst_ndireceiverreconnectbackoff.moc"
