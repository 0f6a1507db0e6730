// The notification engine against the real message bus, a real SQLite file in
// the test's HOME and the TLS mail-relay double: connection-lost re-checks and
// the rules that cover them, the mail texts byte for byte, rule edits with
// their database results, bus deletions, bad addresses, and relay failures
// gathered into one box.
#include "NotifyTestKit.h"
#include "TestLogCapture.h"

#include <AppGlobals.h>
#include <BraxelNotification.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <DialogShowMessage.h>
#include <EditType.h>
#include <FirmwareCheckObj.h>
#include <MsgHandler.h>
#include <MsgStruct.h>
#include <MsgUtil.h>
#include <PTZGroup.h>
#include <SendEmail.h>
#include <SystemNotification.h>
#include <TemplateUtil.h>
#include <Util.h>

#include <ShownWords.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

#include <memory>

using namespace NotifyTestKit;

namespace {
// Builds a rule that has no sid yet; storing it gives it one. notifyEnum 1 covers all devices, 2
// the chosen devices and 3 the chosen groups. The ids for kinds 2 and 3 are not part of the rule
// and are passed separately when it is stored.
BraxelNotification eventRule(int notifyEnum, const QStringList &emails, bool enable = true, bool event = true,
                             bool firmware = false)
{
    BraxelNotification rule;
    rule.isEnable = enable;
    rule.notifyEnum = notifyEnum;
    rule.isEventNotify = event;
    rule.isFirmwareNotify = firmware;
    rule.EMail = emails;
    return rule;
}

// A device record for the pure content checks.
PTZDevice device(int did, const QString &name, const QString &ip, bool ndi = false)
{
    // Filled by hand and never stored. The model string is the only thing that marks it as an NDI
    // source here.
    PTZDevice d;
    d.did = did;
    d.cameraName = name;
    d.cameraIP = ip;
    d.cameraModel = ndi ? QString::fromLatin1(PTZDevice::NdiModel) : QStringLiteral("VX-20");
    return d;
}

// Builds the expected body without help from SendEmail, so an error there cannot hide in the
// expectation. Only backslash, quote and line break are escaped, which is enough for the texts
// used here; a tab would come out raw.
QByteArray relayBody(const QString &recipient, int functionType, const QString &content)
{
    // The form the relay reads: indented JSON, keys in ascending order.
    QByteArray escaped = content.toUtf8();
    // Backslashes have to be doubled first. The two later steps add backslashes of their own, and
    // doubling those would turn an escaped quote into an escaped backslash followed by a bare
    // quote.
    escaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
    return "{\n    \"contentString\": \"" + escaped + "\",\n    \"functionType\": \"" +
           QByteArray::number(functionType) + "\",\n    \"recipient\": \"" + recipient.toUtf8() + "\"\n}\n";
}

QList<DialogShowMessage *> openBoxes()
{
    QList<DialogShowMessage *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<DialogShowMessage *>(w)) {
            // A closed box that has not been deleted yet is still a top-level widget and must not
            // be counted.
            if (box->isVisible())
                boxes << box;
        }
    }
    return boxes;
}

// What a message box shows, on whichever page it uses.
QString boxText(QWidget *box)
{
    // findChild() also finds widgets on a page that is not shown, so the text field counts only
    // while it is visible. Otherwise the label is read, and a box with neither gives a null
    // string.
    if (auto *edit = box->findChild<QTextEdit *>(QStringLiteral("textEdit")); edit && edit->isVisible())
        return edit->toPlainText();
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("labelMessageText")))
        return shownWords(label->text());
    return QString();
}
} // namespace

// Cases store cameras, groups and rules through rig, start the engine and then change a camera's
// status. The notice travels over the message bus to the engine, which looks at the camera again
// after the offline delay and mails the addresses of the rules covering it. What happened is read
// from the relay double, from the engine's counters and from exact log lines, so rewording a log
// line in the engine can break cases here. The tests often let a second camera go off last, as a
// sign that the earlier re-checks are through.
class TstSystemNotification : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    ModelRig rig;
    RelayRig relay;
    // Source of the date and time in the mail texts. init() sets it to a fixed moment, which lets
    // whole bodies be compared byte for byte. The delays still pass in real time, since the tests
    // wait for them.
    ManualClock clock;
    // Works on rig's database. It is reset in cleanup(), before the next init() resets rig, and as
    // the last member it is also destroyed first.
    std::unique_ptr<SystemNotification> engine;

    // The engine loads its rules while it is constructed, so rules have to be stored before this
    // call. The short times keep the cases quick: 200 ms until the re-check and 300 ms during
    // which failures are gathered.
    void startEngine(int offlineDelayMs = 200, int failureWindowMs = 300, int maxMailsInFlight = 16)
    {
        NotificationTiming timing = clock.timing(offlineDelayMs, 100, failureWindowMs);
        timing.maxMailsInFlight = maxMailsInFlight;
        engine.reset(new SystemNotification(rig.db(), timing));
    }
    // Mails the relay received whose content names the camera.
    QStringList mailsAbout(const QString &cameraName) const
    {
        // An entry of relay.mails() is split at '|', with the recipient as field 1 and the content
        // behind it. The dash after the name keeps Hall from matching a camera called Hallway.
        // Duplicates stay in the list, so an address mailed twice appears twice.
        QStringList found;
        for (const QString &mail : relay.mails()) {
            if (mail.contains(QStringLiteral("|Item 1-%1-").arg(cameraName)))
                found << mail.section(QLatin1Char('|'), 1, 1);
        }
        // Several mails can be open at once and arrive in varying order, so callers compare with a
        // sorted list.
        found.sort();
        return found;
    }
    bool waitForMailsAbout(const QString &cameraName, int count)
    {
        // Waits for at least count mails. A surplus does not fail here but in the comparisons that
        // follow, and after 10 seconds without enough mails the result is false.
        return QTest::qWaitFor([&] { return mailsAbout(cameraName).size() >= count; }, 10000);
    }
    // Counts the mails the engine has started, whether or not the relay has them yet or will ever
    // accept them. Mails still queued are not included.
    int sendLines() const
    {
        return logs.count(QStringLiteral("4 SystemNotification::handleSendEmail Sending E-Mail ... email["));
    }

