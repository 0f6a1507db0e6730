// PTZDevice: defaults, the authorization word, the firmware-update status window,
// the state texts, the run-time state a record read again keeps, and the
// line-break sanitizer.

#include "PTZDevice.h"

#include <QtTest>

#include <functional>

// Each test builds its own records in memory, so the tests do not depend on one another. Expected
// numbers and texts are written as literals where the stored format or the wording is itself the
// rule. Only deviceStatusOnSystemClock() reads the real time; the other status checks pass in a
// fixed instant.
class TestPTZDevice : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void setAuthStatus_data();
    void setAuthStatus();
    void rawAuthWord_data();
    void rawAuthWord();
    void deviceStatus_data();
    void deviceStatus();
    void deviceStatusOnSystemClock();
    void texts_data();
    void texts();
    void clearNetworkInfo();
    void cameraIPIsCaseSensitive();
    void keepRunTimeStateOf_data();
    void keepRunTimeStateOf();
    void forgetRunTimeState();
    void removeLineBreaks_data();
    void removeLineBreaks();
    void removeLineBreaksMasksPassword();
    void removeLineBreaksCleanRecord();
    void removeLineBreaksSeveralFields();
    void removeLineBreaksKeepsPercentSigns();
    void removeLineBreaksReportsOtherControlsEscaped();
};

void TestPTZDevice::defaults()
{
    const PTZDevice d;
    QCOMPARE(d.did, 0);
    QCOMPARE(d.port, QStringLiteral("80"));
    QVERIFY(d.cameraName.isEmpty());
    QVERIFY(d.password.isEmpty());
    // Null and not just empty: a record starts without a group, which can be told from a group set
    // to an empty text.
    QVERIFY(d.ndiGroupName.isNull());
    QCOMPARE(d.status, 0);
    QCOMPARE(d.frameRate, -1);
    QCOMPARE(d.streamStatus, 0);
    QCOMPARE(d.isIPConflict, false);
    QCOMPARE(d.isCheckedModel, 3);
    QCOMPARE(d.hostNameType, 0);
    // The stored word and the state read from it use different numbers. Word 1 has bit 0 set,
    // which getAuthStatus() reads as state 0.
    QCOMPARE(d.authStatus, 1u);
    QCOMPARE(d.getAuthStatus(), 0);
    QCOMPARE(d.isAuthSuccess(), false);
    QCOMPARE(d.getAuthErrorCode(), 0);
    QCOMPARE(d.hostNameStatusText(), QStringLiteral("HOST_NAME_UNKNOWN"));
    QCOMPARE(d.streamTypeText(), QStringLiteral("DEVICE_STREAM_UNKNOW"));
    QCOMPARE(d.statusText(), QStringLiteral("Off"));
    QCOMPARE(d.isNdiSource(), false);
}

// The word holds the state as one of bits 0 to 2 and the error code from bit 3 upwards, that is 1
// << state plus code * 8. State 0 with code 403 gives 1 + 3224 = 3225.
void TestPTZDevice::setAuthStatus_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("code");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<int>("readState");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("readCode");

    QTest::newRow("unknown") << 0 << 0 << 1u << 0 << "DEVICE_AUTH_UNKNOW" << false << 0;
    QTest::newRow("unknown 403") << 0 << 403 << 3225u << 0 << "DEVICE_AUTH_UNKNOW" << false << 403;
    QTest::newRow("unknown 5") << 0 << 5 << 41u << 0 << "DEVICE_AUTH_UNKNOW" << false << 5;
    QTest::newRow("success") << 1 << 0 << 2u << 1 << "DEVICE_AUTH_SUCCESS" << true << 0;
    QTest::newRow("fail") << 2 << 0 << 4u << 2 << "DEVICE_AUTH_FAIL" << false << 0;
    // Here 4 + 204 * 8 = 1636, from which state 2 and code 204 must both be read back.
    QTest::newRow("fail 204") << 2 << 204 << (4u | (204u << 3)) << 2 << "DEVICE_AUTH_FAIL" << false << 204;
    // A state outside 0 to 2 sets no state bit, so the word is 0 and reads as unknown.
    QTest::newRow("state 5") << 5 << 0 << 0u << 0 << "DEVICE_AUTH_UNKNOW" << false << 0;
    // The code is stored even when the state is out of range: 7 * 8 = 56, with the low three bits
    // clear.
    QTest::newRow("state -1 code 7") << -1 << 7 << 56u << 0 << "DEVICE_AUTH_UNKNOW" << false << 7;
}

