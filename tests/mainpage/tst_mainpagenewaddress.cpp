// A camera the main page comes to know at an address it was not known at,
// seen on the live view: one added through Setup → Device → Add (the real
// device dialog), and one that an import of the device list moves to another
// address (the real import, Replace). Neither is known to be on there, and
// the camera at that address never answers. Its tile waits as "Connecting..."
// until the online check has asked the address, then says "Off", as a
// camera not known to be on does after a log-in.
//
//   test namespace             camera namespace
//   10.88.1.1/24 vk7a -------- vk7b 10.88.1.2   VISCA, silent
//
// The online check is set to an hour: the test runs its cycles itself, so
// "until the check has asked it" is seen as it is, not as a time.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"

#include <CameraItem.h>
#include <CameraLabel.h>
#include <DataHandler.h>
#include <DeviceListTransfer.h>
#include <DeviceMonitor.h>
#include <DialogImport.h>
#include <DialogImportConfiguration.h>
#include <DialogModifyDevice.h>
#include <DialogShowMessage.h>
#include <NetnsCamera.h>
#include <NetworkInterfaceMonitor.h>
#include <SetupRequestCycle.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <UtilitySearch.h>
#include <ViscaOipControl.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>
#include <vector>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
const QString Local = QStringLiteral("10.88.1.1");
const QString Camera = QStringLiteral("10.88.1.2");
// Where the import's camera was before: nothing there answers either.
const QString Before = QStringLiteral("10.88.1.3");
const QString Mac = QStringLiteral("00:11:22:88:01:02");
const QString PowerInquiry = QStringLiteral("81 09 04 00 ff");
constexpr int Long = 3600 * 1000;
constexpr int WaitMs = 20000;

// Every text a tile's state label showed: read when it is painted.
class ShownTexts : public QObject
{
public:
    explicit ShownTexts(QLabel *label) : label(label) { label->installEventFilter(this); }
    QStringList texts;
    QString joined() const { return texts.join(QStringLiteral(" | ")); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == label && event->type() == QEvent::Paint && label->isVisible() &&
            (texts.isEmpty() || texts.last() != label->text()))
            texts << label->text();
        return false;
    }

private:
    QLabel *label;
};

// Answers the windows of an add or an import: the import's confirmation
// (Import), its conflict question (Replace) and every message box (OK).
class ModalAnswerer : public QObject
{
public:
    ModalAnswerer()
    {
        connect(&timer, &QTimer::timeout, this, [this] { tick(); });
        timer.start(5);
    }
    int conflicts = 0;

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<DialogShowMessage *>(modal)) {
            box->done(1);
        } else if (auto *confirm = qobject_cast<DialogImport *>(modal)) {
            answerOnce(confirm, [](QWidget *w) { static_cast<DialogImport *>(w)->importButton()->click(); });
        } else if (auto *question = qobject_cast<DialogImportConfiguration *>(modal)) {
            answerOnce(question, [this](QWidget *w) {
                auto *q = static_cast<DialogImportConfiguration *>(w);
                ++conflicts;
                q->replaceButton()->click();
                q->okButton()->click();
            });
        }
    }
    // Later, so that a box the answer opens finds this timer free.
    void answerOnce(QWidget *window, std::function<void(QWidget *)> answer)
    {
        if (window->property("answered").toBool())
            return;
        window->setProperty("answered", true);
        QPointer<QWidget> guard(window);
        QTimer::singleShot(0, this, [guard, answer] {
            if (guard)
                answer(guard);
        });
    }

    QTimer timer;
};
} // namespace

