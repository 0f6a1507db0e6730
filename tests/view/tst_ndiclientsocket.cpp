// The three connections to Lumavex against a service double: hellos and frame
// layout, queueing while the server is absent, stopping, reading whole frames
// however they arrive, audio blocks and the audio queue's bound, and a
// connection dropped on bytes that are no frame.
#include <NDIClientObj.h>
#include <NDIClientSocket.h>
#include <NdiMessageBody.h>
#include <NdiSegmentReader.h>
#include <NdiServiceDouble.h>
#include <TestLogCapture.h>

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets a Delivery travel in a QVariant, which the data table of videoNoticesReadWhole needs for
// its column.
Q_DECLARE_METATYPE(NdiServiceDouble::Delivery)

namespace {
// Framework warnings of the socket's error handler, from any thread.
QMutex warningsMutex;
QStringList handlerWarnings;
QtMessageHandler previousHandler = nullptr;
// Installed as Qt's message handler by socketErrorsAreDebugLinesOfTheLog. It can run on a socket's
// thread, hence the lock. Messages are matched by their text whatever their type, then handed on
// to the earlier handler if there is one, so that they are not swallowed.
void noteWarning(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QLatin1String("socketErrorHandler"))) {
        QMutexLocker lock(&warningsMutex);
        handlerWarnings << text;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

NdiSocketMessage videoNotice(int did, int width = 1280, int height = 720, int fps = 30)
{
    NdiMessageBody::VideoNotify body;
    body.width = width;
    body.height = height;
    body.fps = fps;
    return NdiSocketMessage(did, Video_Data_Notify, NdiMessageBody::encodeVideoNotify(body));
}

NdiSocketMessage audioFrame(int did, int declaredSize, int sampleBytes)
{
    // declaredSize goes only into the body and need not match the samples, so a test can send a
    // frame whose stated size is wrong. The byte pattern repeats every 251 bytes, not on a power
    // of two, so samples copied from a wrong offset show up.
    QByteArray samples(sampleBytes, '\0');
    for (int i = 0; i < sampleBytes; ++i)
        samples[i] = char(i % 251);
    return NdiSocketMessage(did, Audio_Data_Notify, NdiMessageBody::encodeAudioData(declaredSize), samples);
}
} // namespace

class TestNdiClientSocket : public QObject
{
    Q_OBJECT

    int serial = 0;
    // Declared before the socket, so on destruction the socket and its thread go first, as in
    // cleanup.
    std::unique_ptr<NdiServiceDouble> service;
    std::unique_ptr<NDIClientSocket> socket;

    QString newPath()
    {
        // The growing number gives each call a new path, so sockets of different tests do not
        // meet. With XDG_RUNTIME_DIR unset the path is relative to the current directory.
        return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).filePath(QString("ndi-%1").arg(++serial));
    }

    NDIClientSocket::Timing quick()
    {
        NDIClientSocket::Timing timing;
        // Shortens the pause between attempts so that a test can see several of them quickly; the
        // other timings keep their defaults.
        timing.reconnectSteps = 4;
        return timing;
    }

    // A socket of that kind connected to a listening double.
    bool connectKind(int kind)
    {
        // The double listens before the thread starts, so the first attempt can succeed. The
        // result is true once the double has the hello, and false when listening fails or ten
        // seconds pass.
        service.reset(new NdiServiceDouble(newPath()));
        if (!service->listen())
            return false;
        socket.reset(new NDIClientSocket(kind, service->path()));
        socket->setTiming(quick());
        socket->start();
        return QTest::qWaitFor([&] { return service->hellos(kind) == 1; }, 10000);
    }