void TestPTZDevice::setAuthStatus()
{
    QFETCH(int, state);
    QFETCH(int, code);
    PTZDevice d;
    d.setAuthStatus(2, 99); // a previous state must not leak into the new word
    // The text argument must leave no trace in the word or in anything read from it.
    d.setAuthStatus(state, code, QStringLiteral("ignored"));
    QTEST(d.authStatus, "word");
    QTEST(d.getAuthStatus(), "readState");
    QTEST(d.authStatusText(), "text");
    QTEST(d.isAuthSuccess(), "success");
    QTEST(d.getAuthErrorCode(), "readCode");
}

// Words with several state bits are read from the lowest one. 6 has bits 1 and 2 and counts as
// success, whereas 3, 5 and 7 have bit 0 and stay unknown.
void TestPTZDevice::rawAuthWord_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("success");

    QTest::newRow("bits 0 and 1") << 3u << 0 << false;
    QTest::newRow("bits 1 and 2") << 6u << 1 << true;
    QTest::newRow("bits 0 and 2") << 5u << 0 << false;
    QTest::newRow("all three") << 7u << 0 << false;
    // A code without a state bit also reads as unknown; the code alone does not make it a failure.
    QTest::newRow("none, code 9") << (9u << 3) << 0 << false;
}

void TestPTZDevice::rawAuthWord()
{
    QFETCH(quint32, word);
    PTZDevice d;
    // Written directly, since these combinations of bits do not come out of the setter cases
    // above.
    d.authStatus = word;
    QTEST(d.getAuthStatus(), "state");
    QTEST(d.isAuthSuccess(), "success");
}

// A recent start turns an "on" device into status 3 with firmware state 1, and a recent finish
// without a start into 4 with firmware state 2. Recent means at most 360 seconds ago. Power stays
// 1 in both cases, so it can be asked apart from the update.
void TestPTZDevice::deviceStatus_data()
{
    QTest::addColumn<int>("status");
    // Offsets in seconds before now; "" = empty field, "bad" = not a date.
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("done");
    QTest::addColumn<int>("deviceStatus");
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("firmware");

    QTest::newRow("off, no times") << 0 << ""
                                   << "" << 0 << 0 << 0;
    QTest::newRow("on, no times") << 1 << ""
                                  << "" << 1 << 1 << 0;
    QTest::newRow("on, started 100 s ago") << 1 << "100"
                                           << "" << 3 << 1 << 1;
    QTest::newRow("on, started 400 s ago") << 1 << "400"
                                           << "" << 1 << 1 << 0;
    // The limit belongs to the window: 360 seconds still count, 361 in the next row do not.
    QTest::newRow("on, started exactly 360 s ago") << 1 << "360"
                                                   << "" << 3 << 1 << 1;
    QTest::newRow("on, started 361 s ago") << 1 << "361"
                                           << "" << 1 << 1 << 0;
    // A negative offset puts the stamp after now. It is not taken as recent, although it is less
    // than 360 seconds away.
    QTest::newRow("on, start in the future") << 1 << "-60"
                                             << "" << 1 << 1 << 0;
    QTest::newRow("on, done 100 s ago") << 1 << ""
                                        << "100" << 4 << 1 << 2;
    QTest::newRow("on, done 400 s ago") << 1 << ""
                                        << "400" << 1 << 1 << 0;
    QTest::newRow("on, done in the future") << 1 << ""
                                            << "-10" << 1 << 1 << 0;
    // A start later than the last finish means a new update is under way, so the older finish does
    // not count.
    QTest::newRow("on, restarted after done") << 1 << "50"
                                              << "200" << 3 << 1 << 1;
    // On a tie the start wins.
    QTest::newRow("on, started and done same time") << 1 << "50"
                                                    << "50" << 3 << 1 << 1;
    // A finish after a recorded start leads back to plain "on", even with both stamps inside the
    // window. In this table, status 4 appears only in a row with an empty start.
    QTest::newRow("on, start before done") << 1 << "200"
                                           << "50" << 1 << 1 << 0;
    QTest::newRow("on, both old") << 1 << "500"
                                  << "600" << 1 << 1 << 0;
    QTest::newRow("on, bad start") << 1 << "bad"
                                   << "" << 1 << 1 << 0;
    // An unreadable finish is not treated like an empty one: the same start alone would give 3,
    // here the device stays at 1.
    QTest::newRow("on, bad done with start") << 1 << "50"
                                             << "bad" << 1 << 1 << 0;
    // Standby and off keep their own status; update stamps change neither them nor the firmware
    // state.
    QTest::newRow("standby, started 100 s ago") << 2 << "100"
                                                << "" << 2 << 2 << 0;
    QTest::newRow("standby, done 100 s ago") << 2 << ""
                                             << "100" << 2 << 2 << 0;
    QTest::newRow("off, started 100 s ago") << 0 << "100"
                                            << "" << 0 << 0 << 0;
    // A status outside 0 to 2 is handed through as it is, but its power counts as on. A recent
    // start in the next row turns it into 3, as for status 1.
    QTest::newRow("status 5, no times") << 5 << ""
                                        << "" << 5 << 1 << 0;
    QTest::newRow("status 5, started 100 s ago") << 5 << "100"
                                                 << "" << 3 << 1 << 1;
}

