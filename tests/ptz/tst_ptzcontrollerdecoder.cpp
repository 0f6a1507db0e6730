// The serial controller's frame cutter, buffer bound, address tracking and
// reply bytes, as plain functions (the decoding of each command id is checked
// end to end in tst_ptzcontrollerhandler).
#include "PTZControllerCmd.h"
#include "PTZControllerDecoder.h"

#include <QtTest>

namespace {
// Lets the rows show bytes in pairs: "81 09" gives two bytes, "" an empty array. fromHex() skips
// characters that are not hex digits, so a typing error in a row shortens the bytes instead of
// failing.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

// Two kinds of checks. Cutting frames and bounding the buffer are static functions that change the
// byte array they are given. Address tracking, the power inquiry and the replies depend on a
// decoder object, so those cases make a new one and bring it into the wanted state with frames,
// just as the controller would.
class TstPTZControllerDecoder : public QObject
{
    Q_OBJECT

private slots:
    void takeFrame_data();
    void takeFrame();
    void boundBuffer_data();
    void boundBuffer();
    void addressTracking_data();
    void addressTracking();
    void replyFrames_data();
    void replyFrames();
    void powerRepliesClearTheInquiry();
    void names();
};

void TstPTZControllerDecoder::takeFrame_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QByteArrayList>("frames"); // frames cut, in order, until no FF is left
    QTest::addColumn<QByteArray>("rest");
    auto row = [](const char *name, const char *buffer, QByteArrayList frames, const char *rest) {
        QTest::newRow(name) << hex(buffer) << frames << hex(rest);
    };
    row("one frame", "81 09 04 38 FF", {hex("81 09 04 38 FF")}, "");
    row("leading noise dropped", "12 34 81 09 04 38 FF", {hex("81 09 04 38 FF")}, "");
    // Only the part from the last start byte before the FF is a frame; the unfinished 81 01 in
    // front of it is lost.
    row("latest start byte wins", "81 01 82 09 04 35 FF", {hex("82 09 04 35 FF")}, "");
    // An FF with no start byte before it is still consumed and gives an empty array, so the
    // expected list has one empty entry, not none.
    row("lone FF", "FF", {QByteArray()}, "");
    row("FF without start byte drops what is before it", "12 34 FF 81 09", {QByteArray()}, "81 09");
    row("no FF: unchanged", "81 01 06", {}, "81 01 06");
    row("two frames and a partial one", "81 09 04 35 FF 81 09 04 39 FF 81 01",
        {hex("81 09 04 35 FF"), hex("81 09 04 39 FF")}, "81 01");
    row("start byte directly before FF", "8F FF", {hex("8F FF")}, "");
    row("empty", "", {}, "");
}

void TstPTZControllerDecoder::takeFrame()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArrayList, frames);
    QFETCH(QByteArray, rest);
    QByteArrayList cut;
    // The loop asks hasFrameEnd() because an empty result does not mean the buffer is used up. It
    // ends only because each call removes one FF along with everything before it.
    while (PTZControllerDecoder::hasFrameEnd(buffer))
        cut << PTZControllerDecoder::takeFrame(buffer);
    QCOMPARE(cut, frames);
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(buffer.toHex(' '), rest.toHex(' '));
    // Without an FF nothing is taken.
    QCOMPARE(PTZControllerDecoder::takeFrame(buffer), QByteArray());
    QCOMPARE(buffer.toHex(' '), rest.toHex(' '));
}

void TstPTZControllerDecoder::boundBuffer_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QByteArray>("kept");
    const QByteArray noise(100, '\x11');
    // 64 bytes is the most that may stay. One more triggers the clean-up, and pure noise then goes
    // completely instead of being cut down to 64.
    QTest::newRow("64 bytes stay") << QByteArray(64, '\x11') << QByteArray(64, '\x11');
    QTest::newRow("65 bytes of noise go") << QByteArray(65, '\x11') << QByteArray();
    // 100 + 3 bytes are over the limit, so only the part from the latest start byte is kept, here
    // the last 3.
    QTest::newRow("frame start after noise kept") << noise + hex("81 01 06") << hex("81 01 06");
    QTest::newRow("latest of several starts kept") << hex("81 01") + noise + hex("82 09") << hex("82 09");
    // The start byte and the 100 after it make 101, still over 64, so even this possible frame is
    // given up. The next row is the edge: 1 + 63 = 64 stays.
    QTest::newRow("a start with too much after it goes") << hex("81") + noise << QByteArray();
    QTest::newRow("a start followed by exactly 63 bytes stays")
        << noise + hex("81") + QByteArray(63, '\x22') << hex("81") + QByteArray(63, '\x22');
}

void TstPTZControllerDecoder::boundBuffer()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, kept);
    PTZControllerDecoder::boundBuffer(buffer);
    QCOMPARE(buffer.toHex(' '), kept.toHex(' '));
    QVERIFY(buffer.size() <= PTZControllerDecoder::MaxBufferedBytes);
}

