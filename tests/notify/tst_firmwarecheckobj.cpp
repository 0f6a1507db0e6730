// The daily firmware check and the new-firmware mails: when a day counts as
// checked, the one daily timer (clock changes, early and DST midnights), the
// default evaluation that evaluates nothing, and which cameras a rule lists,
// against the real data model and database, the TLS mail-relay double and
// verdicts scripted behind the check's seam.
#include "NotifyTestKit.h"
#include "TestLogCapture.h"

#include <BraxelNotification.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <FirmwareCheckObj.h>
#include <SystemNotification.h>
#include <Util.h>

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace NotifyTestKit;

namespace {
// A rule made here is either a firmware rule or an event rule, never both; firmware = false gives
// one that must receive no firmware mail.
BraxelNotification firmwareRule(int notifyEnum, const QStringList &emails, bool enable = true,
                                bool firmware = true)
{
    BraxelNotification rule;
    rule.isEnable = enable;
    rule.notifyEnum = notifyEnum;
    rule.isEventNotify = !firmware;
    rule.isFirmwareNotify = firmware;
    rule.EMail = emails;
    return rule;
}

// Gives an empty string while no day has been stored, which the tests read as "not checked yet".
QString storedDate()
{
    return Util::readSettingString(FirmwareCheckObj::settingsGroup(), FirmwareCheckObj::settingsKey(),
                                   QString());
}

void storeDate(const QString &date)
{
    Util::writeSettingString(FirmwareCheckObj::settingsGroup(), FirmwareCheckObj::settingsKey(), date);
}

constexpr qint64 HourMs = 3600LL * 1000;
} // namespace

// Each test starts with an empty model holding three cameras and one NDI source, a new relay and a
// clock at 15:07 on 5 March 2024. It stores its rules and verdicts first and then calls
// startEngine(), since starting the engine already runs the day's check. Outcomes are read from
// the log, the stored date and the mails that reached the relay.
class TstFirmwareCheckObj : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    // Members are destroyed in reverse order, so the engine goes before the verdicts, the clock
    // its timing points to, the relay and the database.
    ModelRig rig;
    RelayRig relay;
    ManualClock clock;
    std::unique_ptr<ScriptedVerdicts> verdicts;
    std::unique_ptr<SystemNotification> engine;
    int hall = 0;
    int gate = 0;
    int yard = 0;
    int studio = 0;

    // The verdict delay is how long the check waits before it reads the verdicts; a long one keeps
    // a check pending.
    void startEngine(int verdictDelayMs = 100)
    {
        engine.reset(new SystemNotification(rig.db(), clock.timing(200, verdictDelayMs)));
    }
    FirmwareCheckObj *check() const { return engine->firmwareChecker(); }
    // Counts the sending lines in the log, one for each recipient, so a test can show that no mail
    // was attempted without waiting for the relay.
    int sendLines() const
    {
        return logs.count(
            QStringLiteral("4 SystemNotification::handleSendFirmwareEmail Sending E-Mail ... email["));
    }
    int checksStarted() const
    {
        return logs.count(
            QStringLiteral("4 FirmwareCheckObj::getFirmwareVersion ; start check firmware updatable"));
    }
    // The day's verdicts were read and the date stored (or the check gave up).
    bool waitForVerdictTime(int times = 1)
    {
        // The text is common to the line for a stored day and the one for an unfinished
        // evaluation. Lines add up over a test, so waiting for its second check needs times = 2.
        return QTest::qWaitFor(
            [&] { return logs.count(QStringLiteral("FirmwareCheckObj::handleVerdictTime ; ")) >= times; },
            10000);
    }