static QString stampBefore(const QDateTime &now, const QString &offset)
{
    // Offsets are subtracted, so with now at noon "100" becomes 11:58:20 and "-60" becomes
    // 12:01:00. An empty offset leaves the field empty, which differs from a text that cannot be
    // read as a date.
    if (offset.isEmpty())
        return QString();
    if (offset == QLatin1String("bad"))
        return QStringLiteral("yesterday noon");
    return now.addSecs(-offset.toLongLong()).toString(Qt::ISODate);
}

void TestPTZDevice::deviceStatus()
{
    QFETCH(int, status);
    QFETCH(QString, exe);
    QFETCH(QString, done);
    // Whole seconds, as stored stamps carry no milliseconds.
    const QDateTime now = QDateTime(QDate(2024, 3, 9), QTime(12, 0, 0));
    PTZDevice d;
    d.status = status;
    d.lastUpdateExeTime = stampBefore(now, exe);
    d.lastUpdateDoneTime = stampBefore(now, done);
    // All three calls get the same now, so the exact limits of 360 and 361 seconds do not depend
    // on how fast the test runs.
    QTEST(d.getDeviceStatus(now), "deviceStatus");
    QTEST(d.getPowerStatus(now), "power");
    QTEST(d.getFirmwareUpdateStatus(now), "firmware");
}

void TestPTZDevice::deviceStatusOnSystemClock()
{
    PTZDevice d;
    d.status = 1;
    // 100 seconds lie far enough inside the window that the time between this line and the checks
    // does not matter.
    d.lastUpdateExeTime = QDateTime::currentDateTime().addSecs(-100).toString(Qt::ISODate);
    QCOMPARE(d.getDeviceStatus(), 3);
    QCOMPARE(d.getFirmwareUpdateStatus(), 1);
    // A stamp written in UTC is the same instant.
    d.lastUpdateExeTime = QDateTime::currentDateTimeUtc().addSecs(-400).toString(Qt::ISODate);
    // 400 seconds are past the 360-second window, so the status is back to plain "on".
    QCOMPARE(d.getDeviceStatus(), 1);
    // The start is removed so that the finish stands alone, as in the row "on, done 100 s ago".
    d.lastUpdateExeTime.clear();
    d.lastUpdateDoneTime = QDateTime::currentDateTimeUtc().addSecs(-30).toString(Qt::ISODate);
    QCOMPARE(d.getDeviceStatus(), 4);
    QCOMPARE(d.getPowerStatus(), 1);
}

