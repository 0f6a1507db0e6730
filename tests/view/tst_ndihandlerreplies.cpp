// NDIHandler against the service double (no Lumavex): the payloads of its
// requests, the source table built from list replies (and broken ones), the
// NDI group list on a real database (refused writes included), error notices,
// video notices that start receivers and pace them, audio formats and audio
// blocks handed to the playback.
#include "NdiHandlerRig.h"

#include <AudioBufferHandler.h>
#include <AudioDeviceManager.h>
#include <DBManager.h>
#include <FileLogLines.h>
#include <NDIObj.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <TestLogCapture.h>

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

using Request = std::function<void(NDIHandler *)>;
Q_DECLARE_METATYPE(Request)

namespace {
QString record(const QString &company, int did, int online, const QString &name = QStringLiteral("cam"))
{
    return QStringLiteral("{\"CompanyName\":\"%1\",\"DeviceDid\":\"%2\",\"OnlineStatus\":\"%3\","
                          "\"NdiFullName\":\"%4\",\"IPAddress\":\"127.0.0.%2\",\"FPS\":\"30\"}")
        .arg(company)
        .arg(did)
        .arg(online)
        .arg(name);
}
} // namespace

class TestNdiHandlerReplies : public QObject
{
    Q_OBJECT

    NdiHandlerRig rig;
    std::unique_ptr<DBManager> db;

    void openDatabase()
    {
        db.reset();
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
            QFile::remove(DBManager::databaseFilePath() + suffix);
        db.reset(new DBManager(2000));
    }

