// Reading camera CGI answers: values, dialect markers, device information,
// log-in check, stream mode, NDI group and frame rate, as tables.
#include "CgiReplyParser.h"
#include "LongTextCompare.h"
#include "PTZDevice.h"

#include <QtTest>

namespace {

// The old MAC, firmware and stream status are values no reply in the tables contains, so a field
// that was left alone can be told from one that was read.
PTZDevice deviceWith(const QString &model)
{
    PTZDevice device;
    device.cameraIP = QStringLiteral("127.0.0.9");
    device.cameraModel = model;
    device.cameraMAC = QStringLiteral("OLD-MAC");
    device.firmwareVer = QStringLiteral("0.0.1");
    device.streamStatus = DEVICE_STREAM_UNKNOW;
    return device;
}

} // namespace

// The parser's functions are called without an object and keep nothing between calls, so the rows
// are independent and need no init(). What a call changes is the device passed to it, and the
// tests compare that device after failures as well as after successes.
class TestCgiReplyParser : public QObject
{
    Q_OBJECT

private slots:
    void valueOf_data();
    void valueOf();
    void bodyIsUtf8();
    void deviceInfo_data();
    void deviceInfo();
    void loginRefused_data();
    void loginRefused();
    void streamMode_data();
    void streamMode();
    void ndiInfo_data();
    void ndiInfo();
    void logText_data();
    void logText();
    void frameRate_data();
    void frameRate();
};

// The key column includes the separator, and for quoted values the opening quote too, since the
// value begins right after the key. The set column says which characters may end the value; it
// travels as an int and is turned back into Terminators in the test.
void TestCgiReplyParser::valueOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("expected");

    using P = CgiReplyParser;
    QTest::newRow("semicolon") << "a=1;mac=AA:BB;x=2;"
                               << "mac=" << int(P::SemicolonEnd) << "AA:BB";
    QTest::newRow("first occurrence wins") << "mac=1;mac=2;"
                                           << "mac=" << int(P::SemicolonEnd) << "1";
    // A value whose end is missing counts as absent, so a reply cut off in the middle does not
    // yield half a value: "fps:30" gives an empty text, not "30".
    QTest::newRow("no terminator after key is empty") << "fps:30"
                                                      << "fps:" << int(P::SemicolonEnd) << "";
    QTest::newRow("missing key") << "a=1;"
                                 << "b=" << int(P::SemicolonEnd) << "";
    QTest::newRow("key is case-sensitive") << "MAC=1;"
                                           << "mac=" << int(P::SemicolonEnd) << "";
    QTest::newRow("parenthesis is read past") << "fw_ver=1.2(b3);"
                                              << "fw_ver=" << int(P::SemicolonEnd) << "1.2(b3)";
    // Line feeds inside the value are dropped, not treated as its end: "a", LF, "b" becomes "ab".
    QTest::newRow("line feeds removed") << "k=a\nb;"
                                        << "k=" << int(P::SemicolonEnd) << "ab";
    QTest::newRow("comma") << "vdo_enc_stm=2,h264"
                           << "vdo_enc_stm=" << int(P::CommaEnd) << "2";
    QTest::newRow("carriage return") << "sys_vdo_mode=3\r\n"
                                     << "sys_vdo_mode=" << int(P::CarriageReturnEnd) << "3";
    // With CR as the sole end, the LF after the 3 does not stop the search. No CR follows, so the
    // value is empty.
    QTest::newRow("carriage return: LF is no end") << "v=3\nx"
                                                   << "v=" << int(P::CarriageReturnEnd) << "";
    // The key has taken the opening quote, so the next quote is the closing one and ends the value
    // before the CR is reached.
    QTest::newRow("line end at quote") << "net_mac=\"AA\"\r\n"
                                       << "net_mac=\"" << int(P::LineEnd) << "AA";
    QTest::newRow("line end at LF") << "k=ab\nc"
                                    << "k=" << int(P::LineEnd) << "ab";
    QTest::newRow("query end at ampersand") << "sys_name=X&y"
                                            << "sys_name=" << int(P::QueryEnd) << "X";
    QTest::newRow("query end at quote") << "sys_name=\"BX\"&y"
                                        << "sys_name=\"" << int(P::QueryEnd) << "BX";
    // Gives the same empty text as a missing key, so a caller that must tell the two apart has to
    // look for the key itself.
    QTest::newRow("empty value") << "a=;"
                                 << "a=" << int(P::SemicolonEnd) << "";
}

