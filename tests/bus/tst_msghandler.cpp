// The message bus with real threads: listeners with their receiver and component
// each on a thread of their own, hold counts, ages, number wrap-around, refused
// kinds and shutdown.
#include "TestLogCapture.h"

#include <EditType.h>
#include <GroupDeviceInfo.h>
#include <MsgHandler.h>
#include <MsgReciverObj.h>
#include <MsgUtil.h>
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>
#include <TemplateUtil.h>

#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QThread>
#include <QtTest>

#include <thread>

// Drives a shared MsgHandler from the test thread and checks what listeners on other threads
// receive and when payloads are freed. Messages are posted through a MsgUtil or on the bus itself;
// a BusListener's receiver object passes them on to its ListenerComponent, which acquires the
// payload, describes it, releases it and records the outcome under a mutex. The test thread polls
// those records and the bus's own counts. init() and cleanup() make sure that each test gets a
// fresh bus, so message numbers start at 1, and several tests name numbers 1 and 2 on that ground.
Q_DECLARE_METATYPE(EditGroupDeviceInfoList)

// Readable form of a payload, by kind.
inline QString describePayload(const MsgStruct &msg)
{
    if (!msg.data)
        return QStringLiteral("null");
    // The payload pointer carries no type, so msgType alone decides the cast. The groups here must
    // match what the posting helpers attach to each kind; a wrong entry would read one type's
    // memory as another's.
    switch (msg.msgType) {
    case 0:
    case 10:
        return QString::number(*static_cast<int *>(msg.data));
    case 1:
    case 3:
    case 6:
    case 9:
        return static_cast<PTZDevice *>(msg.data)->cameraName;
    case 2:
        return static_cast<PTZGroup *>(msg.data)->groupName;
    case 4:
        return static_cast<PTZAccount *>(msg.data)->userName;
    // A list with (4, 5) and (7, 4) reads "4:5,7:4".
    case 5: {
        QStringList parts;
        for (const GroupDeviceInfo &info : *static_cast<QList<GroupDeviceInfo> *>(msg.data))
            parts << QStringLiteral("%1:%2").arg(info.gid).arg(info.did);
        return parts.join(QLatin1Char(','));
    }
    default:
        return QStringLiteral("?");
    }
}

// Lives on the component thread, where its slots run. The test thread fills in bus and holdIds
// before posting, reads results through seen(), and releases held messages through a call queued
// to this thread.
class ListenerComponent : public QObject
{
    Q_OBJECT
public:
    struct Seen
    {
        int msgId = 0;
        int msgType = 0;
        int subMsgType = 0;
        QString payload;
        bool acquired = false;
        bool released = false;
        QThread *thread = nullptr;
    };

    MsgHandler *bus = nullptr;
    // Read by the slot without the mutex, so a change while messages are under way would be a
    // race.
    QSet<int> holdIds; // set before posting

    QList<Seen> seen() const
    {
        QMutexLocker lock(&mutex);
        return seenList;
    }

public slots:
    // The entry is appended last, after the release. A test that finds it in seen() can therefore
    // rely on this listener's hold being gone, unless the number is in holdIds, and may check hold
    // counts without polling.
    void handleMsgStructNotify(MsgStruct &msg)
    {
        Seen s;
        s.msgId = msg.msgId;
        s.msgType = msg.msgType;
        s.subMsgType = msg.subMsgType;
        s.thread = QThread::currentThread();
        s.acquired = bus->accquireData(msg.msgId);
        if (s.acquired) {
            s.payload = describePayload(msg);
            if (!holdIds.contains(msg.msgId))
                s.released = bus->releaseData(msg.msgId);
        }
        QMutexLocker lock(&mutex);
        seenList.append(s);
    }
    void releaseHeld(int msgId) { bus->releaseData(msgId); }

private:
    mutable QMutex mutex;
    QList<Seen> seenList;
};