void TstPTZControllerDecoder::addressTracking_data()
{
    QTest::addColumn<QString>("addresses"); // the low nibbles of the frames, in order
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("repeat");
    QTest::newRow("none") << "" << 0 << 0;
    QTest::newRow("one frame to 1") << "1" << 0 << 0;
    // The first frame only makes 1 the last address, and the next three raise the count to 3.
    // Nothing is selected yet.
    QTest::newRow("four to 1") << "1111" << 0 << 3;
    // The fifth frame finds the count already at 3 and selects the address; the count then stays
    // at 3 however many more follow.
    QTest::newRow("five to 1") << "11111" << 1 << 3;
    QTest::newRow("seven to 1") << "1111111" << 1 << 3;
    // Each change of address sets the count back to 0, so two runs of four do not add up.
    QTest::newRow("interrupted") << "1111211112" << 0 << 0;
    // The old selection stays until the new address has earned its own.
    QTest::newRow("five to 1 then four to 2") << "111112222" << 1 << 3;
    QTest::newRow("five to 1 then five to 2") << "1111122222" << 2 << 3;
    // The first frame to address 0 already counts as a repeat of the start state.
    QTest::newRow("four to 0") << "0000" << 0 << 3;
}

void TstPTZControllerDecoder::addressTracking()
{
    QFETCH(QString, addresses);
    QFETCH(int, selected);
    QFETCH(int, repeat);
    PTZControllerDecoder decoder;
    for (const QChar c : addresses) {
        QByteArray frame = hex("80 09 04 38 FF");
        // The address goes into the low four bits of the first byte: '2' gives 82.
        frame[0] = char(0x80 | c.digitValue());
        // Each frame is still decoded to one command, whatever address it carries and whether or
        // not that address is selected.
        QCOMPARE(decoder.parseViscaCommand(frame).size(), 1);
    }
    QCOMPARE(int(decoder.selectedAddress()), selected);
    QCOMPARE(int(decoder.repeatCount()), repeat);
    if (!addresses.isEmpty())
        QCOMPARE(int(decoder.lastAddress()), addresses.right(1).toInt());
    // The select frame makes its own address the selected one at once.
    QVERIFY(decoder.parseViscaCommand(hex("85 09 7E 7E 01 FF")).isEmpty());
    // 85 gives 5 without any repeats and whatever the row had selected before. The frame itself
    // yields no command.
    QCOMPARE(int(decoder.selectedAddress()), 5);
}

void TstPTZControllerDecoder::replyFrames_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("reply");
    using C = PTZControllerCmd;
    // The first byte is 80 plus 10 hex for each step of the address: 0 gives 80, 1 gives 90, 7
    // gives F0. For 15 the sum is 170 hex, and the low 8 bits leave 70.
    QTest::newRow("no address yet") << 0 << int(C::FOCUS_MODE_AUTO) << hex("80 50 02 FF");
    QTest::newRow("address 1") << 1 << int(C::FOCUS_MODE_MANUAL) << hex("90 50 03 FF");
    QTest::newRow("address 7") << 7 << int(C::WB_MANUAL) << hex("F0 50 05 FF");
    QTest::newRow("address 15 wraps to 8 bits") << 15 << int(C::AE_BRIGHT) << hex("70 50 0D FF");
    // Ids that have no reply value give an empty array and not a frame without a value.
    QTest::newRow("id without a value") << 1 << int(C::ZOOM_TELE) << QByteArray();
    QTest::newRow("255") << 1 << int(C::NO_REPLY) << QByteArray();
    QTest::newRow("0") << 1 << 0 << QByteArray();
}

void TstPTZControllerDecoder::replyFrames()
{
    QFETCH(int, selected);
    QFETCH(int, id);
    QFETCH(QByteArray, reply);
    PTZControllerDecoder decoder;
    // One select frame sets the address directly, where ordinary frames would need five in a row.
    QByteArray select = hex("80 09 7E 7E 01 FF");
    select[0] = char(0x80 | selected);
    decoder.parseViscaCommand(select);
    QCOMPARE(decoder.buildReply(id).toHex(' '), reply.toHex(' '));
}

void TstPTZControllerDecoder::powerRepliesClearTheInquiry()
{
    PTZControllerDecoder decoder;
    // An inquiry to another address than the selected one is not pending.
    decoder.parseViscaCommand(hex("81 09 7E 7E 01 FF"));
    // Address 1 is selected, so this inquiry to 2 must not count.
    decoder.parseViscaCommand(hex("82 09 04 00 FF"));
    QVERIFY(!decoder.isPowerInquiryPending());
    decoder.parseViscaCommand(hex("81 09 04 00 FF"));
    QVERIFY(decoder.isPowerInquiryPending());
    // Other replies leave it pending; the power replies answer it.
    QCOMPARE(decoder.buildReply(PTZControllerCmd::WB_AUTO).toHex(' '), hex("90 50 00 FF").toHex(' '));
    QVERIFY(decoder.isPowerInquiryPending());
    // These are the same bytes as the manual focus reply to address 1, so it has to be the id, not
    // the bytes sent, that clears the inquiry. Building the reply is enough to clear it.
    QCOMPARE(decoder.buildReply(PTZControllerCmd::POWER_STANDBY_REPLY).toHex(' '),
             hex("90 50 03 FF").toHex(' '));
    QVERIFY(!decoder.isPowerInquiryPending());
}

void TstPTZControllerDecoder::names()
{
    QCOMPARE(PTZControllerCmd::name(1), QStringLiteral("Query_WHITE_BALANCE_MODE"));
    QCOMPARE(PTZControllerCmd::name(16), QStringLiteral("ZOOM_STOP"));
    QCOMPARE(PTZControllerCmd::name(58), QStringLiteral("POWER_STANDBY_REPLY"));
    // 0 and 59 lie just outside the named ids 1 and 58 checked above, and give an empty string.
    QCOMPARE(PTZControllerCmd::name(0), QString());
    QCOMPARE(PTZControllerCmd::name(59), QString());
}

QTEST_GUILESS_MAIN(TstPTZControllerDecoder)
#include "tst_ptzcontrollerdecoder.moc"