// The three fields are independent; one row sets them together only to save rows. Numbers beyond
// the known ones are included for each of them.
void TestPTZDevice::texts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("hostType");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("streamText");
    QTest::addColumn<QString>("hostText");
    QTest::addColumn<bool>("hostInvalid");

    // A host name counts as invalid in states 0 and 3, unknown and error, and in no other row.
    QTest::newRow("0/0/0") << 0 << 0 << 0 << "Off"
                           << "DEVICE_STREAM_UNKNOW"
                           << "HOST_NAME_UNKNOWN" << true;
    QTest::newRow("1/1/1") << 1 << 1 << 1 << "On"
                           << "DEVICE_STREAM_ONLY"
                           << "USE_IP_MODE" << false;
    QTest::newRow("2/2/2") << 2 << 2 << 2 << "Standby"
                           << "DEVICE_USB_ONLY"
                           << "HOST_NAME_SUCCESS" << false;
    QTest::newRow("3/3/3") << 3 << 3 << 3 << "Off"
                           << "DEVICE_STREAM_USB"
                           << "HOST_NAME_ERROR" << true;
    // An unknown host state gives an empty text and is not invalid, while an unknown status falls
    // back to "Off".
    QTest::newRow("4/4/4") << 4 << 4 << 4 << "Off"
                           << "DEVICE_STREAM_NDI"
                           << "" << false;
    QTest::newRow("-1/5/-1") << -1 << 5 << -1 << "Off"
                             << "DEVICE_STREAM_UNKNOW"
                             << "" << false;
}

void TestPTZDevice::texts()
{
    PTZDevice d;
    QFETCH(int, status);
    QFETCH(int, stream);
    QFETCH(int, hostType);
    d.status = status;
    d.streamStatus = stream;
    d.hostNameType = hostType;
    QTEST(d.statusText(), "statusText");
    // No translator is installed: the translated text is the English one.
    QTEST(d.statusTrText(), "statusText");
    QTEST(d.streamTypeText(), "streamText");
    QTEST(d.hostNameStatusText(), "hostText");
    QTEST(d.isHostNameInvalid(), "hostInvalid");
}

void TestPTZDevice::clearNetworkInfo()
{
    PTZDevice d;
    d.did = 7;
    d.cameraName = QStringLiteral("Hall");
    d.cameraIP = QStringLiteral("10.0.0.5");
    d.cameraMAC = QStringLiteral("00:11:22:33:44:55");
    d.cameraModel = QStringLiteral("BX-K100");
    d.firmwareVer = QStringLiteral("1.2.3");
    // This and the next value differ from the defaults 0 and 3, so the checks below notice a field
    // that was not reset.
    d.streamStatus = 4;
    d.isCheckedModel = 0;
    d.hostName = QStringLiteral("cam-hall");
    d.hostNameType = 2;
    d.clearNetworkInfo();
    QVERIFY(d.cameraIP.isEmpty());
    QVERIFY(d.cameraMAC.isEmpty());
    QVERIFY(d.cameraModel.isEmpty());
    QVERIFY(d.firmwareVer.isEmpty());
    QCOMPARE(d.streamStatus, 0);
    QCOMPARE(d.isCheckedModel, 3);
    // The state becomes 3, the error state, and not the default 0. The host name itself is kept
    // but now counts as invalid.
    QCOMPARE(d.hostNameType, 3);
    QVERIFY(d.isHostNameInvalid());
    // What identifies the device stays.
    QCOMPARE(d.did, 7);
    QCOMPARE(d.cameraName, QStringLiteral("Hall"));
    QCOMPARE(d.hostName, QStringLiteral("cam-hall"));
}

