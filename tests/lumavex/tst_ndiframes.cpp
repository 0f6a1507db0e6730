// Frames of the NDI link: the writer's bytes against hand-made vectors, and the
// reader on a real local socket connection: frames split at every byte, several
// in one write, the short video notices read at once, and bad counts refused
// before anything of their size is allocated.
#include "LinkSocketPair.h"

#include <NdiFrameReader.h>
#include <NdiFrameWriter.h>
#include <NdiMessageBody.h>

#include <QDataStream>
#include <QtTest>

namespace {
QByteArray hex(const char *text)
{
    // The blanks only make the vectors readable and are taken out before decoding.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The wire forms built by hand, independently of the writer.
QByteArray be32(quint32 value)
{
    // Highest byte first, with shifts of 24, 16, 8 and 0: 9999 is 0x270F and becomes 00 00 27 0F.
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return bytes;
}
QByteArray utf16(const QString &text)
{
    // Two bytes for each UTF-16 unit, the high one first, so "0" becomes 00 30.
    QByteArray bytes;
    for (QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return bytes;
}
// The count is in bytes, not characters: "0" gives 00 00 00 02 00 30.
QByteArray counted(const QString &text)
{
    return be32(quint32(text.size() * 2)) + utf16(text);
}
// The count of 8 includes the closing zero byte, which makes 12 bytes in all.
const QByteArray ByteMagic = hex("00 00 00 08 56 61 6E 74 69 72 6F 00");
// The count of 14 covers seven UTF-16 units without a closing zero, which makes 18 bytes in all.
// Frames with this magic are 6 bytes longer than with the other.
const QByteArray Utf16Magic = hex("00 00 00 0E 00 56 00 61 00 6E 00 74 00 69 00 72 00 6F");

// The bytes run 3, 10, 17 and so on, and the pattern repeats only after 256 bytes, so a lost or
// shifted byte shows up in a comparison.
QByteArray samplesOf(int bytes)
{
    QByteArray samples(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        samples[i] = char(i * 7 + 3);
    return samples;
}

NdiSocketMessage notice(int did, int width, int height, int fps)
{
    return NdiSocketMessage(did, Video_Data_Notify, NdiMessageBody::encodeVideoNotify({width, height, fps}));
}

// Two bytes per sample: 480 samples in 2 channels are 480 x 2 x 2 = 1920 bytes. The payload
// announces the same number that the sample block has.
NdiSocketMessage audioBlock(int did, int samplesPerChannel, int channels)
{
    const int bytes = samplesPerChannel * channels * 2;
    return NdiSocketMessage(did, Audio_Data_Notify, NdiMessageBody::encodeAudioData(bytes), samplesOf(bytes));
}
} // namespace

// Lets the type be a column of a data table, which stores its values as QVariant.
Q_DECLARE_METATYPE(NdiFrameWriter::MagicForm)

class TstNdiFrames : public QObject
{
    Q_OBJECT

private slots:
    void serverPathIsPrivate();
    void init();
    void writtenBytes_data();
    void writtenBytes();
    void audioFrameMatchesDataStreamRead();
    void splitAtEveryByte_data();
    void splitAtEveryByte();
    void severalFramesInOneWrite();
    void readyReadLoopTakesEveryFrame();
    void shortNoticesAreReadAtOnce_data();
    void shortNoticesAreReadAtOnce();
    void badCountsAreMalformed_data();
    void badCountsAreMalformed();
    void oddInputsStillFrames_data();
    void oddInputsStillFrames();
    void truncatedFrameAtEndOfConnection();
    void writeFrameGoesOutWhole();

private:
    // init() opens it anew before each test function and each data row, so bytes left by a failed
    // row do not reach the next one.
    LinkSocketPair link;
};

void TstNdiFrames::serverPathIsPrivate()
{
    // The test's runtime folder is private (0700), so the link lives there.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY(!runtime.isEmpty());
    QCOMPARE(NdiLinkEndpoint::serverPath(), runtime + QStringLiteral("/NDIServer"));
    QCOMPARE(NdiLinkEndpoint::serverName(), QStringLiteral("NDIServer"));

    // A runtime folder others may enter is not used; the private fallback is.
    QTemporaryDir open;
    // The mode is 0705: the owner has all rights, and others may list and enter the folder.
    QVERIFY(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther));
    // The variable is changed for one call only and put back before the checks, because a failing
    // QVERIFY returns at once and would leave the wrong folder to the tests that follow.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open.path()));
    const QString fallback = NdiLinkEndpoint::serverPath();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QVERIFY(!fallback.startsWith(open.path()));
    QVERIFY(fallback.endsWith(QStringLiteral("/NDIServer")));
    // The folder that holds the fallback socket must give others neither the right to read nor the
    // right to enter.
    QCOMPARE(QFileInfo(QFileInfo(fallback).path()).permissions() &
                 (QFileDevice::ReadOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
}

void TstNdiFrames::init()
{
    QVERIFY(link.open());
}

void TstNdiFrames::writtenBytes_data()
{
    QTest::addColumn<NdiSocketMessage>("message");
    QTest::addColumn<NdiFrameWriter::MagicForm>("magic");
    QTest::addColumn<QByteArray>("bytes");

    const auto vantiro = NdiFrameWriter::ByteStringMagic;
    // The parts in order: 12 bytes of magic, the did 9999 as 00 00 27 0F, the type, a payload
    // count of 2, then the one character. That makes 26 bytes.
    QTest::newRow("type 4, did 9999, payload \"0\"")
        << NdiSocketMessage(9999, Control_QueryAllDevice_Request, QStringLiteral("0")) << vantiro
        << hex("00 00 00 08 56 61 6E 74 69 72 6F 00 00 00 27 0F 00 00 00 04 00 00 00 02 00 30");
    // A message made without a payload is written with a count of 0, not with the FF FF FF FF that
    // marks a null string in a QDataStream.
    QTest::newRow("type 4, did 9999, empty (Vantiro)")
        << NdiSocketMessage(9999, Control_QueryAllDevice_Request) << vantiro
        << hex("00 00 00 08 56 61 6E 74 69 72 6F 00 00 00 27 0F 00 00 00 04 00 00 00 00");
    // An empty string that is not null must give the same count of 0.
    QTest::newRow("type 3, empty payload")
        << NdiSocketMessage(7, Control_Close_Request, QLatin1String("")) << vantiro
        << ByteMagic + hex("00 00 00 07 00 00 00 03 00 00 00 00");
    QTest::newRow("type 19 quit notice")
        << NdiSocketMessage(9999, Control_App_Quit) << NdiFrameWriter::lumavexMagicForm(NdiCommandConnection)
        << hex("00 00 00 08 56 61 6E 74 69 72 6F 00 00 00 27 0F 00 00 00 13 00 00 00 00");
    const struct
    {
        NdiConnectionKind kind;
        const char *text;
    } hellos[] = {{NdiCommandConnection, "This is command socket!"},
                  {NdiVideoConnection, "This is video socket!"},
                  {NdiAudioConnection, "This is audio socket!"}};
    // In a registration the did field carries the kind of the connection, not a device, and the
    // type is 0.
    for (const auto &hello : hellos) {
        QTest::newRow(hello.text) << NdiSocketMessage(hello.kind, Control_Register,
                                                      NdiMessageBody::registerText(hello.kind))
                                  << vantiro
                                  << ByteMagic + be32(quint32(hello.kind)) + be32(0) +
                                         counted(QLatin1String(hello.text));
    }
    // The keys are in alphabetical order and the numbers are strings. These 43 characters take 86
    // bytes, which is the count 00 00 00 56 in the row below.
    const QString notice1080 = QStringLiteral("{\"FPS\":\"30\",\"Height\":\"1080\",\"Width\":\"1920\"}");
    QTest::newRow("type 25, 1920x1080 at 30")
        << notice(7, 1920, 1080, 30) << NdiFrameWriter::lumavexMagicForm(NdiVideoConnection)
        << hex("00 00 00 08 56 61 6E 74 69 72 6F 00 00 00 00 07 00 00 00 19 00 00 00 56") + utf16(notice1080);
    QTest::newRow("type 25, 1280x720 at 30")
        << notice(7, 1280, 720, 30) << NdiFrameWriter::lumavexMagicForm(NdiVideoConnection)
        << ByteMagic + be32(7) + be32(25) +
               counted(QStringLiteral("{\"FPS\":\"30\",\"Height\":\"720\",\"Width\":\"1280\"}"));
    // Audio frames go out with the UTF-16 magic. The second count, 00 00 07 80, is 1920 and stands
    // between the payload and the samples.
    QTest::newRow("type 27, 480 samples x 2 channels")
        << audioBlock(7, 480, 2) << NdiFrameWriter::lumavexMagicForm(NdiAudioConnection)
        << Utf16Magic + be32(7) + be32(27) + counted(QStringLiteral("{\"AudioRawDataSize\":\"1920\"}")) +
               hex("00 00 07 80") + samplesOf(1920);
    // A block without samples still ends with a sample count of 0; a reader that expects samples
    // would otherwise wait for it.
    QTest::newRow("type 27 without samples")
        << NdiSocketMessage(3, Audio_Data_Notify, NdiMessageBody::encodeAudioData(0))
        << NdiFrameWriter::Utf16Magic
        << Utf16Magic + be32(3) + be32(27) + counted(QStringLiteral("{\"AudioRawDataSize\":\"0\"}")) +
               be32(0);
    // The message holds 8 bytes of samples, but its type is 23, so the frame ends after the
    // payload with neither a sample count nor samples.
    QTest::newRow("samples only on type 27")
        << NdiSocketMessage(3, Control_AudioInfo_Reply, QString(), samplesOf(8)) << vantiro
        << ByteMagic + be32(3) + be32(23) + be32(0);
}

void TstNdiFrames::writtenBytes()
{
    QFETCH(NdiSocketMessage, message);
    QFETCH(NdiFrameWriter::MagicForm, magic);
    QFETCH(QByteArray, bytes);
    // Compared as hex text, so that a failure prints bytes that can be read.
    QCOMPARE(NdiFrameWriter::encode(message, magic).toHex(' '), bytes.toHex(' '));
}

void TstNdiFrames::audioFrameMatchesDataStreamRead()
{
    // Vantiro's audio reader of old read the magic as a QString; the counted
    // block read consumes exactly the same bytes and gives the same fields.
    const NdiSocketMessage sent = audioBlock(7, 480, 2);
    const QByteArray frame = NdiFrameWriter::encode(sent, NdiFrameWriter::Utf16Magic);
    // 18 bytes of magic, 12 for did, type and payload count, 54 for the 27 characters of the
    // payload, 4 for the sample count and 1920 of samples.
    QCOMPARE(frame.size(), 2008);

    QDataStream in(frame);
    // Fixes the stream format, so the test does not depend on the default of the Qt it is built
    // with.
    in.setVersion(QDataStream::Qt_5_6);
    QString magic;
    qint32 did = 0, type = 0;
    QString payload;
    QByteArray samples;
    in >> magic >> did >> type >> payload >> samples;
    QCOMPARE(in.status(), QDataStream::Ok);
    // A good status alone would not show bytes left over; reaching the end proves that the
    // stream's own layout accounts for the whole frame.
    QVERIFY(in.atEnd());
    QCOMPARE(magic, QStringLiteral("Vantiro"));

    QBuffer buffer;
    buffer.setData(frame);
    buffer.open(QIODevice::ReadOnly);
    // The argument makes the reader expect a sample block on type 27. The default is a reader
    // without samples.
    NdiFrameReader reader(true);
    NdiSocketMessage read;
    QCOMPARE(reader.read(&buffer, &read), NdiFrameReader::Frame);
    QVERIFY(buffer.atEnd());
    QCOMPARE(read, NdiSocketMessage(did, type, payload, samples));
    QCOMPARE(read, sent);
    // The size announced in the payload has to agree with the count of the sample block, though
    // the frame carries the two separately.
    QCOMPARE(NdiMessageBody::decodeAudioData(read.payload), read.samples.size());
}

void TstNdiFrames::splitAtEveryByte_data()
{
    QTest::addColumn<NdiSocketMessage>("message");
    QTest::addColumn<NdiFrameWriter::MagicForm>("magic");
    QTest::addColumn<bool>("withSamples");
    QTest::newRow("type 4 request") << NdiSocketMessage(9999, Control_QueryAllDevice_Request,
                                                        QStringLiteral("0"))
                                    << NdiFrameWriter::ByteStringMagic << false;
    QTest::newRow("type 25 notice") << notice(7, 1920, 1080, 30) << NdiFrameWriter::ByteStringMagic << false;
    // Only 16 x 2 x 2 = 64 bytes of samples: the frame has 148 bytes and so 147 places to split
    // it, few enough to try them all.
    QTest::newRow("type 27 block") << audioBlock(5, 16, 2) << NdiFrameWriter::Utf16Magic << true;
}

void TstNdiFrames::splitAtEveryByte()
{
    QFETCH(NdiSocketMessage, message);
    QFETCH(NdiFrameWriter::MagicForm, magic);
    QFETCH(bool, withSamples);
    const QByteArray frame = NdiFrameWriter::encode(message, magic);
    // One reader serves all the splits, so a state left over from an unfinished read would spoil
    // the next round.
    NdiFrameReader reader(withSamples);
    // From 1 to one byte short of the frame, so neither part is ever empty.
    for (int split = 1; split < frame.size(); ++split) {
        link.send(frame.left(split));
        // Without this wait the reader might see fewer bytes than the split under test.
        QVERIFY(link.waitForAvailable(split));
        NdiSocketMessage read;
        QString reason;
        // An incomplete frame must leave the socket as it was. The next read starts again at the
        // magic, and the caller need not keep the first part.
        QCOMPARE(reader.read(link.peer.get(), &read, &reason), NdiFrameReader::NeedMore);
        QCOMPARE(link.peer->bytesAvailable(), qint64(split)); // nothing consumed

        link.send(frame.mid(split));
        QVERIFY(link.waitForAvailable(frame.size()));
        QCOMPARE(reader.read(link.peer.get(), &read, &reason), NdiFrameReader::Frame);
        QCOMPARE(read, message);
        // With nothing left over, the next split begins at the start of a frame.
        QCOMPARE(link.peer->bytesAvailable(), qint64(0));
    }
}

void TstNdiFrames::severalFramesInOneWrite()
{
    const QList<NdiSocketMessage> sent = {
        NdiSocketMessage(9999, Control_QueryAllDevice_Reply, NdiMessageBody::encodeDeviceList({})),
        NdiSocketMessage(4, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(1)),
        NdiSocketMessage(9999, Control_App_Quit)};
    QByteArray burst;
    for (const NdiSocketMessage &message : sent)
        burst += NdiFrameWriter::encode(message, NdiFrameWriter::ByteStringMagic);
    link.send(burst);
    QVERIFY(link.waitForAvailable(burst.size()));

    NdiFrameReader reader;
    QList<NdiSocketMessage> read;
    // Reused for each read. The quit notice comes after a message with a payload, so a text left
    // over from that one would show in the comparison.
    NdiSocketMessage message;
    while (reader.read(link.peer.get(), &message) == NdiFrameReader::Frame)
        read << message;
    QCOMPARE(read, sent);
    // An empty socket that is still connected is no error: the reader just asks for more.
    QCOMPARE(reader.read(link.peer.get(), &message), NdiFrameReader::NeedMore);
}

void TstNdiFrames::readyReadLoopTakesEveryFrame()
{
    // The way both programs read: on each notification, every whole frame.
    QList<NdiSocketMessage> sent;
    QByteArray stream;
    // Each frame has its own did, so a lost, doubled or swapped frame shows in the comparison.
    for (int i = 0; i < 40; ++i) {
        sent << audioBlock(i, 480, 2);
        stream += NdiFrameWriter::encode(sent.last(), NdiFrameWriter::Utf16Magic);
    }
    NdiFrameReader reader(true);
    QList<NdiSocketMessage> read;
    QObject::connect(link.peer.get(), &QLocalSocket::readyRead, link.peer.get(), [&] {
        NdiSocketMessage message;
        // One notification can stand for several frames, and Qt does not repeat it for bytes
        // already waiting. Reading a single frame here would leave the others until more data
        // came.
        while (reader.read(link.peer.get(), &message) == NdiFrameReader::Frame)
            read << message;
    });
    // Writes of uneven sizes, so frames are cut anywhere and bunched together.
    int offset = 0;
    // The sizes run 1, 4, 13, 40, 121, 364, 1093, 3280, 1643 and on. The remainder keeps them at
    // 4099 or below, and the added 1 keeps them above 0, so the loop comes to an end.
    for (int step = 1; offset < stream.size(); step = step * 3 % 4099 + 1) {
        link.send(stream.mid(offset, step));
        offset += step;
    }
    // The macro keeps the event loop turning while it waits, which readyRead needs to be
    // delivered.
    QTRY_COMPARE_WITH_TIMEOUT(read.size(), sent.size(), 10000);
    QCOMPARE(read, sent);
}

void TstNdiFrames::shortNoticesAreReadAtOnce_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("length");
    // 24 bytes come before the payload text: 12 of magic and three numbers of 4. With 86 bytes of
    // text this makes 110. Each digit less saves 2 bytes, so 720 in place of 1080 gives 108.
    QTest::newRow("1920x1080 at 30") << 1920 << 1080 << 30 << 110;
    QTest::newRow("1280x720 at 30") << 1280 << 720 << 30 << 108;
    QTest::newRow("640x360 at 5") << 640 << 360 << 5 << 104;
}

void TstNdiFrames::shortNoticesAreReadAtOnce()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, fps);
    QFETCH(int, length);
    const QByteArray frame =
        NdiFrameWriter::encode(notice(7, width, height, fps), NdiFrameWriter::ByteStringMagic);
    // Checked first, so that a changed encoding fails here and not as a time-out in the wait
    // below.
    QCOMPARE(frame.size(), length);
    link.send(frame);
    QVERIFY(link.waitForAvailable(length));
    NdiFrameReader reader;
    NdiSocketMessage read;
    // A lone notice is taken as soon as its bytes are there: nothing more comes.
    QCOMPARE(reader.read(link.peer.get(), &read), NdiFrameReader::Frame);
    const NdiMessageBody::VideoNotify body = NdiMessageBody::decodeVideoNotify(read.payload);
    QCOMPARE(body.width, width);
    QCOMPARE(body.height, height);
    QCOMPARE(body.fps, fps);
}

void TstNdiFrames::badCountsAreMalformed_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("withSamples");
    QTest::addColumn<QString>("reason");
    // Everything up to the payload count of a type 27 frame. The rows on samples add an empty
    // payload and then the count under test.
    const QByteArray head = ByteMagic + be32(7) + be32(27);
    // One byte above the limit; the row of 64 bytes in oddInputsStillFrames_data() is the other
    // side of it.
    QTest::newRow("magic of 65 bytes")
        << be32(65) + QByteArray(65, 'V') << false << "magic length 65 exceeds 64 bytes";
    // One below FF FF FF FF, which stands for null and is accepted. Taken as a signed number it
    // would be -2 and slip past a check for the upper limit.
    QTest::newRow("magic of 4 GiB") << hex("FF FF FF FE") << false
                                    << "magic length 4294967294 exceeds 64 bytes";
    // 1048576 + 2 rather than + 1 keeps the count even, so the reason can only be the size.
    QTest::newRow("payload above 1 MiB") << ByteMagic + be32(1) + be32(1) + be32(1024 * 1024 + 2) << false
                                         << "payload length 1048578 exceeds 1048576 bytes";
    QTest::newRow("payload of 4 GiB") << ByteMagic + be32(1) + be32(1) + hex("FF FF FF FE") << false
                                      << "payload length 4294967294 exceeds 1048576 bytes";
    // All three bytes are there, so the refusal is about the odd count and not about missing data.
    QTest::newRow("odd payload count") << ByteMagic + be32(1) + be32(1) + be32(3) + QByteArray(3, 'a')
                                       << false << "payload length 3 is odd (UTF-16 needs an even count)";
    // Needs a reader with samples, because one without them would not look at this count.
    QTest::newRow("samples above 4 MiB") << head + be32(0) + be32(4 * 1024 * 1024 + 1) << true
                                         << "samples length 4194305 exceeds 4194304 bytes";
    QTest::newRow("samples of 4 GiB")
        << head + be32(0) + hex("FF FF FF FE") << true << "samples length 4294967294 exceeds 4194304 bytes";
}