private slots:
    void initTestCase()
    {
        // Comes before open(), so that the quick password hash is already in force when the
        // database and its default account are made.
        initApplication();
        logs.attach();
        QVERIFY(rig.open());
    }

    void cleanupTestCase() { rig.close(); }

    void init()
    {
        useTimeZone("Asia/Shanghai");
        // Removes the date an earlier test stored. It has to come before relay.start(), which
        // writes the relay's URL into the settings.
        QFile::remove(Util::getSystemSettingPath());
        QVERIFY(rig.reset());
        QString error;
        QVERIFY2(relay.start(&error), qPrintable(error));
        clock.set(at(QStringLiteral("2024-03-05T15:07:00")));
        verdicts.reset(new ScriptedVerdicts);
        hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        yard = rig.addCamera(QStringLiteral("Yard"), QStringLiteral("10.0.0.7"));
        studio = rig.addNdiSource(QStringLiteral("Studio"));
        QVERIFY(hall > 0 && gate > 0 && yard > 0 && studio > 0);
        // Drops the log lines of the setup, so that the counts in a test start at zero.
        logs.clear();
    }

    void cleanup()
    {
        // The engine goes first, while the verdict script and the clock it uses still exist.
        engine.reset();
        // Dropped here and not just replaced in init(): reset(new ...) builds the new script
        // before destroying the old one, whose destructor would then clear the new factory.
        verdicts.reset();
        // Runs the event loop for a moment, so that events still queued are handled before the
        // next test.
        QTest::qWait(50);
        useTimeZone(QByteArray());
    }

    void startOnAStoredDayChecksNothing()
    {
        storeDate(QStringLiteral("2024-03-05"));
        QVERIFY(rig.storeRule(firmwareRule(1, {QStringLiteral("fw@example.test")})) > 0);
        verdicts->setUpdatable({hall});
        startEngine();
        QCOMPARE(
            logs.count(QStringLiteral(
                "4 FirmwareCheckObj::getFirmwareVersion currentDate = 2024-03-05 ; ini Date = 2024-03-05")),
            1);
        QCOMPARE(logs.count(QStringLiteral("4 FirmwareCheckObj::getFirmwareVersion ; same date, return")), 1);
        QCOMPARE(checksStarted(), 0);
        QCOMPARE(verdicts->made(), 0);
        QVERIFY(!check()->isCheckPending());
        QVERIFY(check()->isMidnightArmed());
        // From 15:07 to midnight are 8 h 53 min, or 31,980,000 ms.
        QCOMPARE(check()->midnightIntervalMs(), int(8 * HourMs + 53 * 60 * 1000));
        QCOMPARE(check()->nextMidnight(), at(QStringLiteral("2024-03-06T00:00:00")));
    }

    void finishedEvaluationMailsAndStoresTheDay()
    {
        const int sid = rig.storeRule(
            firmwareRule(1, {QStringLiteral("fw1@example.test"), QStringLiteral("fw2@example.test")}));
        QVERIFY(sid > 0);
        // This event rule and the disabled rule below must add no mail, so exactly two are
        // expected, one for each address of the first rule.
        QVERIFY(rig.storeRule(firmwareRule(1, {QStringLiteral("event@example.test")}, true, false)) > 0);
        QVERIFY(rig.storeRule(firmwareRule(1, {QStringLiteral("off@example.test")}, false)) > 0);
        verdicts->setUpdatable({hall, gate, studio});
        startEngine();
        // The placeholder tells a signal that never came from one that came while no date was
        // stored; only the latter passes the comparison with an empty string.
        QString dateWhileReading = QStringLiteral("(not read)");
        connect(check(), &FirmwareCheckObj::signalGetVersionFinish, this,
                [&] { dateWhileReading = storedDate(); });
        QCOMPARE(checksStarted(), 1);
        QVERIFY(relay.waitForMails(2));
        QVERIFY(waitForVerdictTime());
        // The day is stored after the verdicts were read, not before.
        QCOMPARE(dateWhileReading, QString());
        QCOMPARE(storedDate(), QStringLiteral("2024-03-05"));
        QCOMPARE(sendLines(), 2);
        QStringList bodies;
        for (const QByteArray &body : relay.bodies())
            bodies << QString::fromUtf8(body);
        // Sorted because the order in which the two mails arrive is not part of the test.
        bodies.sort();
        // The doubled backslash stands for the two characters \n as they appear in the raw JSON.
        // Studio is scripted as updatable too, but an NDI source is not listed.
        const QString content = QStringLiteral("Item 1-Hall-10.0.0.5\\nItem 2-Gate-10.0.0.6\\n");
        // Compares whole request bodies, so the indentation, the key order and the final line
        // break are checked as well.
        QCOMPARE(bodies,
                 (QStringList{
                     QStringLiteral("{\n    \"contentString\": \"%1\",\n    \"functionType\": \"2\",\n    "
                                    "\"recipient\": \"fw1@example.test\"\n}\n")
                         .arg(content),
                     QStringLiteral("{\n    \"contentString\": \"%1\",\n    \"functionType\": \"2\",\n    "
                                    "\"recipient\": \"fw2@example.test\"\n}\n")
                         .arg(content)}));
        // The verdict object was made over a copy of every device.
        QList<int> listed;
        for (const PTZDevice &d : verdicts->lastDevices())
            listed << d.did;
        QCOMPARE(listed, (QList<int>{hall, gate, yard, studio}));
        QCOMPARE(logs.count(QStringLiteral(
                     "4 FirmwareCheckObj::handleVerdictTime ; FirmwareUpdateDate = 2024-03-05")),
                 1);
    }

    void unfinishedEvaluationLeavesTheDay_data()
    {
        QTest::addColumn<int>("finishAfterMs");
        QTest::addColumn<QString>("retry"); // what tries again
        QTest::addColumn<QString>("retryDate");
        QTest::newRow("never finishes, clock change") << -1 << "clock change"
                                                      << "2024-03-05";
        // 600 ms lies well beyond the 100 ms verdict delay, so the evaluation does finish, but too
        // late to be read.
        QTest::newRow("finishes late, midnight") << 600 << "midnight"
                                                 << "2024-03-06";
        QTest::newRow("never finishes, restart") << -1 << "restart"
                                                 << "2024-03-05";
    }
    void unfinishedEvaluationLeavesTheDay()
    {
        QFETCH(int, finishAfterMs);
        QFETCH(QString, retry);
        QFETCH(QString, retryDate);
        QVERIFY(rig.storeRule(firmwareRule(1, {QStringLiteral("fw@example.test")})) > 0);
        verdicts->setUpdatable({hall});
        verdicts->setFinishAfterMs(finishAfterMs);
        startEngine();
        QVERIFY(waitForVerdictTime());
        QCOMPARE(
            logs.count(QStringLiteral("3 FirmwareCheckObj::handleVerdictTime ; evaluation of 2024-03-05 not "
                                      "finished after 100 ms ; no mail ; FirmwareUpdateDate stays")),
            1);
        QCOMPARE(sendLines(), 0);
        QCOMPARE(storedDate(), QString());
        // A late evaluation is not read after the verdict time either.
        QTest::qWait(qMax(0, finishAfterMs));
        // The wait above is 600 ms for the late row, by which time its evaluation has finished,
        // and 0 for the rows with -1.
        QCOMPARE(sendLines(), 0);

        // Applies only to objects made from here on. The first one keeps its old delay, so the
        // mail below can come only from a second evaluation.
        verdicts->setFinishAfterMs(0);
        if (retry == QLatin1String("clock change")) {
            engine->startFirmwareCheckTimer();
        } else if (retry == QLatin1String("midnight")) {
            clock.set(at(QStringLiteral("2024-03-06T00:00:01")));
            check()->fireMidnightNow();
        } else {
            // The old engine is destroyed before the new one is made; reset() with a new object
            // alone would have both alive for a moment.
            engine.reset();
            startEngine();
        }
        QVERIFY(relay.waitForMails(1));
        // Two, because the line of the first, unfinished check still counts.
        QVERIFY(waitForVerdictTime(2));
        QCOMPARE(verdicts->made(), 2);
        QCOMPARE(storedDate(), retryDate);
        QCOMPARE(relay.mails(), QStringList{"2|fw@example.test|Item 1-Hall-10.0.0.5\n"});
    }

    void onlyTodaysDateCountsAsDone_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("yesterday") << "2024-03-04";
        // A later date does not count as done either, so a clock that once ran ahead does not hold
        // back the check.
        QTest::newRow("tomorrow") << "2024-03-06";
        QTest::newRow("not a date") << "soon";
        QTest::newRow("another form") << "2024-3-5";
        // The stored text must match today's date exactly; it is not trimmed first.
        QTest::newRow("a blank before") << " 2024-03-05";
    }
    void onlyTodaysDateCountsAsDone()
    {
        QFETCH(QString, stored);
        storeDate(stored);
        // No rule is stored, and the day is checked and recorded all the same.
        startEngine();
        QCOMPARE(checksStarted(), 1);
        QCOMPARE(verdicts->made(), 1);
        QVERIFY(waitForVerdictTime());
        QCOMPARE(storedDate(), QStringLiteral("2024-03-05"));
    }

    void clockChangeReArmsAndChecksOnce()
    {
        QVERIFY(rig.storeRule(firmwareRule(1, {QStringLiteral("fw@example.test")})) > 0);
        verdicts->setUpdatable({gate});
        // The day counts as done, so starting the engine only arms the timer and the first check
        // comes from the clock change.
        storeDate(QStringLiteral("2024-03-05"));
        startEngine();
        QCOMPARE(check()->midnightIntervalMs(), int(8 * HourMs + 53 * 60 * 1000));

        // The clock was set to the next morning.
        clock.set(at(QStringLiteral("2024-03-06T10:00:00")));
        engine->startFirmwareCheckTimer();
        QVERIFY(check()->isMidnightArmed());
        QCOMPARE(check()->midnightIntervalMs(), int(14 * HourMs));
        QCOMPARE(check()->nextMidnight(), at(QStringLiteral("2024-03-07T00:00:00")));
        QCOMPARE(checksStarted(), 1);
        QVERIFY(relay.waitForMails(1));
        QVERIFY(waitForVerdictTime());
        QCOMPARE(storedDate(), QStringLiteral("2024-03-06"));

        // Set again the same day: re-armed, no second check.
        clock.set(at(QStringLiteral("2024-03-06T11:30:00")));
        engine->startFirmwareCheckTimer();
        QCOMPARE(check()->midnightIntervalMs(), int(12 * HourMs + 30 * 60 * 1000));
        // One of these lines is from the start on the stored day, the other from this second clock
        // change.
        QCOMPARE(logs.count(QStringLiteral("4 FirmwareCheckObj::getFirmwareVersion ; same date, return")), 2);
        QCOMPARE(checksStarted(), 1);
        QCOMPARE(verdicts->made(), 1);
        // Outlasts the 100 ms verdict delay, so a second check would have sent its mail by now.
        QTest::qWait(300);
        QCOMPARE(sendLines(), 1);
    }

    void earlyMidnightFiringReArmsForTheRest()
    {
        storeDate(QStringLiteral("2024-03-05"));
        // Leaves 600 ms until midnight. The start rounds this up to a full second, while the
        // re-arming after an early firing uses the exact rest.
        clock.set(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 400)));
        startEngine();
        // At least a second, as the wait to midnight is counted in whole seconds.
        QCOMPARE(check()->midnightIntervalMs(), 1000);
        // Fires the timer while the clock still shows 23:59:59.400, as a timer that runs slightly
        // fast would.
        check()->fireMidnightNow();
        QTRY_COMPARE_WITH_TIMEOUT(
            logs.count(QStringLiteral("7 FirmwareCheckObj::handleMidnightTimeout ; midnight "
                                      "not reached ; re-armed 600 ms")),
            1, 10000);
        QVERIFY(check()->isMidnightArmed());
        QCOMPARE(check()->midnightIntervalMs(), 600);
        // The only such line is from the start: the early firing did not go on to look at the
        // date.
        QCOMPARE(logs.count(QStringLiteral("FirmwareCheckObj::getFirmwareVersion currentDate")), 1);

        clock.set(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 0, 200)));
        check()->fireMidnightNow();
        QTRY_COMPARE_WITH_TIMEOUT(checksStarted(), 1, 10000);
        QCOMPARE(logs.count(QStringLiteral("currentDate = 2024-03-06 ; ini Date = 2024-03-05")), 1);
        // The clock is 200 ms past midnight, so 86,399,800 ms are left until the next one.
        QCOMPARE(check()->midnightIntervalMs(), int(24 * HourMs - 200));
        QVERIFY(waitForVerdictTime());
        QCOMPARE(storedDate(), QStringLiteral("2024-03-06"));
    }

    void midnightThatTheClockSkips()
    {
        // Cuba puts its clocks forward at 00:00 on 10 March 2024: that day
        // begins at 01:00.
        useTimeZone("America/Havana");
        storeDate(QStringLiteral("2024-03-09"));
        clock.set(QDateTime(QDate(2024, 3, 9), QTime(12, 0)));
        startEngine();
        QCOMPARE(check()->nextMidnight(), QDateTime(QDate(2024, 3, 10), QTime(1, 0)));
        // From noon to 01:00 the clock face moves 13 hours, but the hour from 00:00 to 01:00 does
        // not exist that night, so only 12 hours pass.
        QCOMPARE(check()->midnightIntervalMs(), int(12 * HourMs));
    }

    void pendingCheckIsNotStartedTwice()
    {
        // Five seconds keep the check waiting for its verdicts throughout the test.
        startEngine(5000);
        QVERIFY(check()->isCheckPending());
        clock.set(at(QStringLiteral("2024-03-05T16:00:00")));
        engine->startFirmwareCheckTimer();
        QCOMPARE(logs.count(
                     QStringLiteral("4 FirmwareCheckObj::getFirmwareVersion ; the check of 2024-03-05 waits "
                                    "for its verdicts, return")),
                 1);
        QCOMPARE(verdicts->made(), 1);
        QCOMPARE(checksStarted(), 1);
        // A check of the day before still waiting gives way to the new day's.
        clock.set(at(QStringLiteral("2024-03-06T00:00:02")));
        // The check of 5 March is still pending here, yet a second verdict object is made, because
        // a pending check blocks only another one for the same day.
        engine->startFirmwareCheckTimer();
        QCOMPARE(verdicts->made(), 2);
        QCOMPARE(checksStarted(), 2);
    }

    void defaultEvaluatesNothing()
    {
        // Destroying the script removes its factory, so the engine falls back on the check's own
        // default.
        verdicts.reset(); // no evaluation plugged in
        QVERIFY(rig.storeRule(firmwareRule(1, {QStringLiteral("fw@example.test")})) > 0);
        startEngine();
        QVERIFY(waitForVerdictTime());
        QCOMPARE(logs.count(QStringLiteral("3 FirmwareCheckObj")), 1);
        QCOMPARE(sendLines(), 0);
        QCOMPARE(storedDate(), QString());
        // The default is a real object that never reports itself finished, so the day is not
        // stored and no camera counts as updatable.
        QVERIFY(check()->verdictSource());
        QVERIFY(!check()->verdictSource()->isEvaluationFinished());
        QVERIFY(!check()->isDeviceUpdatable(hall));

        // The next day ends the same way: the check is tried again, gives up and leaves the date
        // empty.
        clock.set(at(QStringLiteral("2024-03-06T00:00:01")));
        check()->fireMidnightNow();
        QVERIFY(waitForVerdictTime(2));
        QCOMPARE(logs.count(QStringLiteral("3 FirmwareCheckObj")), 2);
        QCOMPARE(storedDate(), QString());
        QCOMPARE(relay.relay()->requestCount(), 0);
    }

    void devicesOfAMail_data()
    {
        QTest::addColumn<int>("notifyEnum");
        // Names and not ids, because Qt Test runs this function before init() has stored the
        // cameras.
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("updatable");
        QTest::addColumn<QString>("content"); // empty: no mail
        // The mail follows the model's order and not that of the choice. Yard is left out because
        // it is not updatable, Studio because it is an NDI source.
        QTest::newRow("chosen devices")
            << 2 << QStringList{"gate", "yard", "hall", "studio"} << QStringList{"hall", "gate", "studio"}
            << "Item 1-Hall-10.0.0.5\nItem 2-Gate-10.0.0.6\n";
        // Gate belongs to both groups, as the test body sets them up.
        QTest::newRow("a device in two chosen groups is listed once")
            << 3 << QStringList{"front", "back"} << QStringList{"hall", "gate", "yard"}
            << "Item 1-Hall-10.0.0.5\nItem 2-Gate-10.0.0.6\nItem 3-Yard-10.0.0.7\n";
        QTest::newRow("all devices, NDI not counted")
            << 1 << QStringList{} << QStringList{"studio", "yard"} << "Item 1-Yard-10.0.0.7\n";
        QTest::newRow("kind 5 covers every device")
            << 5 << QStringList{} << QStringList{"gate"} << "Item 1-Gate-10.0.0.6\n";
        QTest::newRow("nothing updatable") << 1 << QStringList{} << QStringList{} << "";
        QTest::newRow("NDI source only") << 2 << QStringList{"studio"} << QStringList{"studio"} << "";
        QTest::newRow("chosen device gone from the model")
            << 2 << QStringList{"gone"} << QStringList{"hall"} << "";
    }
    void devicesOfAMail()
    {
        QFETCH(int, notifyEnum);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, updatable);
        QFETCH(QString, content);
        // Built here because the ids are new in each row.
        const QMap<QString, int> did{{"hall", hall}, {"gate", gate}, {"yard", yard}, {"studio", studio}};
        const int front = rig.addGroup(QStringLiteral("Front"), {hall, gate});
        const int back = rig.addGroup(QStringLiteral("Back"), {yard, gate, studio});
        QList<int> ids;
        for (const QString &target : targets) {
            if (target == QLatin1String("front"))
                ids << front;
            else if (target == QLatin1String("back"))
                ids << back;
            else if (target == QLatin1String("gone"))
                ids << hall;
            else
                ids << did.value(target);
        }
        // "gone" was turned into Hall's did above. Taking the camera out of the model's memory
        // leaves a rule that points to a device the model no longer knows, although Hall is
        // scripted as updatable.
        if (targets.contains(QStringLiteral("gone")))
            rig.forgetDevice(hall);
        QSet<int> updatableIds;
        for (const QString &name : updatable)
            updatableIds << did.value(name);
        verdicts->setUpdatable(updatableIds);
        const int sid = rig.storeRule(firmwareRule(notifyEnum, {QStringLiteral("fw@example.test")}), ids);
        QVERIFY(sid > 0);
        startEngine();
        QVERIFY(waitForVerdictTime());
        // The day is stored even when no mail was due: what matters is that the evaluation
        // finished, not that something was updatable.
        QCOMPARE(storedDate(), QStringLiteral("2024-03-05"));
        QCOMPARE(sendLines(), content.isEmpty() ? 0 : 1);
        if (!content.isEmpty()) {
            QVERIFY(relay.waitForMails(1));
            QCOMPARE(relay.mails(), QStringList{QStringLiteral("2|fw@example.test|") + content});
        }
    }

    void verdictsAreForTheListedDevicesOnly()
    {
        // Used without an engine, so the verdicts are asked for directly and no mail is involved.
        FirmwareCheckObj standalone(clock.timing(200, 50));
        QVERIFY(!standalone.isDeviceUpdatable(hall)); // before any check
        verdicts->setUpdatable({hall, gate});
        // Set up before the check starts, so that the signal cannot be missed.
        QSignalSpy finished(&standalone, &FirmwareCheckObj::signalGetVersionFinish);
        standalone.getFirmwareVersion();
        // A camera added after the check started was not evaluated.
        const int late = rig.addCamera(QStringLiteral("Late"), QStringLiteral("10.0.0.8"));
        // Late is scripted as updatable, so the false expected for it below can come only from its
        // absence from the list the check was made over.
        verdicts->setUpdatable({hall, gate, late});
        QVERIFY(finished.wait(10000));
        QVERIFY(standalone.isDeviceUpdatable(hall));
        QVERIFY(!standalone.isDeviceUpdatable(yard));
        QVERIFY(!standalone.isDeviceUpdatable(late));
        QVERIFY(!standalone.isDeviceUpdatable(9999));
        // Hall, Gate, Yard and Studio; the NDI source is in the list although mails leave it out,
        // and Late is not.
        QCOMPARE(standalone.checkedDevices().size(), 4);
    }
};

QTEST_MAIN(TstFirmwareCheckObj)
#include "tst_firmwarecheckobj.moc"