void TestPTZDevice::cameraIPIsCaseSensitive()
{
    PTZDevice d;
    // The field can hold a host name as well as a numeric address, and it is compared exactly as
    // written.
    d.cameraIP = QStringLiteral("cam-Hall.local");
    QVERIFY(d.hasCameraIP(QStringLiteral("cam-Hall.local")));
    QVERIFY(!d.hasCameraIP(QStringLiteral("CAM-HALL.LOCAL")));
    QCOMPARE(d.getCameraIP(), QStringLiteral("cam-Hall.local"));
    d.did = 12;
    QVERIFY(d.hasId(12));
    QVERIFY(!d.hasId(13));
}

namespace {
// Every field of a record, as "name=value", so two records compare field by
// field and a difference names the field.
QStringList fieldsOf(const PTZDevice &d)
{
    // A new field must be added here too, or keepRunTimeStateOf() and forgetRunTimeState() will
    // not notice when it changes. A null and an empty text look alike in these entries.
    return {QStringLiteral("did=%1").arg(d.did),
            QStringLiteral("cameraName=%1").arg(d.cameraName),
            QStringLiteral("cameraIP=%1").arg(d.cameraIP),
            QStringLiteral("cameraMAC=%1").arg(d.cameraMAC),
            QStringLiteral("port=%1").arg(d.port),
            QStringLiteral("loginAccount=%1").arg(d.loginAccount),
            QStringLiteral("password=%1").arg(d.password),
            QStringLiteral("remark=%1").arg(d.remark),
            QStringLiteral("inGroup=%1").arg(d.inGroup),
            QStringLiteral("status=%1").arg(d.status),
            QStringLiteral("cameraModel=%1").arg(d.cameraModel),
            QStringLiteral("firmwareVer=%1").arg(d.firmwareVer),
            QStringLiteral("lastUpdateExeTime=%1").arg(d.lastUpdateExeTime),
            QStringLiteral("lastUpdateDoneTime=%1").arg(d.lastUpdateDoneTime),
            QStringLiteral("ndiGroupName=%1").arg(d.ndiGroupName),
            QStringLiteral("ndiErrorCode=%1").arg(d.ndiErrorCode),
            QStringLiteral("frameRate=%1").arg(d.frameRate),
            QStringLiteral("streamStatus=%1").arg(d.streamStatus),
            QStringLiteral("isIPConflict=%1").arg(d.isIPConflict),
            QStringLiteral("isCheckedModel=%1").arg(d.isCheckedModel),
            QStringLiteral("hostName=%1").arg(d.hostName),
            QStringLiteral("hostNameType=%1").arg(d.hostNameType),
            QStringLiteral("authStatus=%1").arg(d.authStatus)};
}

// A camera as the table gives it: its stored fields, the run-time state of
// a record just read.
PTZDevice readRow()
{
    // Each call returns a fresh, equal record, so a test can change one and build its expectation
    // from another. Fields not set here keep the defaults, among them status 0, frame rate -1 and
    // authorization word 1.
    PTZDevice d;
    d.did = 7;
    d.cameraName = QStringLiteral("Hall");
    d.cameraIP = QStringLiteral("10.0.0.5");
    d.cameraMAC = QStringLiteral("00:11:22:33:44:55");
    d.loginAccount = QStringLiteral("admin");
    d.password = QStringLiteral("secret");
    d.remark = QStringLiteral("stage left");
    d.inGroup = QStringLiteral("2,3");
    d.cameraModel = QStringLiteral("BX-K100");
    d.firmwareVer = QStringLiteral("1.2.3");
    d.lastUpdateDoneTime = QStringLiteral("2026-01-02 03:04:05");
    d.hostName = QStringLiteral("cam-hall");
    return d;
}
} // namespace