// A listening component as the program builds one: its receiver object on a
// thread of its own, the component on another, both hops queued. Owns both
// threads and objects.
class BusListener
{
public:
    // The threads start first and listenOn() comes last, once the component knows the bus, sits on
    // its thread and is connected; a message passed on earlier would be missed by the component.
    explicit BusListener(const QString &tag)
    {
        receiverThread.setObjectName(tag + QStringLiteral("-receiver"));
        componentThread.setObjectName(tag + QStringLiteral("-component"));
        receiverThread.start();
        componentThread.start();
        receiver = new MsgReciverObj(tag);
        component = new ListenerComponent;
        component->bus = receiver->getHandler();
        component->moveToThread(&componentThread);
        QObject::connect(receiver, &MsgReciverObj::emitGetMsgNotify, component,
                         &ListenerComponent::handleMsgStructNotify);
        receiver->listenOn(&receiverThread);
    }
    // The order matters. The receiver's deletion is queued first and is still carried out when its
    // thread finishes. The component is deleted after both threads have been waited for, because
    // from then on none of its slots can be running.
    ~BusListener()
    {
        dropReceiver();
        stopThreads();
        delete component;
    }
    // Deletes the receiver on its own thread (giving back its bus reference);
    // the threads keep running.
    void dropReceiver()
    {
        // The check makes a second call harmless, as when a test drops the receiver and the
        // destructor does so again. deleteLater() merely queues the deletion, so the bus reference
        // may still be held when this returns.
        if (receiver) {
            receiver->deleteLater();
            receiver = nullptr;
        }
    }
    // Both are told to quit before either is waited for, so they wind down side by side. A QThread
    // must not be destroyed while running, which is why the destructor comes through here.
    void stopThreads()
    {
        receiverThread.quit();
        componentThread.quit();
        receiverThread.wait();
        componentThread.wait();
    }
    // Blocks until the slot has run on the component thread, so the new hold count can be checked
    // at once. Called from that thread itself it would deadlock.
    void releaseHeld(int msgId)
    {
        QMetaObject::invokeMethod(component, "releaseHeld", Qt::BlockingQueuedConnection, Q_ARG(int, msgId));
    }

    QThread receiverThread;
    QThread componentThread;
    MsgReciverObj *receiver = nullptr;
    ListenerComponent *component = nullptr;
};

class TstMsgHandler : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    MsgHandler *bus = nullptr;

    // Waits until the deletion timer has run `passes` more passes.
    bool waitPasses(int passes)
    {
        // Each pass logs this line at its end, so counting lines counts passes: with 4 logged and
        // 3 asked for, the loop ends at 7 or more, or at the time limit with false. A pass already
        // under way at the call counts as the first.
        const QString end = QStringLiteral("MsgHandler::deleteMsgList ; end");
        const int start = capture.count(end);
        QDeadlineTimer limit(5000);
        while (capture.count(end) < start + passes && !limit.hasExpired())
            QTest::qWait(5);
        return capture.count(end) >= start + passes;
    }

