// The setup-request handler on its own, with no main page and no widget: the
// real data model over a fresh SQLite file, the page's side played by plain
// lists behind the handler's hooks (which record every edit and call), the
// posts read by a second bus receiver. Checks what the handler itself decides:
// one answer per handled request, the permission and data checks, which cache
// edits, discovery look-ups and view notices it asks the page for, and the posts.
#include "MonitorTestKit.h"
#include "tst_mainpagesetuprequests_rig.h"

#include <MainPageSetupRequests.h>

#include <QApplication>

using namespace SetupRequestTest;

namespace {

// The page's side of the handler: caches read from the model once, every hook
// call recorded as a short text.
struct PageSide
{
    PTZAccount login;
    DeviceList devices;
    QList<PTZGroup> groups;
    QStringList calls;

    void load(DataHandler *model)
    {
        login = model->getCurrentAccount();
        devices = model->getPTZDeviceList();
        groups = model->getPTZGroupList();
        calls.clear();
    }
    MainPageSetupRequests::PageHooks hooks()
    {
        MainPageSetupRequests::PageHooks h;
        h.loginAccount = [this] { return login; };
        h.deviceList = [this] { return devices; };
        h.groupList = [this] { return groups; };
        h.device = [this](int did, PTZDevice &out) { return MonitorTestKit::findDevice(devices, did, out); };
        h.group = [this](int gid, PTZGroup &out) {
            for (const PTZGroup &group : qAsConst(groups)) {
                if (group.gid == gid) {
                    out = group;
                    return true;
                }
            }
            return false;
        };
        h.editDevice = [this](EditType type, PTZDevice &device) {
            calls << QStringLiteral("device %1 %2").arg(type).arg(device.did);
        };
        h.editGroup = [this](EditType type, PTZGroup &group) {
            calls << QStringLiteral("group %1 %2").arg(type).arg(group.gid);
        };
        h.editAccount = [this](EditType type, PTZAccount &account) {
            calls << QStringLiteral("account %1 %2").arg(type).arg(account.aid);
        };
        h.relatedEdits = [this](const MsgStruct &request, EditGroupDeviceInfoList &orders, EditPTZGroupList &,
                                EditPTZAccountList &) {
            const auto *device = static_cast<const PTZDevice *>(request.data);
            calls << QStringLiteral("related %1 %2").arg(request.subMsgType).arg(device->did);
            // A new device goes into "all cameras" (group 0), as the page asks.
            if (request.subMsgType == EditAdd) {
                EditGroupDeviceInfo edit;
                edit.gid = 0;
                edit.did = device->did;
                edit.editType = EditAdd;
                orders << edit;
            }
        };
        h.matchDiscovery = [this](PTZDevice &device) {
            calls << QStringLiteral("discovery %1").arg(device.cameraIP);
        };
        h.sourceKindChanging = [this](const PTZDevice &device) {
            calls << QStringLiteral("kind %1 %2").arg(device.did).arg(device.cameraModel);
        };
        return h;
    }
};

} // namespace

class TstMainPageSetupRequestsHandler : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    MainPageTestKit::PageRig rig;
    PageSide side;
    std::unique_ptr<BusProbe> probe;
    std::unique_ptr<MainPageSetupRequests> handler;
    QList<Answer> answers;
    int emitting = 0;

    DataHandler *model() { return rig.model().model(); }

    void open(bool ordinaryUser = false)
    {
        QVERIFY(rig.openModel(3));
        QVERIFY(rig.logIn(ordinaryUser));
        side.load(model());
        handler.reset(new MainPageSetupRequests(model(), side.hooks()));
        answers.clear();
        connect(handler.get(), &MainPageSetupRequests::replySetupDataChangeResult, this,
                [this](MsgStruct request, bool result, QString errorMsg) {
                    Answer answer{request.wndUid, request.msgType, request.subMsgType, result, errorMsg, 0,
                                  emitting > 0};
                    if (request.data && request.msgType == MsgKind::DeviceEdit)
                        answer.id = static_cast<PTZDevice *>(request.data)->did;
                    answers << answer;
                });
        probe.reset(new BusProbe);
        capture.clear();
    }
    QList<Answer> request(int msgType, int subMsgType, void *data)
    {
        MsgStruct msg;
        msg.wndUid = DialogPoster;
        msg.msgType = msgType;
        msg.subMsgType = subMsgType;
        msg.data = data;
        const int before = answers.size();
        ++emitting;
        handler->handleSetupDataChange(msg);
        --emitting;
        return answers.mid(before);
    }
    PTZDevice stored(int did)
    {
        PTZDevice device;
        model()->getPTZDeviceData(did, device);
        return device;
    }