void TestCgiReplyParser::valueOf()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, set);
    QFETCH(QString, expected);
    QCOMPARE(CgiReplyParser::valueOf(text, key, CgiReplyParser::Terminators(set)), expected);
}

// The bytes C3 BC are one character, U+00FC. Read as Latin-1 they would become two.
void TestCgiReplyParser::bodyIsUtf8()
{
    QCOMPARE(CgiReplyParser::bodyText(QByteArray("model=K\xc3\xbc;")), QStringLiteral("model=K\u00fc;"));
}

// Each text passes through dialect detection first and is then read with that dialect's keys. In
// rows where ok is false the last three columns are not compared, because the test checks the
// device against its old values instead.
void TestCgiReplyParser::deviceInfo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldModel");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("model");

    QTest::newRow("storks") << "osd_disp=1;model_name=BX-K110;fw_ver=2.0;mac=02:00:00:00:00:07;serial=S;\r\n"
                            << "BX-K100" << true << "02:00:00:00:00:07"
                            << "2.0"
                            << "BX-K110";
    QTest::newRow("storks marker in capitals") << "OSD_DISP=1;model_name=BX-K100;fw_ver=1;mac=M;"
                                               << "" << true << "M"
                                               << "1"
                                               << "BX-K100";
    // Markers are matched in any case but keys are not, so MODEL_NAME goes unread. The read still
    // succeeds on the MAC and firmware.
    QTest::newRow("storks key in capitals is not found") << "osd_disp=1;MODEL_NAME=BX-K100;fw_ver=1;mac=M;"
                                                         << "" << true << "M"
                                                         << "1"
                                                         << "";
    QTest::newRow("webui") << "<html><head><title>PTZ</title></head>\r\nsys_cam_name=\"BX-O310\"\r\n"
                              "sys_fw_version=\"3.1\"\r\nnet_mac=\"AA\"\r\n"
                           << "BX-O300" << true << "AA"
                           << "3.1"
                           << "BX-O310";
    // This dialect accepts a model of its own family. BX-H400 belongs to another, so the general
    // name "Tracking Camera" is stored, as it is for an empty model.
    QTest::newRow("webui model of another family") << "<TITLE>x</TITLE>sys_cam_name=\"BX-H400\"\r\n"
                                                      "sys_fw_version=\"3\"\r\nnet_mac=\"AA\"\r\n"
                                                   << "BX-O300" << true << "AA"
                                                   << "3"
                                                   << "Tracking Camera";
    QTest::newRow("webui empty model") << "<title>x</title>sys_cam_name=\"\"\r\nsys_fw_version=\"3\"\r\n"
                                          "net_mac=\"AA\"\r\n"
                                       << "BX-O300" << true << "AA"
                                       << "3"
                                       << "Tracking Camera";
    // Both markers are present: the values are found under the semicolon keys, while the title
    // marker still applies its model rule and replaces BX-K100.
    QTest::newRow("storks and webui markers: storks keys, webui model rule")
        << "<title>t</title>osd_disp=1;model_name=BX-K100;fw_ver=1.5;mac=MM;"
        << "" << true << "MM"
        << "1.5"
        << "Tracking Camera";
    QTest::newRow("cgi-bin") << "sys_name=\"BX-H410\"&real_ipv4=\"127.0.0.4\"&net_mac=\"02:AB\"&"
                                "sys_fw_version=\"4.2\"\r\n"
                             << "BX-H400" << true << "02:AB"
                             << "4.2"
                             << "BX-H410";
    // No family check applies in this dialect, so a model that belongs to no family is stored as
    // it came.
    QTest::newRow("cgi-bin unknown model accepted")
        << "sys_name=\"BX-Z990\"&net_mac=\"M\"&sys_fw_version=\"1\"\r\n"
        << "BX-H400" << true << "M"
        << "1"
        << "BX-Z990";
    // The keys of this dialect include the opening quote. Without quotes none of them is found,
    // and a reply that gives no value at all fails.
    QTest::newRow("cgi-bin without quoted values fails") << "sys_name=BX-H400&net_mac=M\r\n"
                                                         << "BX-H400" << false << ""
                                                         << ""
                                                         << "";
    QTest::newRow("no marker fails") << "hello world"
                                     << "BX-K100" << false << ""
                                     << ""
                                     << "";
    QTest::newRow("empty body fails") << ""
                                      << "BX-K100" << false << ""
                                      << ""
                                      << "";
    QTest::newRow("garbage bytes fail")
        << QString::fromLatin1("\x01\xff\xfe<ti", 5) << "BX-K100" << false << ""
        << ""
        << "";
    // The MAC alone makes the read succeed, and the missing values overwrite the old ones: the
    // record loses both BX-K100 and its firmware.
    QTest::newRow("one value is enough, others emptied") << "osd_disp=1;mac=MM;"
                                                         << "BX-K100" << true << "MM"
                                                         << ""
                                                         << "";

    // Texts a camera's fields hold at most are taken; a longer one, or one
    // with a control character, comes from no camera and the reply is refused.
    const auto storks = [](const QString &mac, const QString &firmware, const QString &model) {
        // The form of arg() with several texts replaces all markers in one pass, so a percent sign
        // inside a value could not be taken for a marker.
        return QStringLiteral("osd_disp=1;model_name=%1;fw_ver=%2;mac=%3;\r\n").arg(model, firmware, mac);
    };
    const QString mac = QStringLiteral("02:00:00:00:00:07");
    // 148 bytes is the longest firmware text taken; a row below adds one more and is refused.
    const QString longestFirmware = QString(148, QLatin1Char('9'));
    // Eleven letters of three bytes each: 33 bytes in 11 characters.
    const QString wideModel = QString(11, QChar(0x756b));
    // The same three texts build the reply and serve as the expected values, so an accepted row
    // also shows that nothing was cut or altered.
    const auto row = [&](const char *name, const QString &m, const QString &f, const QString &model,
                         bool ok) {
        QTest::newRow(name) << storks(m, f, model) << "BX-K100" << ok << m << f << model;
    };
    row("longest texts taken", mac, longestFirmware, QString(32, QLatin1Char('M')), true);
    row("MAC without separators taken", QStringLiteral("020000000007"), QStringLiteral("1.0"),
        QStringLiteral("BX-K100"), true);
    // The usual form with colons has 17 characters, twelve digits and five separators; this one
    // has 18.
    row("a MAC a character longer", mac + QLatin1Char('0'), QStringLiteral("1.0"), QStringLiteral("BX-K100"),
        false);
    row("a firmware a byte longer", mac, longestFirmware + QLatin1Char('9'), QStringLiteral("BX-K100"),
        false);
    row("a model a byte longer", mac, QStringLiteral("1.0"), QString(33, QLatin1Char('M')), false);
    // The limit counts UTF-8 bytes, not characters: 11 letters make 33 bytes, over the limit of
    // 32, while the 10 letters of the next row make 30.
    row("a model of 11 wide letters", mac, QStringLiteral("1.0"), wideModel, false);
    row("a model of 10 wide letters", mac, QStringLiteral("1.0"), wideModel.left(10), true);
    // At 14 characters the text is within the length limit, so the tab alone is the reason for the
    // refusal.
    row("a tab in the MAC", QStringLiteral("02:00\t00:00:07"), QStringLiteral("1.0"),
        QStringLiteral("BX-K100"), false);
    // The literal is split because the F and A of "FATAL" are hex digits and would otherwise be
    // read as part of the \x85 escape. C2 85 is the UTF-8 form of U+0085.
    row("a next-line control in the firmware", mac,
        QString::fromUtf8("1.0\xc2\x85"
                          "FATAL"),
        QStringLiteral("BX-K100"), false);
    // U+2028 is not a control character by category, yet it can break a line where text is shown,
    // so it is refused like one. The same goes for the direction mark in the next row.
    row("a line separator in the model", mac, QStringLiteral("1.0"), QStringLiteral("BX\u2028K100"), false);
    row("a direction mark in the model", mac, QStringLiteral("1.0"), QStringLiteral("\u202eBX-K100"), false);
    row("a carriage return in the firmware", mac, QStringLiteral("1.0\r"), QStringLiteral("BX-K100"), false);
    row("controls near the body limit", QString(200000, QChar(1)), QString(200000, QChar(1)),
        QStringLiteral("BX-K100"), false);
}

