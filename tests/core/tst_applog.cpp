/*
 * Tests appLog() and logText() by comparing finished strings and by reading back the lines a
 * shared capture collected. Qt Test runs the slots in the order they are declared, and that order
 * matters: the module id must still be unset at the start, and the racing test must make the first
 * appLog() calls. The tests before it therefore use only logText(), which leaves the id alone.
 * Later tests run with the module registered and count captured lines from zero.
 */
#include "TestLogCapture.h"

#include <AppLog.h>

#include <QtConcurrent>
#include <QtTest>

#include <limits>

class TstAppLog : public QObject
{
    Q_OBJECT

    TestLogCapture capture;

private slots:
    void initTestCase()
    {
        QCOMPARE(appLogModuleId.load(), -2);
        capture.attach();
    }
    void cleanupTestCase() { capture.detach(); }
    // Runs before each test function and each data row, so line counts never include an earlier
    // row's output. Reopening the log here matters after closedLogWritesNothing(), which leaves
    // the flag set.
    void init()
    {
        capture.clear();
        appLogClosed = false;
    }

    // Runs first: nothing has registered the module yet.
    // logText fills every place in one pass: a value's own "%1" stays text.
    void logTextFillsInOnePass_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString pattern = QStringLiteral("[%1] aid=[%2] userName=[%3]userType=[%4]");
        // Chained QString::arg() calls would fill the "%4" inside the user name with the 1 meant
        // for the type.
        QTest::newRow("user text with places")
            << logText(pattern, "DialogMainPage::modifyAccountData", 7, QStringLiteral("ops%1%2%4"), 1)
            << "[DialogMainPage::modifyAccountData] aid=[7] userName=[ops%1%2%4]userType=[1]";
        QTest::newRow("percent at the end and alone")
            << logText(QStringLiteral("%1 is 100% of %2%"), QStringLiteral("50%"), QStringLiteral("%"))
            << "50% is 100% of %%";
        // Places count from 1, so "%0" stays, as does "%3" when only one value is given.
        QTest::newRow("place without a value stays") << logText(QStringLiteral("%1 %3 %0"), 5) << "5 %3 %0";
        // Two digits are read as one place if that many values exist. With eleven values "%12" has
        // none, so it is read as "%1" followed by "2", giving "12".
        QTest::newRow("more than nine values")
            << logText(QStringLiteral("%10|%11|%1|%12"), 1, 2, 3, 4, 5, 6, 7, 8, 9, QStringLiteral("ten%1"),
                       QLatin1String("eleven"))
            << "ten%1|eleven|1|12";
        QTest::newRow("numbers") << logText(QStringLiteral("%1 %2 %3"), -3, 2.5, quint64(1) << 40)
                                 << "-3 2.5 1099511627776";
    }
    void logTextFillsInOnePass()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void racingFirstCallsRegisterOnce()
    {
        QThreadPool pool;
        // A pool of its own allows eight threads at once, whatever the machine's core count.
        pool.setMaxThreadCount(8);
        QVector<QFuture<void>> runs;
        for (int i = 0; i < 8; ++i)
            runs << QtConcurrent::run(&pool, [i] { appLog(4, QStringLiteral("first call %1").arg(i)); });
        for (QFuture<void> &run : runs)
            run.waitForFinished();
        // A second registration by a losing thread would make this count 2; the eight lines below
        // show that no racing call lost its text.
        QCOMPARE(Scribora::getSysScribora()->getRegisteredModules().count(QStringLiteral("Vantiro")), 1);
        QVERIFY(appLogModuleId.load() >= 0);
        QCOMPARE(capture.matching("first call").size(), 8);
    }

    void finishedTextIsWrittenLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("printf specifiers") << QStringLiteral("camera %s%n%d at 50% load");
        QTest::newRow("url escapes") << QStringLiteral("http://h/a%20b?c=%25");
        QTest::newRow("arg markers") << QStringLiteral("name %1 kept");
        QTest::newRow("non-ASCII") << QStringLiteral("Kamera Büro");
    }
    void finishedTextIsWrittenLiterally()
    {
        QFETCH(QString, text);
        appLog(4, text);
        // Without further arguments a char pointer is finished text too: were it used as a format,
        // "%s" and "%n" would read arguments nobody passed.
        appLog(4, text.toUtf8().constData());
        const QList<TestLogCapture::Line> lines = capture.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].text, text);
        QCOMPARE(lines[1].text, text);
        QCOMPARE(lines[0].level, 4);
    }

    void formatWithArgumentsIsExpanded()
    {
        appLog(3, "%s ; value = %d, ratio = %.1f", "Util::test", 42, 0.5);
        // A zero argument still counts as an argument, so the format is expanded.
        appLog(7, "count %d", 0);
        const QList<TestLogCapture::Line> lines = capture.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].text, QStringLiteral("Util::test ; value = 42, ratio = 0.5"));
        QCOMPARE(lines[0].level, 3);
        QCOMPARE(lines[1].text, QStringLiteral("count 0"));
    }

    void formatKeepsNonAsciiText()
    {
        appLog(4, "Kamera B\xc3\xbcro %d \xe4\xb8\xad", 3);
        QCOMPARE(capture.texts(), QStringList{QString::fromUtf8("Kamera B\xc3\xbcro 3 \xe4\xb8\xad")});
    }

    // A level from a setting or a caller's variable is brought into 0..7.
    void levelIsClamped_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("written");
        QTest::newRow("negative") << -1 << 0;
        QTest::newRow("int min") << std::numeric_limits<int>::min() << 0;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("seven") << 7 << 7;
        QTest::newRow("eight") << 8 << 7;
        QTest::newRow("int max") << std::numeric_limits<int>::max() << 7;
    }
    void levelIsClamped()
    {
        QFETCH(int, level);
        QFETCH(int, written);
        // Both the finished-text and the format call must clamp.
        appLog(level, QStringLiteral("literal"));
        appLog(level, "format %d", level);
        const QList<TestLogCapture::Line> lines = capture.lines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].level, written);
        QCOMPARE(lines[1].level, written);
    }

    void belowThresholdIsDropped()
    {
        Scribora::getSysScribora()->setLogLevel(Scribora::LogMajorMsg);
        appLog(7, QStringLiteral("trace"));
        appLog(2, QStringLiteral("error"));
        // Restored before the checks, because a failing QCOMPARE returns at once and init() does
        // not reset the level.
        Scribora::getSysScribora()->setLogLevel(Scribora::LogDetailMsg);
        QCOMPARE(capture.matching("trace").size(), 0);
        QCOMPARE(capture.matching("error").size(), 1);
    }

    void closedLogWritesNothing()
    {
        appLogClosed = true;
        appLog(2, QStringLiteral("after close"));
        appLog(2, "after close %d", 1);
        QVERIFY(capture.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstAppLog)
#include "tst_applog.moc"