    // Makes the database refuse writes of the NDI group table.
    void refuseGroupWrites()
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "refuser");
        raw.setDatabaseName(DBManager::databaseFilePath());
        QVERIFY(raw.open());
        QSqlQuery query(raw);
        for (const char *event : {"INSERT", "UPDATE", "DELETE"})
            QVERIFY(query.exec(QString("CREATE TRIGGER refuse_%1 BEFORE %1 ON NDIGroupInfo BEGIN "
                                       "SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(event)));
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase("refuser");
    }

    NDIObj *startReceiver(int did)
    {
        rig.handler->initNDIRequest(NdiSocketMessage(did, Control_StartReceive_Request, "{}"));
        return rig.handler->getNDIObj(did);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName("Vantiro");
    }

    void cleanup()
    {
        rig.stop();
        db.reset();
    }

    void requests_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("did");
        QTest::addColumn<QString>("payload");
        QTest::newRow("pan") << Request([](NDIHandler *h) { h->panTiltDrive(7, -1, 1); }) << 8 << 7
                             << R"({"PanDirection":"-1","TiltDirection":"1"})";
        QTest::newRow("stop") << Request([](NDIHandler *h) { h->panTiltStop(7); }) << 8 << 7
                              << R"({"PanDirection":"0","TiltDirection":"0"})";
        QTest::newRow("zoom") << Request([](NDIHandler *h) { h->zoomDrive(7, 1); }) << 11 << 7
                              << R"({"ZoomDirection":"1"})";
        QTest::newRow("focus") << Request([](NDIHandler *h) { h->focusDrive(7, -1); }) << 12 << 7
                               << R"({"FocusDirection":"-1"})";
        QTest::newRow("auto focus") << Request([](NDIHandler *h) { h->setFocusAutoMode(7, true); }) << 13 << 7
                                    << R"({"IsAutoMode":"1"})";
        QTest::newRow("speed") << Request([](NDIHandler *h) { h->setPTZSpeed(7, 12); }) << 9 << 7
                               << R"({"PTZSpeed":"12"})";
        QTest::newRow("recall") << Request([](NDIHandler *h) { h->recallPreset(7, 3); }) << 10 << 7
                                << R"({"PresetAction":"0","PresetNumber":"3"})";
        QTest::newRow("store") << Request([](NDIHandler *h) { h->setPreset(7, 3); }) << 10 << 7
                               << R"({"PresetAction":"1","PresetNumber":"3"})";
        QTest::newRow("audio") << Request([](NDIHandler *h) { h->setAudioPlay(7, true); }) << 14 << 7
                               << R"({"AudioPlayControl":"1"})";
        QTest::newRow("query") << Request([](NDIHandler *h) { h->queryAllDevice(); }) << 4 << 9999 << "";
        QTest::newRow("rename")
            << Request([](NDIHandler *h) {
                   NDIGroupInfo group;
                   group.uid = 4;
                   group.name = "stage";
                   group.remark = "not sent";
                   h->sendGroupNameEdit(group, 1);
               })
            << 17 << 9999
            << R"({"NDIGroupInfoName":"stage","NDIGroupInfoUid":"4","NDIGroupNameEditType":"1"})";
    }
    void requests()
    {
        QFETCH(Request, request);
        QFETCH(int, type);
        QFETCH(int, did);
        QFETCH(QString, payload);
        QVERIFY(rig.start());
        const int before = rig.commands(type).size();
        request(rig.handler.get());
        QVERIFY(rig.waitCommands(type, before + 1));
        QCOMPARE(rig.commands(type).last(), NdiSocketMessage(did, type, payload));
    }

    // The group list goes out at the start and again on every 15.
    void groupListOnEachRequest()
    {
        openDatabase();
        NDIGroupInfo studio;
        studio.name = "studio";
        QCOMPARE(db->createNDIGroupInfoItem(studio), 0);
        QVERIFY(rig.start(db.get()));
        const QString list =
            QString(R"({"GroupInfoCnt":"2","List":[{"NDIGroupInfoName":"Public","NDIGroupInfoUid":"1"},)"
                    R"({"NDIGroupInfoName":"studio","NDIGroupInfoUid":"%1"}]})")
                .arg(studio.uid);
        QCOMPARE(rig.commands(16), QList<NdiSocketMessage>{NdiSocketMessage(9999, 16, list)});
        for (int i = 0; i < 2; ++i)
            QVERIFY(rig.service->send(0, {NdiSocketMessage(9999, Control_QueryAllGroupInfo_Request, "")}));
        QVERIFY(rig.waitCommands(16, 3));
        QCOMPARE(rig.commands(16).last(), NdiSocketMessage(9999, 16, list));
    }

    // Type 5 replaces the table in array order; broken replies keep it.
    void sourceTableReplies()
    {
        QVERIFY(rig.start());
        TestLogCapture capture;
        QSignalSpy listed(rig.handler.get(), &NDIHandler::emitUpdateDeviceList);
        const QString reply = QString(R"({"Cnt":"3","List":[%1,%2,%3]})")
                                  .arg(record("MAKER", 3, 1, "MAKER (B)"), record("OTHER", 4, 0),
                                       record("MAKER", 2, 0, "MAKER (A)"));
        QVERIFY(rig.service->send(0, {NdiSocketMessage(9999, Control_QueryAllDevice_Reply, reply)}));
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 10000);
        QMap<QString, QList<NDIDeviceInfo>> table = rig.handler->getNDIDeviceMap();
        QCOMPARE(table.keys(), (QStringList{"MAKER", "OTHER"}));
        QCOMPARE(table["MAKER"].size(), 2);
        QCOMPARE(table["MAKER"][0].ndiFullName, QString("MAKER (B)"));
        QCOMPARE(table["MAKER"][0].ipAddress, QString("127.0.0.3"));
        QCOMPARE(table["MAKER"][0].fps, 30);
        QVERIFY(table["MAKER"][0].onlineStatus);
        QVERIFY(!table["MAKER"][1].onlineStatus);

        // Not JSON, no "List", "List" not an array: ignored with a level-3 line.
        for (const QString &bad :
             {QString("not json"), QString(R"({"Cnt":"1"})"), QString(R"({"List":{}})"), QString("[]")})
            QVERIFY(rig.service->send(0, {NdiSocketMessage(9999, Control_QueryAllDevice_Reply, bad)}));
        QTRY_COMPARE_WITH_TIMEOUT(capture.matching("reply without a \"List\" array ignored").size(), 4,
                                  10000);
        QCOMPARE(capture.levelOf("reply without a \"List\" array ignored"), 3);
        QCOMPARE(listed.count(), 1);
        QCOMPARE(rig.handler->getNDIDeviceMap(), table);

        // An empty list empties the table and still tells.
        QVERIFY(
            rig.service->send(0, {NdiSocketMessage(9999, Control_QueryAllDevice_Reply, R"({"List":[]})")}));
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 2, 10000);
        QVERIFY(rig.handler->getNDIDeviceMap().isEmpty());
    }

    // Type 6: the first record of the did in its company's list gets the
    // online state; an unknown one is appended (its company's list created).
    void oneSourceReplies()
    {
        QVERIFY(rig.start());
        QSignalSpy listed(rig.handler.get(), &NDIHandler::emitUpdateDeviceList);
        QSignalSpy one(rig.handler.get(), &NDIHandler::emitUpdateOneDevice);
        const QString reply = QString(R"({"List":[%1,%2]})")
                                  .arg(record("MAKER", 5, 0, "first"), record("MAKER", 5, 0, "second"));
        QVERIFY(rig.service->send(0, {NdiSocketMessage(9999, Control_QueryAllDevice_Reply, reply)}));
        QTRY_COMPARE_WITH_TIMEOUT(listed.count(), 1, 10000);

        QVERIFY(rig.service->send(
            0, {NdiSocketMessage(5, Control_QueryDevice_Reply, record("MAKER", 5, 1, "renamed"))}));
        QTRY_COMPARE_WITH_TIMEOUT(one.count(), 1, 10000);
        QCOMPARE(one.last(), (QVariantList{5, 1}));
        QList<NDIDeviceInfo> maker = rig.handler->getNDIDeviceMap().value("MAKER");
        QCOMPARE(maker.size(), 2);
        QVERIFY(maker[0].onlineStatus);
        QCOMPARE(maker[0].ndiFullName, QString("first")); // only the state changes
        QVERIFY(!maker[1].onlineStatus);

        QVERIFY(rig.service->send(
            0, {NdiSocketMessage(6, Control_QueryDevice_Reply, record("NEWCO", 6, 0, "new"))}));
        QTRY_COMPARE_WITH_TIMEOUT(one.count(), 2, 10000);
        QCOMPARE(one.last(), (QVariantList{6, 0}));
        const QList<NDIDeviceInfo> newco = rig.handler->getNDIDeviceMap().value("NEWCO");
        QCOMPARE(newco.size(), 1);
        QCOMPARE(newco[0].ndiFullName, QString("new"));

        QVERIFY(rig.service->send(
            0, {NdiSocketMessage(7, Control_QueryDevice_Reply, record("MAKER", 7, 1, "third"))}));
        QTRY_COMPARE_WITH_TIMEOUT(one.count(), 3, 10000);
        QCOMPARE(rig.handler->getNDIDeviceMap().value("MAKER").size(), 3);
        QCOMPARE(listed.count(), 1);
    }

    // Add, modify, delete: the database, the list, then a 17 each.
    void groupEdits()
    {
        openDatabase();
        QVERIFY(rig.start(db.get()));
        NDIGroupInfo group;
        group.name = "studio";
        group.remark = "first floor";
        QVERIFY(rig.handler->editNDIGroupInfo(0, group));
        QVERIFY(group.uid > 1);
        QVERIFY(rig.waitCommands(17, 1));
        QCOMPARE(rig.commands(17).last(),
                 NdiSocketMessage(9999, 17, NdiMessageBody::encodeGroupEdit(group, 0)));
        group.name = "stage";
        QVERIFY(rig.handler->editNDIGroupInfo(1, group));
        QVERIFY(rig.waitCommands(17, 2));
        QCOMPARE(rig.commands(17).last().payload,
                 QString(R"({"NDIGroupInfoName":"stage","NDIGroupInfoUid":"%1","NDIGroupNameEditType":"1"})")
                     .arg(group.uid));
        QList<NDIGroupInfo> stored;
        db->queryAllNDIGroupInfo(stored);
        QCOMPARE(stored, rig.handler->groupInfoList());
        QCOMPARE(stored.last().name, QString("stage"));
        QVERIFY(!rig.handler->isGroupNameUnused("stage"));
        // NDI's own comparison: one group whatever the letter case.
        QVERIFY(!rig.handler->isGroupNameUnused("Stage"));
        QVERIFY(!rig.handler->isGroupNameUnused("PUBLIC"));
        QVERIFY(rig.handler->isGroupNameUnused("stage2"));
        QVERIFY(rig.handler->isGroupNameUnused("stage", group.uid)); // its own name
        QVERIFY(rig.handler->isGroupNameUnused("STAGE", group.uid));
        QVERIFY(rig.handler->editNDIGroupInfo(2, group));
        QVERIFY(rig.waitCommands(17, 3));
        stored.clear(); // the query appends
        db->queryAllNDIGroupInfo(stored);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(rig.handler->groupInfoList(), stored);
    }

    // A refused write keeps the list and sends nothing.
    void refusedGroupWrites()
    {
        openDatabase();
        NDIGroupInfo studio;
        studio.name = "studio";
        QCOMPARE(db->createNDIGroupInfoItem(studio), 0);
        refuseGroupWrites();
        QVERIFY(rig.start(db.get()));
        const QList<NDIGroupInfo> before = rig.handler->groupInfoList();
        NDIGroupInfo added;
        added.name = "new";
        QVERIFY(!rig.handler->editNDIGroupInfo(0, added));
        NDIGroupInfo renamed = studio;
        renamed.name = "stage";
        QVERIFY(!rig.handler->editNDIGroupInfo(1, renamed));
        QVERIFY(!rig.handler->editNDIGroupInfo(2, studio));
        PTZDevice camera;
        camera.ndiGroupName = "reported";
        QSignalSpy changed(rig.handler.get(), &NDIHandler::emitNDIGroupInfoChange);
        rig.handler->addSystemGroup(camera);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.handler->groupInfoList(), before);
        rig.handler->queryAllDevice(); // a later frame: nothing was queued before it
        QVERIFY(rig.waitCommands(4, 2));
        QVERIFY(rig.commands(17).isEmpty());
    }

    void systemGroups_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<bool>("added");
        QTest::newRow("new") << "Studio" << true;
        // Cameras report the built-in group as "public": the same NDI group.
        QTest::newRow("lower case") << "public" << false;
        QTest::newRow("upper case") << "PUBLIC" << false;
        QTest::newRow("exact") << "Public" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "   " << false;
    }
    void systemGroups()
    {
        QFETCH(QString, reported);
        QFETCH(bool, added);
        openDatabase();
        QVERIFY(rig.start(db.get()));
        QSignalSpy changed(rig.handler.get(), &NDIHandler::emitNDIGroupInfoChange);
        PTZDevice camera;
        camera.did = 3;
        camera.ndiGroupName = reported;
        rig.handler->addSystemGroup(camera);
        QCOMPARE(changed.count(), added ? 1 : 0);
        QList<NDIGroupInfo> stored;
        db->queryAllNDIGroupInfo(stored);
        QCOMPARE(rig.handler->groupInfoList(), stored);
        QCOMPARE(stored.size(), added ? 2 : 1);
        if (!added)
            return;
        QCOMPARE(stored.last().name, reported);
        QCOMPARE(stored.last().remark, QString("Added by system!"));
        QVERIFY(rig.waitCommands(17, 1));
        QCOMPARE(rig.commands(17).last().payload, NdiMessageBody::encodeGroupEdit(stored.last(), 0));
    }

    // A camera's NDI group name with a CR, an escape sequence and a NEL in it,
    // or a megabyte long, reaches the log file as lines of the logger's own
    // form, each within the logger's bound.
    void groupNameForgesNoLogLine()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FileLogLines::FileLog log(dir.filePath(QStringLiteral("ndi.log")));
        openDatabase();
        QVERIFY(rig.start(db.get()));
        PTZDevice camera;
        camera.did = 3;
        camera.ndiGroupName = FileLogLines::forgingText();
        rig.handler->addSystemGroup(camera);
        camera.did = 4;
        camera.ndiGroupName = QString(1024 * 1024, QLatin1Char('g')) + QStringLiteral("\rFATAL");
        rig.handler->addSystemGroup(camera);

        QVERIFY(!log.containing(QStringLiteral("NDIHandler::addSystemGroup ; did 3")).isEmpty());
        QVERIFY(!log.containing(QStringLiteral("NDIHandler::addSystemGroup ; did 4")).isEmpty());
        QCOMPARE(log.controlLines(), QStringList());
        QCOMPARE(log.strayLines(), QStringList());
        // The line's own prefix and " ...[N more bytes left out]" come on top
        // of the text's bound.
        for (const QString &line : log.lines())
            QVERIFY2(line.size() <= SysLogger::MaxTextBytes + 200, qPrintable(line.left(200)));
    }

    // A database that already holds one NDI group under several spellings
    // (older versions added a camera's "public" beside "Public"): the handler
    // keeps one row per group, in the database too, the built-in "Public"
    // with its uid; a remark the operator wrote on a merged row stays, on the
    // row that stays; Lumavex hears of one group.
    void sameNamedGroupsMerged()
    {
        openDatabase();
        const auto add = [this](const char *name, const char *remark) {
            NDIGroupInfo group;
            group.name = name;
            group.remark = remark;
            db->createNDIGroupInfoItem(group);
            return group;
        };
        const NDIGroupInfo bySystem = add("public", "Added by system!");
        const NDIGroupInfo stage = add("Stage", "");
        add("PUBLIC", "Hall cameras");
        add("stage", "Added by system!");
        add("Public", ""); // a second row named as the built-in one
        QVERIFY(rig.start(db.get()));
        QList<NDIGroupInfo> expected;
        NDIGroupInfo builtIn;
        builtIn.uid = 1;
        builtIn.name = "Public";
        builtIn.remark = "All ungrouped NDI sources; Hall cameras";
        expected << builtIn << stage;
        QCOMPARE(rig.handler->groupInfoList(), expected);
        QList<NDIGroupInfo> stored;
        QCOMPARE(db->queryAllNDIGroupInfo(stored), 0);
        QCOMPARE(stored, expected);
        QCOMPARE(rig.commands(16), QList<NdiSocketMessage>{NdiSocketMessage(
                                       9999, 16, NdiMessageBody::encodeGroupList(expected))});
        // A camera still reporting "public" adds nothing.
        QSignalSpy changed(rig.handler.get(), &NDIHandler::emitNDIGroupInfoChange);
        PTZDevice camera;
        camera.ndiGroupName = bySystem.name;
        rig.handler->addSystemGroup(camera);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(rig.handler->groupInfoList(), expected);
    }

    // When the row that stays cannot take the merged remark, no row is
    // deleted: the operator's remark waits in the database for the next start.
    void refusedMergeKeepsRows()
    {
        openDatabase();
        NDIGroupInfo hall;
        hall.name = "public";
        hall.remark = "Hall cameras";
        QCOMPARE(db->createNDIGroupInfoItem(hall), 0);
        refuseGroupWrites();
        QVERIFY(rig.start(db.get()));
        QCOMPARE(rig.handler->groupInfoList().size(), 1);
        QList<NDIGroupInfo> stored;
        QCOMPARE(db->queryAllNDIGroupInfo(stored), 0);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.last(), hall);
    }

    // The view's start request goes out first; a second one for the same did
    // stops the receiver it still had.
    void startRequests()
    {
        QVERIFY(rig.start());
        const NdiSocketMessage request(7, Control_StartReceive_Request,
                                       R"({"Bandwidth":"100","DeviceName":"cam","IPAddress":"127.0.0.2"})");
        rig.handler->initNDIRequest(request);
        QPointer<NDIObj> first = rig.handler->getNDIObj(7);
        QVERIFY(first);
        QVERIFY(rig.waitCommands(1, 1));
        QCOMPARE(rig.commands(1).first(), request);
        QSignalSpy firstClosed(first.data(), &NDIObj::emitReadyToClose);
        rig.handler->initNDIRequest(request);
        NDIObj *second = rig.handler->getNDIObj(7);
        QVERIFY(second && second != first);
        QCOMPARE(firstClosed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 10000); // never started: deleted
        QCOMPARE(rig.handler->receiverCount(), 1);

        // A stop without receiver sends nothing; with one, a 3.
        rig.handler->stopReceive(8);
        rig.handler->stopReceive(7);
        QVERIFY(!rig.handler->getNDIObj(7));
        QVERIFY(rig.waitCommands(3, 1));
        QCOMPARE(rig.commands(3), QList<NdiSocketMessage>{NdiSocketMessage(7, Control_Close_Request, "")});
    }

    // Type 18: the receiver fails and stops (with a 3); while closing it only stops.
    void errorNotice()
    {
        QVERIFY(rig.start());
        QPointer<NDIObj> obj = startReceiver(7);
        QSignalSpy failed(obj.data(), &NDIObj::emitRunFailEvent);
        QSignalSpy closed(obj.data(), &NDIObj::emitReadyToClose);
        QVERIFY(
            rig.service->send(0, {NdiSocketMessage(7, Control_NDIError_Notify, R"({"NDIErrorCode":"1"})")}));
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 10000);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first(), (QVariantList{7, int(Frame_Type_None)}));
        QVERIFY(!rig.handler->getNDIObj(7));
        QVERIFY(rig.waitCommands(3, 1));
        QTRY_VERIFY_WITH_TIMEOUT(obj.isNull(), 10000);
    }

    // fps of a video notice: clamped to 1..240; 0 and negative start the
    // thread and set no timer.
    void videoNotices_data()
    {
        QTest::addColumn<int>("fps");
        QTest::addColumn<int>("interval"); // -1: no timer
        QTest::newRow("30") << 30 << 27;
        QTest::newRow("25") << 25 << 33;
        QTest::newRow("60") << 60 << 13;
        QTest::newRow("0") << 0 << -1;
        QTest::newRow("-5") << -5 << -1;
        QTest::newRow("10000") << 10000 << 3;
    }
    void videoNotices()
    {
        QFETCH(int, fps);
        QFETCH(int, interval);
        QVERIFY(rig.start());
        NDIObj *obj = startReceiver(7);
        QVERIFY(!obj->isRunning());
        QVERIFY(rig.service->send(
            1, {NdiSocketMessage(7, Video_Data_Notify,
                                 QString(R"({"FPS":"%1","Height":"2","Width":"2"})").arg(fps))}));
        QTRY_COMPARE_WITH_TIMEOUT(obj->videoNotifyFlag.load(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(obj->runStarted.load(), 10000);
        QCOMPARE(obj->receiveTimerActive(), interval > 0);
        if (interval > 0) {
            QCOMPARE(obj->receiveInterval(), interval);
            QCOMPARE(obj->fps.load(), std::min(fps, int(NDIObj::MaxFps)));
        } else
            QCOMPARE(obj->fps.load(), -1);
    }

    // Type 23: a format with any value <= 0 changes nothing; a new one
    // announces itself once.
    void audioFormats()
    {
        QVERIFY(rig.start());
        NDIObj *obj = startReceiver(7);
        QSignalSpy ready(obj, &NDIObj::audioInitReady);
        QVERIFY(rig.service->send(
            0,
            {NdiSocketMessage(7, Control_AudioInfo_Reply, ""),
             NdiSocketMessage(7, Control_AudioInfo_Reply, NdiMessageBody::encodeAudioInfo({480, 0, 48000})),
             NdiSocketMessage(7, Control_AudioInfo_Reply, NdiMessageBody::encodeAudioInfo({480, 2, 48000})),
             NdiSocketMessage(7, Control_AudioInfo_Reply, NdiMessageBody::encodeAudioInfo({480, 2, 48000})),
             NdiSocketMessage(7, Control_AudioInfo_Reply, "")}));
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 10000);
        QTest::qWait(300);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.first(), (QVariantList{7, obj->objNum}));
        QCOMPARE(obj->audioSamples.load(), 480);
        QCOMPARE(obj->audioChannels.load(), 2);
        QCOMPARE(obj->audioSampleRate.load(), 48000);
    }

    // Type 27: the played did's blocks reach the playback; others are freed.
    void audioBlocks()
    {
        QVERIFY(rig.start());
        AudioDeviceManager playback;
        playback.setAudioOutputEnable(true);
        playback.setCurrentDevice(7);
        rig.handler->setAudioDeviceManager(&playback);
        startReceiver(7);
        startReceiver(8);
        AudioBufferHandler *buffer = playback.getBufferHandler();
        auto handed = [buffer] {
            return buffer->queuedCount() + buffer->fedCount() + buffer->discardedCount();
        };
        auto block = [](int did, int bytes) {
            return NdiSocketMessage(did, Audio_Data_Notify, NdiMessageBody::encodeAudioData(bytes),
                                    QByteArray(bytes, char(did)));
        };
        QVERIFY(rig.service->send(2, {block(8, 64), block(8, 64), block(9, 64)}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.handler->audioSocket()->audioQueueSize(), 0, 10000);
        QTest::qWait(200);
        QCOMPARE(handed(), 0);
        QVERIFY(rig.service->send(2, {block(7, 64), block(7, 128)}));
        QTRY_COMPARE_WITH_TIMEOUT(handed(), 2, 10000);
        // Without a receiver for the played did nothing goes to the playback.
        rig.handler->stopReceive(7);
        QVERIFY(rig.service->send(2, {block(7, 64)}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.handler->audioSocket()->audioQueueSize(), 0, 10000);
        QTest::qWait(200);
        QCOMPARE(handed(), 2);
        rig.handler->setAudioDeviceManager(nullptr);
    }

    // While closing: no frames, no receivers, no queries.
    void closing()
    {
        QVERIFY(rig.start());
        startReceiver(7);
        rig.handler->readyToClose();
        NdiFrameItem item;
        QVERIFY(!rig.handler->getFrameData(7, item));
        QVERIFY(!rig.handler->getNDIObj(7));
        QCOMPARE(rig.handler->receiverCount(), 0);
    }
};

QTEST_MAIN(TestNdiHandlerReplies)
#include "tst_ndihandlerreplies.moc"