void TestCgiReplyParser::deviceInfo()
{
    QFETCH(QString, text);
    QFETCH(QString, oldModel);
    QFETCH(bool, ok);
    QFETCH(QString, mac);
    QFETCH(QString, firmware);
    QFETCH(QString, model);

    PTZDevice device = deviceWith(oldModel);
    // Taken before the call, because the parser writes into the device it is given. The copy
    // serves both the failure check and the check that the IP stays.
    const PTZDevice before = device;
    QCOMPARE(CgiReplyParser::parseDeviceInfo(text, device), ok);
    if (!ok) {
        // A failed read leaves the record as it was.
        QCOMPARE(device.cameraMAC, before.cameraMAC);
        QCOMPARE(device.cameraModel, before.cameraModel);
        COMPARE_LONG_TEXT(device.firmwareVer, before.firmwareVer);
        return;
    }
    QCOMPARE(device.cameraMAC, mac);
    COMPARE_LONG_TEXT(device.firmwareVer, firmware);
    QCOMPARE(device.cameraModel, model);
    QCOMPARE(device.cameraIP, before.cameraIP);
}

// The model selects the rule and the text matters for one family only in these rows: between ">>>"
// and "Authentication" the words "Fail to Pass" mean refused.
void TestCgiReplyParser::loginRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("refused");

    QTest::newRow("webui pass") << ">>> Pass Authentication <<<"
                                << "BX-O300" << false;
    QTest::newRow("webui fail") << ">>> Fail to Pass Authentication <<<"
                                << "BX-O300" << true;
    QTest::newRow("webui fail any case") << ">>> fail TO pass Authentication"
                                         << "BX-O300" << true;
    // The refusal words come after "Authentication", outside the part that is judged, so the
    // log-in counts as passed.
    QTest::newRow("webui fail words after Authentication") << ">>> Pass Authentication, Fail to Pass"
                                                           << "BX-O300" << false;
    // Without the markers there is no part to judge, and the refusal words alone do not refuse.
    QTest::newRow("webui no markers") << "Fail to Pass"
                                      << "BX-O300" << false;
    QTest::newRow("no family always refused") << "OK"
                                              << "BX-Z990" << true;
    QTest::newRow("empty model refused") << "OK"
                                         << "" << true;
    QTest::newRow("storks family never refused by text") << ">>> Fail to Pass Authentication"
                                                         << "BX-K100" << false;
    QTest::newRow("cgi-bin family") << ""
                                    << "BX-S800" << false;
}

