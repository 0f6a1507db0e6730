// The JSON bodies of the NDI link: each encoder's exact text (compact, keys in
// order, numbers as decimal text), each decoder giving the encoded values back,
// and the reading rules for what a peer may send instead.
#include <NdiJson.h>
#include <NdiMessageBody.h>

#include <QtTest>

namespace {
// The record shared by the list, notice and round-trip tests. Fields not set here keep their
// defaults, which the expected texts show as "0" for Bandwidth, FPS, NdiIndex and OnlineStatus.
NdiDeviceRecord makerUnit()
{
    NdiDeviceRecord record;
    record.companyName = QStringLiteral("MAKER");
    record.deviceName = QStringLiteral("UNIT");
    record.ndiFullName = QStringLiteral("MAKER (UNIT)");
    record.ipAddress = QStringLiteral("127.0.0.2");
    record.deviceDid = -1;
    return record;
}

NDIGroupInfo group(int uid, const QString &name)
{
    NDIGroupInfo info;
    info.uid = uid;
    info.name = name;
    return info;
}
} // namespace

// The tests share no state: each builds its bodies from literals or from the two helpers above, so
// they can run in any order.
class TstNdiBodies : public QObject
{
    Q_OBJECT

private slots:
    void encodedText_data();
    void encodedText();
    void deviceRecordRoundTrip();
    void numbersReadAsText_data();
    void numbersReadAsText();
    void textsMissingReadEmpty();
    void notJsonReadsEmptyObject_data();
    void notJsonReadsEmptyObject();
    void deviceListNeedsListArray_data();
    void deviceListNeedsListArray();
    void groupListFollowsItsList();
    void emptyAudioInfoReadsZero();
};

