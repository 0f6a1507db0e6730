// The serial controller handler against a real pseudo-terminal pair: the test
// writes controller frames on one end and reads the replies there, the handler
// reads the other end. Decoding of every command id, stream shapes (noise,
// split and joined frames, lone FF, long runs without FF), address selection,
// replies, stop commands, forwarding, and a device that vanishes.
#include "PTZControllerHandler.h"
#include "SerialPtyPair.h"
#include "TestLogCapture.h"

#include <TemplateUtil.h>

#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {
using C = PTZControllerCmd;
using Output = PTZControllerDecoder::Output;
using Outputs = PTZControllerDecoder::Outputs;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

Output cmd(int id)
{
    return {id, false, {}};
}

Output lst(int id, const QStringList &params = {})
{
    return {id, true, params};
}

// A frame every test can wait for: Query_FOCUS_MODE to address 1.
const char *const Sentinel = "81 09 04 38 FF";

// Records what the handler forwards, in order, and on which thread.
class Recorder : public QObject
{
public:
    explicit Recorder(PTZControllerHandler *handler)
    {
        connect(handler, &PTZControllerHandler::replyControllerCmd, this, [this](int id) { take(cmd(id)); });
        connect(handler, &PTZControllerHandler::replyControllerCmdList, this,
                [this](int id, const QStringList &params) { take(lst(id, params)); });
    }
    Outputs outputs;
    bool offThread = false;

    // Waits until the sentinel has been forwarded and returns what came before it.
    bool untilSentinel(Outputs &before)
    {
        const bool seen =
            QTest::qWaitFor([this] { return outputs.contains(cmd(C::Query_FOCUS_MODE)); }, 10000);
        before = outputs.mid(0, outputs.lastIndexOf(cmd(C::Query_FOCUS_MODE)));
        return seen;
    }

private:
    void take(const Output &out)
    {
        if (QThread::currentThread() != thread())
            offThread = true;
        outputs.append(out);
    }
};
} // namespace

using Call = std::function<void(PTZControllerHandler *)>;
Q_DECLARE_METATYPE(Output)
Q_DECLARE_METATYPE(Call)

namespace QTest {
template<> char *toString(const Outputs &outs)
{
    QStringList texts;
    for (const Output &out : outs)
        texts << QStringLiteral("%1%2[%3]")
                     .arg(out.cmd)
                     .arg(out.isList ? QStringLiteral(" list") : QString())
                     .arg(out.params.join(QLatin1Char(',')));
    return qstrdup(texts.join(QStringLiteral(", ")).toUtf8().constData());
}
} // namespace QTest

class TstPTZControllerHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void decodesEveryId_data();
    void decodesEveryId();
    void streamShapes_data();
    void streamShapes();
    void longRunWithoutEndIsBounded();
    void addressSelection_data();
    void addressSelection();
    void replyBytes_data();
    void replyBytes();
    void powerReplyNeedsPendingInquiry();
    void stopCommandsWhenReadingEnds();
    void noStopCommandsWithoutPort();
    void forwardingFlag();
    void switchDropsWhatIsOnItsWay_data();
    void switchDropsWhatIsOnItsWay();
    void deviceVanishes();
    void openFailures();
    void reopenRightAfterStopKeepsPortOpen();
    void stopBeforeSessionBegins();
    void destroyWhileReading();
    void sharedInstance();

private:
    // Opens a handler on the pty and starts its session.
    void startHandler();
    bool stopHandler();
    // Makes address 1 the selected one (and waits until it is).
    void selectAddressOne();

    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<SerialPtyPair> pty;
    std::unique_ptr<PTZControllerHandler> handler;
    std::unique_ptr<Recorder> recorder;
};

void TstPTZControllerHandler::initTestCase()
{
    logs = std::make_unique<TestLogCapture>();
}

void TstPTZControllerHandler::init()
{
    logs->clear();
    pty = std::make_unique<SerialPtyPair>();
    QVERIFY2(pty->start(), qPrintable(pty->error()));
}

