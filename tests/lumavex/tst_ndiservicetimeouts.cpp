// The time-outs that BRAXEL_LUMAVEX_TIMEOUTS gives Lumavex at start: the
// names, bounds, and entries that are ignored.
#include "NDIServiceTimeouts.h"

#include <QtTest>

namespace {
// The five values a text can set, in the order search, findWait, capture,
// check, checkPoll.
QList<int> valuesOf(const NDIServiceHandler::Timing &timing)
{
    return {timing.searchIntervalMs, timing.findWaitMs, timing.receiver.captureTimeoutMs,
            timing.check.checkTimeoutMs, timing.check.pollMs};
}
} // namespace

// A table drives parse() through single texts against the built-in timing, while the other slots
// pass their own base or read the environment to see what is kept.
class TstNdiServiceTimeouts : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void onlyTimeOutsChange();
    void environment();
    void lostConnections();
};

void TstNdiServiceTimeouts::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("problems");

    // parse() is called without a base for these rows, so this list has to equal a
    // default-constructed Timing; a changed default there must be changed here and in the rows
    // that repeat it.
    const QList<int> defaults{30000, 2000, 5000, 20000, 500};
    const auto row = [](const char *name, const QString &text, const QList<int> &values, int problems) {
        QTest::newRow(name) << text << values << problems;
    };
    row("empty", QString(), defaults, 0);
    row("the test set", QStringLiteral("search=300,findWait=100,capture=500,check=1500,checkPoll=100"),
        {300, 100, 500, 1500, 100}, 0);
    // Blanks around names and numbers are dropped, and an empty entry between commas is skipped
    // without counting as a problem.
    row("spaces and empty entries", QStringLiteral(" search = 400 ,, capture=700 ,"),
        {400, 2000, 700, 20000, 500}, 0);
    row("last one counts", QStringLiteral("search=400,search=500"), {500, 2000, 5000, 20000, 500}, 0);
    // A value out of bounds is moved to the nearest bound and still reported: search 5 becomes
    // 100, checkPoll 0 becomes 10, so two problems.
    row("below the bound", QStringLiteral("search=5,checkPoll=0"), {100, 2000, 5000, 20000, 10}, 2);
    // The capture number does not fit in 32 bits, yet must end at the upper bound of 60000 and not
    // wrap or be refused as no number.
    row("above the bound", QStringLiteral("capture=999999999999,check=700000"),
        {30000, 2000, 60000, 600000, 500}, 2);
    row("negative", QStringLiteral("findWait=-20"), {30000, 10, 5000, 20000, 500}, 1);
    // Names are case-sensitive, so Search is as unknown as timeout; the valid capture after them
    // still applies.
    row("unknown name", QStringLiteral("timeout=1,Search=300,capture=600"), {30000, 2000, 600, 20000, 500},
        2);
    // Text that is not a whole number leaves the default in place, unlike a number out of bounds,
    // which is clamped.
    row("no number", QStringLiteral("search=abc,check=1.5,capture=12ms,findWait="), defaults, 4);
    row("no equals sign", QStringLiteral("search,=300,capture=600"), {30000, 2000, 600, 20000, 500}, 2);
}

void TstNdiServiceTimeouts::parse()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, values);
    QFETCH(int, problems);
    const NDIServiceTimeouts::Result result = NDIServiceTimeouts::parse(text);
    QCOMPARE(valuesOf(result.timing), values);
    QCOMPARE(result.problems.size(), problems);
}

void TstNdiServiceTimeouts::onlyTimeOutsChange()
{
    NDIServiceHandler::Timing base;
    base.finderStopWaitMs = 1234;
    base.receiver.writerWaitTries = 3;
    // The last two entries name fields that no text can set: both count as problems and the base's
    // 1234 and 3 stay.
    const NDIServiceTimeouts::Result result = NDIServiceTimeouts::parse(
        QStringLiteral("search=300,findWait=100,capture=500,check=1500,checkPoll=100,"
                       "finderStop=1,writerWaitTries=9"),
        base);
    QCOMPARE(result.timing.finderStopWaitMs, 1234);
    QCOMPARE(result.timing.receiver.writerWaitTries, 3);
    QCOMPARE(result.timing.checkerStopWaitMs, base.checkerStopWaitMs);
    QCOMPARE(result.problems.size(), 2);
    QCOMPARE(result.applied, (QStringList{QStringLiteral("search=300"), QStringLiteral("findWait=100"),
                                          QStringLiteral("capture=500"), QStringLiteral("check=1500"),
                                          QStringLiteral("checkPoll=100")}));
}

void TstNdiServiceTimeouts::environment()
{
    // A value inherited from the shell would otherwise override the base's 77.
    qunsetenv(NDIServiceTimeouts::VariableName);
    NDIServiceHandler::Timing base;
    base.findWaitMs = 77;
    QCOMPARE(NDIServiceTimeouts::fromEnvironment(base).timing.findWaitMs, 77);
    QVERIFY(NDIServiceTimeouts::fromEnvironment(base).problems.isEmpty());

    // The bad entry costs one problem but does not discard the good one before it.
    qputenv(NDIServiceTimeouts::VariableName, "findWait=40,nonsense");
    const NDIServiceTimeouts::Result result = NDIServiceTimeouts::fromEnvironment(base);
    QCOMPARE(result.timing.findWaitMs, 40);
    QCOMPARE(result.problems.size(), 1);
    qunsetenv(NDIServiceTimeouts::VariableName);
}

void TstNdiServiceTimeouts::lostConnections()
{
    // The receivers' waits after a lost connection, bounded as the others.
    const NDIServiceTimeouts::Result result =
        NDIServiceTimeouts::parse(QStringLiteral("lossLines=20,held=300,backoff=0,backoffMax=99999999"));
    QCOMPARE(result.timing.receiver.lossLineMs, 20);
    QCOMPARE(result.timing.receiver.connectionHeldMs, 300);
    QCOMPARE(result.timing.receiver.reconnectBackoffMs, 0);
    QCOMPARE(result.timing.receiver.reconnectBackoffMaxMs, 3600 * 1000);
    // Only backoffMax was clamped, to one hour; a backoff of 0 lies within its bounds.
    QCOMPARE(result.problems.size(), 1);
}

QTEST_GUILESS_MAIN(TstNdiServiceTimeouts)
#include "tst_ndiservicetimeouts.moc"