// Each row: what the encoder gave, the exact text expected, and the text that
// encoding the decoded body again gives (so decoding loses nothing).
void TstNdiBodies::encodedText_data()
{
    QTest::addColumn<QString>("encoded");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("again");
    // The expected text is taken as UTF-8, which matters for the last row with its characters
    // beyond Latin-1.
    auto row = [](const char *name, const QString &encoded, const char *expected, const QString &again) {
        QTest::newRow(name) << encoded << QString::fromUtf8(expected) << again;
    };
    using B = NdiMessageBody;

    // With an empty full name the encoder leaves the NdiFullName key out altogether. The other
    // keys come out in alphabetical order, not in the order of the struct's fields.
    const B::StartReceive start{QStringLiteral("127.0.0.2"), QStringLiteral("Studio cam"), 100, QString()};
    row("1 start receive", B::encodeStartReceive(start),
        R"({"Bandwidth":"100","DeviceName":"Studio cam","IPAddress":"127.0.0.2"})",
        B::encodeStartReceive(B::decodeStartReceive(B::encodeStartReceive(start))));
    // The source's NDI full name, when known, is one key more.
    const B::StartReceive named{QStringLiteral("127.0.0.2"), QStringLiteral("Studio cam"), 0,
                                QStringLiteral("HOST (TWO)")};
    // The raw string needs a delimiter of its own, here j, because the text holds a closing
    // bracket followed by a quote, which would end a plain raw string early.
    row("1 start receive with the NDI full name", B::encodeStartReceive(named),
        R"j({"Bandwidth":"0","DeviceName":"Studio cam","IPAddress":"127.0.0.2","NdiFullName":"HOST (TWO)"})j",
        B::encodeStartReceive(B::decodeStartReceive(B::encodeStartReceive(named))));

    const QList<NdiDeviceRecord> list = {makerUnit()};
    // Cnt is the number of records, written as text like the numbers inside them. The expected
    // text is two adjacent literals that the compiler joins, split between two keys.
    row("5/15 device list", B::encodeDeviceList(list),
        R"({"Cnt":"1","List":[{"Bandwidth":"0","CompanyName":"MAKER","DeviceDid":"-1","DeviceName":"UNIT",)"
        R"j("FPS":"0","IPAddress":"127.0.0.2","NdiFullName":"MAKER (UNIT)","NdiIndex":"0","OnlineStatus":"0"}]})j",
        B::encodeDeviceList(B::decodeDeviceList(B::encodeDeviceList(list)).list));
    // An empty list still writes its List key. The decoder depends on that to tell an empty list
    // from a body without one.
    row("5 empty device list", B::encodeDeviceList({}), R"({"Cnt":"0","List":[]})",
        B::encodeDeviceList(B::decodeDeviceList(B::encodeDeviceList({})).list));

    // The five numbers all differ, so two fields swapped in the encoder would show in the text.
    // The negative bandwidth also checks that the sign is kept.
    NdiDeviceRecord online = makerUnit();
    online.deviceDid = 7;
    online.ndiIndex = 2;
    online.onlineStatus = 1;
    online.bandwidth = -10;
    online.fps = 30;
    row("6 device notice", B::encodeDevice(online),
        R"({"Bandwidth":"-10","CompanyName":"MAKER","DeviceDid":"7","DeviceName":"UNIT","FPS":"30",)"
        R"j("IPAddress":"127.0.0.2","NdiFullName":"MAKER (UNIT)","NdiIndex":"2","OnlineStatus":"1"})j",
        B::encodeDevice(B::decodeDevice(B::encodeDevice(online))));

    // Opposite signs make a swap of pan and tilt visible.
    row("8 pan-tilt", B::encodePanTilt({-1, 1}), R"({"PanDirection":"-1","TiltDirection":"1"})",
        B::encodePanTilt(B::decodePanTilt(B::encodePanTilt({-1, 1}))));
    // Zeros are written out, not left out, so a stop names both directions.
    row("8 stop", B::encodePanTilt({0, 0}), R"({"PanDirection":"0","TiltDirection":"0"})",
        B::encodePanTilt(B::decodePanTilt(B::encodePanTilt({0, 0}))));
    row("9 speed", B::encodePtzSpeed(12), R"({"PTZSpeed":"12"})",
        B::encodePtzSpeed(B::decodePtzSpeed(B::encodePtzSpeed(12))));
    // The action comes first and the preset number second; 1 and 3 differ, so a swap would show.
    row("10 store preset", B::encodePreset({1, 3}), R"({"PresetAction":"1","PresetNumber":"3"})",
        B::encodePreset(B::decodePreset(B::encodePreset({1, 3}))));
    row("11 zoom", B::encodeZoom(-1), R"({"ZoomDirection":"-1"})",
        B::encodeZoom(B::decodeZoom(B::encodeZoom(-1))));
    row("12 focus", B::encodeFocus(1), R"({"FocusDirection":"1"})",
        B::encodeFocus(B::decodeFocus(B::encodeFocus(1))));
    row("13 auto focus", B::encodeAutoFocus(1), R"({"IsAutoMode":"1"})",
        B::encodeAutoFocus(B::decodeAutoFocus(B::encodeAutoFocus(1))));
    row("14 audio play", B::encodeAudioPlay(1), R"({"AudioPlayControl":"1"})",
        B::encodeAudioPlay(B::decodeAudioPlay(B::encodeAudioPlay(1))));

    const QList<NDIGroupInfo> groups = {group(1, QStringLiteral("Public")),
                                        group(4, QStringLiteral("studio"))};
    // GroupInfoCnt follows from the size of the list, 2 here, and the groups keep their order.
    // Inside each group the name stands before the uid because the keys are sorted.
    row("16 group list", B::encodeGroupList(groups),
        R"({"GroupInfoCnt":"2","List":[{"NDIGroupInfoName":"Public","NDIGroupInfoUid":"1"},)"
        R"({"NDIGroupInfoName":"studio","NDIGroupInfoUid":"4"}]})",
        B::encodeGroupList(B::decodeGroupList(B::encodeGroupList(groups)).groups));

    // Decoded once beforehand because encoding again takes the group and the edit type as separate
    // arguments, and both must come from the decoded body.
    const B::GroupEdit edit = B::decodeGroupEdit(B::encodeGroupEdit(group(4, QStringLiteral("stage")), 1));
    row("17 group edit", B::encodeGroupEdit(group(4, QStringLiteral("stage")), 1),
        R"({"NDIGroupInfoName":"stage","NDIGroupInfoUid":"4","NDIGroupNameEditType":"1"})",
        B::encodeGroupEdit(edit.group, edit.editType));

    row("18 error", B::encodeNdiError(3), R"({"NDIErrorCode":"3"})",
        B::encodeNdiError(B::decodeNdiError(B::encodeNdiError(3))));

    // The fields are samples, channels and rate, but the text begins with the channels, as
    // AudioNoChannel sorts before AudioNoSample.
    const B::AudioInfo audio{480, 2, 48000};
    row("23 audio info", B::encodeAudioInfo(audio),
        R"({"AudioNoChannel":"2","AudioNoSample":"480","AudioSampleRate":"48000"})",
        B::encodeAudioInfo(B::decodeAudioInfo(B::encodeAudioInfo(audio))));

    const B::VideoNotify video{1920, 1080, 30};
    // Sorting the keys turns width, height and rate around: FPS, Height, Width.
    row("25 video notice", B::encodeVideoNotify(video), R"({"FPS":"30","Height":"1080","Width":"1920"})",
        B::encodeVideoNotify(B::decodeVideoNotify(B::encodeVideoNotify(video))));

    row("27 audio data", B::encodeAudioData(1920), R"({"AudioRawDataSize":"1920"})",
        B::encodeAudioData(B::decodeAudioData(B::encodeAudioData(1920))));

    // Spelled as UTF-8 bytes so that the test does not depend on the source file's encoding. The
    // space after each escaped character also ends its last hex escape, which would otherwise take
    // in any hex digits that follow.
    const QString nonLatin = QString::fromUtf8("Kamera \xC3\xA9 \xE4\xB8\xAD \"q\"");
    row("names beyond Latin-1", B::encodeGroupEdit(group(9, nonLatin), 0),
        "{\"NDIGroupInfoName\":\"Kamera \xC3\xA9 \xE4\xB8\xAD \\\"q\\\"\",\"NDIGroupInfoUid\":\"9\","
        "\"NDIGroupNameEditType\":\"0\"}",
        B::encodeGroupEdit(B::decodeGroupEdit(B::encodeGroupEdit(group(9, nonLatin), 0)).group, 0));
}