private slots:
    void initTestCase()
    {
        initApplication();
        logs.attach();
        QVERIFY(rig.open());
    }

    void cleanupTestCase() { rig.close(); }

    void init()
    {
        useTimeZone("Asia/Shanghai");
        // Must come before the firmware date is written below, which lives in the same file.
        QFile::remove(Util::getSystemSettingPath());
        QVERIFY(rig.reset());
        QString error;
        QVERIFY2(relay.start(&error), qPrintable(error));
        // The same day as the firmware date written below; that is what makes today's check count
        // as done.
        clock.set(at(QStringLiteral("2024-03-05T15:07:00")));
        // Today's firmware check is done: these cases are about connection loss.
        Util::writeSettingString(FirmwareCheckObj::settingsGroup(), FirmwareCheckObj::settingsKey(),
                                 QStringLiteral("2024-03-05"));
        // Comes last, because the cases compare exact counts and lines from the set-up would add
        // to them.
        logs.clear();
    }

    void cleanup()
    {
        // The box cases switch to 720; later cases expect 1080 again.
        appResolution = 1080;
        // The engine goes first and the open boxes are listed afterwards, so a box that goes with
        // the engine is not deleted a second time.
        engine.reset();
        for (DialogShowMessage *box : openBoxes())
            delete box;
        // The failure and pacing cases change this default, which applies to every mail object
        // created later in the process.
        SendEmail::setDefaultTransferTimeoutMs(30000);
        // Mail objects still out report before the next case starts.
        QTest::qWait(50);
        // Undoes the German row of connectionLostContent(), which changes the default locale of
        // the whole process.
        QLocale::setDefault(QLocale::c());
        useTimeZone(QByteArray());
    }

    // ---- mail texts ----

    void zoneText_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("moment");
        QTest::addColumn<QString>("text");
        QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai") << "2024-03-05T15:07:00"
                                  << "GMT +8";
        QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata") << "2024-03-05T15:07:00"
                                 << "GMT +5.5";
        // This row and the July one use the same zone and differ by an hour, so the offset must be
        // the one valid at the given moment and not the one of today.
        QTest::newRow("St Johns in January") << QByteArray("America/St_Johns") << "2024-01-15T09:30:00"
                                             << "GMT -3.5";
        QTest::newRow("St Johns in July") << QByteArray("America/St_Johns") << "2024-07-15T09:30:00"
                                          << "GMT -2.5";
        // An offset of zero still carries a plus sign.
        QTest::newRow("UTC") << QByteArray("UTC") << "2024-03-05T15:07:00"
                             << "GMT +0";
        // Minutes become a decimal fraction of an hour: 5 hours 45 minutes are 5 + 45/60 = 5.75.
        // Trailing zeros are left out, so eight hours read +8 and not +8.0.
        QTest::newRow("Kathmandu") << QByteArray("Asia/Kathmandu") << "2024-03-05T15:07:00"
                                   << "GMT +5.75";
        QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles") << "2024-01-15T09:30:00"
                                     << "GMT -8";
    }
    void zoneText()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, moment);
        QFETCH(QString, text);
        // Set before at() builds the moment, so that the moment and its text are worked out in the
        // same zone.
        useTimeZone(zone);
        QCOMPARE(SystemNotification::zoneText(at(moment)), text);
    }

    void connectionLostContent_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<bool>("germanInterface");
        QTest::addColumn<QString>("content");
        QTest::newRow("afternoon")
            << "2024-03-05T15:07:00" << false
            << "Item 1-Hall-10.0.0.5\n\nDate and Time: March 5, 2024, 3:07 PM (GMT +8)\n";
        // Expects the same English text as the row above: the recipient's mail must not follow the
        // language of the interface.
        QTest::newRow("German interface")
            << "2024-03-05T15:07:00" << true
            << "Item 1-Hall-10.0.0.5\n\nDate and Time: March 5, 2024, 3:07 PM (GMT +8)\n";
        // The minute keeps its leading zero while the hour has none: 09:05 becomes 9:05 AM.
        QTest::newRow("morning, one-digit minute")
            << "2024-12-31T09:05:00" << false
            << "Item 1-Hall-10.0.0.5\n\nDate and Time: December 31, 2024, 9:05 AM (GMT +8)\n";
        // Midnight is hour 12 on the twelve-hour clock, not 0, and the day is written without a
        // leading zero.
        QTest::newRow("midnight")
            << "2024-07-04T00:00:00" << false
            << "Item 1-Hall-10.0.0.5\n\nDate and Time: July 4, 2024, 12:00 AM (GMT +8)\n";
    }
    void connectionLostContent()
    {
        QFETCH(QString, moment);
        QFETCH(bool, germanInterface);
        QFETCH(QString, content);
        if (germanInterface)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // A connection-lost mail is about one camera, so its line is numbered 1 whatever the did
        // is.
        QCOMPARE(SystemNotification::connectionLostContent(device(1, "Hall", "10.0.0.5"), at(moment)),
                 content);
    }

    void firmwareContent_data()
    {
        QTest::addColumn<DeviceList>("devices");
        QTest::addColumn<QString>("content");
        QTest::newRow("two cameras") << DeviceList{device(1, "Hall", "10.0.0.5"),
                                                   device(2, "Gate", "10.0.0.6")}
                                     << "Item 1-Hall-10.0.0.5\nItem 2-Gate-10.0.0.6\n";
        // The NDI source sits between the two cameras, so the row shows that the number moves on
        // only for listed devices: Gate is item 2 although it is third in the list.
        QTest::newRow("NDI neither listed nor counted")
            << DeviceList{device(1, "Hall", "10.0.0.5"), device(3, "Studio", "10.9.9.9", true),
                          device(2, "Gate", "10.0.0.6")}
            << "Item 1-Hall-10.0.0.5\nItem 2-Gate-10.0.0.6\n";
        // With no camera left the text is empty, without a heading or a line break, just as for an
        // empty list.
        QTest::newRow("NDI only") << DeviceList{device(3, "Studio", "10.9.9.9", true)} << "";
        QTest::newRow("none") << DeviceList{} << "";
    }
    void firmwareContent()
    {
        QFETCH(DeviceList, devices);
        QFETCH(QString, content);
        QCOMPARE(SystemNotification::firmwareContent(devices), content);
    }

    // ---- connection lost end to end ----

    void connectionLostMailOnTheWire()
    {
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        QVERIFY(rig.storeRule(eventRule(1, {QStringLiteral("ops@example.test")})) > 0);
        startEngine();
        // Status 0 means off, 1 on and 2 standby, as reCheckDecides() maps its steps. Only the
        // change to 0 leads to a mail.
        QVERIFY(rig.setStatus(hall, 0));
        QVERIFY(relay.waitForMails(1));
        const QList<QByteArray> bodies = relay.bodies();
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first(),
                 relayBody(QStringLiteral("ops@example.test"), 1,
                           QStringLiteral(
                               "Item 1-Hall-10.0.0.5\n\nDate and Time: March 5, 2024, 3:07 PM (GMT +8)\n")));
        QCOMPARE(relay.relay()->lastRequest().rawTarget, QByteArray("/VantiroMailService/1/SendMail"));
        QVERIFY(relay.relay()->lastRequest().tls);
        QCOMPARE(logs.count(QStringLiteral(
                     "4 SystemNotification::handleSendEmail Sending E-Mail ... email[ops@example.test]")),
                 1);
        // The relay has the mail before its answer is back at the sender, so the success line
        // needs a wait of its own after waitForMails().
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("4 [SystemNotification::handleSendSuccess]")), 1,
                                  10000);
        // A delivered mail must not open the box that gathers failures.
        QVERIFY(engine->failureBox() == nullptr);
    }

    // The camera's state over the offline delay decides; a control camera that
    // goes off last shows when every earlier re-check has run.
    void reCheckDecides_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("mailsPerRule");
        QTest::newRow("off, stays off") << QStringList{"off"} << 1;
        // Off at about 0 ms and on again at about 20 ms: the re-check at about 200 ms finds the
        // camera on and sends nothing.
        QTest::newRow("off, back on within the delay") << QStringList{"off", "on"} << 0;
        // Coming back on does not cancel a re-check. With steps 20 ms apart the camera goes off at
        // about 0 and 40 ms, so re-checks run at about 200 and 240 ms. Both find it off, and each
        // sends a mail.
        QTest::newRow("off, on, off: off at both re-checks") << QStringList{"off", "on", "off"} << 2;
        // The re-check asks the model for the camera again, and one that is no longer known leads
        // to no mail.
        QTest::newRow("off, then gone from the model") << QStringList{"off", "forget"} << 0;
        QTest::newRow("standby is not off") << QStringList{"standby"} << 0;
        // Only the change of status arms a re-check, not any notice about an offline camera.
        QTest::newRow("off, then a stream notice while off") << QStringList{"off", "stream"} << 1;
    }
    void reCheckDecides()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, mailsPerRule);
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        const int gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        // This rule and the next both cover Hall and Gate, one as all devices and one by its list.
        // Hence the factor 2 in the counts below and the 2 mails expected for Gate.
        QVERIFY(rig.storeRule(eventRule(1, {QStringLiteral("all@example.test")})) > 0);
        QVERIFY(rig.storeRule(eventRule(2, {QStringLiteral("chosen@example.test")}), {hall, gate}) > 0);
        startEngine();
        for (const QString &step : steps) {
            if (step == QLatin1String("forget"))
                rig.forgetDevice(hall);
            else if (step == QLatin1String("stream"))
                QVERIFY(rig.postChange(hall, DeviceChangeList::ChangeStreamStatus));
            else
                QVERIFY(rig.setStatus(hall, step == QLatin1String("off")       ? 0
                                            : step == QLatin1String("standby") ? 2
                                                                               : 1));
            // Runs this thread's events so that each notice reaches the engine before the next
            // step, and stays far below the 200 ms delay even after three steps.
            QTest::qWait(20);
        }
        QVERIFY(rig.setStatus(gate, 0));
        QVERIFY(waitForMailsAbout(QStringLiteral("Gate"), 2));
        // Gate's re-check ran last, so every Hall re-check has run too.
        QCOMPARE(sendLines(), 2 * mailsPerRule + 2);
        // The log shows only that the mails were started, so their arrival is awaited before the
        // recipients are compared. For off, on, off this is 2 * 2 + 2 = 6 mails.
        QVERIFY(relay.waitForMails(2 * mailsPerRule + 2));
        QStringList expected;
        for (int i = 0; i < mailsPerRule; ++i)
            expected << QStringLiteral("all@example.test") << QStringLiteral("chosen@example.test");
        expected.sort();
        QCOMPARE(mailsAbout(QStringLiteral("Hall")), expected);
    }

    void ndiSourceArmsNoReCheck()
    {
        const int studio = rig.addNdiSource(QStringLiteral("Studio"));
        const int gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        QVERIFY(rig.storeRule(eventRule(1, {QStringLiteral("all@example.test")})) > 0);
        startEngine();
        // Both go off, the NDI source first. When Gate's mail has arrived, a re-check for Studio
        // would have run before it.
        QVERIFY(rig.setStatus(studio, 0));
        QVERIFY(rig.setStatus(gate, 0));
        QVERIFY(waitForMailsAbout(QStringLiteral("Gate"), 1));
        QCOMPARE(logs.count(QStringLiteral("did = %1 went off").arg(studio)), 0);
        QCOMPARE(logs.count(QStringLiteral("did = %1 went off").arg(gate)), 1);
        QCOMPARE(sendLines(), 1);
        // Asked directly, the engine mails nothing about an NDI source either.
        PTZDevice ndi;
        QVERIFY(rig.model()->getPTZDeviceData(studio, ndi));
        // Calls the sending step itself, past the notice and the re-check. The count staying at 1
        // shows that this step has its own guard against NDI sources.
        engine->handleSendEmail({QStringLiteral("all@example.test")}, ndi, 1);
        QCOMPARE(sendLines(), 1);
    }

    void ruleCoverage_data()
    {
        QTest::addColumn<bool>("enable");
        QTest::addColumn<bool>("event");
        QTest::addColumn<int>("notifyEnum");
        // An empty text stores no ids at all. For kind 1 that is the normal case, while kinds 2
        // and 3 then have nothing chosen.
        QTest::addColumn<QString>("targets"); // "hall", "other", "hall group", "other group", ""
        QTest::addColumn<bool>("mailed");
        QTest::newRow("all devices") << true << true << 1 << "" << true;
        QTest::newRow("disabled") << false << true << 1 << "" << false;
        QTest::newRow("without the condition") << true << false << 1 << "" << false;
        QTest::newRow("chosen, listed") << true << true << 2 << "hall" << true;
        QTest::newRow("chosen, not listed") << true << true << 2 << "other" << false;
        // An empty choice means no device; it must not fall back to covering all of them.
        QTest::newRow("chosen, none left") << true << true << 2 << "" << false;
        QTest::newRow("group holding it") << true << true << 3 << "hall group" << true;
        QTest::newRow("group without it") << true << true << 3 << "other group" << false;
        // Only kinds 2 and 3 restrict a rule. This row and the next one, with 0 and 7, show that
        // numbers outside 1 to 3 behave like 1.
        QTest::newRow("kind 0 covers every device") << true << true << 0 << "" << true;
        QTest::newRow("kind 7 covers every device") << true << true << 7 << "" << true;
    }
    void ruleCoverage()
    {
        QFETCH(bool, enable);
        QFETCH(bool, event);
        QFETCH(int, notifyEnum);
        QFETCH(QString, targets);
        QFETCH(bool, mailed);
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        const int other = rig.addCamera(QStringLiteral("Other"), QStringLiteral("10.0.0.7"));
        const int gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        // Hall is the second member, so a look at only the first one would miss it.
        const int hallGroup = rig.addGroup(QStringLiteral("Lobby"), {other, hall});
        const int otherGroup = rig.addGroup(QStringLiteral("Yard"), {other});
        QVERIFY(hallGroup > 0 && otherGroup > 0);
        QList<int> ids;
        // Ascending, as the engine reads them back.
        if (targets == QLatin1String("hall"))
            ids = {hall, other};
        else if (targets == QLatin1String("other"))
            ids = {other};
        else if (targets == QLatin1String("hall group"))
            ids = {hallGroup, otherGroup};
        else if (targets == QLatin1String("other group"))
            ids = {otherGroup};
        // A rule without the connection-lost condition gets the firmware condition instead. The
        // row thus tests a rule that watches something, just not this event.
        const int sid = rig.storeRule(
            eventRule(notifyEnum, {QStringLiteral("rule@example.test")}, enable, event, !event), ids);
        QVERIFY(sid > 0);
        // The control rule covers Gate alone and is the same in every row. Its mail proves that
        // the engine was working even where the rule under test must stay silent.
        QVERIFY(rig.storeRule(eventRule(2, {QStringLiteral("control@example.test")}), {gate}) > 0);
        startEngine();
        // The rule under test was stored first and therefore comes first in the engine's list.
        QCOMPARE(engine->getRules().first().ids, ids);
        QVERIFY(rig.setStatus(hall, 0));
        QVERIFY(rig.setStatus(gate, 0));
        // A rule that covers every device also mails about Gate.
        const bool coversGate = enable && event && notifyEnum != 2 && notifyEnum != 3;
        QVERIFY(waitForMailsAbout(QStringLiteral("Gate"), coversGate ? 2 : 1));
        // The control mail, plus one if Hall is covered and one if Gate is. "all devices" gives 1
        // + 1 + 1 = 3, "chosen, listed" 1 + 1 + 0 = 2 and "disabled" just 1.
        const int sends = 1 + (mailed ? 1 : 0) + (coversGate ? 1 : 0);
        QCOMPARE(sendLines(), sends);
        QVERIFY(relay.waitForMails(sends));
        QCOMPARE(mailsAbout(QStringLiteral("Hall")),
                 mailed ? QStringList{"rule@example.test"} : QStringList());
    }

    void groupMembershipAtReCheckDecides_data()
    {
        QTest::addColumn<bool>("memberAtNotice");
        QTest::addColumn<bool>("memberAtReCheck");
        // The first flag describes the group when the camera goes off, the second when the
        // re-check runs. In the first two rows they differ, and the mail must follow the second.
        QTest::newRow("removed after the notice") << true << false;
        QTest::newRow("added after the notice") << false << true;
        QTest::newRow("member throughout") << true << true;
    }
    void groupMembershipAtReCheckDecides()
    {
        QFETCH(bool, memberAtNotice);
        QFETCH(bool, memberAtReCheck);
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        const int gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        const int lobby =
            rig.addGroup(QStringLiteral("Lobby"), memberAtNotice ? QList<int>{hall} : QList<int>{});
        // A second group of the same rule holds Gate, so the control mail does not depend on who
        // is in Lobby.
        const int yard = rig.addGroup(QStringLiteral("Yard"), {gate});
        QVERIFY(rig.storeRule(eventRule(3, {QStringLiteral("groups@example.test")}), {lobby, yard}) > 0);
        // Long enough that the membership changes between notice and re-check:
        // the re-check runs on this thread, only while the test waits.
        startEngine(800);
        QVERIFY(rig.setStatus(hall, 0));
        // The engine must have seen the notice before the membership changes; otherwise both rows
        // with a change would only test the final state.
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("did = %1 went off").arg(hall)), 1, 10000);
        QVERIFY(rig.setGroupMembers(lobby, memberAtReCheck ? QList<int>{hall} : QList<int>{}));
        // Goes off after Hall, so its re-check comes later. Once Gate's mail is there, Hall's case
        // has been decided.
        QVERIFY(rig.setStatus(gate, 0));
        QVERIFY(waitForMailsAbout(QStringLiteral("Gate"), 1));
        QCOMPARE(sendLines(), memberAtReCheck ? 2 : 1);
        QVERIFY(relay.waitForMails(memberAtReCheck ? 2 : 1));
        QCOMPARE(mailsAbout(QStringLiteral("Hall")).size(), memberAtReCheck ? 1 : 0);
    }

    void addressInTwoRulesGetsTwoMails()
    {
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        QVERIFY(rig.storeRule(eventRule(1, {QStringLiteral("ops@example.test")})) > 0);
        QVERIFY(rig.storeRule(eventRule(2, {QStringLiteral("ops@example.test")}), {hall}) > 0);
        startEngine();
        QVERIFY(rig.setStatus(hall, 0));
        QVERIFY(waitForMailsAbout(QStringLiteral("Hall"), 2));
        // Addresses are not merged across rules: each rule that covers the camera sends its own
        // mail, even to the same recipient.
        QCOMPARE(mailsAbout(QStringLiteral("Hall")), (QStringList{"ops@example.test", "ops@example.test"}));
    }

    void invalidAddressesAreSkipped()
    {
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        // Two of the six are mailed. The empty one, the one without an at sign, a@b and the one
        // with a leading space are skipped. The last shows that addresses are not trimmed before
        // they are checked.
        const int mixed = rig.storeRule(
            eventRule(1, {QStringLiteral("first@example.test"), QString(), QStringLiteral("not an address"),
                          QStringLiteral("a@b"), QStringLiteral("second@example.test"),
                          QStringLiteral(" third@example.test")}));
        const int nobody = rig.storeRule(eventRule(1, {QStringLiteral("x@"), QString()}));
        // A rule with no addresses at all still gets its log line, with 0 of 0 skipped.
        const int empty = rig.storeRule(eventRule(1, {}));
        QVERIFY(mixed > 0 && nobody > 0 && empty > 0);
        startEngine();
        QVERIFY(rig.setStatus(hall, 0));
        QVERIFY(waitForMailsAbout(QStringLiteral("Hall"), 2));
        // Counts all three rules together: two mails from the first and none from the others.
        QCOMPARE(sendLines(), 2);
        QCOMPARE(mailsAbout(QStringLiteral("Hall")),
                 (QStringList{"first@example.test", "second@example.test"}));
        // One line per rule and event, naming the rule.
        QCOMPARE(
            logs.count(QStringLiteral("3 SystemNotification::handleSendEmail ; sid = %1 ; 4 of 6 addresses "
                                      "skipped (empty or not valid)")
                           .arg(mixed)),
            1);
        QCOMPARE(
            logs.count(QStringLiteral("3 SystemNotification::handleSendEmail ; sid = %1 ; 2 of 2 addresses "
                                      "skipped (empty or not valid) ; nobody mailed")
                           .arg(nobody)),
            1);
        QCOMPARE(
            logs.count(QStringLiteral("sid = %1 ; 0 of 0 addresses skipped (empty or not valid) ; nobody "
                                      "mailed")
                           .arg(empty)),
            1);
    }

    void staleNoticeIsLoggedAndIgnored()
    {
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        QVERIFY(rig.storeRule(eventRule(1, {QStringLiteral("ops@example.test")})) > 0);
        startEngine();
        // Adds a holder of the shared bus. It has to be released again at the end, because other
        // cases expect the holder count to be 0 once the engine is gone.
        MsgHandler *bus = TemplateUtil<MsgHandler>::acquireInstantiate();
        // Kept because the bus is shared and the short time is meant for this case only.
        const int keptMs = bus->getDeleteTime();
        // With 20 ms a message nobody holds is freed quickly. That makes the notice stale before
        // the engine gets to ask for it.
        bus->setDeleteTime(20);
        // The messages of the set-up go first, so that the count below moves
        // for this notice alone and not for an older one freed late.
        const auto busDrained = [bus] { return bus->queuedCount() == 0 && bus->waitDeleteCount() == 0; };
        QElapsedTimer waited;
        waited.start();
        while (!busDrained() && waited.elapsed() < 10000)
            QThread::msleep(10);
        QVERIFY(busDrained());
        // Taken only after the bus has drained, so a higher count later can only come from the
        // notice posted next.
        const int freedBefore = bus->freedCount();
        QVERIFY(rig.setStatus(hall, 0));
        // This thread hands the notice to the engine only when it runs its
        // events again; meanwhile nobody holds the message and the bus frees it.
        waited.restart();
        // Sleeps without running events, unlike QTest::qWait(). The notice stays queued for this
        // thread while the bus frees its message; running events here would let the engine fetch
        // the data in time.
        while ((bus->freedCount() == freedBefore || !busDrained()) && waited.elapsed() < 10000)
            QThread::msleep(10);
        QVERIFY(bus->freedCount() > freedBefore);
        QVERIFY(busDrained());
        // This wait runs events again. The engine now gets the notice, finds the data gone and
        // logs that at level 2.
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("2 SystemNotification::handleMsgStructNotify ; "
                                                            "msgHandler->accquireData(")),
                                  1, 10000);
        bus->setDeleteTime(keptMs);
        TemplateUtil<MsgHandler>::release(bus);
        // Without the data the engine does not know which camera it was about, so no re-check may
        // be armed.
        QCOMPARE(logs.count(QStringLiteral("did = %1 went off").arg(hall)), 0);
    }

    void pendingReCheckDiesWithTheEngine()
    {
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        QVERIFY(rig.storeRule(eventRule(1, {QStringLiteral("ops@example.test")})) > 0);
        // The delay must be long enough for the engine to be deleted between the notice and the
        // re-check.
        startEngine(300);
        QVERIFY(rig.setStatus(hall, 0));
        // Makes sure a re-check is really pending; without this wait the case could pass because
        // the notice had not arrived yet.
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("did = %1 went off").arg(hall)), 1, 10000);
        engine.reset();
        // The engine must give back its share of the bus and of the data handler when it goes.
        // What remains of the latter is the one rig holds.
        QCOMPARE(TemplateUtil<MsgHandler>::holderCount(), 0);
        QCOMPARE(TemplateUtil<DataHandler>::holderCount(), 1); // the rig's
        // Twice the delay, so a re-check that outlived the engine would have run by now and left a
        // log line or a request.
        QTest::qWait(600);
        QCOMPARE(sendLines(), 0);
        QCOMPARE(relay.relay()->requestCount(), 0);
    }

    // ---- relay failures ----

    void failuresShareOneBox_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("relay answers 500") << int(MailRelayDouble::Fail);
        QTest::newRow("relay never answers") << int(MailRelayDouble::Silent);
    }
    void failuresShareOneBox()
    {
        QFETCH(int, mode);
        relay.relay()->setMode(MailRelayDouble::Mode(mode));
        // Only the silent relay has to run into the limit. A relay that answers 500 does so at
        // once, and a short limit could turn a slow answer into a time-out.
        SendEmail::setDefaultTransferTimeoutMs(mode == MailRelayDouble::Silent ? 500 : 20000);
        const QStringList recipients{QStringLiteral("a@example.test"), QStringLiteral("b@example.test"),
                                     QStringLiteral("c@example.test")};
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        QVERIFY(rig.storeRule(eventRule(1, recipients)) > 0);
        startEngine();
        QVERIFY(rig.setStatus(hall, 0));
        // One line per recipient. The failures may come one after the other, so all three are
        // awaited before the box is looked at.
        QTRY_COMPARE_WITH_TIMEOUT(
            logs.count(QStringLiteral("4 [SystemNotification::handleSendFail] Email subject: "
                                      "camera lost connection ; ")),
            3, 20000);
        // A box alone is not enough: until the pending count is 0, some failures are still being
        // gathered and are not in its text yet.
        QTRY_VERIFY_WITH_TIMEOUT(engine->failureBox() && engine->pendingFailureCount() == 0, 10000);
        // Not a nested event loop per failure (this test would stop here): one
        // box lists all three.
        QCOMPARE(openBoxes().size(), 1);
        const QString text = boxText(openBoxes().first());
        for (const QString &address : recipients)
            QVERIFY2(text.contains(QStringLiteral("Email subject: camera lost connection\n") + address),
                     qPrintable(text));
        // The closing sentence stands once below all failed mails and not after each of them,
        // which the count in the next line confirms.
        QVERIFY2(text.endsWith(QStringLiteral("\nUnable to send the email.")), qPrintable(text));
        QCOMPARE(text.count(QStringLiteral("Unable to send the email.")), 1);

        // A failure while the box is open joins it.
        const int gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        QVERIFY(rig.setStatus(gate, 0));
        // The same three recipients fail again for Gate, which makes 3 + 3 = 6 lines in all.
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("4 [SystemNotification::handleSendFail]")), 6,
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->pendingFailureCount() == 0, 10000);
        QCOMPARE(openBoxes().size(), 1);
        // Still 3 and not 6: a failure text holds subject and address but no camera, so Gate's
        // failures read the same as Hall's and are not listed again.
        QCOMPARE(boxText(openBoxes().first()).count(QStringLiteral("Email subject")), 3);

        // Once closed, the next failure opens a box of its own.
        openBoxes().first()->close();
        QTRY_VERIFY_WITH_TIMEOUT(engine->failureBox() == nullptr, 10000);
        // Reports a failure directly, without sending a mail. The new box must hold this text
        // alone, with nothing left over from the closed one.
        engine->handleSendFail(QStringLiteral("Email subject: camera lost connection\nd@example.test"));
        QTRY_VERIFY_WITH_TIMEOUT(engine->failureBox() != nullptr, 10000);
        QCOMPARE(boxText(engine->failureBox()),
                 QStringLiteral(
                     "Email subject: camera lost connection\nd@example.test\nUnable to send the email."));
    }

    // Without a usable relay no mail leaves: the failure box says which
    // setting of which file is the cause, below the failed mail, whole.
    void unusableRelaySettingIsNamed_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("why");
        // %1 is filled with the path of the settings file inside the case, since the path is only
        // asked for at run time.
        const QString unset = QStringLiteral("No mail relay is set. While Vantiro is not running, enter its "
                                             "https address as MailRelayUrl in the [SystemNotification] "
                                             "section of %1.");
        const QString invalid =
            QStringLiteral("MailRelayUrl in the [SystemNotification] section of %1 is not a "
                           "valid https address. Correct it while Vantiro is not running.");
        QTest::newRow("not set") << 1080 << QString() << unset;
        QTest::newRow("not set, 720") << 720 << QString() << unset;
        // An address that is set but not https gets the other explanation: the setting is to be
        // corrected, not entered.
        QTest::newRow("plain http, 720") << 720 << "http://127.0.0.2:8080" << invalid;
    }
    void unusableRelaySettingIsNamed()
    {
        QFETCH(int, resolution);
        QFETCH(QString, setting);
        QFETCH(QString, why);
        // Set before the engine starts, and so before the box is created.
        appResolution = resolution;
        // Replaces the relay's working address. For the "not set" rows this writes an empty value
        // rather than removing the key.
        Util::writeSettingString(QStringLiteral("SystemNotification"), QStringLiteral("MailRelayUrl"), setting);
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        QVERIFY(rig.storeRule(eventRule(1, {QStringLiteral("a@example.test")})) > 0);
        startEngine();
        QVERIFY(rig.setStatus(hall, 0));
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("4 [SystemNotification::handleSendFail]")), 1,
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->failureBox() && engine->pendingFailureCount() == 0, 10000);
        const QString text = boxText(engine->failureBox());
        // Compared as a whole to fix the order: the failed mail first, then the general sentence,
        // then the reason with the file's path.
        QCOMPARE(text, QStringLiteral("Email subject: camera lost connection\na@example.test\n"
                                      "Unable to send the email.\n") +
                           why.arg(Util::getSystemSettingPath()));
        // The box grows until the whole message shows.
        auto *area = engine->failureBox()->findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
        QVERIFY(area);
        // A maximum of 0 means there is nothing to scroll. The size may still settle after the box
        // appears, hence the retrying comparison.
        QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
        QCOMPARE(relay.relay()->requestCount(), 0);
    }

    // Several failed mails without a relay: the box shows the whole message
    // as every message box does, nothing hidden in a scrolling area and no
    // line cut at the edge. The settings file's path stays on one line (it
    // fits the box, widened when it must be), and the box stays on the screen.
    void severalFailuresShowWhole_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("recipients");
        // Two resolutions times two recipient counts give four rows. The number of recipients
        // changes the height of the text and the resolution the room there is for it.
        for (int resolution : {1080, 720})
            for (int recipients : {2, 3})
                QTest::addRow("%d, %d recipients", resolution, recipients) << resolution << recipients;
    }
    void severalFailuresShowWhole()
    {
        QFETCH(int, resolution);
        QFETCH(int, recipients);
        appResolution = resolution;
        // No relay set.
        Util::writeSettingString(QStringLiteral("SystemNotification"), QStringLiteral("MailRelayUrl"), QString());
        QStringList addresses;
        for (int i = 0; i < recipients; ++i)
            addresses << QStringLiteral("desk%1@example.test").arg(i + 1);
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        QVERIFY(rig.storeRule(eventRule(1, addresses)) > 0);
        startEngine();
        QVERIFY(rig.setStatus(hall, 0));
        // There is one failure line per recipient, so the number of lines to wait for comes from
        // the row.
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("4 [SystemNotification::handleSendFail]")), recipients,
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(engine->failureBox() && engine->pendingFailureCount() == 0, 10000);
        // The later checks ask for the screen and the frame of the box, so it has to be the real
        // dialog and not just some widget.
        auto *box = qobject_cast<DialogShowMessage *>(engine->failureBox());
        QVERIFY(box);
        QTRY_VERIFY(box->isVisible());
        const QString path = Util::getSystemSettingPath();
        const QString text = shownWords(boxText(box));
        for (const QString &address : addresses)
            QVERIFY2(text.contains(address), qPrintable(text));
        // The hint with the path comes last, below the addresses, so a text cut off at the end
        // would fail here.
        QVERIFY2(text.endsWith(QStringLiteral("section of %1.").arg(path)), qPrintable(text));
        // Nothing scrolls, neither on the text page nor on the label page.
        if (auto *edit = box->findChild<QTextEdit *>(QStringLiteral("textEdit")); edit && edit->isVisible()) {
            QTRY_COMPARE(edit->verticalScrollBar()->maximum(), 0);
            QTRY_COMPARE(edit->horizontalScrollBar()->maximum(), 0);
        }
        auto *area = box->findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
        QVERIFY(area);
        QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
        // The words as shown: the path whole on one line, no line wider than its place.
        auto *label = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        QVERIFY(label && label->isVisible());
        // A label does not tell where it breaks its lines, so the text is laid out again with the
        // label's own font. Only the part after the last line break is taken, which is the hint
        // with the path.
        QTextLayout layout(label->text().section(QLatin1Char('\n'), -1), label->font());
        QTextOption option;
        // Breaks only between words. A path longer than the line is then not split but runs over
        // the edge, which the width check below notices.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        QStringList lines;
        bool wider = false;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the line is measured, since it decides how many words
            // the line takes and where the next one starts.
            line.setLineWidth(label->contentsRect().width());
            // The natural width is what the words really need. If it is larger than the label, the
            // end of the line would be cut off on screen.
            wider = wider || line.naturalTextWidth() > label->contentsRect().width();
            lines << shownWords(layout.text().mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        const QString described = lines.join(QStringLiteral(" | "));
        QVERIFY2(!wider, qPrintable(described));
        // The path must lie completely inside one of the lines; if it were spread over two, none
        // of them would contain it.
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.contains(path); }),
                 qPrintable(described));
        // Uses the frame and not just the content, so the title bar and borders have to fit on the
        // free part of the screen too.
        QVERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
        QCOMPARE(relay.relay()->requestCount(), 0);
    }

    // A whole site going off must not open a connection per mail at once:
    // mails wait in order for one of the open ones to report.
    void mailsArePaced()
    {
        // The first two get no answer and time out.
        HttpFault unanswered = HttpFault::noAnswer(SendEmail::relayPath());
        // Covers the first two requests only; the three after them are answered normally.
        unanswered.times = 2;
        relay.relay()->addFault(unanswered);
        SendEmail::setDefaultTransferTimeoutMs(1000);
        QStringList recipients;
        for (const char *name : {"a", "b", "c", "d", "e"})
            recipients << QStringLiteral("%1@example.test").arg(QLatin1String(name));
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        QVERIFY(rig.storeRule(eventRule(1, recipients)) > 0);
        // Two mails may be open at a time. With five recipients that leaves 5 - 2 = 3 waiting in
        // the queue.
        startEngine(200, 300, 2);
        QVERIFY(rig.setStatus(hall, 0));
        QVERIFY(relay.relay()->waitForRequestCount(2, 10000));
        // Checked while the first two are still unanswered, which they stay for up to a second. If
        // the engine ignored the limit, all five would be open by now.
        QCOMPARE(engine->mailsInFlight(), 2);
        QCOMPARE(engine->queuedMailCount(), 3);
        QCOMPARE(sendLines(), 2);
        // The waiting mails start only when an open one reports, and here that report is a
        // time-out. A failure must therefore free its place just as a success does.
        QVERIFY(relay.waitForMails(3));
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("4 [SystemNotification::handleSendSuccess]")), 3,
                                  10000);
        QCOMPARE(logs.count(QStringLiteral("4 [SystemNotification::handleSendFail]")), 2);
        QCOMPARE(engine->queuedMailCount(), 0);
        // The number of open mails is given time to fall to 0, unlike the queue, which has to be
        // empty already.
        QTRY_COMPARE_WITH_TIMEOUT(engine->mailsInFlight(), 0, 10000);
        // Started in the rule's order (two open ones may reach the relay either way round).
        QStringList started;
        for (const QString &line : logs.matching(QStringLiteral("handleSendEmail Sending E-Mail ... email[")))
            started << line.section(QLatin1Char('['), 1).chopped(1);
        QCOMPARE(started, recipients);
        // The first two got no answer and are not among the accepted mails, so the list starts
        // with the third recipient.
        QCOMPARE(mailsAbout(QStringLiteral("Hall")), recipients.mid(2));
        // Five mails make five requests: one that timed out is not sent again.
        QCOMPARE(relay.relay()->requestCount(), 5);
    }

    void waitingMailsGoOutAtClose()
    {
        relay.relay()->setMode(MailRelayDouble::Silent);
        SendEmail::setDefaultTransferTimeoutMs(1000);
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        QVERIFY(
            rig.storeRule(eventRule(1, {QStringLiteral("a@example.test"), QStringLiteral("b@example.test"),
                                        QStringLiteral("c@example.test")})) > 0);
        // With a single place, the first mail blocks the two others for as long as the relay stays
        // silent.
        startEngine(200, 300, 1);
        QVERIFY(rig.setStatus(hall, 0));
        QVERIFY(relay.relay()->waitForRequestCount(1, 10000));
        QCOMPARE(engine->queuedMailCount(), 2);
        // Switched before the engine goes, so that the mails it sends while closing find a relay
        // that accepts them.
        relay.relay()->setMode(MailRelayDouble::Accept);
        // The destructor sends what is still queued although the only place is taken. The mails
        // arrive after this line, so the objects that send them have to outlive the engine.
        engine.reset();
        QCOMPARE(logs.count(QStringLiteral(
                     "4 SystemNotification::~SystemNotification ; 2 waiting mails sent at close")),
                 1);
        QVERIFY(relay.waitForMails(3));
        QCOMPARE(mailsAbout(QStringLiteral("Hall")),
                 (QStringList{"a@example.test", "b@example.test", "c@example.test"}));
    }

    // ---- rules ----

    void rulesAreLoadedAtConstruction()
    {
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        const int gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        const int lobby = rig.addGroup(QStringLiteral("Lobby"), {hall});
        // Stored as gate, hall but expected back as hall, gate below: the ids come back in
        // ascending order whatever order they were given in.
        const int s1 = rig.storeRule(eventRule(2, {QStringLiteral("a@example.test")}), {gate, hall});
        const int s2 = rig.storeRule(eventRule(3, {QStringLiteral("b@example.test")}, false), {lobby});
        const int s3 = rig.storeRule(eventRule(1, {QStringLiteral("c@example.test")}, true, false, true));
        // A rule of kind 1 with stray map rows keeps no ids.
        QVERIFY(
            rig.exec(QStringLiteral("INSERT INTO SysNotiDeviceMap (sid, did) VALUES (?, ?)"), {s3, hall}));
        startEngine();
        const QList<NotificationEntry> rules = engine->getRules();
        QCOMPARE(rules.size(), 3);
        QCOMPARE(rules.at(0).noti.sid, s1);
        QCOMPARE(rules.at(0).ids, (QList<int>{hall, gate}));
        QCOMPARE(rules.at(1).noti.sid, s2);
        // A disabled rule is loaded like the others and keeps its ids, so that it can be switched
        // on later.
        QCOMPARE(rules.at(1).noti.isEnable, false);
        QCOMPARE(rules.at(1).ids, QList<int>{lobby});
        QCOMPARE(rules.at(2).noti.sid, s3);
        QCOMPARE(rules.at(2).noti.isFirmwareNotify, true);
        // Kind 1 needs no ids, so the row inserted by hand above must not show up in the loaded
        // rule.
        QVERIFY(rules.at(2).ids.isEmpty());
    }

    void ruleEdits()
    {
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        const int gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        const int lobby = rig.addGroup(QStringLiteral("Lobby"), {hall});
        startEngine();
        // The signal carries the kind of edit, the rule, its ids and whether it worked; the
        // numbers in at() below refer to these positions.
        QSignalSpy modified(engine.get(), &SystemNotification::signalModifyFinish);
        QSignalSpy enabled(engine.get(), &SystemNotification::signalEnableChangeFinish);

        // Add: stored, given its sid, answered.
        BraxelNotification added =
            eventRule(2, {QStringLiteral("a@example.test"), QStringLiteral("b@example.test")});
        added.deviceText = QStringLiteral("Hall, Gate");
        // The first argument is the kind of edit: 0 adds, 1 modifies and 2 deletes.
        engine->handleNotiModify(0, added, {hall, gate});
        QCOMPARE(modified.size(), 1);
        // The answer holds the rule as stored. Its sid was not known before, and the caller needs
        // it for every later edit.
        const BraxelNotification answered = modified.at(0).at(1).value<BraxelNotification>();
        QVERIFY(answered.sid > 0);
        QCOMPARE(modified.at(0).at(0).toInt(), 0);
        QCOMPARE(modified.at(0).at(2).value<QList<int>>(), (QList<int>{hall, gate}));
        QCOMPARE(modified.at(0).at(3).toBool(), true);
        QCOMPARE(answered.deviceText, QStringLiteral("Hall, Gate"));
        const int sid = answered.sid;
        // All addresses share one column, joined with semicolons.
        QCOMPARE(rig.column(QStringLiteral("SELECT EMail FROM SystemNotification WHERE sid = ?"), {sid}),
                 QVariantList{"a@example.test;b@example.test"});
        QCOMPARE(
            rig.column(QStringLiteral("SELECT did FROM SysNotiDeviceMap WHERE sid = ? ORDER BY did"), {sid}),
            (QVariantList{hall, gate}));
        QCOMPARE(engine->getRules().size(), 1);
        QCOMPARE(engine->getRules().first().noti.sid, sid);

        // Modify: the rule now watches a group.
        BraxelNotification changed = answered;
        // Changing the kind from 2 to 3 also changes what the ids mean. The old device rows have
        // to go from one map table and the group rows into the other.
        changed.notifyEnum = 3;
        changed.isFirmwareNotify = true;
        engine->handleNotiModify(1, changed, {lobby});
        QCOMPARE(modified.size(), 2);
        QCOMPARE(modified.at(1).at(3).toBool(), true);
        QCOMPARE(rig.column(QStringLiteral("SELECT did FROM SysNotiDeviceMap WHERE sid = ?"), {sid}),
                 QVariantList());
        QCOMPARE(rig.column(QStringLiteral("SELECT gid FROM SysNotiGroupMap WHERE sid = ?"), {sid}),
                 QVariantList{lobby});
        QCOMPARE(rig.column(QStringLiteral("SELECT notifyEnum FROM SystemNotification WHERE sid = ?"), {sid}),
                 QVariantList{3});
        QCOMPARE(engine->getRules().first().ids, QList<int>{lobby});
        QCOMPARE(engine->getRules().first().noti.isFirmwareNotify, true);

        // Switched off.
        engine->handleNotiEnableChange(sid, false);
        QCOMPARE(enabled.size(), 1);
        // The answer names the rule, the new state and whether it was stored, in this order.
        QCOMPARE(enabled.at(0), (QVariantList{sid, false, true}));
        QCOMPARE(rig.column(QStringLiteral("SELECT isEnable FROM SystemNotification WHERE sid = ?"), {sid}),
                 QVariantList{0});
        QCOMPARE(engine->getRules().first().noti.isEnable, false);

        // Enable of an unknown sid: logged, no answer, nothing written.
        engine->handleNotiEnableChange(sid + 50, true);
        // An unknown sid gets no signal here, whereas deleting an unknown rule below is answered
        // as done. Callers cannot rely on an answer to every enable change.
        QCOMPARE(enabled.size(), 1);
        QCOMPARE(logs.count(QStringLiteral("2 SystemNotification::handleNotiEnableChange ; idx < 0")), 1);

        // Delete of an unknown sid: nothing removed, still answered.
        BraxelNotification unknown;
        unknown.sid = sid + 50;
        engine->handleNotiModify(2, unknown, {});
        QCOMPARE(modified.size(), 3);
        QCOMPARE(modified.at(2).at(3).toBool(), true);
        QCOMPARE(engine->getRules().size(), 1);

        // Delete: the row and its map rows go.
        engine->handleNotiModify(2, changed, {lobby});
        QCOMPARE(modified.size(), 4);
        QCOMPARE(modified.at(3).at(3).toBool(), true);
        QVERIFY(engine->getRules().isEmpty());
        QCOMPARE(rig.column(QStringLiteral("SELECT COUNT(*) FROM SystemNotification")), QVariantList{0});
        // The map row must go together with the rule; otherwise it would stay behind pointing to a
        // sid that no longer exists.
        QCOMPARE(rig.column(QStringLiteral("SELECT COUNT(*) FROM SysNotiGroupMap")), QVariantList{0});
    }

    void refusedDatabaseWritesChangeNothing_data()
    {
        QTest::addColumn<int>("modifyType"); // 0 add, 1 modify, 2 delete, -1 enable change
        QTest::addColumn<QString>("table");
        QTest::newRow("add, row refused") << 0 << "SystemNotification";
        // The hard case: the rule's own row is accepted and only the map rows are refused. The row
        // written first has to be taken back as well.
        QTest::newRow("add, map rows refused") << 0 << "SysNotiDeviceMap";
        QTest::newRow("modify, row refused") << 1 << "SystemNotification";
        QTest::newRow("modify, map rows refused") << 1 << "SysNotiDeviceMap";
        QTest::newRow("delete refused") << 2 << "SystemNotification";
        QTest::newRow("enable change refused") << -1 << "SystemNotification";
    }
    void refusedDatabaseWritesChangeNothing()
    {
        QFETCH(int, modifyType);
        QFETCH(QString, table);
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        const int gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        const int sid = rig.storeRule(eventRule(2, {QStringLiteral("a@example.test")}), {hall});
        QVERIFY(sid > 0);
        startEngine();
        // A copy of the rules from before the edit, to compare the engine's memory with; the two
        // queries below do the same for the tables.
        const QList<NotificationEntry> before = engine->getRules();
        // rig.column() reads one column, so the fields are joined into one text per row.
        const QVariantList rowsBefore = rig.column(
            QStringLiteral("SELECT sid || '|' || isEnable || '|' || EMail FROM SystemNotification"));
        const QVariantList mapBefore =
            rig.column(QStringLiteral("SELECT sid || '|' || did FROM SysNotiDeviceMap"));
        // Switched on after the set-up, which has to write to the same tables.
        QVERIFY(rig.failWrites(table, true));
        QSignalSpy modified(engine.get(), &SystemNotification::signalModifyFinish);
        QSignalSpy enabled(engine.get(), &SystemNotification::signalEnableChangeFinish);
        BraxelNotification rule = before.first().noti;
        if (modifyType == 0) {
            // A new rule has no sid; the rest is copied from the stored one, so only the refused
            // write can make the edit fail.
            rule.sid = 0;
            engine->handleNotiModify(0, rule, {gate});
        } else if (modifyType == 1) {
            rule.EMail = QStringList{QStringLiteral("new@example.test")};
            engine->handleNotiModify(1, rule, {gate});
        } else if (modifyType == 2) {
            engine->handleNotiModify(2, rule, {hall});
        } else {
            engine->handleNotiEnableChange(sid, false);
        }
        // Lifted before the checks, so that a failing comparison does not leave the table blocked
        // for the next row.
        QVERIFY(rig.failWrites(table, false));
        // Each refused edit is still answered, once and with false in the last place, so whoever
        // asked is not left waiting.
        if (modifyType >= 0) {
            QCOMPARE(modified.size(), 1);
            QCOMPARE(modified.first().at(3).toBool(), false);
        } else {
            QCOMPARE(enabled.size(), 1);
            QCOMPARE(enabled.first().at(2).toBool(), false);
        }
        // The engine may change its own list only after the database has taken the edit. Otherwise
        // it would mail by a rule that is gone or different after the next start.
        QCOMPARE(engine->getRules().size(), before.size());
        QCOMPARE(engine->getRules().first().ids, before.first().ids);
        QCOMPARE(engine->getRules().first().noti.EMail, before.first().noti.EMail);
        QCOMPARE(engine->getRules().first().noti.isEnable, true);
        QCOMPARE(rig.column(
                     QStringLiteral("SELECT sid || '|' || isEnable || '|' || EMail FROM SystemNotification")),
                 rowsBefore);
        QCOMPARE(rig.column(QStringLiteral("SELECT sid || '|' || did FROM SysNotiDeviceMap")), mapBefore);
        // The shortened name fits both handlers, handleNotiModify and handleNotiEnableChange, so
        // one line checks all six rows.
        QVERIFY(logs.count(QStringLiteral("2 SystemNotification::handleNoti")) >= 1);
    }

    void deletedDevicesAndGroupsLeaveTheRules()
    {
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        const int gate = rig.addCamera(QStringLiteral("Gate"), QStringLiteral("10.0.0.6"));
        const int lobby = rig.addGroup(QStringLiteral("Lobby"), {hall});
        const int yard = rig.addGroup(QStringLiteral("Yard"), {gate});
        const int devicesRule = rig.storeRule(eventRule(2, {QStringLiteral("a@example.test")}), {hall, gate});
        const int groupsRule = rig.storeRule(eventRule(3, {QStringLiteral("b@example.test")}), {lobby, yard});
        const int allRule = rig.storeRule(eventRule(1, {QStringLiteral("c@example.test")}));
        QVERIFY(devicesRule > 0 && groupsRule > 0 && allRule > 0);
        startEngine();
        // The record is fetched first because the notice carries the whole device, not just its
        // did.
        PTZDevice hallRecord;
        QVERIFY(rig.model()->getPTZDeviceData(hall, hallRecord));
        PTZGroup yardRecord;
        QVERIFY(rig.model()->getPTZGroupData(yard, yardRecord));
        MsgUtil poster;
        // Only the notice of the deletion is posted; the model keeps the device. That is why Gate
        // can still go off and be mailed about further down.
        QVERIFY(poster.postDevice(MsgPoster::DataModel, MsgKind::DeviceEdit, EditDelete, hallRecord));
        QVERIFY(poster.postGroup(MsgPoster::DataModel, MsgKind::GroupEdit, EditDelete, yardRecord));
        // The group was posted last, so once it has left its rule the device posted before it has
        // been dealt with too and needs no wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(engine->getRules().at(1).ids, QList<int>{lobby}, 10000);
        QCOMPARE(engine->getRules().at(0).ids, QList<int>{gate});
        QCOMPARE(engine->getRules().size(), 3);
        // The deletions must reach the map tables as well, or the ids would be back after the next
        // start.
        QCOMPARE(rig.column(QStringLiteral("SELECT did FROM SysNotiDeviceMap")), QVariantList{gate});
        QCOMPARE(rig.column(QStringLiteral("SELECT gid FROM SysNotiGroupMap")), QVariantList{lobby});

        // The last chosen device gone: the rule stays and covers nothing.
        PTZDevice gateRecord;
        QVERIFY(rig.model()->getPTZDeviceData(gate, gateRecord));
        QVERIFY(poster.postDevice(MsgPoster::DataModel, MsgKind::DeviceEdit, EditDelete, gateRecord));
        QTRY_VERIFY_WITH_TIMEOUT(engine->getRules().at(0).ids.isEmpty(), 10000);
        QCOMPARE(engine->getRules().at(0).noti.sid, devicesRule);
        QCOMPARE(rig.column(QStringLiteral("SELECT COUNT(*) FROM SystemNotification")), QVariantList{3});
        QVERIFY(rig.setStatus(gate, 0));
        QVERIFY(waitForMailsAbout(QStringLiteral("Gate"), 1));
        // Gate is mailed about only by the rule for all devices. The first rule has no ids left,
        // and the second has only Lobby, where Gate is not a member.
        QCOMPARE(mailsAbout(QStringLiteral("Gate")), QStringList{"c@example.test"});
        // Added and modified devices change nothing.
        QVERIFY(poster.postDevice(MsgPoster::DataModel, MsgKind::DeviceEdit, EditAdd, hallRecord));
        QVERIFY(poster.postDevice(MsgPoster::DataModel, MsgKind::DeviceEdit, EditModify, gateRecord));
        // Six notices have passed by now: Hall, Yard and Gate deleted, Gate's status, and the add
        // and the modify just posted. Waiting for the sixth release shows that the last two were
        // handled before the ids are compared.
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("7 SystemNotification::handleMsgStructNotify "
                                                            "msgHandler->releaseData")),
                                  6, 10000);
        QCOMPARE(engine->getRules().at(0).ids, QList<int>());
        QCOMPARE(engine->getRules().at(1).ids, QList<int>{lobby});
    }

    void receiverRunsOnItsOwnThread()
    {
        startEngine();
        const int hall = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"));
        // Standby is enough to produce a notice and arms no re-check, so no mail is under way when
        // the engine is deleted.
        QVERIFY(rig.setStatus(hall, 2));
        QTRY_COMPARE_WITH_TIMEOUT(logs.count(QStringLiteral("MsgReciverObj::receiveMsgNotify ; call from "
                                                            "SystemNotification")),
                                  1, 10000);
        // The pointer belongs to a thread that ends with the engine, so it must not be used after
        // the reset below.
        const QThread *receiverThread = engine->receiverThread();
        QCOMPARE(receiverThread->objectName(), QStringLiteral("SystemNotification"));
        QVERIFY(receiverThread->isRunning());
        QVERIFY(receiverThread != QThread::currentThread());
        QCOMPARE(SystemNotification::liveCount(), 1);
        // Quit and waited for: a thread destroyed while running would abort.
        engine.reset();
        QCOMPARE(TemplateUtil<MsgHandler>::holderCount(), 0);
        QCOMPARE(SystemNotification::liveCount(), 0);
    }
};

QTEST_MAIN(TstSystemNotification)
#include "tst_systemnotification.moc"