void TestCgiReplyParser::loginRefused()
{
    QFETCH(QString, text);
    QFETCH(QString, model);
    QFETCH(bool, refused);
    QCOMPARE(CgiReplyParser::isLoginRefused(text, model), refused);
}

// The dialects number their modes differently: 1 is stream only and 2 is USB only for
// enc_stream_switch, but the reverse for sys_vdo_mode. Values 0 and 3 agree.
void TestCgiReplyParser::streamMode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("after");

    QTest::newRow("storks 0") << "enc_stream_switch:0;fps:30;" << 0 << true << int(DEVICE_STREAM_USB);
    QTest::newRow("storks 1") << "enc_stream_switch:1;" << 0 << true << int(DEVICE_STREAM_ONLY);
    QTest::newRow("storks 2") << "enc_stream_switch:2;" << 0 << true << int(DEVICE_USB_ONLY);
    QTest::newRow("storks 3") << "enc_stream_switch:3;" << 0 << true << int(DEVICE_STREAM_NDI);
    // An unknown number is still a readable answer: the call succeeds and the old status stays.
    QTest::newRow("storks 5 keeps") << "enc_stream_switch:5;" << int(DEVICE_USB_ONLY) << true
                                    << int(DEVICE_USB_ONLY);
    // The marker is recognised in capitals, but the value is read from the lower-case key, so 2
    // counts and not 1.
    QTest::newRow("storks marker in capitals")
        << "ENC_STREAM_SWITCH:1;enc_stream_switch:2;" << 0 << true << int(DEVICE_USB_ONLY);
    QTest::newRow("cgi-bin 0") << "sys_vdo_mode=0\r\n" << 0 << true << int(DEVICE_STREAM_USB);
    QTest::newRow("cgi-bin 1") << "sys_vdo_mode=1\r\n" << 0 << true << int(DEVICE_USB_ONLY);
    QTest::newRow("cgi-bin 2") << "sys_vdo_mode=2\r\n" << 0 << true << int(DEVICE_STREAM_ONLY);
    QTest::newRow("cgi-bin 3 with blanks") << "sys_vdo_mode= 3 \r\n" << 0 << true << int(DEVICE_STREAM_NDI);
    QTest::newRow("cgi-bin quoted") << "sys_vdo_mode=\"2\"\r\n" << 0 << true << int(DEVICE_STREAM_ONLY);
    // The number is not looked at in this dialect; 0 here and 9 in the next row both give stream
    // only.
    QTest::newRow("webui always stream only") << "vdo_enc_stm=0,h264" << 0 << true << int(DEVICE_STREAM_ONLY);
    QTest::newRow("webui odd value") << "vdo_enc_stm=9,h264" << int(DEVICE_STREAM_NDI) << true
                                     << int(DEVICE_STREAM_ONLY);
    QTest::newRow("empty value fails") << "sys_vdo_mode=\r\n"
                                       << int(DEVICE_USB_ONLY) << false << int(DEVICE_USB_ONLY);
    // The value would be a valid mode, but without a CR it has no end and counts as missing.
    QTest::newRow("unterminated fails") << "sys_vdo_mode=1" << 0 << false << 0;
    QTest::newRow("no marker fails") << "<html>camsim</html>" << 0 << false << 0;
}