private slots:
    void init()
    {
        QVERIFY(!TemplateUtil<MsgHandler>::exists());
        bus = TemplateUtil<MsgHandler>::acquireInstantiate();
        capture.clear();
    }
    // The listeners and posters local to a test are gone by now, so giving back the fixture's
    // reference must end the bus. A reference kept by anything else shows up here.
    void cleanup()
    {
        if (bus)
            TemplateUtil<MsgHandler>::release(bus);
        QVERIFY(!TemplateUtil<MsgHandler>::exists());
    }

    void everyListenerGetsEveryMessageInOrder()
    {
        BusListener a(QStringLiteral("DialogMainPage"));
        BusListener b(QStringLiteral("Scheduling"));
        MsgUtil poster;

        QStringList expected;
        QList<int> kinds;
        const int total = 200;
        for (int i = 0; i < total; ++i) {
            // The five kinds take turns. For i = 7 the remainder is 2, so a group named "group 7"
            // is posted and kind 2 is expected; the table after the switch must keep the order of
            // the cases.
            switch (i % 5) {
            case 0:
                QVERIFY(poster.postInt(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, i));
                expected << QString::number(i);
                break;
            case 1: {
                PTZDevice device;
                device.cameraName = QStringLiteral("cam %1").arg(i);
                QVERIFY(poster.postDevice(MsgPoster::MainPage, MsgKind::DeviceEdit, 1, device));
                expected << device.cameraName;
                break;
            }
            case 2: {
                PTZGroup group;
                group.groupName = QStringLiteral("group %1").arg(i);
                QVERIFY(poster.postGroup(MsgPoster::MainPage, MsgKind::GroupEdit, 0, group));
                expected << group.groupName;
                break;
            }
            case 3: {
                PTZAccount account;
                account.userName = QStringLiteral("user %1").arg(i);
                QVERIFY(poster.postAccount(MsgPoster::MainPage, MsgKind::AccountEdit, 2, account));
                expected << account.userName;
                break;
            }
            default:
                QVERIFY(poster.postList(MsgPoster::ModifyDeviceDialog, MsgKind::GroupDevices, 0,
                                        {GroupDeviceInfo(i, i + 1), GroupDeviceInfo(7, i)}));
                expected << QStringLiteral("%1:%2,7:%3").arg(i).arg(i + 1).arg(i);
                break;
            }
            kinds << QList<int>{10, 1, 2, 4, 5}[i % 5];
        }

        for (BusListener *listener : {&a, &b}) {
            QTRY_COMPARE(listener->component->seen().size(), total);
            const auto seen = listener->component->seen();
            for (int i = 0; i < total; ++i) {
                QCOMPARE(seen[i].msgId, i + 1);
                QCOMPARE(seen[i].msgType, kinds[i]);
                QCOMPARE(seen[i].payload, expected[i]);
                QVERIFY(seen[i].acquired);
                QVERIFY(seen[i].released);
                // Each hop is queued: the component's handler runs on its own thread.
                QCOMPARE(seen[i].thread, &listener->componentThread);
            }
        }
        // 0 means that the bus still knows the message and nobody holds it; once freed, as checked
        // at the end, the count reads -1.
        for (int id = 1; id <= total; ++id)
            QCOMPARE(bus->holdCount(id), 0);
        QVERIFY(
            capture.contains(QStringLiteral("MsgReciverObj::receiveMsgNotify ; call from DialogMainPage")));
        QVERIFY(capture.contains(QStringLiteral("MsgReciverObj::receiveMsgNotify ; call from Scheduling")));

        // Released by both and aged: every payload goes, once.
        bus->setDeleteTime(20);
        QTRY_COMPARE(bus->waitDeleteCount(), 0);
        QCOMPARE(bus->freedCount(), total);
        QCOMPARE(bus->holdCount(1), -1);
    }

    void groupDeviceEditsPostAddsThenDeletes_data()
    {
        QTest::addColumn<EditGroupDeviceInfoList>("edits");
        QTest::addColumn<QStringList>("posted"); // "subMsgType=payload", in order
        auto edit = [](int gid, int did, EditType type) { return EditGroupDeviceInfo{gid, did, type}; };
        QTest::newRow("only modifies")
            << EditGroupDeviceInfoList{edit(1, 2, EditModify), edit(3, 4, EditModify)} << QStringList{};
        // The edits are grouped by type: the adds (1, 10) and (3, 12) share one message with
        // subMsgType 0, and the delete (2, 11) follows in one with subMsgType 2.
        QTest::newRow("two adds, one delete")
            << EditGroupDeviceInfoList{edit(1, 10, EditAdd), edit(2, 11, EditDelete), edit(3, 12, EditAdd)}
            << QStringList{"0=1:10,3:12", "2=2:11"};
        QTest::newRow("delete first in the list still posts second")
            << EditGroupDeviceInfoList{edit(5, 1, EditDelete), edit(6, 1, EditAdd)}
            << QStringList{"0=6:1", "2=5:1"};
        QTest::newRow("only deletes")
            << EditGroupDeviceInfoList{edit(4, 7, EditDelete), edit(4, 8, EditDelete)}
            << QStringList{"2=4:7,4:8"};
        QTest::newRow("group 0 and modifies skipped")
            << EditGroupDeviceInfoList{edit(0, 9, EditAdd), edit(0, 9, EditDelete), edit(2, 9, EditModify),
                                       edit(2, 9, EditAdd)}
            << QStringList{"0=2:9"};
        QTest::newRow("empty") << EditGroupDeviceInfoList{} << QStringList{};
    }
    void groupDeviceEditsPostAddsThenDeletes()
    {
        QFETCH(EditGroupDeviceInfoList, edits);
        QFETCH(QStringList, posted);
        BusListener listener(QStringLiteral("DialogMainPage"));
        MsgUtil poster;
        QCOMPARE(poster.postGroupDeviceEdits(MsgPoster::MainPage, MsgKind::GroupDevices, edits),
                 posted.size());
        // A marker after the edits shows that nothing else was posted before it.
        QVERIFY(poster.postInt(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, -1));
        // One more than expected, for the marker. Messages arrive in posting order, so an
        // unexpected post would sit before the marker and upset the count or the kinds checked
        // below.
        QTRY_COMPARE_WITH_TIMEOUT(listener.component->seen().size(), posted.size() + 1, 10000);
        const auto seen = listener.component->seen();
        QStringList got;
        for (int i = 0; i < posted.size(); ++i) {
            QCOMPARE(seen[i].msgType, int(MsgKind::GroupDevices));
            got << QStringLiteral("%1=%2").arg(seen[i].subMsgType).arg(seen[i].payload);
        }
        QCOMPARE(got, posted);
        QCOMPARE(seen.last().msgType, int(MsgKind::GroupOrder));
    }

    // A payload may go when two conditions are met together: nobody holds the message, and it has
    // reached the age limit. Message 1 is kept by both listeners and message 2 by neither, and the
    // age limit is lowered midway, so each condition is seen to block on its own.
    void payloadFreedOnlyAfterLastReleaseAndAge()
    {
        BusListener a(QStringLiteral("DialogModifyDevice"));
        BusListener b(QStringLiteral("SystemNotification"));
        a.component->holdIds = {1};
        b.component->holdIds = {1};
        MsgUtil poster;
        bus->setDeleteTime(60000);
        QVERIFY(poster.postInt(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, 11));
        QVERIFY(poster.postInt(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, 22));
        QTRY_COMPARE(a.component->seen().size(), 2);
        QTRY_COMPARE(b.component->seen().size(), 2);
        QCOMPARE(bus->holdCount(1), 2);
        QCOMPARE(bus->holdCount(2), 0);

        // Nobody holds message 2, but it is young: a pass keeps both.
        bus->deleteMsgList(false);
        QCOMPARE(bus->waitDeleteCount(), 2);
        QCOMPARE(bus->freedCount(), 0);

        // Old enough: the unheld one goes, the held one stays pass after pass.
        bus->setDeleteTime(15);
        QTRY_COMPARE(bus->freedCount(), 1);
        QCOMPARE(bus->holdCount(2), -1);
        // Showing that something does not happen takes finished passes as proof: three of them had
        // the chance to free message 1 and left its count at 2.
        QVERIFY(waitPasses(3));
        QCOMPARE(bus->holdCount(1), 2);

        a.releaseHeld(1);
        QCOMPARE(bus->holdCount(1), 1);
        QVERIFY(waitPasses(3));
        QCOMPARE(bus->freedCount(), 1);

        b.releaseHeld(1);
        QTRY_COMPARE(bus->freedCount(), 2);
        QCOMPARE(bus->holdCount(1), -1);
        QCOMPARE(bus->waitDeleteCount(), 0);

        // A freed number is unknown to late receivers.
        QVERIFY(!bus->accquireData(1));
    }

    void wrapAroundSkipsHeldNumbers_data()
    {
        QTest::addColumn<bool>("holdFirst");
        QTest::addColumn<int>("nextId");
        QTest::newRow("first number free") << false << 1;
        QTest::newRow("first number held") << true << 2;
    }
    void wrapAroundSkipsHeldNumbers()
    {
        QFETCH(bool, holdFirst);
        QFETCH(int, nextId);
        bus->setDeleteTime(60000);
        int *first = new int(777);
        // On success the bus takes over the payload. The test keeps this pointer for the check at
        // the end, which is valid because message 1 is held in that case.
        QVERIFY(bus->postMsg(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, first));
        if (holdFirst)
            QVERIFY(bus->accquireData(1));
        for (int i = 1; i < MsgHandler::MaxMsgId; ++i)
            QVERIFY(bus->postMsg(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, new int(i)));
        QTRY_COMPARE(bus->waitDeleteCount(), MsgHandler::MaxMsgId);
        QCOMPARE(bus->holdCount(MsgHandler::MaxMsgId), 0);

        // The short age clears out what nobody holds. The long one is put back before the next
        // post, or that message could be freed before its number is looked up.
        bus->setDeleteTime(1);
        const int remaining = holdFirst ? 1 : 0;
        QTRY_COMPARE(bus->waitDeleteCount(), remaining);
        bus->setDeleteTime(60000);
        QCOMPARE(bus->freedCount(), MsgHandler::MaxMsgId - remaining);

        QVERIFY(bus->postMsg(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, new int(5)));
        // Had the bus picked another number, this would read -1, because the first-round message
        // with number nextId has been freed.
        QCOMPARE(bus->holdCount(nextId), 0);
        if (holdFirst) {
            // The held message keeps its count and its payload.
            QCOMPARE(bus->holdCount(1), 1);
            QCOMPARE(*first, 777);
            QVERIFY(bus->releaseData(1));
        }
    }

    void postRefusedWhenEveryNumberIsInUse()
    {
        // Nothing may age out during the loop, or a number would become free and the extra post
        // would succeed.
        bus->setDeleteTime(60000);
        for (int i = 0; i < MsgHandler::MaxMsgId; ++i)
            QVERIFY(bus->postMsg(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, new int(i)));
        int *extra = new int(1);
        QVERIFY(!bus->postMsg(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, extra));
        delete extra; // still the caller's
        QCOMPARE(capture.count(QStringLiteral("2 MsgHandler::postMsg ; all 10001 msgId in use")), 1);
    }

    void refusedKinds_data()
    {
        QTest::addColumn<int>("msgType");
        QTest::newRow("device list request") << 8;
        QTest::newRow("after the last kind") << 11;
        QTest::newRow("negative") << -1;
        QTest::newRow("far out") << 4096;
    }
    void refusedKinds()
    {
        QFETCH(int, msgType);
        // The payload is a local variable, so the bus must not delete it, neither on refusing the
        // post nor in the later passes.
        int payload = 5;
        QVERIFY(!bus->postMsg(MsgPoster::MainPage, msgType, 0, &payload));
        QCOMPARE(bus->queuedCount(), 0);
        QCOMPARE(bus->waitDeleteCount(), 0);
        const QString line = QStringLiteral("2 MsgHandler::postMsg ; Error msg tyep = %1 ; ").arg(msgType);
        QCOMPARE(capture.count(line), 1);

        // Nothing is kept, so later passes report nothing more.
        bus->setDeleteTime(5);
        QVERIFY(waitPasses(3));
        QCOMPARE(capture.count(QStringLiteral("Error msg tyep")), 1);
        QCOMPARE(payload, 5);
    }

    void importKindIsKeptByItsPoster()
    {
        int payload = 9;
        // The message is accepted and leaves the waiting list, but without being freed: the
        // payload is a local variable and still reads 9 afterwards.
        QVERIFY(bus->postMsg(MsgPoster::SetupImport, MsgKind::Import, 0, &payload));
        bus->setDeleteTime(5);
        QTRY_COMPARE(bus->waitDeleteCount(), 0);
        QCOMPARE(bus->freedCount(), 0);
        QCOMPARE(payload, 9);
    }

    void unknownNumbersAreRefused()
    {
        QVERIFY(!bus->accquireData(4242));
        QCOMPARE(capture.count(QStringLiteral("3 MsgHandler::accquireData robjRefMap.contains 4242 false")),
                 1);
        QVERIFY(!bus->releaseData(4242));
        QCOMPARE(capture.count(QStringLiteral("3 MsgHandler::releaseData robjRefMap.contains 4242 false")),
                 1);

        // An unbalanced release must not free the message under a real holder.
        bus->setDeleteTime(60000);
        QVERIFY(bus->postMsg(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, new int(3)));
        // Nobody holds the message yet, so the release is refused and the count stays at 0.
        // Dropping to -1 would let the next acquire bring it back to 0, and the payload could be
        // freed while in use.
        QVERIFY(!bus->releaseData(1));
        QVERIFY(bus->accquireData(1));
        QVERIFY(bus->releaseData(1));
        QCOMPARE(bus->holdCount(1), 0);
        QVERIFY(!bus->releaseData(1));
        QCOMPARE(bus->holdCount(1), 0);
    }

    void postsOfTheWrongPayloadTypeAreRefused_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<int>("msgType");
        // Each row pairs a helper with a kind whose payload is another type, as in
        // describePayload(): kind 2 is read there as a PTZGroup, so a PTZDevice must not travel
        // under it.
        QTest::newRow("device as group") << "device" << 2;
        QTest::newRow("device as int") << "device" << 10;
        QTest::newRow("group as device") << "group" << 1;
        QTest::newRow("account as device state") << "account" << 3;
        QTest::newRow("list as account") << "list" << 4;
        QTest::newRow("int as device") << "int" << 1;
    }
    void postsOfTheWrongPayloadTypeAreRefused()
    {
        QFETCH(QString, helper);
        QFETCH(int, msgType);
        MsgUtil poster;
        bool posted = true;
        // Any name other than the four tested here falls through to postInt(), so a misspelt row
        // would test the wrong helper.
        if (helper == QLatin1String("device"))
            posted = poster.postDevice(MsgPoster::MainPage, msgType, 0, PTZDevice());
        else if (helper == QLatin1String("group"))
            posted = poster.postGroup(MsgPoster::MainPage, msgType, 0, PTZGroup());
        else if (helper == QLatin1String("account"))
            posted = poster.postAccount(MsgPoster::MainPage, msgType, 0, PTZAccount());
        else if (helper == QLatin1String("list"))
            posted = poster.postList(MsgPoster::MainPage, msgType, 0, {GroupDeviceInfo(1, 2)});
        else
            posted = poster.postInt(MsgPoster::MainPage, msgType, 0, 4);
        QVERIFY(!posted);
        QCOMPARE(bus->queuedCount() + bus->waitDeleteCount(), 0);
        QCOMPARE(capture.count(QStringLiteral("does not carry this payload")), 1);
    }

    void shutdownWithListenersStillRunning()
    {
        BusListener a(QStringLiteral("DialogMainPage"));
        BusListener b(QStringLiteral("DialogAutoSearchDevice"));
        a.component->holdIds = {2};
        {
            MsgUtil poster;
            for (int i = 0; i < 3; ++i)
                QVERIFY(poster.postInt(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, i));
        }
        QTRY_COMPARE(a.component->seen().size(), 3);
        QTRY_COMPARE(b.component->seen().size(), 3);
        QCOMPARE(bus->holdCount(2), 1);

        // The receivers hold the last references; the last one goes on B's
        // receiver thread, which then runs the bus's shutdown while A still holds
        // message 2 and every thread keeps running.
        TemplateUtil<MsgHandler>::release(bus);
        a.dropReceiver();
        b.dropReceiver();
        // The bus gives up on A's hold after its grace time (about 2 s in all)
        // instead of waiting for ever; the limit only leaves room for a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(!TemplateUtil<MsgHandler>::exists(), 30000);
        QVERIFY(a.receiverThread.isRunning() && a.componentThread.isRunning());
        QVERIFY(b.receiverThread.isRunning() && b.componentThread.isRunning());
        QTRY_VERIFY(
            capture.contains(QStringLiteral("finish ;  msgList.size = 0 ; waitDeleteList.size() = 0")));
        // Message 2 is still held by A, so the normal clean-up cannot empty the list and the
        // forced one runs, once.
        QCOMPARE(capture.count(QStringLiteral("3 MsgHandler::~MsgHandler ; waitDeleteList.size() != 0, run "
                                              "force delete")),
                 1);
        QCOMPARE(capture.count(QStringLiteral("isRunning")), 0);
    }

    void shutdownWaitsForABlockedBusThreadWithoutKillingIt()
    {
        // A receiver connected directly (against the rules) blocks the bus thread
        // in its emit; later posts stay queued.
        QSemaphore entered;
        QSemaphore letGo;
        connect(
            bus, &MsgHandler::msgStructNotify, bus,
            [&](MsgStruct &msg) {
                if (msg.msgId == 1) {
                    entered.release();
                    letGo.acquire();
                }
            },
            Qt::DirectConnection);
        bus->setShutdownWaits(100, 100);
        QVERIFY(bus->postMsg(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, new int(1)));
        // The three posts must come after this: with the bus thread known to be stuck in message
        // 1, exactly three messages stay queued.
        QVERIFY(entered.tryAcquire(1, 5000));
        for (int i = 0; i < 3; ++i)
            QVERIFY(bus->postMsg(MsgPoster::SetupDeviceOrder, MsgKind::GroupOrder, 1, new int(i)));
        QCOMPARE(bus->queuedCount(), 3);

        // A separate thread is needed because release() below blocks the test thread until the bus
        // has shut down, so nothing here could signal letGo.
        std::thread unblock([&] {
            // Let the receiver go once the bus has said it waits past its limit.
            QDeadlineTimer limit(10000);
            while (!capture.contains(QStringLiteral("isRunning after")) && !limit.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Signalled on timeout too, so a missing log line makes the test fail instead of
            // hanging.
            letGo.release();
        });
        // The bus is often let go from inside a window's destructor: events
        // posted to this thread must not run while it shuts down (they would
        // reach widgets that are half torn down).
        bool postedRan = false;
        QMetaObject::invokeMethod(
            this, [&postedRan] { postedRan = true; }, Qt::QueuedConnection);
        TemplateUtil<MsgHandler>::release(bus);
        // Read before anything below runs this thread's event loop, as QTRY_VERIFY does, for that
        // would deliver the call.
        const bool ranDuringShutdown = postedRan;
        // Joined before the first check, because a failing QVERIFY returns from the test, and
        // destroying a std::thread that is still joinable ends the program.
        unblock.join();
        QVERIFY(!ranDuringShutdown);
        QTRY_VERIFY(postedRan);
        QCOMPARE(capture.count(QStringLiteral("2 MsgHandler::~MsgHandler ; isRunning after 100 ms, waiting")),
                 1);
        // The queued messages were freed too.
        QVERIFY(capture.contains(QStringLiteral("finish ;  msgList.size = 0 ; waitDeleteList.size() = 0")));
        // Four is the blocked message plus the three that were queued.
        QVERIFY(
            capture.contains(QStringLiteral("MsgHandler::deleteMsgList ; end ; waitDeleteList all 4 clear")));
    }
};

QTEST_MAIN(TstMsgHandler)
#include "tst_msghandler.moc"
