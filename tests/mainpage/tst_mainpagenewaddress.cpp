// A camera the main page comes to know at an address it was not known at,
// seen on the live view and in the setup area's device list: one added
// through Setup → Device → Add (the real device dialog), one that an
// import of the device list moves to another address (the real import,
// Replace) from an address where it answered, and one that an import with
// "Delete All and Import" makes again at an address already known to be
// silent. None is known to be on at its new address, and the camera there
// never answers. Its tile and its row say "Connecting..." until the offline
// rule marks it off, as it marks off a camera that stops answering: at the
// fifth evaluation in a row that found no reply. Then both say "Off".
//
//   test namespace             camera namespaces
//   10.88.1.1/24 vk7a -------- vk7b 10.88.1.2   VISCA, silent
//   10.88.2.1/24 vk8a -------- vk8b 10.88.2.2   VISCA, answers (the import's old address)
//
// The online check runs every few milliseconds; what each of its cycles
// leaves on screen is read at the end of that cycle, beside the rule's count
// of unanswered evaluations, so the wait is seen as counted, not as a time.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"

#include <ImportByMouse.h>

#include <CameraItem.h>
#include <CameraLabel.h>
#include <DataHandler.h>
#include <DeviceListTransfer.h>
#include <DeviceMonitor.h>
#include <DeviceTableRows.h>
#include <DialogImport.h>
#include <DialogImportConfiguration.h>
#include <DialogModifyDevice.h>
#include <DialogShowMessage.h>
#include <NetnsCamera.h>
#include <NetworkInterfaceMonitor.h>
#include <SetupDevicePage.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <UtilitySearch.h>
#include <ViscaOipControl.h>

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
const QString Local = QStringLiteral("10.88.1.1");
const QString Camera = QStringLiteral("10.88.1.2");
// Where the import's camera was before: a camera that answers.
const QString Before = QStringLiteral("10.88.2.2");
const QString Mac = QStringLiteral("00:11:22:88:01:02");
constexpr int Long = 3600 * 1000;
constexpr int CycleMs = 40;
// Long enough that an import's delete and its add at one address fall
// between two cycles, as they do at the program's 5 s.
constexpr int ImportCycleMs = 1000;
constexpr int WaitMs = 20000;
// The offline rule: the evaluation that marks a silent camera off.
constexpr int OfflineEvaluation = 5;
const QString Connecting = QStringLiteral("Connecting...");
const QString Off = QStringLiteral("Off");
const QString NoTile = QStringLiteral("<no tile>");

// What one cycle of the online check left: the offline rule's count for the
// camera's address, its tile's text and its device-list row's status.
struct Cycle
{
    int did = 0;
    int evaluations = -1;
    QString tile;
    QString row;
    QString text() const
    {
        return QStringLiteral("%1: tile \"%2\", list \"%3\"").arg(evaluations).arg(tile, row);
    }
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
    std::unique_ptr<NetnsCamera> answering;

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

    // The status the setup area's device list shows for did; empty while it has no row.
    QString rowStatusOf(int did) const
    {
        QTableWidget *table = rig.setup()->devicePage()->deviceTable();
        const DeviceList rows = rig.setup()->devicePage()->shownDeviceList();
        for (int row = 0; table && row < rows.size() && row < table->rowCount(); ++row) {
            if (rows.at(row).did == did)
                return table->item(row, DeviceTableRows::ColumnStatus)
                           ? table->item(row, DeviceTableRows::ColumnStatus)->text()
                           : QString();
        }
        return QString();
    }

    // What the cycle that just ended left for the device at address (none there yet: evaluations -1).
    Cycle cycleAt(const QString &address)
    {
        Cycle cycle;
        int did = 0;
        for (const PTZDevice &device : rig.page()->getDeviceList()) {
            if (device.cameraIP == address)
                did = device.did;
        }
        if (did == 0)
            return cycle;
        cycle.did = did;
        cycle.evaluations = rig.page()->deviceMonitor()->unansweredEvaluations(address);
        QLabel *state = stateOf(did);
        cycle.tile = state ? state->text() : NoTile;
        cycle.row = rowStatusOf(did);
        return cycle;
    }