void TstNdiBodies::encodedText()
{
    QFETCH(QString, encoded);
    QFETCH(QString, expected);
    QFETCH(QString, again);
    QCOMPARE(encoded, expected);
    // Compared with the expected text, not with the first encoding, so a field lost in decoding
    // shows up as a missing or zero value.
    QCOMPARE(again, expected);
}

void TstNdiBodies::deviceRecordRoundTrip()
{
    const QString wire = QStringLiteral(
        R"({"Bandwidth":"0","CompanyName":"MAKER","DeviceDid":"-1","DeviceName":"UNIT","FPS":"0",)"
        R"j("IPAddress":"127.0.0.2","NdiFullName":"MAKER (UNIT)","NdiIndex":"0","OnlineStatus":"0"})j");
    // Writing and reading are each checked against the same fixed text. A key misspelled alike in
    // both would survive a plain round trip, but not this.
    QCOMPARE(NdiJson::toPayload(makerUnit().toJson()), wire);
    QCOMPARE(NdiDeviceRecord::fromJson(NdiJson::parseObject(wire)), makerUnit());

    // Width and Height are looked for by Vantiro's reader and dropped.
    QJsonObject withSize = makerUnit().toJson();
    // The two extra keys must leave the record equal to one read without them.
    withSize.insert(QStringLiteral("Width"), QStringLiteral("1920"));
    withSize.insert(QStringLiteral("Height"), QStringLiteral("1080"));
    QCOMPARE(NdiDeviceRecord::fromJson(withSize), makerUnit());
}

// A number is accepted when it is a JSON string that is wholly a decimal int. Everything else
// reads as 0, so a bad pan direction looks the same as "do not move".
void TstNdiBodies::numbersReadAsText_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("pan");
    QTest::newRow("text -1") << R"({"PanDirection":"-1"})" << -1;
    QTest::newRow("text 25") << R"({"PanDirection":"25"})" << 25;
    // A real JSON number is not converted, even though its value would fit.
    QTest::newRow("JSON number") << R"({"PanDirection":-1})" << 0;
    QTest::newRow("JSON true") << R"({"PanDirection":true})" << 0;
    QTest::newRow("not numeric") << R"({"PanDirection":"left"})" << 0;
    // The leading 12 is not used; text after the digits spoils the whole value.
    QTest::newRow("digits then text") << R"({"PanDirection":"12abc"})" << 0;
    // 99999999999 is above the int maximum of 2147483647 and gives 0, neither the maximum nor a
    // wrapped value.
    QTest::newRow("beyond int") << R"({"PanDirection":"99999999999"})" << 0;
    QTest::newRow("empty text") << R"({"PanDirection":""})" << 0;
    QTest::newRow("missing key") << R"({"TiltDirection":"1"})" << 0;
    QTest::newRow("not JSON") << "PanDirection=-1" << 0;
}

void TstNdiBodies::numbersReadAsText()
{
    QFETCH(QString, payload);
    QFETCH(int, pan);
    QCOMPARE(NdiMessageBody::decodePanTilt(payload).panDirection, pan);
}