void TestPTZDevice::keepRunTimeStateOf_data()
{
    QTest::addColumn<PTZDevice>("held"); // the same camera as the program knew it
    QTest::addColumn<bool>("kept");
    // What the program learnt: on, authorised, its stream type, an NDI error
    // and group, its frame rate and model check; also a conflict flag and a
    // host-name state, which the page works out again. Its name was changed
    // since (the table's holds).
    PTZDevice learnt = readRow();
    // The name is not part of what identifies the camera, so this difference must not stop the
    // transfer, and the name from the table must survive it.
    learnt.cameraName = QStringLiteral("Old name");
    learnt.status = 1;
    learnt.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
    learnt.streamStatus = DEVICE_STREAM_ONLY;
    learnt.ndiErrorCode = 3;
    learnt.ndiGroupName = QStringLiteral("studio");
    learnt.frameRate = 25;
    learnt.isCheckedModel = 0;
    // The flag and the host-name state below differ from those of readRow(), so copying them by
    // mistake would show in the comparison.
    learnt.isIPConflict = true;
    learnt.hostNameType = HOST_NAME_SUCCESS;
    QTest::newRow("the same camera") << learnt << true;
    // Each case starts from a copy of the matching record and changes one thing, so a refusal can
    // only come from that change.
    const auto other = [&learnt](const char *name, std::function<void(PTZDevice &)> change) {
        PTZDevice held = learnt;
        change(held);
        QTest::newRow(name) << held << false;
    };
    other("another did", [](PTZDevice &d) { d.did = 8; });
    other("another address", [](PTZDevice &d) { d.cameraIP = QStringLiteral("10.0.0.6"); });
    // An empty address does not act as a wildcard: the record that is held must have the same one.
    other("an address that was empty", [](PTZDevice &d) { d.cameraIP.clear(); });
    other("another host name", [](PTZDevice &d) { d.hostName = QStringLiteral("cam-foyer"); });
    other("another model", [](PTZDevice &d) { d.cameraModel = QStringLiteral("BX-K200"); });
    // A camera that was an NDI source before fails through its model, as any other model would.
    other("an NDI source before", [](PTZDevice &d) { d.cameraModel = QLatin1String(PTZDevice::NdiModel); });
}

// A record read again takes the run-time state of the same camera as the
// program knew it (same did, address, host name and model), except the
// conflict flag and the host-name state; of anything else it takes nothing.
void TestPTZDevice::keepRunTimeStateOf()
{
    QFETCH(PTZDevice, held);
    QFETCH(bool, kept);
    PTZDevice row = readRow();
    // The return value tells whether the state was taken over, and must agree with what happened
    // to the fields.
    QCOMPARE(row.keepRunTimeStateOf(held), kept);
    // The expectation starts from the table's record and takes exactly seven fields from the held
    // one. In the matching case the status goes from 0 to 1 and the frame rate from -1 to 25,
    // while the name stays "Hall".
    PTZDevice expected = readRow();
    if (kept) {
        expected.status = held.status;
        expected.authStatus = held.authStatus;
        expected.streamStatus = held.streamStatus;
        expected.ndiErrorCode = held.ndiErrorCode;
        expected.ndiGroupName = held.ndiGroupName;
        expected.frameRate = held.frameRate;
        expected.isCheckedModel = held.isCheckedModel;
    }
    QCOMPARE(fieldsOf(row), fieldsOf(expected));
    if (kept) {
        QCOMPARE(row.getPowerStatus(), 1);
        QVERIFY(row.isAuthSuccess());
    } else {
        // After a refusal the record still has the state of one just read, off and not yet
        // authorised.
        QCOMPARE(row.status, 0);
        QCOMPARE(row.getAuthStatus(), int(DEVICE_AUTH_UNKNOW));
    }
}

// The state a record just read has, and only that: the stored fields, the
// conflict flag and the host-name state stay.
void TestPTZDevice::forgetRunTimeState()
{
    PTZDevice d = readRow();
    // The run-time values set here all differ from the defaults, so one left behind shows up in
    // the comparison.
    d.status = 2;
    // The state and the code share one word, here 4 + 401 * 8 = 3212. Forgetting must bring it
    // back to 1 and so drop the code as well.
    d.setAuthStatus(DEVICE_AUTH_FAIL, 401);
    d.streamStatus = DEVICE_STREAM_NDI;
    d.ndiErrorCode = 5;
    d.ndiGroupName = QStringLiteral("studio");
    d.frameRate = 30;
    d.isCheckedModel = 1;
    d.isIPConflict = true;
    d.hostNameType = HOST_NAME_ERROR;
    d.forgetRunTimeState();
    // The stored fields are the same as in a fresh row, so only the two kept values have to be
    // added.
    PTZDevice expected = readRow();
    expected.isIPConflict = true;
    expected.hostNameType = HOST_NAME_ERROR;
    QCOMPARE(fieldsOf(d), fieldsOf(expected));
}