class TstMainPageNewAddress : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    std::unique_ptr<NetnsCamera> camera;
    ViscaOipControl *control = nullptr;
    QTemporaryDir dir;

    // The grid's tile showing did, and its state label; null while there is none.
    QLabel *stateOf(int did) const
    {
        const auto &form = rig.view()->viewForm();
        for (int k = 0; k < form.fourCameraLabels.size(); ++k) {
            const CameraItem *item = form.fourCameraLabels.at(k)->cameraItem();
            if (item && item->device.did == did)
                return form.fourStateLabels.value(k);
        }
        return nullptr;
    }

    // Whether the silent camera was asked for its power since its log was cleared.
    bool askedForPower()
    {
        for (const NetnsCamera::Datagram &d : camera->waitLog(1000, 100)) {
            if (QString::fromLatin1(d.bytes.mid(8).toHex(' ')) == PowerInquiry)
                return true;
        }
        return false;
    }

    // The tile of did says "Connecting..." while the camera is not asked and
    // after it was, as long as no check has run since; the cycle after the
    // inquiry makes it "Off". It never said "Off" before.
    void waitsUntilAskedThenOff(int did, ShownTexts &shown)
    {
        QLabel *state = stateOf(did);
        QVERIFY(state);
        QCOMPARE(state->text(), QStringLiteral("Connecting..."));
        QVERIFY2(waitFor([&] { return askedForPower(); }, WaitMs), "the camera was never asked");
        QTest::qWait(50);
        QCOMPARE(state->text(), QStringLiteral("Connecting..."));
        QVERIFY2(!shown.texts.contains(QStringLiteral("Off")), qPrintable(shown.joined()));
        rig.page()->deviceMonitor()->sendCheckingOnlineCmd(true);
        QVERIFY2(waitFor([&] { return state->text() == QLatin1String("Off"); }, WaitMs),
                 qPrintable(shown.joined()));
    }

    DialogMainPage *openPage()
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = Long;
        intervals.refreshMs = Long;
        intervals.hostLookupMs = Long;
        intervals.hostLookupDelayMs = Long;
        DeviceMonitor::setIntervals(intervals);
        DialogMainPage *page = rig.openPage(1080);
        if (!page)
            return nullptr;
        page->show();
        return QTest::qWaitForWindowExposed(page) ? page : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        NetworkInterfaceMonitor::setPollInterval(20);
        UtilitySearch::setSendInterval(Long);
        DeviceMonitor::setHostResolver(
            [](const QString &, QObject *, std::function<void(const QHostInfo &)>) { return 0x7fff0000; });
        camera = std::make_unique<NetnsCamera>();
        QVERIFY2(camera->start(), qPrintable(camera->error()));
        QVERIFY(camera->addLink(QStringLiteral("vk7a"), QStringLiteral("vk7b"), Local + QStringLiteral("/24"),
                                Camera + QStringLiteral("/24")));
        QVERIFY2(camera->bind(Camera), qPrintable(camera->error()));
        QVERIFY(camera->set(QStringLiteral("silent"), 1));
        // The page's VISCA transport talks from the link's address.
        control = ViscaOipControl::acquire();
        QVERIFY(QTest::qWaitFor([this] { return !control->getBindStateList().isEmpty(); }, WaitMs));
    }

    void cleanupTestCase()
    {
        rig.close();
        DeviceMonitor::setIntervals({});
        if (control)
            ViscaOipControl::release();
        camera.reset();
    }

    void init()
    {
        rig.close();
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        QVERIFY(camera->clearLog());
    }

    // Setup → Device → Add with the camera's address, Save: its tile waits.
    void cameraAddedThroughSetup()
    {
        QVERIFY(openPage());
        ModalAnswerer answerer;
        // Every grid tile's texts from before the camera has one.
        std::vector<std::unique_ptr<ShownTexts>> tiles;
        for (QLabel *label : rig.view()->viewForm().fourStateLabels)
            tiles.push_back(std::make_unique<ShownTexts>(label));
        StackedWidgetSetup *setup = rig.setup();
        auto *dialog = new DialogModifyDevice(setup->getGroupList(), setup);
        QPointer<QDialog> holder;
        QTimer::singleShot(0, dialog, [dialog] {
            const auto field = [dialog](const char *name) {
                return dialog->findChild<QLineEdit *>(QLatin1String(name));
            };
            field("lineEditCameraName")->setText(QStringLiteral("Silent"));
            field("lineEditCameraIP")->setText(Camera);
            field("lineEditLoginAccount")->setText(QStringLiteral("admin"));
            field("lineEditCameraPassword")->setText(QStringLiteral("pw"));
            dialog->saveDevice();
            // Refused, it would stay open.
            if (dialog->isVisible())
                dialog->pressCancel();
        });
        SetupRequestCycle::runDialog(setup, dialog, holder, &DialogModifyDevice::requestDeviceChange, 1,
                                     &DialogModifyDevice::receiveDeviceChangeResult);
        int did = 0;
        for (const PTZDevice &device : rig.model().model()->getPTZDeviceList()) {
            if (device.cameraIP == Camera)
                did = device.did;
        }
        QVERIFY(did > 0);
        QVERIFY2(waitFor([&] { return stateOf(did) != nullptr; }, WaitMs), "no tile for the camera");
        const int k = rig.view()->viewForm().fourStateLabels.indexOf(stateOf(did));
        QVERIFY(k >= 0 && k < int(tiles.size()));
        waitsUntilAskedThenOff(did, *tiles.at(size_t(k)));
    }

    // A camera known to be on and authorised at another address; an import
    // names it (by its MAC) at the silent camera's address, Replace: it is not
    // taken for on there, its tile waits.
    void cameraMovedByAnImport()
    {
        DeviceSpec spec;
        spec.name = QStringLiteral("Moving");
        spec.ip = Before;
        spec.mac = Mac;
        DeviceSet devices;
        const int did = devices.add(rig.model().model(), spec);
        QVERIFY(did > 0);
        DialogMainPage *page = openPage();
        QVERIFY(page);
        devices.applyAll(rig.model().model(), page);
        QVERIFY2(waitFor([&] { return stateOf(did) != nullptr; }, WaitMs), "no tile for the camera");

        const QString path = dir.filePath(QStringLiteral("moved.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("Moving|%1|%2|80|admin|admin|remark|%3|1.0.0|%4\r\n")
                       .arg(Camera, Mac, spec.model)
                       .arg(did)
                       .toUtf8());
        file.close();
        DeviceListTransfer *transfer = DeviceListTransfer::of(rig.setup());
        transfer->setReplyTimeout(WaitMs);
        transfer->setFileChooser(
            [path](QWidget *, const QString &, const QString &, const QString &) { return path; });
        ModalAnswerer answerer;
        ShownTexts shown(stateOf(did));
        QMetaObject::invokeMethod(rig.setup(), "importDevice", Qt::DirectConnection);
        QCOMPARE(answerer.conflicts, 1);
        const PTZDevice moved = stored(rig.model().model(), did);
        QCOMPARE(moved.cameraIP, Camera);
        QCOMPARE(moved.status, 0);
        QCOMPARE(moved.getAuthStatus(), int(DEVICE_AUTH_UNKNOW));
        waitsUntilAskedThenOff(did, shown);
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageNewAddress test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagenewaddress.moc"