void TestCgiReplyParser::streamMode()
{
    QFETCH(QString, text);
    QFETCH(int, before);
    QFETCH(bool, ok);
    QFETCH(int, after);
    PTZDevice device = deviceWith(QStringLiteral("BX-K100"));
    device.streamStatus = before;
    QCOMPARE(CgiReplyParser::parseStreamMode(text, device), ok);
    // Compared for failing rows too, where it must equal the status from before the call.
    QCOMPARE(device.streamStatus, after);
}

void TestCgiReplyParser::ndiInfo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("streamSettings"); // the dialect's answer by design, no NDI

    QTest::newRow("cgi-bin") << "ndi_camera_id=\"C1\"&ndi_group=\"studio\"\r\n" << true << "studio" << false;
    QTest::newRow("cgi-bin empty group") << "ndi_group=\"\"\r\n" << true << "" << false;
    // The key is present, so the read succeeds, but the value has no closing quote and becomes
    // empty. Stream mode and frame rate treat such a value as a failure.
    QTest::newRow("cgi-bin unclosed group") << "ndi_group=\"studio" << true << "" << false;
    // The stream settings marker decides before the key is looked for, so the group "x" is not
    // taken.
    QTest::newRow("storks answer fails even with key")
        << "enc_stream_switch:1;ndi_group=\"x\"" << false << "unchanged" << true;
    QTest::newRow("webui answer fails") << "vdo_enc_stm=1,h264\r\n" << false << "unchanged" << true;
    QTest::newRow("no key fails") << "ndi_camera_id=\"C1\"\r\n" << false << "unchanged" << false;
    QTest::newRow("key in capitals fails") << "NDI_GROUP=\"x\"\r\n" << false << "unchanged" << false;
}