void TstNdiFrames::badCountsAreMalformed()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, withSamples);
    QFETCH(QString, reason);
    link.send(bytes);
    QVERIFY(link.waitForAvailable(bytes.size()));
    NdiFrameReader reader(withSamples);
    QString why;
    // No message is wanted here, so null is passed for it; a refused frame has nothing to store.
    QCOMPARE(reader.read(link.peer.get(), nullptr, &why), NdiFrameReader::Malformed);
    QCOMPARE(why, reason);
    // The verdict comes from the count alone; no byte is consumed.
    QCOMPARE(link.peer->bytesAvailable(), qint64(bytes.size()));
}

void TstNdiFrames::oddInputsStillFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("withSamples");
    QTest::addColumn<NdiSocketMessage>("message");
    // FF FF FF FF as a count means null. It is read as length 0 and not refused as too long.
    QTest::newRow("null payload reads empty")
        << ByteMagic + be32(9999) + be32(19) + hex("FF FF FF FF") << false << NdiSocketMessage(9999, 19);
    // A null magic has no bytes after its count, so the did follows directly.
    QTest::newRow("null magic") << hex("FF FF FF FF") + be32(2) + be32(4) + counted(QStringLiteral("0"))
                                << false << NdiSocketMessage(2, 4, QStringLiteral("0"));
    // The magic is skipped by its count and its text is not compared, so three other bytes do as
    // well.
    QTest::newRow("magic of other content")
        << be32(3) + QByteArray("abc") + be32(2) + be32(4) + be32(0) << false << NdiSocketMessage(2, 4);
    // The reader is not told which form of magic to expect: the count of 14 is all it needs to
    // find the did.
    QTest::newRow("UTF-16 magic on the command connection")
        << Utf16Magic + be32(5) + be32(0) + counted(QStringLiteral("This is command socket!")) << false
        << NdiSocketMessage(5, 0, QStringLiteral("This is command socket!"));
    // Exactly at the limit, and so still accepted.
    QTest::newRow("magic of 64 bytes")
        << be32(64) + QByteArray(64, 'x') + be32(1) + be32(3) + be32(0) << false << NdiSocketMessage(1, 3);
    QTest::newRow("null samples") << ByteMagic + be32(6) + be32(27) + be32(0) + hex("FF FF FF FF") << true
                                  << NdiSocketMessage(6, 27);
    // The same four bytes that mean null in a count are the plain number -1 in the did. Type 99
    // passes too, as judging types is not the reader's task.
    QTest::newRow("negative did and unknown type")
        << ByteMagic + hex("FF FF FF FF 00 00 00 63") + be32(0) << false << NdiSocketMessage(-1, 99);
}