using FieldPtr = QString PTZDevice::*;
// A pointer to member lets a data row name the field to spoil, so one test body serves them all.
// As a column type it has to be a declared metatype.
Q_DECLARE_METATYPE(FieldPtr)

void TestPTZDevice::removeLineBreaks_data()
{
    // The password has no row, since its report is masked and would not fit the text expected
    // below; it has its own test.
    QTest::addColumn<FieldPtr>("field");
    QTest::addColumn<QString>("label");

    QTest::newRow("cameraName") << &PTZDevice::cameraName << "cameraName";
    QTest::newRow("cameraIP") << &PTZDevice::cameraIP << "cameraIP";
    QTest::newRow("cameraMAC") << &PTZDevice::cameraMAC << "cameraMAC";
    QTest::newRow("port") << &PTZDevice::port << "port";
    QTest::newRow("loginAccount") << &PTZDevice::loginAccount << "loginAccount";
    QTest::newRow("remark") << &PTZDevice::remark << "remark";
    QTest::newRow("inGroup") << &PTZDevice::inGroup << "inGroup";
    QTest::newRow("cameraModel") << &PTZDevice::cameraModel << "cameraModel";
    QTest::newRow("firmwareVer") << &PTZDevice::firmwareVer << "firmwareVer";
    QTest::newRow("lastUpdateExeTime") << &PTZDevice::lastUpdateExeTime << "lastUpdateExeTime";
    QTest::newRow("lastUpdateDoneTime") << &PTZDevice::lastUpdateDoneTime << "lastUpdateDoneTime";
    QTest::newRow("ndiGroupName") << &PTZDevice::ndiGroupName << "ndiGroupName";
    QTest::newRow("hostName") << &PTZDevice::hostName << "hostName";
}

void TestPTZDevice::removeLineBreaks()
{
    QFETCH(FieldPtr, field);
    QFETCH(QString, label);
    PTZDevice d;
    // A password without line breaks must not appear in the report, which is compared in full
    // below.
    d.password = QStringLiteral("secret");
    // Holds CR LF, a lone LF and a lone CR. Each is removed without leaving a space, so the parts
    // join to "abcdef".
    const QString dirty = QStringLiteral("ab\r\ncd\ne\rf");
    d.*field = dirty;
    const PTZDevice before = d;

    // The method changes the record in place and returns one line for each field it changed. In
    // the old text CR is shown as \x0d and LF as \n.
    const QString report = d.removeLineBreaks();
    QCOMPARE(d.*field, QStringLiteral("abcdef"));
    // The old text is shown escaped: its line breaks start no line of the log.
    QCOMPARE(report, QStringLiteral(" label=[%1] Error content=[%2],Adjust content=[%3].\n")
                         .arg(label, QStringLiteral("ab\\x0d\\ncd\\ne\\x0df"), QStringLiteral("abcdef")));
    // Nothing else changed.
    PTZDevice expected = before;
    expected.*field = QStringLiteral("abcdef");
    QCOMPARE(d.password, expected.password);
    QCOMPARE(d.port, expected.port);
    QCOMPARE(d.cameraName, expected.cameraName);
    QCOMPARE(d.hostName, expected.hostName);
    // A second pass finds nothing.
    QCOMPARE(d.removeLineBreaks(), QString());
}

void TestPTZDevice::removeLineBreaksMasksPassword()
{
    PTZDevice d;
    d.password = QStringLiteral("pass\r\nword");
    const QString report = d.removeLineBreaks();
    // The mask applies to the report only; the stored password really loses its line breaks.
    QCOMPARE(d.password, QStringLiteral("password"));
    QCOMPARE(report, QStringLiteral(" label=[password] Error content=[***],Adjust content=[***].\n"));
    QVERIFY(!report.contains(QLatin1String("pass\r\nword")));
    // The cleaned password happens to read like the label, so the search includes "content=[" to
    // avoid matching the label itself.
    QVERIFY(!report.contains(QLatin1String("content=[password")));
}

