// The first log-in seen on the main page's live view, with cameras the
// program knows nothing of yet (off, authorization unknown): the online check
// finds them on, and only then does the page ask each for its authorization.
// A tile blames the account only once its camera refused it; until the
// camera answered, it says "Connecting...". The cameras run in a network
// namespace of their own, joined by a veth pair: the camera simulator program
// with their VISCA, HTTP CGI and RTSP.
//
//   test namespace             camera namespace
//   10.88.1.1/24 va1a -------- va1b 10.88.1.2   "Waiting": its first answer to
//                                                the authorization question
//                                                comes 3 s late, then video
//                                   10.88.1.3   "Forbidden": answers 403
//                                   10.88.1.4   "Stranger": another password,
//                                                answers 401
//
// The online check runs every 150 ms here (5 s in the program); the 60 s
// refreshes are set to an hour, so every authorization question is the one
// the page asks when a camera comes on.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "NetnsCamera.h"
#include "TreePaths.h"

#include <CameraLabel.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <NetworkInterfaceMonitor.h>
#include <StackedWidgetView.h>
#include <UtilitySearch.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
const QString Local = QStringLiteral("10.88.1.1");
const QString WaitingIp = QStringLiteral("10.88.1.2");
const QString ForbiddenIp = QStringLiteral("10.88.1.3");
const QString StrangerIp = QStringLiteral("10.88.1.4");
constexpr int CycleMs = 150;
constexpr int Long = 3600 * 1000;
constexpr int WaitMs = 20000;
// How long the first camera holds its first answer to the authorization question.
constexpr int HeldAnswerMs = 3000;
const QString Connecting = QStringLiteral("Connecting...");
const QString Unauthorized = QStringLiteral("Unauthorized camera account or password");
const QString WrongAccount = QStringLiteral("Incorrect Camera Account or Password");

bool reachable(const QString &host, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    return socket.waitForConnected(1000);
}

// Every text a tile's state label showed, read when it is painted, with the
// camera's record as the page held it then. The page's copy is changed before
// the view hears of a change, so a text that blames the account while that
// copy holds no answer to the authorization question was shown before the
// camera had answered.
class ShownStates : public QObject
{
public:
    struct Shown
    {
        QString text;
        PTZDevice held;
    };

    ShownStates(QLabel *label, std::function<PTZDevice()> held) : label(label), held(std::move(held))
    {
        label->installEventFilter(this);
    }

    QList<Shown> shown;

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &entry : shown)
            out << entry.text;
        return out;
    }
    // Each text with the power, authorization and error code held then.
    QString report() const
    {
        QStringList out;
        for (const Shown &entry : shown)
            out << QStringLiteral("%1 [%2 %3 %4]")
                       .arg(entry.text)
                       .arg(entry.held.status)
                       .arg(entry.held.authStatusText())
                       .arg(entry.held.getAuthErrorCode());
        return out.join(QStringLiteral(" | "));
    }
    // Texts that blamed the account before the camera had answered.
    QStringList blamedBeforeAnswer() const
    {
        QStringList out;
        for (const Shown &entry : shown) {
            const bool blames = entry.text == Unauthorized || entry.text == WrongAccount;
            const bool unanswered =
                entry.held.getAuthStatus() == DEVICE_AUTH_UNKNOW && entry.held.getAuthErrorCode() == 0;
            if (blames && unanswered)
                out << QStringLiteral("%1 (camera %2, power %3)")
                           .arg(entry.text)
                           .arg(entry.held.cameraName)
                           .arg(entry.held.status);
        }
        return out;
    }
    // Whether the tile waited while the camera was on and had not answered.
    bool waitedForTheAnswer() const
    {
        for (const Shown &entry : shown) {
            if (entry.text == Connecting && entry.held.status == 1 &&
                entry.held.getAuthStatus() == DEVICE_AUTH_UNKNOW && entry.held.getAuthErrorCode() == 0)
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != label || event->type() != QEvent::Paint || !label->isVisible())
            return false;
        // A text is kept again when the camera's state changed under it.
        const Shown now{label->text(), held()};
        if (shown.isEmpty() || shown.last().text != now.text || shown.last().held.status != now.held.status ||
            shown.last().held.authStatus != now.held.authStatus)
            shown << now;
        return false;
    }