private slots:
    void cleanup()
    {
        // Nothing here ever needed a widget.
        QVERIFY(QApplication::allWidgets().isEmpty());
        handler.reset();
        probe.reset();
        rig.close();
    }

    // Which requests get an answer: exactly one, before the call returns, for
    // every handled kind; none for the rest.
    void answersOnce_data()
    {
        QTest::addColumn<int>("msgType");
        QTest::addColumn<int>("subMsgType");
        QTest::addColumn<int>("expected");
        QTest::newRow("device add") << int(MsgKind::DeviceEdit) << int(EditAdd) << 1;
        QTest::newRow("device subtype 3") << int(MsgKind::DeviceEdit) << 3 << 0;
        QTest::newRow("group add") << int(MsgKind::GroupEdit) << int(EditAdd) << 1;
        QTest::newRow("account modify") << int(MsgKind::AccountEdit) << int(EditModify) << 1;
        QTest::newRow("membership, unknown subtype") << int(MsgKind::GroupDevices) << int(EditModify) << 1;
        QTest::newRow("device list modify") << int(MsgKind::DeviceListRequest) << int(EditModify) << 0;
        QTest::newRow("unknown kind") << 42 << int(EditAdd) << 0;
    }
    void answersOnce()
    {
        QFETCH(int, msgType);
        QFETCH(int, subMsgType);
        QFETCH(int, expected);
        open();
        PTZDevice device = Rig::newCamera(QStringLiteral("New"), QStringLiteral("127.0.0.40"));
        PTZGroup group;
        group.groupName = QStringLiteral("Third");
        PTZAccount account = side.login;
        QList<GroupDeviceInfo> members;
        void *data = &device;
        if (msgType == MsgKind::GroupEdit)
            data = &group;
        else if (msgType == MsgKind::AccountEdit)
            data = &account;
        else if (msgType == MsgKind::GroupDevices)
            data = &members;
        const QList<Answer> got = request(msgType, subMsgType, data);
        QCOMPARE(got.size(), expected);
        for (const Answer &answer : got)
            QVERIFY(answer.duringEmit);
    }

    // A request without data, and one of an ordinary user that is not its own
    // account's modify, are refused with their reasons; nothing is stored,
    // edited or posted.
    void refusals_data()
    {
        QTest::addColumn<bool>("ordinaryUser");
        QTest::addColumn<bool>("withData");
        QTest::addColumn<QString>("error");
        QTest::newRow("no data") << false << false << QStringLiteral("Fetch database error.");
        QTest::newRow("ordinary user") << true << true << QStringLiteral("Need administrator permission");
    }
    void refusals()
    {
        QFETCH(bool, ordinaryUser);
        QFETCH(bool, withData);
        QFETCH(QString, error);
        open(ordinaryUser);
        const int before = model()->getPTZDeviceList().size();
        PTZDevice device = Rig::newCamera(QStringLiteral("New"), QStringLiteral("127.0.0.40"));
        const QList<Answer> got = request(MsgKind::DeviceEdit, EditAdd, withData ? &device : nullptr);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().result, false);
        QCOMPARE(got.first().errorMsg, error);
        QCOMPARE(model()->getPTZDeviceList().size(), before);
        QVERIFY2(side.calls.isEmpty(), qPrintable(side.calls.join(QLatin1String(" | "))));
        QVERIFY(probe->settle());
        QVERIFY(probe->describe().isEmpty());
    }

    // An added device: its related edits and discovery facts are asked for,
    // it is stored, the page's cache gets it with its new did, and the add is
    // posted (a membership of "all cameras", group 0, is not).
    void deviceAdd()
    {
        open();
        PTZDevice device = Rig::newCamera(QStringLiteral("New"), QStringLiteral("127.0.0.40"));
        const QList<Answer> got = request(MsgKind::DeviceEdit, EditAdd, &device);
        QCOMPARE(got.size(), 1);
        QVERIFY(got.first().result);
        QVERIFY(device.did > 0);
        QCOMPARE(got.first().id, device.did);
        QCOMPARE(stored(device.did).cameraName, QStringLiteral("New"));
        const QStringList calls{QStringLiteral("related 0 0"), QStringLiteral("discovery 127.0.0.40"),
                                QStringLiteral("device 0 %1").arg(device.did)};
        QCOMPARE(side.calls, calls);
        QVERIFY(probe->settle());
        QCOMPARE(probe->describe(), QStringList{QStringLiteral("3/1/0/%1").arg(device.did)});
    }

    // A modify that changes a stored device's kind or address: the view is
    // told before the store when it turns between camera and NDI source, and
    // discovery is asked when a camera moves to another address.
    void deviceModify_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("call"); // the hook call besides related and cache edits; empty: none
        QTest::newRow("camera to NDI source")
            << QString::fromLatin1(PTZDevice::NdiModel) << "127.0.0.2"
            << QStringLiteral("kind %1 ") + QString::fromLatin1(PTZDevice::NdiModel);
        QTest::newRow("camera to another address") << "BX-K100"
                                                   << "127.0.0.50"
                                                   << "discovery 127.0.0.50";
        QTest::newRow("same address, zeros written") << "BX-K100"
                                                     << "127.000.000.002" << QString();
    }
    void deviceModify()
    {
        QFETCH(QString, model);
        QFETCH(QString, ip);
        QFETCH(QString, call);
        open();
        PTZDevice device = stored(rig.dids.first());
        device.cameraModel = model;
        device.cameraIP = ip;
        const QList<Answer> got = request(MsgKind::DeviceEdit, EditModify, &device);
        QCOMPARE(got.size(), 1);
        QVERIFY2(got.first().result, qPrintable(got.first().errorMsg));
        QStringList calls{QStringLiteral("related 1 %1").arg(device.did)};
        if (!call.isEmpty())
            calls << call.arg(device.did);
        calls << QStringLiteral("device 1 %1").arg(device.did);
        QCOMPARE(side.calls, calls);
        QCOMPARE(stored(device.did).cameraModel, model);
    }

    // A group rename goes to the model, the page's cache and the bus; a name
    // taken by another cached group is refused without any of them.
    void groupRename_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("free name") << "Renamed" << QString();
        QTest::newRow("taken name") << "Second"
                                    << QStringLiteral(
                                           "Your group name is already taken. Please choose another one.");
    }
    void groupRename()
    {
        QFETCH(QString, name);
        QFETCH(QString, error);
        open();
        PTZGroup group;
        QVERIFY(model()->getPTZGroupData(rig.firstGroup, group));
        group.groupName = name;
        const QList<Answer> got = request(MsgKind::GroupEdit, EditModify, &group);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().errorMsg, error);
        QCOMPARE(got.first().result, error.isEmpty());
        PTZGroup now;
        QVERIFY(model()->getPTZGroupData(rig.firstGroup, now));
        QCOMPARE(now.groupName, error.isEmpty() ? name : QStringLiteral("First"));
        QVERIFY(probe->settle());
        if (error.isEmpty()) {
            QCOMPARE(side.calls, QStringList{QStringLiteral("group 1 %1").arg(rig.firstGroup)});
            QCOMPARE(probe->describe(), QStringList{QStringLiteral("3/2/1/%1").arg(rig.firstGroup)});
        } else {
            QVERIFY(side.calls.isEmpty());
            QVERIFY(probe->describe().isEmpty());
        }
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageSetupRequestsHandler test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagesetuprequestshandler.moc"