void TestPTZDevice::removeLineBreaksCleanRecord()
{
    PTZDevice d;
    // A tab is a control character but no line break, so it stays and is not reported.
    d.cameraName = QStringLiteral("Hall\tcamera");
    d.remark = QStringLiteral("no breaks here");
    d.password = QStringLiteral("secret");
    const QString report = d.removeLineBreaks();
    QVERIFY(report.isEmpty());
    QCOMPARE(d.cameraName, QStringLiteral("Hall\tcamera"));
    QCOMPARE(d.remark, QStringLiteral("no breaks here"));
    // Cleaning must not turn a null text into an empty one.
    QVERIFY(d.ndiGroupName.isNull());
}

void TestPTZDevice::removeLineBreaksSeveralFields()
{
    PTZDevice d;
    // The fields are set in another order than the report lists them, which shows that the order
    // comes from the method. Breaks at the start, in the middle and at the end of a text are all
    // covered.
    d.hostName = QStringLiteral("h\n");
    d.password = QStringLiteral("\rp");
    d.cameraName = QStringLiteral("Ha\r\nll");
    const QString report = d.removeLineBreaks();
    // Entries come in field order; the old texts show their line breaks escaped.
    QCOMPARE(report,
             QStringLiteral(" label=[cameraName] Error content=[Ha\\x0d\\nll],Adjust content=[Hall].\n"
                            " label=[password] Error content=[***],Adjust content=[***].\n"
                            " label=[hostName] Error content=[h\\n],Adjust content=[h].\n"));
    QCOMPARE(d.cameraName, QStringLiteral("Hall"));
    QCOMPARE(d.password, QStringLiteral("p"));
    QCOMPARE(d.hostName, QStringLiteral("h"));
}

void TestPTZDevice::removeLineBreaksKeepsPercentSigns()
{
    // A name holding arg() markers must come through the report as it is.
    PTZDevice d;
    // If the report were built with chained arg() calls, the markers inside the name would be
    // filled with later values.
    d.cameraName = QStringLiteral("%2 and %1\n");
    const QString report = d.removeLineBreaks();
    QCOMPARE(report, QStringLiteral(
                         " label=[cameraName] Error content=[%2 and %1\\n],Adjust content=[%2 and %1].\n"));
}

void TestPTZDevice::removeLineBreaksReportsOtherControlsEscaped()
{
    // A sender's name as Auto Search offers it: only CR and LF are removed,
    // and neither the old text nor the kept one starts a line of the log.
    PTZDevice d;
    // The bytes c2 85 are the UTF-8 form of U+0085, a line separator that is neither CR nor LF.
    // The literal is split before ERROR because E is a hex digit and would be read as part of the
    // \x85 escape.
    d.cameraName = QString::fromUtf8("EVIL\nFATAL 12:00:00.000 Vantiro : FORGED\xc2\x85"
                                     "ERROR\\");
    const QString report = d.removeLineBreaks();
    // The LF is gone, so EVIL and FATAL run together; U+0085 and the final backslash remain in the
    // field. The report shows them as \xc2\x85 and a doubled backslash.
    QCOMPARE(d.cameraName, QString::fromUtf8("EVILFATAL 12:00:00.000 Vantiro : FORGED\xc2\x85"
                                             "ERROR\\"));
    QCOMPARE(report, QStringLiteral(" label=[cameraName] Error content=[EVIL\\nFATAL 12:00:00.000 Vantiro : "
                                    "FORGED\\xc2\\x85ERROR\\\\],Adjust content=[EVILFATAL 12:00:00.000 "
                                    "Vantiro : FORGED\\xc2\\x85ERROR\\\\].\n"));
}

// The include below brings in the meta-object code for the Q_OBJECT class defined in this .cpp;
// without it the program does not link.
QTEST_GUILESS_MAIN(TestPTZDevice)
#include "tst_ptzdevice.moc"