void TstNdiFrames::oddInputsStillFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, withSamples);
    QFETCH(NdiSocketMessage, message);
    link.send(bytes);
    QVERIFY(link.waitForAvailable(bytes.size()));
    NdiFrameReader reader(withSamples);
    NdiSocketMessage read;
    QString why;
    QCOMPARE(reader.read(link.peer.get(), &read, &why), NdiFrameReader::Frame);
    QCOMPARE(read, message);
    // A frame with odd fields must still be consumed to its last byte, or the following one would
    // be read from the wrong place.
    QCOMPARE(link.peer->bytesAvailable(), qint64(0));
}

void TstNdiFrames::truncatedFrameAtEndOfConnection()
{
    // A magic cut short: while the peer is there, more may come; once it has
    // gone, the rest never will.
    const QByteArray cut = hex("00 00 00 08 56 61 6E");
    // The count promises 8 bytes and only 3 follow. With the 4 of the count these are the 7 bytes
    // named in the message below.
    link.send(cut);
    QVERIFY(link.waitForAvailable(cut.size()));
    NdiFrameReader reader;
    QString why;
    QCOMPARE(reader.read(link.peer.get(), nullptr, &why), NdiFrameReader::NeedMore);
    link.client->disconnectFromServer();
    // The verdict depends on the socket's state, so the read has to wait until this end has
    // noticed the disconnect. Bytes that arrived earlier stay readable after it.
    QTRY_COMPARE_WITH_TIMEOUT(link.peer->state(), QLocalSocket::UnconnectedState, 10000);
    QCOMPARE(reader.read(link.peer.get(), nullptr, &why), NdiFrameReader::Malformed);
    QCOMPARE(why, QStringLiteral("connection ended inside a frame (7 bytes left)"));
}

void TstNdiFrames::writeFrameGoesOutWhole()
{
    const NdiSocketMessage message(3, Control_PanTilt_Request, NdiMessageBody::encodePanTilt({-1, 1}));
    QString error;
    // Written at the client's end and read at the peer's, so the bytes really pass through the
    // socket.
    QVERIFY(NdiFrameWriter::writeFrame(link.client.get(), message, NdiFrameWriter::ByteStringMagic, &error));
    const QByteArray expected = NdiFrameWriter::encode(message, NdiFrameWriter::ByteStringMagic);
    QVERIFY(link.waitForAvailable(expected.size()));
    QCOMPARE(link.peer->readAll(), expected);

    // This socket was never connected, so the write has to fail with a reason and not lose the
    // frame silently.
    QLocalSocket closed;
    QVERIFY(!NdiFrameWriter::writeFrame(&closed, message, NdiFrameWriter::ByteStringMagic, &error));
    QCOMPARE(error, QStringLiteral("socket is not open for writing"));
}

QTEST_GUILESS_MAIN(TstNdiFrames)
#include "tst_ndiframes.moc"