void TestCgiReplyParser::ndiInfo()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, group);
    QFETCH(bool, streamSettings);
    PTZDevice device;
    device.ndiGroupName = QStringLiteral("unchanged");
    QCOMPARE(CgiReplyParser::parseNDIInfo(text, device), ok);
    QCOMPARE(device.ndiGroupName, group);
    // Tells an answer that has no NDI by design from one that could not be read, since
    // parseNDIInfo() returns false for both.
    QCOMPARE(CgiReplyParser::isNDIStreamSettingsAnswer(text), streamSettings);
}

// A reply in a log line: one line, its trailing line end gone, line ends and
// other controls inside shown as escapes, as every outside text is, and cut
// to the bound of such texts.
void TestCgiReplyParser::logText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("CRLF") << "vdo_enc_stm=1,h264\r\n" << "vdo_enc_stm=1,h264";
    QTest::newRow("LF, twice") << "fps:30;\n\n" << "fps:30;";
    QTest::newRow("none") << "sys_vdo_mode=3" << "sys_vdo_mode=3";
    QTest::newRow("inside") << "a=1\r\nb=2\r\n"
                            << "a=1\\x0d\\nb=2";
    // The control is escaped byte by byte in its UTF-8 form, hence two escapes for one character.
    QTest::newRow("a next-line control") << QString::fromUtf8("a=1\xc2\x85"
                                                              "FATAL")
                                         << "a=1\\xc2\\x85FATAL";
    // The cut is made on the escaped text but reported in source bytes: the 10 characters of the
    // key and 1021 escapes of four characters make 4094, and 1048576 - 20 - 1021 = 1047535 bytes
    // are left out.
    QTest::newRow("near the body limit")
        << "sys_name=\"" + QString(1024 * 1024 - 20, QChar(1))
        << "sys_name=\"" + QStringLiteral("\\x01").repeated(1021) +
               QStringLiteral("...[%1 more bytes not shown]").arg(1024 * 1024 - 20 - 1021);
    QTest::newRow("only line ends") << "\r\n" << "";
    QTest::newRow("empty") << "" << "";
}

void TestCgiReplyParser::logText()
{
    QFETCH(QString, text);
    QFETCH(QString, logged);
    COMPARE_LONG_TEXT(CgiReplyParser::logText(text), logged);
}

// The rate column is -1 for failing rows because that is what a new device holds and a failed read
// must leave.
void TestCgiReplyParser::frameRate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("rate");

    QTest::newRow("storks") << "enc_stream_switch:1;fps:25;enc_codec:h264;" << true << 25;
    QTest::newRow("cgi-bin") << "vdo_net_stm_fr,3=60\r\n" << true << 60;
    // This dialect's answer is taken as 30 whatever it contains; the 1 in it is not a rate.
    QTest::newRow("webui always 30") << "vdo_enc_stm=1,h264\r\n" << true << 30;
    QTest::newRow("storks unterminated fails") << "fps:30" << false << -1;
    QTest::newRow("storks empty fails") << "fps:;" << false << -1;
    QTest::newRow("storks not a number fails") << "fps:abc;" << false << -1;
    QTest::newRow("storks zero fails") << "fps:0;" << false << -1;
    QTest::newRow("storks negative fails") << "fps:-5;" << false << -1;
    // A fraction is refused rather than cut to 29.
    QTest::newRow("cgi-bin fraction fails") << "vdo_net_stm_fr,3=29.97\r\n" << false << -1;
    QTest::newRow("cgi-bin LF only fails") << "vdo_net_stm_fr,3=30\n" << false << -1;
    QTest::newRow("no marker fails") << "<html>x</html>" << false << -1;
}

void TestCgiReplyParser::frameRate()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, rate);
    PTZDevice device;
    // Checks the starting point: if a new device began with another rate, the -1 in the failing
    // rows would not show that it was left alone.
    QCOMPARE(device.frameRate, -1);
    QCOMPARE(CgiReplyParser::parseFrameRate(text, device), ok);
    QCOMPARE(device.frameRate, rate);
}

QTEST_GUILESS_MAIN(TestCgiReplyParser)
#include "tst_cgireplyparser.moc"