private:
    QLabel *label;
    std::function<PTZDevice()> held;
};
} // namespace

class TstMainPageAuthorizationWait : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    DeviceSet devices;
    std::unique_ptr<NetnsCamera> net;
    QProcess camsim;
    QTemporaryDir configDir;

    static QJsonObject cameraConfig(const QString &name, const QString &address, const QJsonArray &modules)
    {
        return QJsonObject{{QStringLiteral("name"), name},
                           {QStringLiteral("address"), address},
                           {QStringLiteral("model"), QStringLiteral("BX-K100")},
                           {QStringLiteral("modules"), modules}};
    }

    bool startCameras()
    {
        net = std::make_unique<NetnsCamera>();
        if (!net->start() || !net->addLink(QStringLiteral("va1a"), QStringLiteral("va1b"),
                                           Local + QStringLiteral("/24"), WaitingIp + QStringLiteral("/24")))
            return false;
        for (const QString &address : {ForbiddenIp, StrangerIp}) {
            if (!net->ipInChild({QStringLiteral("addr"), QStringLiteral("add"),
                                 address + QStringLiteral("/24"), QStringLiteral("dev"),
                                 QStringLiteral("va1b")}))
                return false;
        }
        // The storks dialect asks for the authorization at "/".
        QJsonObject waiting =
            cameraConfig(QStringLiteral("Waiting"), WaitingIp,
                         QJsonArray{QStringLiteral("http"), QStringLiteral("visca"), QStringLiteral("rtsp")});
        waiting.insert(QStringLiteral("rtsp"),
                       QJsonObject{{QStringLiteral("size"), QStringLiteral("640x360")}});
        waiting.insert(QStringLiteral("faults"),
                       QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/")},
                                              {QStringLiteral("delayMs"), HeldAnswerMs},
                                              {QStringLiteral("times"), 1}}});
        QJsonObject forbidden = cameraConfig(QStringLiteral("Forbidden"), ForbiddenIp,
                                             QJsonArray{QStringLiteral("http"), QStringLiteral("visca")});
        forbidden.insert(QStringLiteral("faults"),
                         QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("/")},
                                                {QStringLiteral("status"), 403}}});
        QJsonObject stranger = cameraConfig(QStringLiteral("Stranger"), StrangerIp,
                                            QJsonArray{QStringLiteral("http"), QStringLiteral("visca")});
        stranger.insert(QStringLiteral("password"), QStringLiteral("not-the-stored-one"));
        QFile config(configDir.filePath(QStringLiteral("cameras.json")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(
            QJsonDocument(QJsonObject{{QStringLiteral("cameras"), QJsonArray{waiting, forbidden, stranger}}})
                .toJson());
        config.close();
        camsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        camsim.setStandardOutputFile(QProcess::nullDevice());
        camsim.start(QStringLiteral("nsenter"),
                     {QStringLiteral("-t"), QString::number(net->pid()), QStringLiteral("-n"), CAMSIM_PROGRAM,
                      QStringLiteral("-q"), QStringLiteral("--config"), config.fileName()});
        if (!camsim.waitForStarted(WaitMs))
            return false;
        const QDeadlineTimer deadline(WaitMs);
        while (!(reachable(WaitingIp, 80) && reachable(WaitingIp, 554) && reachable(ForbiddenIp, 80) &&
                 reachable(StrangerIp, 80))) {
            if (deadline.hasExpired() || camsim.state() != QProcess::Running)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    CameraLabel *tile(int k) const { return rig.view()->viewForm().fourCameraLabels.value(k); }
    QLabel *state(int k) const { return rig.view()->viewForm().fourStateLabels.value(k); }

private slots:
    void initTestCase()
    {
        QVERIFY(configDir.isValid());
        NetworkInterfaceMonitor::setPollInterval(20);
        UtilitySearch::setSendInterval(Long);
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        QVERIFY2(startCameras(), qPrintable(net ? net->error() : QString()));
    }

    void cleanupTestCase()
    {
        rig.close();
        DeviceMonitor::setIntervals({});
        camsim.kill();
        camsim.waitForFinished(5000);
        net.reset();
    }

    void tilesBlameTheAccountOnlyOnceTheCameraRefusedIt()
    {
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        // As a program that just started knows them: off, nothing learnt.
        QList<int> dids;
        for (const auto &camera : {qMakePair(QStringLiteral("Waiting"), WaitingIp),
                                   qMakePair(QStringLiteral("Forbidden"), ForbiddenIp),
                                   qMakePair(QStringLiteral("Stranger"), StrangerIp)}) {
            DeviceSpec spec;
            spec.name = camera.first;
            spec.ip = camera.second;
            spec.status = 0;
            spec.authStatus = DEVICE_AUTH_UNKNOW;
            spec.streamStatus = DEVICE_STREAM_UNKNOW;
            const int did = devices.add(rig.model().model(), spec);
            QVERIFY(did > 0);
            dids << did;
        }

        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = CycleMs;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        DeviceMonitor::setIntervals(intervals);
        DialogMainPage *page = rig.openPage(1080);
        QVERIFY(page);
        devices.applyAll(rig.model().model(), page);
        auto cached = [page](int did) {
            PTZDevice device;
            page->getDevice(did, device);
            return device;
        };
        std::vector<std::unique_ptr<ShownStates>> shown;
        for (int k = 0; k < dids.size(); ++k) {
            QVERIFY(tile(k) && state(k));
            QVERIFY(tile(k)->cameraItem());
            QCOMPARE(tile(k)->cameraItem()->device.did, dids.at(k));
            const int did = dids.at(k);
            shown.push_back(std::make_unique<ShownStates>(state(k), [cached, did] { return cached(did); }));
        }
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));

        // The camera that answers late: it waits, then shows its video.
        ShownStates &waiting = *shown.at(0);
        QVERIFY2(waitFor([&] { return tile(0)->status() == StackedWidgetView::StatusVideo; }, WaitMs),
                 qPrintable(waiting.report()));
        QCOMPARE(cached(dids.at(0)).getAuthStatus(), int(DEVICE_AUTH_SUCCESS));
        QVERIFY2(waiting.blamedBeforeAnswer().isEmpty(), qPrintable(waiting.report()));
        QVERIFY2(!waiting.texts().contains(Unauthorized) && !waiting.texts().contains(WrongAccount),
                 qPrintable(waiting.report()));
        QVERIFY2(waiting.waitedForTheAnswer(), qPrintable(waiting.report()));

        // The cameras that refuse: each tile says so once its camera did.
        QVERIFY(waitFor([&] { return state(1)->text() == Unauthorized && state(2)->text() == WrongAccount; },
                        WaitMs));
        const PTZDevice forbidden = cached(dids.at(1));
        QCOMPARE(forbidden.getAuthStatus(), int(DEVICE_AUTH_UNKNOW));
        QVERIFY(forbidden.getAuthErrorCode() != 0);
        QCOMPARE(tile(1)->status(), int(StackedWidgetView::StatusUnauthorized));
        QCOMPARE(cached(dids.at(2)).getAuthStatus(), int(DEVICE_AUTH_FAIL));
        QCOMPARE(tile(2)->status(), int(StackedWidgetView::StatusWrongAccount));
        for (int k = 1; k < 3; ++k) {
            QVERIFY(waitFor([&] { return shown.at(k)->texts().contains(state(k)->text()); }, WaitMs));
            QVERIFY2(shown.at(k)->blamedBeforeAnswer().isEmpty(), qPrintable(shown.at(k)->report()));
        }
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageAuthorizationWait test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpageauthorizationwait.moc"