void TstPTZControllerHandler::cleanup()
{
    if (handler) {
        handler->setReading(false);
        QVERIFY(handler->wait(10000));
    }
    recorder.reset();
    handler.reset();
    pty.reset();
}

void TstPTZControllerHandler::startHandler()
{
    handler = std::make_unique<PTZControllerHandler>(pty->devicePath(), 9600);
    // Waits for an ending session long enough for a loaded machine.
    handler->setStopWaitMs(10000);
    QVERIFY(handler->isPortOpen());
    recorder = std::make_unique<Recorder>(handler.get());
    handler->start(QThread::InheritPriority);
    QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
}

bool TstPTZControllerHandler::stopHandler()
{
    handler->setReading(false);
    return handler->wait(10000);
}

void TstPTZControllerHandler::selectAddressOne()
{
    QVERIFY(pty->write(hex("81 09 7E 7E 01 FF") + hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    QCOMPARE(handler->selectedAddress(), quint8(1));
    recorder->outputs.clear();
}

void TstPTZControllerHandler::decodesEveryId_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<Outputs>("expected");
    auto row = [](const char *name, const char *frame, const Outputs &expected) {
        QTest::newRow(name) << hex(frame) << expected;
    };
    const QStringList noParams;
    // Inquiries.
    row("1 wb inquiry", "81 09 04 35 FF", {cmd(1)});
    row("1 wb inquiry to address 2", "82 09 04 35 FF", {cmd(1)});
    row("2 focus inquiry", "81 09 04 38 FF", {cmd(2)});
    row("3 exposure inquiry", "81 09 04 39 FF", {cmd(3)});
    row("4 power inquiry", "81 09 04 00 FF", {cmd(4)});
    row("other inquiry", "81 09 04 37 FF", {});
    row("inquiry of another category", "81 09 05 35 FF", {});
    // Pan-tilt drive: speeds as signed decimal texts.
    row("6 up", "81 01 06 01 0C 0A 03 01 FF", {lst(6, {"12", "10"})});
    row("6 up, negative speeds", "81 01 06 01 F4 FE 03 01 FF", {lst(6, {"-12", "-2"})});
    row("7 down", "81 01 06 01 18 14 03 02 FF", {lst(7, {"24", "20"})});
    row("8 left", "81 01 06 01 01 02 01 03 FF", {lst(8, {"1", "2"})});
    row("9 right", "81 01 06 01 03 04 02 03 FF", {lst(9, {"3", "4"})});
    row("10 up-left", "81 01 06 01 05 06 01 01 FF", {lst(10, {"5", "6"})});
    row("11 up-right", "81 01 06 01 07 08 02 01 FF", {lst(11, {"7", "8"})});
    row("12 down-left", "81 01 06 01 09 0A 01 02 FF", {lst(12, {"9", "10"})});
    row("13 down-right", "81 01 06 01 0B 0C 02 02 FF", {lst(13, {"11", "12"})});
    row("14 stop", "81 01 06 01 00 00 03 03 FF", {lst(14, {"0", "0"})});
    row("drive with an unknown direction", "81 01 06 01 0C 0A 04 01 FF", {});
    row("15 home", "81 01 06 04 FF", {cmd(15)});
    row("15 reset", "81 01 06 05 FF", {cmd(15)});
    // Zoom.
    row("16 zoom stop", "81 01 04 07 00 FF", {cmd(16), lst(16, noParams)});
    row("17 tele", "81 01 04 07 02 FF", {cmd(17)});
    row("17 tele speed 5", "81 01 04 07 25 FF", {lst(17, {"5"})});
    row("17 tele speed 15", "81 01 04 07 2F FF", {lst(17, {"15"})});
    row("18 wide", "81 01 04 07 03 FF", {cmd(18)});
    row("18 wide speed 10", "81 01 04 07 3A FF", {lst(18, {"10"})});
    row("other zoom value", "81 01 04 07 04 FF", {});
    // Focus.
    row("19 focus auto", "81 01 04 38 02 FF", {cmd(19)});
    row("20 focus manual", "81 01 04 38 03 FF", {cmd(20)});
    row("21 focus stop", "81 01 04 08 00 FF", {cmd(21)});
    row("22 far", "81 01 04 08 02 FF", {cmd(22)});
    row("22 far speed 7", "81 01 04 08 27 FF", {lst(22, {"7"})});
    row("23 near", "81 01 04 08 03 FF", {cmd(23)});
    row("23 near speed 0", "81 01 04 08 30 FF", {lst(23, {"0"})});
    row("24 one push", "81 01 04 18 01 FF", {cmd(24)});
    // Presets: unsigned numbers.
    row("25 preset reset", "81 01 04 3F 00 00 FF", {lst(25, {"0"})});
    row("26 preset set 254", "81 01 04 3F 01 FE FF", {lst(26, {"254"})});
    row("27 preset recall 5", "81 01 04 3F 02 05 FF", {lst(27, {"5"})});
    row("preset action 3", "81 01 04 3F 03 05 FF", {});
    // Tracking, WDR.
    row("28 tracking on", "81 01 04 7D 02 00 FF", {cmd(28)});
    row("29 tracking off", "81 01 04 7D 03 00 FF", {cmd(29)});
    row("tracking with a non-zero tail", "81 01 04 7D 02 01 FF", {});
    row("30 wdr on", "81 01 04 3D 02 FF", {cmd(30)});
    row("31 wdr off", "81 01 04 3D 03 FF", {cmd(31)});
    // White balance.
    row("32 wb auto (00)", "81 01 04 35 00 FF", {cmd(32)});
    row("32 wb auto (04)", "81 01 04 35 04 FF", {cmd(32)});
    row("33 wb manual", "81 01 04 35 05 FF", {cmd(33)});
    row("34 wb one-push mode", "81 01 04 35 03 FF", {cmd(34)});
    row("other wb mode", "81 01 04 35 01 FF", {});
    row("35 wb one-push trigger", "81 01 04 10 05 FF", {cmd(35)});
    row("one-push trigger with another value", "81 01 04 10 02 FF", {});
    row("36 r gain up", "81 01 04 03 02 FF", {cmd(36)});
    row("37 r gain down", "81 01 04 03 03 FF", {cmd(37)});
    row("38 b gain up", "81 01 04 04 02 FF", {cmd(38)});
    row("39 b gain down", "81 01 04 04 03 FF", {cmd(39)});
    // Exposure.
    row("40 ae full auto", "81 01 04 39 00 FF", {cmd(40)});
    row("41 ae manual", "81 01 04 39 03 FF", {cmd(41)});
    row("42 ae shutter priority", "81 01 04 39 0A FF", {cmd(42)});
    row("43 ae iris priority", "81 01 04 39 0B FF", {cmd(43)});
    row("44 ae bright", "81 01 04 39 0D FF", {cmd(44)});
    row("other ae mode", "81 01 04 39 02 FF", {});
    row("45 iris up", "81 01 04 0B 02 FF", {cmd(45)});
    row("46 iris down", "81 01 04 0B 03 FF", {cmd(46)});
    row("47 bright up", "81 01 04 0D 02 FF", {cmd(47)});
    row("48 bright down", "81 01 04 0D 03 FF", {cmd(48)});
    row("49 shutter up", "81 01 04 0A 02 FF", {cmd(49)});
    row("50 shutter down", "81 01 04 0A 03 FF", {cmd(50)});
    row("51 exposure comp up", "81 01 04 0E 02 FF", {cmd(51)});
    row("52 exposure comp down", "81 01 04 0E 03 FF", {cmd(52)});
    row("53 backlight on", "81 01 04 33 02 FF", {cmd(53)});
    row("54 backlight off", "81 01 04 33 03 FF", {cmd(54)});
    row("two-value group, value 04", "81 01 04 33 04 FF", {});
    // Colour: signed values.
    row("55 colour gain 7", "81 01 04 49 00 00 00 07 FF", {lst(55, {"7"})});
    row("55 colour gain -7", "81 01 04 49 00 00 00 F9 FF", {lst(55, {"-7"})});
    row("colour gain with a non-zero filler", "81 01 04 49 00 01 00 07 FF", {});
    row("56 colour hue -64", "81 01 04 4F 00 00 00 C0 FF", {lst(56, {"-64"})});
    // A byte 80-8F inside a frame starts a new one: the frame before it is lost.
    row("start byte as a speed", "81 01 06 01 0C 80 03 01 FF", {});
    // Frames of no command.
    row("address select", "81 09 7E 7E 01 FF", {});
    row("four bytes", "81 01 04 FF", {});
    row("eight bytes", "81 01 04 49 00 00 07 FF", {});
    row("ten bytes", "81 01 06 01 0C 0A 03 01 00 FF", {});
}

void TstPTZControllerHandler::decodesEveryId()
{
    QFETCH(QByteArray, frame);
    QFETCH(Outputs, expected);
    startHandler();
    QVERIFY(pty->write(frame + hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    QCOMPARE(before, expected);
}

void TstPTZControllerHandler::streamShapes_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<Outputs>("expected");
    auto row = [](const char *name, QList<QByteArray> writes, const Outputs &expected) {
        QTest::newRow(name) << writes << expected;
    };
    row("noise before a frame", {hex("12 34 81 09 04 35 FF")}, {cmd(1)});
    row("cut from the latest start byte", {hex("81 01 82 09 04 35 FF")}, {cmd(1)});
    row("frame split across writes", {hex("81 01 06"), hex("01 0C 0A"), hex("03 01 FF")},
        {lst(6, {"12", "10"})});
    row("several frames in one write", {hex("81 09 04 35 FF 81 01 04 07 00 FF 81 01 04 3F 02 05 FF")},
        {cmd(1), cmd(16), lst(16), lst(27, {"5"})});
    row("lone FF", {hex("FF"), hex("81 09 04 39 FF")}, {cmd(3)});
    row("FFs inside noise", {hex("00 FF 12 FF FF 81 09 04 39 FF")}, {cmd(3)});
    row("frame start waits for its FF", {hex("81 01 06"), hex("01 00 00 03 03 FF")}, {lst(14, {"0", "0"})});
    row("1 KB without FF, then a frame", {QByteArray(1024, '\x11'), hex("81 09 04 00 FF")}, {cmd(4)});
}

void TstPTZControllerHandler::streamShapes()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(Outputs, expected);
    startHandler();
    for (const QByteArray &bytes : qAsConst(writes)) {
        QVERIFY(pty->write(bytes));
        // Separate writes should reach the handler as separate reads.
        QTest::qWait(30);
    }
    QVERIFY(pty->write(hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    QCOMPARE(before, expected);
}

void TstPTZControllerHandler::longRunWithoutEndIsBounded()
{
    startHandler();
    // 1 KB of noise and the start of a frame: only the frame's start is kept.
    QVERIFY(pty->write(QByteArray(1024, '\x11') + hex("81 01 06")));
    QTRY_COMPARE_WITH_TIMEOUT(handler->bufferedBytes(), 3, 10000);
    QVERIFY(pty->write(hex("01 0C 0A 03 01 FF") + hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    QCOMPARE(before, Outputs{lst(6, {"12", "10"})});
    // A frame start followed by too much: nothing is worth keeping.
    QVERIFY(pty->write(hex("81 01 06") + QByteArray(200, '\x22')));
    QTRY_COMPARE_WITH_TIMEOUT(handler->bufferedBytes(), 0, 10000);
}

void TstPTZControllerHandler::addressSelection_data()
{
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<int>("emitted"); // commands the frames produce
    QTest::addColumn<int>("selected");
    const QByteArray to1 = hex("81 09 04 38 FF");
    const QByteArray to2 = hex("82 09 04 38 FF");
    const QByteArray to3 = hex("83 09 04 38 FF");
    QTest::newRow("nothing received") << QByteArray() << 0 << 0;
    QTest::newRow("four frames to 1") << to1.repeated(4) << 4 << 0;
    QTest::newRow("five frames to 1") << to1.repeated(5) << 5 << 1;
    QTest::newRow("another address in between") << to1.repeated(4) + to2 + to1.repeated(4) << 9 << 0;
    QTest::newRow("five to 3, then four to 2") << to3.repeated(5) + to2.repeated(4) << 9 << 3;
    QTest::newRow("select frame") << hex("82 09 7E 7E 01 FF") << 0 << 2;
    QTest::newRow("select frame after five to 3") << to3.repeated(5) + hex("81 09 7E 7E 01 FF") << 5 << 1;
}

void TstPTZControllerHandler::addressSelection()
{
    QFETCH(QByteArray, frames);
    QFETCH(int, emitted);
    QFETCH(int, selected);
    startHandler();
    // The sentinel itself counts for the tracking, so the frames are followed
    // by a select frame (which emits nothing) only where the row ends with one.
    QVERIFY(pty->write(frames));
    if (emitted > 0)
        QTRY_COMPARE_WITH_TIMEOUT(recorder->outputs.size(), emitted, 10000);
    else if (!frames.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(int(handler->selectedAddress()), selected, 10000);
    // Replies carry the selected address.
    handler->replyFocusMode(true);
    const char first = char(((selected + 8) << 4) & 0xFF);
    QCOMPARE(pty->read(4).toHex(' '), (QByteArray(1, first) + hex("50 02 FF")).toHex(' '));
}

void TstPTZControllerHandler::replyBytes_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("reply"); // empty: nothing is written
    using H = PTZControllerHandler;
    auto row = [](const char *name, std::function<void(H *)> call, const char *reply) {
        QTest::newRow(name) << call << hex(reply);
    };
    row(
        "focus auto", [](H *h) { h->replyFocusMode(true); }, "90 50 02 FF");
    row(
        "focus manual", [](H *h) { h->replyFocusMode(false); }, "90 50 03 FF");
    row(
        "wb auto", [](H *h) { h->replyWhiteBalanceMode(true); }, "90 50 00 FF");
    row(
        "wb manual", [](H *h) { h->replyWhiteBalanceMode(false); }, "90 50 05 FF");
    row(
        "exposure 0", [](H *h) { h->replyExposureMode(0); }, "90 50 00 FF");
    row(
        "exposure 3", [](H *h) { h->replyExposureMode(3); }, "90 50 03 FF");
    row(
        "exposure 10", [](H *h) { h->replyExposureMode(10); }, "90 50 0A FF");
    row(
        "exposure 11", [](H *h) { h->replyExposureMode(11); }, "90 50 0B FF");
    row(
        "exposure 13", [](H *h) { h->replyExposureMode(13); }, "90 50 0D FF");
    row(
        "exposure 5", [](H *h) { h->replyExposureMode(5); }, "");
    row(
        "exposure -1", [](H *h) { h->replyExposureMode(-1); }, "");
    row(
        "power without an inquiry", [](H *h) { h->replyPowerStatus(2); }, "");
}

void TstPTZControllerHandler::replyBytes()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, reply);
    startHandler();
    selectAddressOne();
    call(handler.get());
    // A known reply after it shows that nothing else was written before.
    handler->replyFocusMode(false);
    const QByteArray marker = hex("90 50 03 FF");
    QCOMPARE(pty->read(reply.size() + 4).toHex(' '), (reply + marker).toHex(' '));
}

void TstPTZControllerHandler::powerReplyNeedsPendingInquiry()
{
    startHandler();
    selectAddressOne();
    const QByteArray marker = hex("90 50 03 FF");

    // An inquiry to another camera address is not answered.
    QVERIFY(pty->write(hex("82 09 04 00 FF") + hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    QVERIFY(!handler->isPowerInquiryPending());
    handler->replyPowerStatus(2);
    handler->replyFocusMode(false);
    QCOMPARE(pty->read(4).toHex(' '), marker.toHex(' '));
    recorder->outputs.clear();

    // One to the selected address is: a value of neither power state keeps it pending.
    QVERIFY(pty->write(hex("81 09 04 00 FF") + hex(Sentinel)));
    QVERIFY(recorder->untilSentinel(before));
    QCOMPARE(before, Outputs{cmd(C::Query_POWER_MODE)});
    QVERIFY(handler->isPowerInquiryPending());
    handler->replyPowerStatus(5);
    handler->replyFocusMode(false);
    QCOMPARE(pty->read(4).toHex(' '), marker.toHex(' '));
    QVERIFY(handler->isPowerInquiryPending());

    // On: 02, and the inquiry is answered.
    handler->replyPowerStatus(2);
    QCOMPARE(pty->read(4).toHex(' '), hex("90 50 02 FF").toHex(' '));
    QVERIFY(!handler->isPowerInquiryPending());
    handler->replyPowerStatus(2);
    handler->replyFocusMode(false);
    QCOMPARE(pty->read(4).toHex(' '), marker.toHex(' '));

    // Standby: 03.
    recorder->outputs.clear();
    QVERIFY(pty->write(hex("81 09 04 00 FF") + hex(Sentinel)));
    QVERIFY(recorder->untilSentinel(before));
    handler->replyPowerStatus(3);
    QCOMPARE(pty->read(4).toHex(' '), hex("90 50 03 FF").toHex(' '));
    QVERIFY(!handler->isPowerInquiryPending());
}

void TstPTZControllerHandler::stopCommandsWhenReadingEnds()
{
    startHandler();
    QVERIFY(pty->write(hex("81 01 04 07 25 FF") + hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    QVERIFY(stopHandler());
    QVERIFY(!handler->isReading());
    QVERIFY(!handler->isPortOpen());
    const Outputs stops{lst(C::PAN_TILT_DRIVE_STOP), lst(C::ZOOM_STOP), cmd(C::FOCUS_STOP)};
    QTRY_COMPARE_WITH_TIMEOUT(recorder->outputs.size(), 5, 10000);
    QCOMPARE(recorder->outputs.mid(2), stops);
    // Bytes sent after the end are not read.
    QVERIFY(pty->write(hex(Sentinel)));
    QTest::qWait(200);
    QCOMPARE(recorder->outputs.size(), 5);
}

void TstPTZControllerHandler::noStopCommandsWithoutPort()
{
    handler = std::make_unique<PTZControllerHandler>();
    recorder = std::make_unique<Recorder>(handler.get());
    QVERIFY(!handler->isPortOpen());
    handler->start(QThread::InheritPriority);
    QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
    QVERIFY(stopHandler());
    QTest::qWait(200);
    QCOMPARE(recorder->outputs, Outputs{});
}

void TstPTZControllerHandler::forwardingFlag()
{
    startHandler();
    // Decoding goes on while forwarding is off, but nothing reaches the outside.
    int decoded = 0;
    connect(
        handler.get(), &PTZControllerHandler::emitControllerCmd, recorder.get(), [&decoded] { ++decoded; },
        Qt::QueuedConnection);
    handler->setReplyEnabled(false);
    QVERIFY(pty->write(hex("81 09 04 35 FF")));
    QTRY_COMPARE_WITH_TIMEOUT(decoded, 1, 10000);
    QCoreApplication::processEvents();
    QCOMPARE(recorder->outputs, Outputs{});

    handler->setReplyEnabled(true);
    QVERIFY(pty->write(hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    QCOMPARE(before, Outputs{});
    // Forwarded on the handler object's thread, never on the port thread.
    QVERIFY(!recorder->offThread);
}

void TstPTZControllerHandler::switchDropsWhatIsOnItsWay_data()
{
    QTest::addColumn<bool>("sessionEnds");
    QTest::newRow("the stop commands of a session that ended") << true;
    QTest::newRow("a command decoded before the switch") << false;
}

// Forwarding switched off and on again before what was sent meanwhile has
// arrived (the settings dialog's next test, the setup page reopening the
// controller): none of it is forwarded, and what comes after is.
void TstPTZControllerHandler::switchDropsWhatIsOnItsWay()
{
    QFETCH(bool, sessionEnds);
    startHandler();
    // Counted on the port thread as they are sent; nothing is delivered here
    // until the switch is done.
    auto sent = std::make_shared<std::atomic<int>>(0);
    connect(
        handler.get(), &PTZControllerHandler::emitControllerCmd, handler.get(), [sent] { ++*sent; },
        Qt::DirectConnection);
    connect(
        handler.get(), &PTZControllerHandler::emitControllerCmdList, handler.get(), [sent] { ++*sent; },
        Qt::DirectConnection);
    if (sessionEnds) {
        handler->setReplyEnabled(false);
        QVERIFY(stopHandler());
        QCOMPARE(sent->load(), 3);
        handler->setReplyEnabled(true);
        QVERIFY(handler->reopenSerialPort(pty->devicePath(), 9600));
        handler->start(QThread::InheritPriority);
        QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
    } else {
        QVERIFY(pty->write(hex("81 09 04 35 FF")));
        const QDeadlineTimer deadline(10000);
        while (sent->load() == 0 && !deadline.hasExpired())
            QThread::msleep(1);
        QCOMPARE(sent->load(), 1);
        handler->setReplyEnabled(false);
        handler->setReplyEnabled(true);
    }
    QVERIFY(pty->write(hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    QCOMPARE(before, Outputs{});
}

void TstPTZControllerHandler::deviceVanishes()
{
    startHandler();
    QVERIFY(pty->write(hex("81 01 06 01 0C 0A 03 01 FF") + hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    recorder->outputs.clear();
    const QString path = pty->devicePath();
    QSignalSpy lost(handler.get(), &PTZControllerHandler::serialPortLost);
    pty->stop();
    // The lost port is closed (a closed terminal would otherwise wake the port
    // thread without end), and the camera is stopped at once.
    const Outputs stops{lst(C::PAN_TILT_DRIVE_STOP), lst(C::ZOOM_STOP), cmd(C::FOCUS_STOP)};
    QTRY_VERIFY_WITH_TIMEOUT(!handler->isPortOpen(), 10000);
    QCOMPARE(logs->levelOf(QStringLiteral("PTZControllerHandler::handleError ; port %1 lost").arg(path)), 2);
    QTRY_COMPARE_WITH_TIMEOUT(recorder->outputs, stops, 10000);
    // Its owner is told once, with the port's name.
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
    QCOMPARE(lost.first().first().toString(), path);
    // Ending the session still stops it and ends the thread.
    QVERIFY(stopHandler());
    QTRY_COMPARE_WITH_TIMEOUT(recorder->outputs, stops + stops, 10000);
    // Opening it again fails while it is gone.
    QVERIFY(!handler->reopenSerialPort(path, 9600));
    QVERIFY(!handler->isPortOpen());
    QCOMPARE(logs->levelOf(QStringLiteral("Failed to open port %1, error: ").arg(path)), 4);
    // A missing port is no matter of rights.
    QVERIFY(!handler->wasOpenDenied());
    QCOMPARE(lost.count(), 1);
}

void TstPTZControllerHandler::openFailures()
{
    const QString missing = pty->devicePath() + QStringLiteral("-missing");
    handler = std::make_unique<PTZControllerHandler>(missing, 9600);
    QVERIFY(!handler->isPortOpen());
    QCOMPARE(handler->portName(), missing);
    QCOMPARE(handler->baudRate(), 9600);
    QCOMPARE(logs->levelOf(QStringLiteral("Failed to open port %1, error: ").arg(missing)), 2);

    logs->clear();
    QVERIFY(!handler->reopenSerialPort(QString(), 9600));
    QVERIFY(!handler->reopenSerialPort(pty->devicePath(), -1));
    QVERIFY(!handler->isPortOpen());
    QCOMPARE(logs->levelOf(QStringLiteral("Failed to open port %1, error: ").arg(pty->devicePath())), 4);

    // The port object that failed is reused for the next try.
    QVERIFY(handler->reopenSerialPort(pty->devicePath(), 38400));
    QVERIFY(handler->isPortOpen());
    QCOMPARE(handler->portName(), pty->devicePath());
    QCOMPARE(handler->baudRate(), 38400);

    // The first successful open says so.
    logs->clear();
    std::unique_ptr<SerialPtyPair> second = std::make_unique<SerialPtyPair>();
    QVERIFY2(second->start(), qPrintable(second->error()));
    PTZControllerHandler fresh(second->devicePath(), 115200);
    QVERIFY(fresh.isPortOpen());
    QCOMPARE(
        logs->levelOf(QStringLiteral("Open port %1 success,error=[0] errMsg=[").arg(second->devicePath())),
        4);
    QVERIFY(!logs->matching(QStringLiteral("baudRate=[115200]")).isEmpty());
}

void TstPTZControllerHandler::reopenRightAfterStopKeepsPortOpen()
{
    startHandler();
    for (int round = 0; round < 5; ++round) {
        // The ending session closes the old port before the new one opens.
        handler->setReading(false);
        QVERIFY(handler->reopenSerialPort(pty->devicePath(), 9600));
        QVERIFY(handler->wait(10000));
        QVERIFY(handler->isPortOpen());
        handler->start(QThread::InheritPriority);
        QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
    }
    // What the ended sessions sent may still be on its way on a loaded machine:
    // a first sentinel drains it before the frame under test.
    QVERIFY(pty->write(hex(Sentinel)));
    Outputs drained;
    QVERIFY(recorder->untilSentinel(drained));
    recorder->outputs.clear();
    QVERIFY(pty->write(hex("81 09 04 35 FF") + hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    QCOMPARE(before, Outputs{cmd(1)});
}

void TstPTZControllerHandler::stopBeforeSessionBegins()
{
    handler = std::make_unique<PTZControllerHandler>(pty->devicePath(), 9600);
    handler->setStopWaitMs(10000);
    for (int round = 0; round < 20; ++round) {
        handler->start(QThread::InheritPriority);
        handler->setReading(false);
        QVERIFY(handler->wait(10000));
        QVERIFY(!handler->isReading());
        QVERIFY(handler->reopenSerialPort(pty->devicePath(), 9600));
    }
}

void TstPTZControllerHandler::destroyWhileReading()
{
    startHandler();
    QVERIFY(pty->write(hex(Sentinel)));
    Outputs before;
    QVERIFY(recorder->untilSentinel(before));
    recorder.reset();
    handler.reset();
    QVERIFY(logs->matching(QStringLiteral("still running")).isEmpty());
    // The port was closed and released: it opens again.
    PTZControllerHandler again(pty->devicePath(), 9600);
    QVERIFY(again.isPortOpen());
}

void TstPTZControllerHandler::sharedInstance()
{
    // The setup page's way: the shared instance starts without a port, is
    // opened from the settings and started; the last release ends it.
    PTZControllerHandler *first = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
    PTZControllerHandler *second = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
    QCOMPARE(first, second);
    QVERIFY(!first->isPortOpen());
    QVERIFY(!first->isReading());
    QVERIFY(first->reopenSerialPort(pty->devicePath(), 9600));
    first->setReplyEnabled(true);
    Recorder shared(first);
    first->start(QThread::InheritPriority);
    QTRY_VERIFY_WITH_TIMEOUT(first->isReading(), 10000);
    QVERIFY(pty->write(hex(Sentinel)));
    Outputs before;
    QVERIFY(shared.untilSentinel(before));
    TemplateUtil<PTZControllerHandler>::release(second);
    QVERIFY(TemplateUtil<PTZControllerHandler>::exists());
    TemplateUtil<PTZControllerHandler>::release(first);
    QVERIFY(!TemplateUtil<PTZControllerHandler>::exists());
    QVERIFY(first == nullptr);
}

QTEST_MAIN(TstPTZControllerHandler)
#include "tst_ptzcontrollerhandler.moc"