    // Runs until a cycle has met done and two more cycles have ended.
    static bool twoCyclesAfter(const QList<Cycle> &cycles, const std::function<bool(const Cycle &)> &done)
    {
        return waitFor(
            [&] {
                int after = -1;
                for (const Cycle &cycle : cycles) {
                    if (after >= 0)
                        ++after;
                    else if (done(cycle))
                        after = 0;
                }
                return after >= 2;
            },
            WaitMs);
    }
    static bool untilMarkedOff(const QList<Cycle> &cycles)
    {
        return twoCyclesAfter(cycles,
                              [](const Cycle &cycle) { return cycle.evaluations >= OfflineEvaluation; });
    }

    // Setup → Device (the page shown), Add, the camera's fields, Save; its did.
    int addThroughSetup(const QString &name, const QString &address)
    {
        if (!rig.clickLabel("labelSetupBtn") || !rig.clickLabel("labelDeviceBtn") ||
            !QTest::qWaitFor([this] { return rig.setup()->devicePage()->deviceTable() != nullptr; }))
            return 0;
        ModalAnswerer answerer;
        // The device dialog that Add opens: the camera's fields, then Save.
        QTimer filler;
        connect(&filler, &QTimer::timeout, this, [name, address] {
            auto *dialog = qobject_cast<DialogModifyDevice *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->property("filled").toBool())
                return;
            dialog->setProperty("filled", true);
            const auto field = [dialog](const char *name) {
                return dialog->findChild<QLineEdit *>(QLatin1String(name));
            };
            field("lineEditCameraName")->setText(name);
            field("lineEditCameraIP")->setText(address);
            field("lineEditLoginAccount")->setText(QStringLiteral("admin"));
            field("lineEditCameraPassword")->setText(QStringLiteral("pw"));
            dialog->saveDevice();
            // Refused, it would stay open.
            if (dialog->isVisible())
                dialog->pressCancel();
        });
        filler.start(5);
        auto *add = rig.setup()->findChild<QToolButton *>(QStringLiteral("toolButtonAddDevice"));
        if (!add || !add->isVisible() || !add->isEnabled())
            return 0;
        QTest::mouseClick(add, Qt::LeftButton);
        filler.stop();
        for (const PTZDevice &device : rig.model().model()->getPTZDeviceList()) {
            if (device.cameraIP == address)
                return device.did;
        }
        return 0;
    }

    // The camera's tile and row wait as "Connecting..." through the fourth
    // unanswered evaluation at its new address; the fifth marks it off and
    // both say "Off" from then on.
    void waitsUntilTheOfflineRule(int did, const QList<Cycle> &cycles)
    {
        QStringList seen;
        for (const Cycle &cycle : cycles)
            seen << cycle.text();
        const QString all = seen.join(QStringLiteral("; "));
        QList<int> counted;
        for (const Cycle &cycle : cycles) {
            if (cycle.evaluations < 0)
                continue;
            counted << cycle.evaluations;
            const QString expected = cycle.evaluations < OfflineEvaluation ? Connecting : Off;
            // The tile and the row come with the page's notice of the new
            // device, which a cycle may precede; the rule's last counts find them.
            const bool early = cycle.evaluations < OfflineEvaluation - 1;
            const bool tileRight = cycle.tile == expected || (early && cycle.tile == NoTile);
            const bool rowRight = cycle.row == expected || (early && cycle.row.isEmpty());
            QVERIFY2(tileRight && rowRight,
                     qPrintable(QStringLiteral("after %1 unanswered evaluations (did %2): %3")
                                    .arg(cycle.evaluations)
                                    .arg(did)
                                    .arg(all)));
        }
        // Each count of the rule was seen, the fourth still waiting, the fifth off.
        for (int n = 1; n <= OfflineEvaluation; ++n)
            QVERIFY2(counted.contains(n), qPrintable(QStringLiteral("no cycle with %1: %2").arg(n).arg(all)));
        QVERIFY(logs.contains(
            QStringLiteral("device no response, try fail count over (5) times, did=[%1]").arg(did)));
    }

    DialogMainPage *openPage(int cycleMs = CycleMs)
    {
        DeviceMonitor::Intervals intervals;
        intervals.onlineCheckMs = cycleMs;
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
        answering = std::make_unique<NetnsCamera>();
        QVERIFY2(answering->start(), qPrintable(answering->error()));
        QVERIFY(answering->addLink(QStringLiteral("vk8a"), QStringLiteral("vk8b"),
                                   QStringLiteral("10.88.2.1/24"), Before + QStringLiteral("/24")));
        QVERIFY2(answering->bind(Before), qPrintable(answering->error()));
        // The page's VISCA transport talks from the links' addresses.
        control = ViscaOipControl::acquire();
        QVERIFY(QTest::qWaitFor([this] { return control->getBindStateList().size() >= 2; }, WaitMs));
    }

    void cleanupTestCase()
    {
        rig.close();
        DeviceMonitor::setIntervals({});
        if (control)
            ViscaOipControl::release();
        camera.reset();
        answering.reset();
    }

    void init()
    {
        rig.close();
        QVERIFY(rig.openModel(0));
        QVERIFY(rig.logIn());
        QVERIFY(camera->clearLog());
    }

    // Setup → Device → Add with the camera's address, Save: its tile and its
    // row wait until the offline rule marks it off.
    void cameraAddedThroughSetup()
    {
        QVERIFY(openPage());
        QList<Cycle> cycles;
        QObject listening;
        connect(rig.page()->deviceMonitor(), &DeviceMonitor::onlineCheckCycled, &listening,
                [&] { cycles << cycleAt(Camera); });
        const int did = addThroughSetup(QStringLiteral("Silent"), Camera);
        QVERIFY(did > 0);
        QVERIFY2(untilMarkedOff(cycles), "the camera was never marked off");
        waitsUntilTheOfflineRule(did, cycles);
    }

    // The same with a camera that answers: it is never shown off, and its
    // row says "On" once it has answered. Read at the end of each cycle and
    // as each answer has been taken in, before the notice of its new state
    // reaches the view.
    void cameraAddedThatAnswers()
    {
        QVERIFY(openPage());
        QList<Cycle> cycles;
        QList<Cycle> answers;
        QObject listening;
        connect(rig.page()->deviceMonitor(), &DeviceMonitor::onlineCheckCycled, &listening,
                [&] { cycles << cycleAt(Before); });
        // Connected after the page's monitor, so called after it.
        connect(control, &ViscaOipControl::viscaOipControlInquiryPowerStatusReply, &listening,
                [&](const QString &ip, int) {
                    if (ip == Before)
                        answers << cycleAt(Before);
                });
        const int did = addThroughSetup(QStringLiteral("Answering"), Before);
        QVERIFY(did > 0);
        QVERIFY2(twoCyclesAfter(cycles, [](const Cycle &cycle) { return cycle.row == QLatin1String("On"); }),
                 "its row never said On");
        QVERIFY2(std::any_of(answers.cbegin(), answers.cend(),
                             [](const Cycle &answer) { return answer.evaluations >= 0; }),
                 "no answer after the add");
        for (const Cycle &cycle : cycles)
            QVERIFY2(cycle.tile != Off && cycle.row != Off && cycle.evaluations < OfflineEvaluation,
                     qPrintable(QStringLiteral("after a cycle: ") + cycle.text()));
        for (const Cycle &answer : answers)
            QVERIFY2(answer.tile != Off && answer.row != Off && answer.evaluations < OfflineEvaluation,
                     qPrintable(QStringLiteral("at an answer: ") + answer.text()));
    }

    // A camera on and authorised at another address, where it answers; an
    // import names it (by its MAC) at the silent camera's address, Replace:
    // it is not taken for on there, its tile and row wait until the offline
    // rule marks it off.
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
        // The import is the setup area's: Setup → Device shows its list.
        QVERIFY(rig.clickLabel("labelSetupBtn"));
        QVERIFY(rig.clickLabel("labelDeviceBtn"));
        QTRY_VERIFY(rig.setup()->devicePage()->deviceTable());
        devices.applyAll(rig.model().model(), page);
        QVERIFY2(waitFor([&] { return stateOf(did) != nullptr; }, WaitMs), "no tile for the camera");
        PTZDevice cached;
        QVERIFY(page->getDevice(did, cached));
        QCOMPARE(cached.status, 1);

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
        QList<Cycle> cycles;
        QObject listening;
        connect(page->deviceMonitor(), &DeviceMonitor::onlineCheckCycled, &listening,
                [&] { cycles << cycleAt(Camera); });
        ModalAnswerer answerer;
        QMetaObject::invokeMethod(rig.setup(), "importDevice", Qt::DirectConnection);
        QCOMPARE(answerer.conflicts, 1);
        const PTZDevice moved = stored(rig.model().model(), did);
        QCOMPARE(moved.cameraIP, Camera);
        QCOMPARE(moved.status, 0);
        QCOMPARE(moved.getAuthStatus(), int(DEVICE_AUTH_UNKNOW));
        QVERIFY2(untilMarkedOff(cycles), "the camera was never marked off");
        waitsUntilTheOfflineRule(did, cycles);
    }

    // A camera at the silent address, off by the offline rule (its fifth
    // unanswered evaluation); the operator imports a file that names a
    // camera at that address with "Delete All and Import" (Setup → Device →
    // Import, the file typed into the chooser, the box clicked). The old
    // camera goes and the new one is made at once: its tile and row wait
    // through its own four unanswered evaluations, as a camera added through
    // Setup does, not marked off at once for the silence counted of the one
    // deleted.
    void cameraMadeAgainByDeleteAllImport()
    {
        DeviceSpec spec;
        spec.name = QStringLiteral("Deleted");
        spec.ip = Camera;
        spec.mac = Mac;
        DeviceSet devices;
        const int oldDid = devices.add(rig.model().model(), spec);
        QVERIFY(oldDid > 0);
        DialogMainPage *page = openPage(ImportCycleMs);
        QVERIFY(page);
        QVERIFY(rig.clickLabel("labelSetupBtn"));
        QVERIFY(rig.clickLabel("labelDeviceBtn"));
        QTRY_VERIFY(rig.setup()->devicePage()->deviceTable());
        devices.applyAll(rig.model().model(), page);
        QVERIFY2(waitFor(
                     [&] {
                         return page->deviceMonitor()->unansweredEvaluations(Camera) >= OfflineEvaluation &&
                                rowStatusOf(oldDid) == Off;
                     },
                     WaitMs),
                 "the camera there was never marked off");

        const QString path = dir.filePath(QStringLiteral("again.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("Again|%1|00:11:22:88:01:03|80|admin|admin|remark|%2|1.0.0|%3\r\n")
                       .arg(Camera, spec.model)
                       .arg(oldDid)
                       .toUtf8());
        file.close();
        DeviceListTransfer::of(rig.setup())->setReplyTimeout(WaitMs);
        // The cycles of the camera made by the import (not of the one deleted).
        QList<Cycle> cycles;
        QObject listening;
        connect(page->deviceMonitor(), &DeviceMonitor::onlineCheckCycled, &listening, [&] {
            const Cycle cycle = cycleAt(Camera);
            if (cycle.did != oldDid)
                cycles << cycle;
        });
        auto *import = rig.setup()->findChild<QToolButton *>(QStringLiteral("toolButtonImport"));
        QVERIFY(import && import->isVisible() && import->isEnabled());
        ImportByMouse operatorHand(path);
        ImportByMouse::clickButton(import);
        QCOMPARE(operatorHand.choosers, 1);
        QCOMPARE(operatorHand.confirmations, 1);
        QVERIFY2(operatorHand.boxes.size() == 2 && operatorHand.boxes.last().startsWith("Import|"),
                 qPrintable(operatorHand.boxes.join(QStringLiteral("\n---\n"))));
        const DeviceList stored = rig.model().model()->getPTZDeviceList();
        QCOMPARE(stored.size(), 1);
        const int did = stored.first().did;
        QVERIFY(did > oldDid);
        QCOMPARE(stored.first().cameraIP, Camera);
        QVERIFY2(untilMarkedOff(cycles), "the camera made again was never marked off");
        waitsUntilTheOfflineRule(did, cycles);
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