void TstNdiBodies::textsMissingReadEmpty()
{
    // The number 7 stands where a text belongs and reads as empty, not as "7". The Bandwidth
    // beside it is still read, so one bad key does not spoil the rest of the body.
    const NdiMessageBody::StartReceive body =
        NdiMessageBody::decodeStartReceive(QStringLiteral(R"({"Bandwidth":"5","IPAddress":7})"));
    QCOMPARE(body.bandwidth, 5);
    QCOMPARE(body.ipAddress, QString());
    QCOMPARE(body.deviceName, QString());
    // A request of an older peer names no source.
    QCOMPARE(body.ndiFullName, QString());
}

// Whatever is not a JSON object gives an empty object, and a body decoded from it has zeros
// throughout. The caller gets no error, so such a payload looks like one with its keys missing.
void TstNdiBodies::notJsonReadsEmptyObject_data()
{
    QTest::addColumn<QString>("payload");
    QTest::newRow("plain text") << "0";
    QTest::newRow("empty") << "";
    // The text breaks off inside a value; nothing of the part before it is kept.
    QTest::newRow("cut short") << R"({"Width":"19)";
    // Valid JSON, but the object inside the array is not unwrapped, so its Width is not found.
    QTest::newRow("array") << R"([{"Width":"1920"}])";
    QTest::newRow("hello text") << "This is command socket!";
}

void TstNdiBodies::notJsonReadsEmptyObject()
{
    QFETCH(QString, payload);
    QVERIFY(NdiJson::parseObject(payload).isEmpty());
    const NdiMessageBody::VideoNotify notice = NdiMessageBody::decodeVideoNotify(payload);
    QCOMPARE(notice.width, 0);
    QCOMPARE(notice.height, 0);
    QCOMPARE(notice.fps, 0);
}

void TstNdiBodies::deviceListNeedsListArray_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("hasList");
    QTest::addColumn<int>("records");
    // Cnt says 5 while the List holds two records; two are read, so Cnt does not decide the size.
    QTest::newRow("list of two") << R"({"Cnt":"5","List":[{"NdiIndex":"0"},{"NdiIndex":"1"}]})" << true << 2;
    QTest::newRow("empty list empties the table") << R"({"Cnt":"0","List":[]})" << true << 0;
    // Gives no records, like the empty list above, and hasList alone tells them apart. A caller
    // has to check it before emptying its table.
    QTest::newRow("no List") << R"({"Cnt":"1"})" << false << 0;
    // A single object in place of the array counts as no list and is not taken as one record.
    QTest::newRow("List not an array") << R"({"Cnt":"1","List":{"NdiIndex":"0"}})" << false << 0;
    QTest::newRow("not JSON") << "garbage" << false << 0;
}

void TstNdiBodies::deviceListNeedsListArray()
{
    QFETCH(QString, payload);
    QFETCH(bool, hasList);
    QFETCH(int, records);
    const NdiMessageBody::DeviceList list = NdiMessageBody::decodeDeviceList(payload);
    QCOMPARE(list.hasList, hasList);
    QCOMPARE(list.list.size(), records);
    // The payload numbers its records 0 and 1, so this checks their order. The second matters
    // most, since an unread index would be 0. Rows without records skip the loop.
    for (int i = 0; i < list.list.size(); ++i)
        QCOMPARE(list.list.at(i).ndiIndex, i);
}

void TstNdiBodies::groupListFollowsItsList()
{
    // "GroupInfoCnt" disagrees with the List: the List counts.
    const NdiMessageBody::GroupList list = NdiMessageBody::decodeGroupList(QStringLiteral(
        R"({"GroupInfoCnt":"5","List":[{"NDIGroupInfoName":"studio","NDIGroupInfoUid":"4"}]})"));
    QVERIFY(list.hasList);
    // The count is still handed on as the peer sent it, so code that walks the groups must use the
    // size of the list, which is 1 here.
    QCOMPARE(list.groupInfoCnt, 5);
    QCOMPARE(list.groups, QList<NDIGroupInfo>{group(4, QStringLiteral("studio"))});
}

void TstNdiBodies::emptyAudioInfoReadsZero()
{
    // A null QString is an empty payload and must decode to zeros. Code that divides by the
    // channel count or the rate has to expect 0.
    const NdiMessageBody::AudioInfo info = NdiMessageBody::decodeAudioInfo(QString());
    QCOMPARE(info.audioNoSample, 0);
    QCOMPARE(info.audioNoChannel, 0);
    QCOMPARE(info.audioSampleRate, 0);
}

// The tests need no display, so the main function creates a QCoreApplication.
QTEST_GUILESS_MAIN(TstNdiBodies)
#include "tst_ndibodies.moc"