private slots:
    void init() { QCoreApplication::setApplicationName("Vantiro"); }

    void cleanup()
    {
        // The socket goes first: its destructor waits for the thread, so the thread is gone when
        // the double is destroyed.
        socket.reset();
        service.reset();
    }

    // Each connection introduces itself with its kind and text.
    void helloOnEachConnection_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        // The byte counts are a 24-byte header and two bytes for each character: 23 characters
        // give 24 + 46 = 70, and 21 give 66.
        QTest::newRow("command") << 0 << "This is command socket!" << 70;
        QTest::newRow("video") << 1 << "This is video socket!" << 66;
        QTest::newRow("audio") << 2 << "This is audio socket!" << 66;
    }
    void helloOnEachConnection()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QVERIFY(connectKind(kind));
        const NdiSocketMessage hello = service->frames(kind).first();
        QCOMPARE(hello, NdiSocketMessage(kind, Control_Register, text));
        QCOMPARE(service->connections.front()->frameBytes.first(), bytes);
        // The magic is the counted byte string "Vantiro\0".
        QCOMPARE(service->rawFrames(kind).first().left(12), QByteArray("\x00\x00\x00\x08Vantiro\x00", 12));
    }

    // Messages queued while the server is absent go out in order once it
    // comes, the hello behind them; an empty payload makes a 24-byte frame.
    void queuedWhileAbsentThenWrittenInOrder()
    {
        // The double has a path but does not listen yet, so the attempts fail until listen() is
        // called below.
        service.reset(new NdiServiceDouble(newPath()));
        socket.reset(new NDIClientSocket(0, service->path()));
        socket->setTiming(quick());
        QSignalSpy connected(socket.get(), &NDIClientSocket::emitServerConnected);
        socket->sendMessage(
            NdiSocketMessage(9999, Control_GroupInfoList_Request, "{\"GroupInfoCnt\":\"0\",\"List\":[]}"));
        socket->sendMessage(NdiSocketMessage(9999, Control_QueryAllDevice_Request));
        socket->sendMessage(NdiSocketMessage(12, Control_Close_Request));
        socket->start();
        // Several failed attempts pass without a signal.
        QTest::qWait(700);
        QCOMPARE(connected.count(), 0);
        // Failed attempts must leave the queue alone; a message taken out before the link stands
        // would be lost.
        QCOMPARE(socket->queuedMessages(), 3);
        QVERIFY(service->listen());
        QTRY_COMPARE_WITH_TIMEOUT(service->frames(0).size(), 4, 10000);
        QList<int> types;
        for (const NdiSocketMessage &frame : service->frames(0))
            types << frame.type;
        // The three queued messages in the order they were sent, then the hello, whose type is 0.
        QCOMPARE(types, (QList<int>{16, 4, 3, 0}));
        const QByteArray query = service->rawFrames(0).at(1);
        QCOMPARE(query.size(), 24);
        // Three big-endian 32-bit numbers end the header: 0x270F is the did 9999, 4 the type, 0
        // the payload length. The explicit 12 is needed because the literal contains zero bytes.
        QCOMPARE(query.right(12), QByteArray("\x00\x00\x27\x0F\x00\x00\x00\x04\x00\x00\x00\x00", 12));
        QTRY_COMPARE(connected.count(), 1);
        QCOMPARE(connected.first().first().toInt(), 0);
    }

    // With the real pause a failed attempt is retried after about 5 s, not
    // sooner.
    void retriesAfterTheFullPause()
    {
        service.reset(new NdiServiceDouble(newPath()));
        socket.reset(new NDIClientSocket(0, service->path()));
        QElapsedTimer elapsed;
        elapsed.start();
        socket->start();
        // By now the first attempt has failed, so the server appears during the pause. A retry at
        // the end of a 5 s pause passes the 4500 ms limit with some slack, while one made as soon
        // as the server listened, at about 500 ms, would fail.
        QTest::qWait(500);
        QVERIFY(service->listen());
        QTRY_COMPARE_WITH_TIMEOUT(service->hellos(0), 1, 15000);
        QVERIFY2(elapsed.elapsed() >= 4500, qPrintable(QString::number(elapsed.elapsed())));
    }

    // A stop during the pause between attempts ends the thread within a
    // slice, and later messages are dropped.
    void stopEndsThreadAtOnce()
    {
        service.reset(new NdiServiceDouble(newPath()));
        socket.reset(new NDIClientSocket(1, service->path()));
        socket->start(); // the real 5 s pause
        QTRY_VERIFY(socket->isLooping());
        // Time for the first attempt to fail, so that stop() comes during the pause. The wait of
        // 2500 ms is shorter than the pause, so a thread that slept it out would fail the check.
        QTest::qWait(300);
        socket->stop();
        QVERIFY(socket->wait(2500));
        socket->sendMessage(NdiSocketMessage(9999, Control_QueryAllDevice_Request));
        QCOMPARE(socket->queuedMessages(), 0);
    }

    // Video notices are read whole however the bytes come, in order, and at
    // once, including a lone 110-byte notice.
    void videoNoticesReadWhole_data()
    {
        QTest::addColumn<NdiServiceDouble::Delivery>("delivery");
        QTest::addColumn<int>("count");
        QTest::newRow("split frame") << NdiServiceDouble::Split << 1;
        QTest::newRow("three in one write") << NdiServiceDouble::OneWrite << 3;
        QTest::newRow("three written apart") << NdiServiceDouble::Whole << 3;
    }
    void videoNoticesReadWhole()
    {
        QFETCH(NdiServiceDouble::Delivery, delivery);
        QFETCH(int, count);
        QVERIFY(connectKind(1));
        QSignalSpy notices(socket.get(), &NDIClientSocket::emitVideoDataReply);
        QList<NdiSocketMessage> frames;
        // Each notice gets its own values, so a mixed-up order shows: the third has did 102, width
        // 1920 and fps 27.
        for (int i = 0; i < count; ++i)
            frames << videoNotice(100 + i, 640 * (i + 1), 360, 25 + i);
        QVERIFY(service->send(1, frames, delivery));
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), count, 10000);
        for (int i = 0; i < count; ++i)
            QCOMPARE(notices.at(i), (QVariantList{100 + i, 640 * (i + 1), 360, 25 + i}));
    }

    void loneSmallNoticeIsReadAtOnce()
    {
        QVERIFY(connectKind(1));
        QSignalSpy notices(socket.get(), &NDIClientSocket::emitVideoDataReply);
        const NdiSocketMessage notice(7, Video_Data_Notify,
                                      "{\"FPS\":\"30\",\"Height\":\"720\",\"Width\":\"12800\"}");
        // Pins the size this test is about: 24 header bytes and 43 characters of two bytes each
        // make 110.
        QCOMPARE(NdiFrameWriter::encode(notice, NdiFrameWriter::ByteStringMagic).size(), 110);
        QVERIFY(service->send(1, {notice}));
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
        QCOMPARE(notices.first(), (QVariantList{7, 12800, 720, 30}));
    }

    // A frame in the device's segment comes with its notice on the video
    // connection; the pixels are there to read.
    void segmentFrameWithNotice()
    {
        QVERIFY(connectKind(1));
        QSignalSpy notices(socket.get(), &NDIClientSocket::emitVideoDataReply);
        // One call fills the segment and sends the notice, so once the signal has come the pixels
        // can be read.
        QVERIFY(service->writeVideoFrame(31, 64, 36, 25, 0x00336699u));
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, 10000);
        QCOMPARE(notices.first(), (QVariantList{31, 64, 36, 25}));
        NdiSegmentReader reader(31);
        QByteArray pixels(64 * 36 * 4, '\0');
        const NdiSegmentReader::Result result =
            reader.read(-1, reinterpret_cast<uchar *>(pixels.data()), pixels.size());
        QCOMPARE(result.status, NdiSegmentReader::Copied);
        // The pixel 0x00336699 lies in memory as a little-endian word, lowest byte first.
        QCOMPARE(QByteArray(pixels.constData(), 4), QByteArray("\x99\x66\x33\x00", 4));
    }

    // The command connection dispatches each type it knows and drops others,
    // several frames of one write included.
    void commandMessagesDispatched()
    {
        TestLogCapture capture;
        QVERIFY(connectKind(0));
        QSignalSpy quit(socket.get(), &NDIClientSocket::emitControl_App_Quit);
        QSignalSpy all(socket.get(), &NDIClientSocket::emitControl_QueryAllDevice_Reply);
        QSignalSpy one(socket.get(), &NDIClientSocket::emitControl_QueryDevice_Reply);
        QSignalSpy groups(socket.get(), &NDIClientSocket::emitControl_QueryAllGroupInfo_Request);
        QSignalSpy errors(socket.get(), &NDIClientSocket::emitNDIErrorNotify);
        QSignalSpy videoInfo(socket.get(), &NDIClientSocket::emitVideoInfoReply);
        QSignalSpy audioInfo(socket.get(), &NDIClientSocket::emitAudioInfoReply);
        QSignalSpy video(socket.get(), &NDIClientSocket::emitVideoDataReply);
        NdiMessageBody::AudioInfo info;
        info.audioNoSample = 960;
        info.audioNoChannel = 2;
        info.audioSampleRate = 48000;
        QVERIFY(service->send(
            0,
            {NdiSocketMessage(9999, Control_QueryAllDevice_Reply, "{\"Cnt\":\"0\",\"List\":[]}"),
             NdiSocketMessage(5, Control_QueryDevice_Reply, "{\"DeviceDid\":\"5\"}"),
             NdiSocketMessage(5, 7, "{}"), // no such type: read and dropped
             NdiSocketMessage(5, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(1)),
             NdiSocketMessage(6, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(2)),
             NdiSocketMessage(7, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(3)),
             NdiSocketMessage(8, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(4)),
             NdiSocketMessage(9, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(5)),
             NdiSocketMessage(10, Control_NDIError_Notify, NdiMessageBody::encodeNdiError(6)),
             NdiSocketMessage(5, Control_VideoInfo_Reply, "{}"),
             NdiSocketMessage(5, Control_AudioInfo_Reply, NdiMessageBody::encodeAudioInfo(info)),
             videoNotice(5, 1920, 1080, 50), NdiSocketMessage(9999, Control_App_Quit, "bye")},
            NdiServiceDouble::OneWrite));
        // The quit message is the last frame of the write. Frames are handled in order, so once it
        // has been signalled the counts below are final and need no waits.
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 10000);
        QCOMPARE(quit.first(), (QVariantList{9999, QString("bye")}));
        // The double's own group request after the hello, then none.
        QCOMPARE(groups.count(), 1);
        QCOMPARE(all.count(), 1);
        QCOMPARE(one.first(), (QVariantList{5, QString("{\"DeviceDid\":\"5\"}")}));
        // All six codes are signalled, including 6, which has no name in the log lines below and
        // appears there as debug info.
        QCOMPARE(errors.count(), 6);
        QCOMPARE(errors.at(3), (QVariantList{8, 4}));
        QCOMPARE(errors.at(4), (QVariantList{9, 5}));
        QCOMPARE(errors.at(5), (QVariantList{10, 6}));
        QCOMPARE(videoInfo.count(), 1);
        QCOMPARE(audioInfo.first(), (QVariantList{5, 960, 2, 48000}));
        QCOMPARE(video.first(), (QVariantList{5, 1920, 1080, 50}));
        const QStringList errorLines = capture.matching("Get error from Lumavex");
        QCOMPARE(
            errorLines,
            (QStringList{
                "NDIClientObj::socketReadyReadHandler; Get error from Lumavex ; did 5 ; error code 1 ; msg:  "
                "NDIErrorCode::Frame_Type_None",
                "NDIClientObj::socketReadyReadHandler; Get error from Lumavex ; did 6 ; error code 2 ; msg:  "
                "NDIErrorCode::Frame_Type_Error",
                "NDIClientObj::socketReadyReadHandler; Get error from Lumavex ; did 7 ; error code 3 ; msg:  "
                "NDIErrorCode::Video_Size_Change",
                "NDIClientObj::socketReadyReadHandler; Get error from Lumavex ; did 8 ; error code 4 ; msg:  "
                "NDIErrorCode::Video_Refused",
                "NDIClientObj::socketReadyReadHandler; Get error from Lumavex ; did 9 ; error code 5 ; msg:  "
                "NDIErrorCode::Segment_Unavailable",
                "NDIClientObj::socketReadyReadHandler; Get error from Lumavex ; did 10 ; error code 6 ; msg: "
                " "
                "debug info"}));
        QCOMPARE(capture.levelOf("Get error from Lumavex"), 3);
    }

    // Audio blocks copy no more than the samples that came; sizes that
    // cannot count 16-bit samples drop the block.
    void audioBlockSizes_data()
    {
        // The copied size is the smaller of the declared size and the bytes that came: 4000
        // against 1920 gives 1920, 960 against 1920 gives 960. The negative row uses an even
        // number, -2, so that it is dropped for its sign and not for being odd.
        QTest::addColumn<int>("declared");
        QTest::addColumn<int>("sampleBytes");
        QTest::addColumn<int>("copied"); // -1: dropped
        QTest::newRow("exact") << 1920 << 1920 << 1920;
        QTest::newRow("declared beyond the samples") << 4000 << 1920 << 1920;
        QTest::newRow("declared below the samples") << 960 << 1920 << 960;
        QTest::newRow("negative") << -2 << 1920 << -1;
        QTest::newRow("odd") << 1919 << 1920 << -1;
    }
    void audioBlockSizes()
    {
        QFETCH(int, declared);
        QFETCH(int, sampleBytes);
        QFETCH(int, copied);
        TestLogCapture capture;
        QVERIFY(connectKind(2));
        QSignalSpy blocks(socket.get(), &NDIClientSocket::emitAudioDataReply);
        // The block under test, then a plain one that shows reading went on.
        QVERIFY(service->send(2, {audioFrame(41, declared, sampleBytes), audioFrame(42, 4, 4)},
                              NdiServiceDouble::OneWrite));
        // A dropped block gives no signal, so only the plain one with did 42 is counted; otherwise
        // both are.
        QTRY_COMPARE_WITH_TIMEOUT(blocks.count(), copied < 0 ? 1 : 2, 10000);
        NdiAudioBlock block;
        QVERIFY(socket->takeAudioData(block));
        if (copied < 0) {
            QCOMPARE(block.did, 42);
            QCOMPARE(capture.levelOf(QString("AudioRawDataSize %1 is no sample count").arg(declared)), 3);
        } else {
            QCOMPARE(block.did, 41);
            QCOMPARE(block.size, copied);
            // The helper's pattern is fixed, so calling it again gives the same bytes to compare
            // with; left() cuts them to the copied size.
            const QByteArray expected = audioFrame(41, declared, sampleBytes).samples.left(copied);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(block.data), block.size), expected);
        }
        // takeAudioData hands the buffer over, and the caller frees it with delete[].
        delete[] block.data;
    }

    // A take from an overfull queue keeps the ten newest blocks.
    void audioQueueIsBounded_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("firstDidLeft");
        // With 201 queued the take returns did 0 and cuts the rest, 1 to 200, to its ten newest,
        // 191 to 200. With 200 queued nothing is cut: 199 remain and the next is did 1.
        QTest::newRow("201 queued") << 201 << 10 << 191;
        QTest::newRow("200 queued") << 200 << 199 << 1;
    }
    void audioQueueIsBounded()
    {
        QFETCH(int, queued);
        QFETCH(int, left);
        QFETCH(int, firstDidLeft);
        QVERIFY(connectKind(2));
        QList<NdiSocketMessage> frames;
        for (int i = 0; i < queued; ++i)
            frames << audioFrame(i, 4, 4);
        QVERIFY(service->send(2, frames, NdiServiceDouble::OneWrite));
        // The whole burst must be in the queue before the first take, because the cut happens on
        // taking; the queue itself grows to 201 here.
        QTRY_COMPARE_WITH_TIMEOUT(socket->audioQueueSize(), queued, 10000);
        NdiAudioBlock block;
        QVERIFY(socket->takeAudioData(block));
        QCOMPARE(block.did, 0);
        delete[] block.data;
        QCOMPARE(socket->audioQueueSize(), left);
        QVERIFY(socket->takeAudioData(block));
        QCOMPARE(block.did, firstDidLeft);
        delete[] block.data;
    }

    // Bytes that can be no frame drop the connection with a level-2 line; the
    // thread reconnects and says hello again.
    void malformedCountDropsAndReconnects_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("command") << 0;
        QTest::newRow("video") << 1;
        QTest::newRow("audio") << 2;
    }
    void malformedCountDropsAndReconnects()
    {
        QFETCH(int, kind);
        TestLogCapture capture;
        QVERIFY(connectKind(kind));
        // Attached after the first connection, so that the two spies count the loss and the
        // reconnection.
        QSignalSpy lost(socket.get(), &NDIClientSocket::emitServerDisconnect);
        QSignalSpy connected(socket.get(), &NDIClientSocket::emitServerConnected);
        // A magic that claims two gigabytes.
        QVERIFY(service->sendRaw(kind, QByteArray("\x7F\xFF\xFF\xF0Vantiro", 11) + QByteArray(120, 'x')));
        // The claimed count is 0x7FFFFFF0, that is 2147483632, and only 131 bytes are sent. A
        // reader that waited for the rest would time out here, so the count itself must be
        // refused.
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QCOMPARE(lost.first().first().toInt(), kind);
        QCOMPARE(capture.levelOf("not a frame of the link, connection dropped"), 2);
        QTRY_COMPARE_WITH_TIMEOUT(service->hellos(kind), 2, 10000);
        QTRY_COMPARE(connected.count(), 1);
        // The bad connection must really be closed, not left open beside the new one.
        QCOMPARE(service->openConnections(kind), 1);
    }

    // The server going away and coming back: a disconnect, then a new hello.
    void serverLostAndBack()
    {
        QVERIFY(connectKind(0));
        QSignalSpy lost(socket.get(), &NDIClientSocket::emitServerDisconnect);
        QSignalSpy connected(socket.get(), &NDIClientSocket::emitServerConnected);
        // The double goes away but keeps its path and its record of hellos, so the same object can
        // listen again and count the second one.
        service->vanish();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(service->listen());
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        QTRY_COMPARE(service->hellos(0), 2);
    }

    // While Lumavex is still starting its server is missing: each failed
    // attempt is a debug line of the program's log, nothing on the terminal;
    // so is the end of a link Lumavex closes. A fault of the socket itself
    // stays a warning of the log.
    void socketErrorsAreDebugLinesOfTheLog()
    {
        {
            QMutexLocker lock(&warningsMutex);
            handlerWarnings.clear();
        }
        previousHandler = qInstallMessageHandler(noteWarning);
        TestLogCapture capture;
        // The text stops before the error code, so it matches whatever error the platform reports,
        // but only for kind 0.
        const QString handler = QStringLiteral("NDIClientObj::socketErrorHandler kind 0 error ");
        service.reset(new NdiServiceDouble(newPath()));
        socket.reset(new NDIClientSocket(0, service->path()));
        socket->setTiming(quick());
        socket->start();
        // Two lines show that repeated attempts are logged too, not only the first.
        QTRY_VERIFY_WITH_TIMEOUT(capture.matching(handler).size() >= 2, 10000);
        QSignalSpy connected(socket.get(), &NDIClientSocket::emitServerConnected);
        QVERIFY(service->listen());
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        // Taken while connected, when no attempt is failing, so a higher number later must come
        // from the vanished server.
        const int whileAbsent = capture.matching(handler).size();
        QSignalSpy lost(socket.get(), &NDIClientSocket::emitServerDisconnect);
        service->vanish();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        // The thread is ended before the old handler is put back and the lines are read, so it can
        // add none in between.
        socket.reset();
        qInstallMessageHandler(previousHandler);
        QVERIFY(capture.matching(handler).size() > whileAbsent);
        for (const TestLogCapture::Line &line : capture.lines()) {
            if (line.text.contains(QLatin1String("socketErrorHandler")))
                QVERIFY2(line.level == 7,
                         qPrintable(QStringLiteral("%1: %2").arg(line.level).arg(line.text)));
        }
        {
            QMutexLocker lock(&warningsMutex);
            // An entry here would mean that a socket error also went through Qt's own messages and
            // so towards the terminal.
            QVERIFY2(handlerWarnings.isEmpty(), qPrintable(handlerWarnings.join(QLatin1Char('\n'))));
        }

        // The access error is passed straight to the handler of a separate object, with no
        // connection or thread involved. Kind 2 keeps its line apart from those of kind 0 above.
        NDIClientObj link(2, newPath());
        link.socketErrorHandler(QLocalSocket::SocketAccessError);
        QCOMPARE(capture.levelOf(QStringLiteral("NDIClientObj::socketErrorHandler kind 2 error %1")
                                     .arg(int(QLocalSocket::SocketAccessError))),
                 3);
    }

    // Destroying a socket whose thread runs waits for the thread.
    void destructionWaitsForTheThread()
    {
        service.reset(new NdiServiceDouble(newPath()));
        QVERIFY(service->listen());
        // A plain pointer, so that the test decides the moment of destruction; the socket member
        // stays empty and cleanup has nothing to do for it.
        auto *raw = new NDIClientSocket(2, service->path());
        QPointer<NDIClientSocket> guard(raw);
        raw->start();
        QTRY_COMPARE_WITH_TIMEOUT(service->hellos(2), 1, 10000);
        // QSignalSpy records directly in the emitting thread, so finished is counted without an
        // event loop. One entry right after delete proves that the destructor waited.
        QSignalSpy finished(raw, &QThread::finished);
        delete raw;
        QCOMPARE(finished.count(), 1);
        QTRY_COMPARE(service->openConnections(2), 0);
    }
};

QTEST_MAIN(TestNdiClientSocket)
#include "tst_ndiclientsocket.moc"
