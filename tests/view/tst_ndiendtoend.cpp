// NDIHandler with the real lumavex from the program folder, the NDI runtime
// stand-in beside it and a scenario of its own: sources listed (and those of
// a group only while the group is in the database), frames through shared
// memory, PTZ requests reaching the runtime, audio handed to the playback,
// a stalled source, and Lumavex killed and restarted.
#include "NdiHandlerRig.h"
#include "NdiStandInKit.h"
#include "TreePaths.h"

#include <AudioBufferHandler.h>
#include <AudioDeviceManager.h>
#include <DBManager.h>
#include <FileModes.h>
#include <NDIObj.h>
#include <NdiLinkEndpoint.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <PidFile.h>
#include <PrivateRuntimeDir.h>
#include <TestLogCapture.h>
#include <Util.h>

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

#include <cmath>
#include <csignal>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
const int Did = 7;

QJsonObject makerUnit(const QJsonObject &extra = {})
{
    QJsonObject keys{{"width", 1920}, {"height", 1080}, {"fpsN", 30},    {"fpsD", 1},
                     {"ptz", true},   {"samples", 480}, {"channels", 2}, {"rate", 48000}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        keys.insert(it.key(), it.value());
    return NdiStandInKit::source("MAKER (UNIT)", "127.0.0.2:5961", keys);
}

// The stand-in's 16-bit sample of channel c at stream sample n.
qint16 rampSample(qint64 n, int channel)
{
    const double value = -1.25 + 2.5 * double((n + 64 * channel) % 512) / 511.0;
    return qint16(qBound(-32768.0, std::round(value * 32767.0), 32767.0));
}
} // namespace

class TestNdiEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<DBManager> db;
    std::unique_ptr<NDIHandler> handler;
    NdiStandInKit::Scenario scenario;

    void start(const QJsonArray &sources, bool withStudio = false)
    {
        QVERIFY(scenario.writeSources(sources));
        qputenv("BRAXEL_LUMAVEX_TIMEOUTS", "search=300,findWait=50,capture=500,check=1500,checkPoll=100");
        QSettings settings(Util::getSystemSettingPath(), QSettings::IniFormat);
        settings.setValue("Setting/LogLevel", 7);
        settings.sync();
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
            QFile::remove(DBManager::databaseFilePath() + suffix);
        db.reset(new DBManager(2000));
        if (withStudio) {
            NDIGroupInfo studio;
            studio.name = "studio";
            QCOMPARE(db->createNDIGroupInfoItem(studio), 0);
        }
        NDIHandler::Config config;
        config.programFolder = LUMAVEX_PROGRAM_DIR;
        config.queryPeriodMs = 300;
        config.reconnectSteps = 4;
        config.watchdogMs = 1000;
        handler.reset(new NDIHandler(db.get(), config));
        ndiHandler = handler.get();
    }

    // The MAKER source once Lumavex lists it online.
    NDIDeviceInfo waitOnline()
    {
        NDIDeviceInfo found;
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 20000) {
            const QList<NDIDeviceInfo> maker = handler->getNDIDeviceMap().value("MAKER");
            if (!maker.isEmpty() && maker.first().onlineStatus)
                return maker.first();
            QTest::qWait(50);
        }
        return found;
    }

    // Starts the receiver of did 7 for the source, as the view does.
    void request(const NDIDeviceInfo &source)
    {
        NdiMessageBody::StartReceive body;
        body.ipAddress = source.ipAddress;
        body.deviceName = "unit";
        body.bandwidth = 100;
        handler->initNDIRequest(
            NdiSocketMessage(Did, Control_StartReceive_Request, NdiMessageBody::encodeStartReceive(body)));
    }

    // Frames fetched as the view fetches them; their stamped numbers.
    QList<quint64> fetchFrames(int count, QSize *size = nullptr)
    {
        QList<quint64> numbers;
        NDIObj *obj = handler->getNDIObj(Did);
        if (!obj)
            return numbers;
        QMetaObject::Connection fetch = connect(obj, &NDIObj::getImageNotify, this, [&](int did) {
            NdiFrameItem item;
            if (handler->getFrameData(did, item)) {
                numbers << NdiStandInKit::stampOf(item.data).frameNumber;
                if (size)
                    *size = item.image.size();
            }
        });
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 20000 && numbers.size() < count)
            QTest::qWait(10);
        disconnect(fetch);
        return numbers;
    }

    int closeHandler()
    {
        if (!handler)
            return -1;
        handler->readyToClose();
        handler.reset();
        ndiHandler = nullptr;
        return 0;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName("Vantiro");
        QDir().mkpath(QFileInfo(Util::getSystemSettingPath()).path());
    }

    void cleanup()
    {
        closeHandler();
        db.reset();
        qunsetenv("BRAXEL_LUMAVEX_TIMEOUTS");
    }

    // Listed within a search period with its address; online after its check.
    // A source only in "studio" is listed only when the database holds it.
    void sourcesListed_data()
    {
        QTest::addColumn<bool>("withStudio");
        QTest::newRow("studio in the database") << true;
        QTest::newRow("no studio") << false;
    }
    void sourcesListed()
    {
        QFETCH(bool, withStudio);
        start({makerUnit(), NdiStandInKit::source("STAGE (CAM)", "127.0.0.3:5961",
                                                  QJsonObject{{"groups", QJsonArray{"studio"}}})},
              withStudio);
        QTRY_VERIFY_WITH_TIMEOUT(!handler->getNDIDeviceMap().value("MAKER").isEmpty(), 20000);
        QCOMPARE(handler->getNDIDeviceMap().value("MAKER").first().ipAddress, QString("127.0.0.2"));
        QCOMPARE(handler->getNDIDeviceMap().value("MAKER").first().ndiFullName, QString("MAKER (UNIT)"));
        QVERIFY(waitOnline().onlineStatus);
        if (withStudio) {
            QTRY_VERIFY_WITH_TIMEOUT(!handler->getNDIDeviceMap().value("STAGE").isEmpty(), 20000);
            QCOMPARE(handler->getNDIDeviceMap().value("STAGE").first().ipAddress, QString("127.0.0.3"));
        } else {
            // Several search periods later it is still missing.
            QTest::qWait(2000);
            QVERIFY(!handler->getNDIDeviceMap().contains("STAGE"));
        }
    }

    // Frames of 1920 x 1080 with rising stamps at about 30 a second; PTZ
    // requests reach the runtime; audio reaches the playback.
    void framesPtzAndAudio()
    {
        start({makerUnit()});
        const NDIDeviceInfo source = waitOnline();
        QVERIFY(source.onlineStatus);
        request(source);
        NDIObj *obj = handler->getNDIObj(Did);
        QVERIFY(obj);
        QVERIFY(!obj->runStarted);
        QTRY_VERIFY_WITH_TIMEOUT(obj->runStarted.load(), 20000);
        QCOMPARE(obj->receiveInterval(), 27);
        QSize size;
        const QList<quint64> numbers = fetchFrames(60, &size);
        QCOMPARE(numbers.size(), 60);
        QCOMPARE(size, QSize(1920, 1080));
        for (int i = 1; i < numbers.size(); ++i)
            QVERIFY2(numbers.at(i) > numbers.at(i - 1), qPrintable(QString::number(i)));
        // Fetching as the view does for a while: the shown rate counts images
        // delivered (at most 30 a second), not the 37 asks a second of the
        // receive timer. A loaded machine may deliver fewer, never more.
        fetchFrames(45);
        QVERIFY2(obj->frameRate() >= 1 && obj->frameRate() <= 33,
                 qPrintable(QString::number(obj->frameRate())));

        // PTZ: each request's effect in the runtime's call log.
        auto ptzCalls = [this] {
            QVector<QJsonObject> calls;
            for (const QJsonObject &line : scenario.calls())
                if (line.value("call").toString().startsWith("recv_ptz_") &&
                    line.value("call").toString() != "recv_ptz_is_supported")
                    calls << line;
            return calls;
        };
        auto waitCalls = [&](int count) {
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < 10000 && ptzCalls().size() < count)
                QTest::qWait(20);
            return ptzCalls();
        };
        const int before = ptzCalls().size();
        handler->panTiltDrive(Did, 1, 0);
        QVector<QJsonObject> calls = waitCalls(before + 1);
        QCOMPARE(calls.last().value("call").toString(), QString("recv_ptz_pan_tilt_speed"));
        QCOMPARE(calls.last().value("values").toArray().at(0).toDouble(), 0.638888836);
        handler->setPTZSpeed(Did, 19);
        handler->panTiltDrive(Did, 1, 0);
        calls = waitCalls(before + 2);
        QCOMPARE(calls.last().value("values").toArray().at(0).toDouble(), 1.0);
        handler->zoomDrive(Did, -1);
        calls = waitCalls(before + 3);
        QCOMPARE(calls.last().value("call").toString(), QString("recv_ptz_zoom_speed"));
        QCOMPARE(calls.last().value("values").toArray().at(0).toDouble(), -0.5);
        handler->recallPreset(Did, 3);
        calls = waitCalls(before + 4);
        QCOMPARE(calls.last().value("call").toString(), QString("recv_ptz_recall_preset"));
        QCOMPARE(calls.last().value("values").toArray().at(0).toDouble(), 3.0);
        QCOMPARE(calls.last().value("values").toArray().at(1).toDouble(), 0.699999988);
        handler->setFocusAutoMode(Did, false);
        handler->queryAllDevice(); // a later request, so the focus one has been handled
        QTest::qWait(1000);
        QCOMPARE(ptzCalls().size(), before + 4);

        // Audio: the format, then blocks for the playback.
        AudioDeviceManager playback;
        playback.setAudioOutputEnable(true);
        playback.setCurrentDevice(Did);
        handler->setAudioDeviceManager(&playback);
        QSignalSpy audioReady(obj, &NDIObj::audioInitReady);
        handler->setAudioPlay(Did, true);
        QVERIFY(obj->audioPlay);
        QTRY_VERIFY_WITH_TIMEOUT(audioReady.count() >= 1, 10000);
        QCOMPARE(obj->audioSamples.load(), 480);
        QCOMPARE(obj->audioChannels.load(), 2);
        QCOMPARE(obj->audioSampleRate.load(), 48000);
        AudioBufferHandler *buffer = playback.getBufferHandler();
        QTRY_VERIFY_WITH_TIMEOUT(buffer->queuedCount() + buffer->fedCount() + buffer->discardedCount() >= 10,
                                 10000);
        handler->setAudioDeviceManager(nullptr);

        // The blocks carry the ramp without gaps (read where the handler reads).
        disconnect(handler->audioSocket(), &NDIClientSocket::emitAudioDataReply, handler.get(), nullptr);
        QByteArray samples;
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 10000 && samples.size() < 20 * 1920) {
            NdiAudioBlock block;
            if (handler->audioSocket()->takeAudioData(block)) {
                if (block.did == Did)
                    samples.append(reinterpret_cast<const char *>(block.data), block.size);
                delete[] block.data;
            } else {
                QTest::qWait(5);
            }
        }
        QVERIFY(samples.size() >= 20 * 1920);
        const auto *pcm = reinterpret_cast<const qint16 *>(samples.constData());
        const int frames = samples.size() / 4;
        int start = -1;
        for (int n = 0; n < 512 && start < 0; ++n) {
            bool match = true;
            for (int i = 0; i < 600 && match; ++i)
                match = pcm[2 * i] == rampSample(n + i, 0) && pcm[2 * i + 1] == rampSample(n + i, 1);
            if (match)
                start = n;
        }
        QVERIFY(start >= 0);
        for (int i = 0; i < frames; ++i) {
            if (pcm[2 * i] != rampSample(start + i, 0) || pcm[2 * i + 1] != rampSample(start + i, 1))
                QFAIL(qPrintable(QString("gap at stereo sample %1").arg(i)));
        }
    }

    // A stalled source: error 1, the receiver failed and stopped, type 3 sent.
    void stalledSource()
    {
        TestLogCapture capture;
        start({makerUnit(QJsonObject{{"stallAfterMs", 1500}, {"samples", 0}})});
        request(waitOnline());
        QPointer<NDIObj> obj = handler->getNDIObj(Did);
        QVERIFY(obj);
        QSignalSpy failed(obj.data(), &NDIObj::emitRunFailEvent);
        QTRY_VERIFY_WITH_TIMEOUT(!fetchFrames(5).isEmpty() || failed.count() > 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QCOMPARE(failed.first().at(1).toInt(), int(Frame_Type_None));
        QVERIFY(!handler->getNDIObj(Did));
        QTRY_VERIFY_WITH_TIMEOUT(obj.isNull(), 10000);
        QVERIFY(!capture.matching(QString("Control_Close_Request did = %1").arg(Did)).isEmpty());
        // The error was code 1, no frame.
        QVERIFY(!capture.matching("NDIErrorCode::Frame_Type_None").isEmpty());
    }

    // A desktop whose umask 002 left ~/.cache open to the user's own group,
    // the temp folder's name taken by another user, no session runtime
    // folder: Vantiro and Lumavex both take the last resort, the folder
    // made 0700 directly in the home folder, meet there, and frames flow.
    // Lumavex says once that it took it.
    void groupUmaskDesktopMeetsInTheLastResort()
    {
        const mode_t umaskBefore = ::umask(002);
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        const QString taken = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
        const QString last = PrivateRuntimeDir::lastResort();
        const auto restore = qScopeGuard([=] {
            closeHandler();
            ::umask(umaskBefore);
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
            QFile::setPermissions(cache, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::remove(taken);
            QDir(taken).removeRecursively();
            QDir(last).removeRecursively();
        });
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(QDir().mkpath(cache));
        QVERIFY(::chmod(QFile::encodeName(cache).constData(), 0775) == 0);
        // Taken by another user where the test may make one, else by a file.
        if (::geteuid() == 0) {
            QVERIFY(QDir().mkdir(taken));
            QVERIFY(::chown(QFile::encodeName(taken).constData(), 65534, 65534) == 0);
        } else {
            QFile file(taken);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(!last.isEmpty());
        QCOMPARE(NdiLinkEndpoint::serverPath(), last + QStringLiteral("/NDIServer"));

        start({makerUnit(QJsonObject{{"samples", 0}})});
        request(waitOnline());
        QCOMPARE(fetchFrames(10).size(), 10);
        // Lumavex listens there, registered beside its socket.
        QCOMPARE(PidFile::read(NdiLinkEndpoint::pidFilePath(last + QStringLiteral("/NDIServer"))),
                 handler->serviceProcess()->processId());
        QCOMPARE(FileModes::octal(last), QStringLiteral("700"));
        QVERIFY(closeHandler() == 0);
        QCOMPARE(NdiHandlerRig::lumavexLog().count(
                     QStringLiteral("private runtime folder: %1 used, every other candidate was refused")
                         .arg(last)),
                 1);
    }

    // Lumavex killed: receivers failed and stopped, Lumavex back, the view told
    // to reconnect, and a new request gets frames.
    void lumavexKilled()
    {
        start({makerUnit(QJsonObject{{"samples", 0}})});
        request(waitOnline());
        QPointer<NDIObj> obj = handler->getNDIObj(Did);
        QVERIFY(!fetchFrames(3).isEmpty());
        QSignalSpy failed(obj.data(), &NDIObj::emitRunFailEvent);
        QSignalSpy reconnect(handler.get(), &NDIHandler::emitNDIReconnect);
        const qint64 first = handler->serviceProcess()->processId();
        ::kill(pid_t(first), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
        QCOMPARE(failed.first().at(1).toInt(), NDIObj::LinkLostCode);
        QTRY_VERIFY_WITH_TIMEOUT(obj.isNull(), 10000);
        QCOMPARE(handler->receiverCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(reconnect.count(), 1, 30000);
        QVERIFY(handler->serviceProcess()->processId() != first);
        request(waitOnline());
        const QList<quint64> numbers = fetchFrames(5);
        QCOMPARE(numbers.size(), 5);
    }
};

QTEST_MAIN(TestNdiEndToEnd)
#include "tst_ndiendtoend.moc"
