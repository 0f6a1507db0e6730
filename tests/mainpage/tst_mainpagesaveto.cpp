// "Save to" of the preset panel as the operator works it: the field taken by a
// click or Tab, typed digits, Return, the Save button and changes of camera
// (also by a click on another camera's tile), through the real page and the
// real keyboard and mouse routing, against three simulated VISCA cameras in
// network namespaces of their own. Which preset each camera is told to store,
// row by row, and what the field shows.
#include "MainPageTestKit.h"

#include <CameraItem.h>
#include <CameraLabel.h>
#include <DialogShowMessage.h>
#include <NetnsCamera.h>
#include <NetworkInterfaceMonitor.h>
#include <PtzControlPanel.h>
#include <StackedWidgetView.h>
#include <ViscaOipControl.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

namespace {
const QString CamIpA = QStringLiteral("10.77.47.2");
const QString CamIpB = QStringLiteral("10.77.48.2");
// The fourth tile's camera: no row stores a number on it.
const QString CamIpC = QStringLiteral("10.77.49.2");
constexpr int TileC = 3;
// The device monitoring's power check and the selection's inquiries may come
// at any time: only preset stores count here.
const QString SetPrefix = QStringLiteral("81 01 04 3f 01 ");

QString store(int preset)
{
    return SetPrefix + QString::fromLatin1(QByteArray(1, char(preset)).toHex()) + QStringLiteral(" ff");
}

// Reads and closes every message box the page shows while it lives.
class MessageWatcher : public QObject
{
public:
    MessageWatcher()
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<DialogShowMessage *>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto *text = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
            texts << (text ? text->text() : QString());
            box->done(DialogShowMessage::ResultOk);
        });
        timer.start(10);
    }
    QStringList texts;

private:
    QTimer timer;
};
} // namespace

class TstMainPageSaveTo : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<NetnsCamera> cameraA;
    std::unique_ptr<NetnsCamera> cameraB;
    std::unique_ptr<NetnsCamera> cameraC;
    ViscaOipControl *control = nullptr;
    PageRig rig;
    DialogMainPage *page = nullptr;

    QLineEdit *field() const { return rig.widget<QLineEdit>("lineEditSavePreset"); }
    QPushButton *saveButton() const { return rig.widget<QPushButton>("btnSavePreset"); }
    CameraItem *tileCamera(int k) const
    {
        const QList<CameraItem *> items = rig.view()->cameraItems();
        return k < items.size() ? items.at(k) : nullptr;
    }
    void select(CameraItem *item)
    {
        rig.view()->selectCameraLabel(item);
        QTRY_COMPARE(page->ptzPanel()->selectedCamera(), item);
    }
    // The grid tile that shows item.
    CameraLabel *tileOf(const CameraItem *item) const
    {
        for (CameraLabel *label : rig.view()->viewForm().fourCameraLabels) {
            if (label->cameraItem() == item)
                return label;
        }
        return nullptr;
    }
    NetnsCamera *simulated(int k) const
    {
        return k == 0 ? cameraA.get() : k == 1 ? cameraB.get() : cameraC.get();
    }
    // The preset stores camera k logged until the marker; its log is cleared.
    // Selects camera k to send the marker.
    QStringList storesUntilMarker(int k)
    {
        NetnsCamera *camera = simulated(k);
        select(tileCamera(k));
        return MainPageTestKit::viscaUntilMarker(page, camera)
            .filter(QRegularExpression(QStringLiteral("^") + SetPrefix));
    }
    // One operator step on the page, sent where the keyboard or mouse sends it.
    void step(const QString &what)
    {
        const QString verb = what.section(QLatin1Char(' '), 0, 0);
        const QString arg = what.section(QLatin1Char(' '), 1);
        // A closed message box leaves no active window here; a window manager
        // gives the activation back to the page.
        if (!QApplication::activeWindow()) {
            page->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(page));
        }
        QWidget *focus = QApplication::focusWidget();
        if (verb == QLatin1String("click")) {
            QTest::mouseClick(field(), Qt::LeftButton, Qt::NoModifier, field()->rect().center());
            QTRY_VERIFY(field()->hasFocus());
        } else if (verb == QLatin1String("tab")) {
            // Tab along the page's focus chain until the field has the focus.
            for (int i = 0; i < 200 && !field()->hasFocus(); ++i)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : page,
                                Qt::Key_Tab);
            QVERIFY(field()->hasFocus());
        } else if (verb == QLatin1String("type")) {
            QVERIFY(focus);
            QTest::keyClicks(focus, arg);
        } else if (verb == QLatin1String("return")) {
            QVERIFY(focus);
            QTest::keyClick(focus, Qt::Key_Return);
        } else if (verb == QLatin1String("backspace")) {
            QVERIFY(focus);
            QTest::keyClick(focus, Qt::Key_Backspace);
        } else if (verb == QLatin1String("leave")) {
            // Tab out of the field, to the next control of the focus chain.
            QVERIFY(field()->hasFocus());
            QTest::keyClick(field(), Qt::Key_Tab);
            QTRY_VERIFY(!field()->hasFocus());
        } else if (verb == QLatin1String("save")) {
            // The box that confirms the save is closed by the watcher.
            QTest::mouseClick(saveButton(), Qt::LeftButton);
        } else if (verb == QLatin1String("select")) {
            select(tileCamera(arg.toInt()));
        } else if (verb == QLatin1String("tile")) {
            // A click on the camera's tile, straight from the camera selected.
            CameraItem *item = tileCamera(arg.toInt());
            CameraLabel *tile = tileOf(item);
            QVERIFY(tile);
            QVERIFY(page->ptzPanel()->selectedCamera() != item);
            QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
            QTRY_COMPARE(page->ptzPanel()->selectedCamera(), item);
        } else {
            QFAIL(qPrintable(what));
        }
    }

private slots:
    void initTestCase()
    {
        NetworkInterfaceMonitor::setPollInterval(20);
        cameraA = std::make_unique<NetnsCamera>();
        QVERIFY2(cameraA->start(), qPrintable(cameraA->error()));
        QVERIFY(cameraA->addLink(QStringLiteral("vs1a"), QStringLiteral("vs1b"), QStringLiteral("10.77.47.1/24"),
                                 CamIpA + QStringLiteral("/24")));
        QVERIFY2(cameraA->bind(CamIpA), qPrintable(cameraA->error()));
        cameraB = std::make_unique<NetnsCamera>();
        QVERIFY2(cameraB->start(), qPrintable(cameraB->error()));
        QVERIFY(cameraB->addLink(QStringLiteral("vs2a"), QStringLiteral("vs2b"), QStringLiteral("10.77.48.1/24"),
                                 CamIpB + QStringLiteral("/24")));
        QVERIFY2(cameraB->bind(CamIpB), qPrintable(cameraB->error()));
        cameraC = std::make_unique<NetnsCamera>();
        QVERIFY2(cameraC->start(), qPrintable(cameraC->error()));
        QVERIFY(cameraC->addLink(QStringLiteral("vs3a"), QStringLiteral("vs3b"),
                                 QStringLiteral("10.77.49.1/24"), CamIpC + QStringLiteral("/24")));
        QVERIFY2(cameraC->bind(CamIpC), qPrintable(cameraC->error()));
        control = ViscaOipControl::acquire();
        QVERIFY(QTest::qWaitFor([this] { return control->getBindStateList().size() >= 3; }, 10000));
        QVERIFY(rig.openModel(4));
        QVERIFY(rig.logIn());
        page = rig.openPage(1080);
        page->show();
        QVERIFY(QTest::qWaitForWindowActive(page));
        QVERIFY(tileCamera(0) && tileCamera(1) && tileCamera(TileC));
        tileCamera(0)->device.cameraIP = CamIpA;
        tileCamera(1)->device.cameraIP = CamIpB;
        tileCamera(TileC)->device.cameraIP = CamIpC;
    }
    void cleanupTestCase()
    {
        rig.closePage();
        page = nullptr;
        rig.close();
        if (control)
            ViscaOipControl::release();
        cameraA.reset();
        cameraB.reset();
        cameraC.reset();
    }
    void init()
    {
        if (!QApplication::activeWindow()) {
            page->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(page));
        }
        select(tileCamera(0));
        rig.view()->setFocus();
        QTRY_VERIFY(!field()->hasFocus());
        QVERIFY(cameraA->clearLog());
        QVERIFY(cameraB->clearLog());
        QVERIFY(cameraC->clearLog());
        capture.clear();
    }

    // What is typed replaces the number shown, however the field took the
    // focus; each camera is told to store exactly the number typed for it,
    // never one typed for another camera; the cap at 255 stays.
    void keySequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");      // the field at the end
        QTest::addColumn<QList<int>>("storedA"); // the presets the first camera was told to store
        QTest::addColumn<QList<int>>("storedB"); // the same for the second camera
        QTest::addColumn<QList<int>>("storedC"); // the same for the fourth tile's camera
        const auto row = [](const char *name, const QString &steps, const char *shown,
                            const QList<int> &storedA, const QList<int> &storedB,
                            const QList<int> &storedC = {}) {
            QTest::newRow(name) << steps.split(QLatin1Char(',')) << QString::fromLatin1(shown) << storedA
                                << storedB << storedC;
        };
        row("click, type 7, save, click, type 8", "click,type 7,save,click,type 8,save", "8", {7, 8}, {});
        row("typed after 78 is not capped to 255", "click,type 78,save,click,type 9,save", "9", {78, 9}, {});
        row("tab, type", "click,type 7,save,tab,type 8,save", "8", {7, 8}, {});
        row("a second click after Return", "click,type 12,return,save,click,type 3,return,save", "3", {12, 3},
            {});
        row("a second click in the field", "click,type 5,click,type 6,save", "6", {6}, {});
        row("300 capped to 255", "click,type 300,return,save", "255", {255}, {});
        row("another camera", "click,type 4,save,select 1,click,type 6,save", "6", {4}, {6});
        row("another camera, Return", "click,type 5,save,select 1,click,type 9,return,save", "9", {5}, {9});
        row("another camera, tab", "click,type 21,save,select 1,tab,type 2,save", "2", {21}, {2});
        // Straight from one camera's tile to another's, the selection never
        // empty in between: the number saved on the first is not offered.
        row("a click on the tile of a camera with nothing saved", "click,type 17,save,tile 3", "", {17}, {});
        row("and back to the camera saved on", "click,type 18,save,tile 3,tile 0", "18", {18}, {});
    }
    void keySequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QList<int>, storedA);
        QFETCH(QList<int>, storedB);
        QFETCH(QList<int>, storedC);
        MessageWatcher messages;
        for (const QString &s : steps) {
            step(s);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(field()->text(), shown);
        QStringList expectedTexts;
        for (int preset : storedA + storedB + storedC)
            expectedTexts << QStringLiteral("Preset %1 saved.").arg(preset);
        QTRY_COMPARE(messages.texts.size(), expectedTexts.size());
        QCOMPARE(messages.texts, expectedTexts);
        QStringList expectedA;
        for (int preset : storedA)
            expectedA << store(preset);
        QStringList expectedB;
        for (int preset : storedB)
            expectedB << store(preset);
        QStringList expectedC;
        for (int preset : storedC)
            expectedC << store(preset);
        QCOMPARE(storesUntilMarker(0), expectedA);
        QCOMPARE(storesUntilMarker(1), expectedB);
        QCOMPARE(storesUntilMarker(TileC), expectedC);
    }

    // Leaving the empty field (Tab, Return), or emptying it, writes no number
    // the operator did not type: the field stays empty, Save says so and
    // the camera is told to store nothing (not preset 0).
    void leavingTheFieldWritesNoNumber_data()
    {
        QTest::addColumn<QStringList>("steps");
        const auto row = [](const char *name, const QString &steps) {
            QTest::newRow(name) << steps.split(QLatin1Char(','));
        };
        row("click into the empty field, Tab", "select 3,click,leave,save");
        row("Tab into the empty field, Tab", "select 3,tab,leave,save");
        row("Return in the empty field", "select 3,click,return,save");
        row("a digit typed and erased, Tab", "select 3,click,type 7,backspace,leave,save");
        row("letters typed, Tab", "select 3,click,type ab,leave,save");
    }
    void leavingTheFieldWritesNoNumber()
    {
        QFETCH(QStringList, steps);
        MessageWatcher messages;
        for (const QString &s : steps) {
            step(s);
            if (QTest::currentTestFailed())
                return;
        }
        const QStringList stored = storesUntilMarker(TileC);
        QVERIFY2(stored.isEmpty(),
                 qPrintable(QStringLiteral("told to store: ") + stored.join(QStringLiteral(" | "))));
        QTRY_COMPARE(messages.texts, QStringList{QStringLiteral("No preset num")});
        QCOMPARE(field()->text(), QString());
        QCOMPARE(storesUntilMarker(0), QStringList());
    }

    // Each camera shows the number last saved on it, an empty field when none
    // was; a number typed but not saved goes with the change of camera.
    void numberPerCamera()
    {
        MessageWatcher messages;
        CameraItem *third = tileCamera(2);
        QVERIFY(third);
        select(third);
        QCOMPARE(field()->text(), QString());
        for (const QString &s : {QStringLiteral("click"), QStringLiteral("type 40"), QStringLiteral("save"),
                                 QStringLiteral("click"), QStringLiteral("type 41")})
            step(s);
        QCOMPARE(field()->text(), QStringLiteral("41"));
        select(tileCamera(0));
        QVERIFY(field()->text() != QStringLiteral("41") && field()->text() != QStringLiteral("40"));
        select(third);
        QCOMPARE(field()->text(), QStringLiteral("40"));
        // No camera: no number; then the same one again: its number stays.
        page->ptzPanel()->setControlPanelCamera(false, nullptr);
        QCOMPARE(field()->text(), QString());
        select(third);
        QCOMPARE(field()->text(), QStringLiteral("40"));
        QTRY_COMPARE(messages.texts, QStringList{QStringLiteral("Preset 40 saved.")});
    }

    // The operator takes the selection off the camera whose number was
    // saved (a click on its tile): the greyed field shows no number, not
    // that camera's; selected again, the camera's number is back.
    void noCameraNoNumber()
    {
        MessageWatcher messages;
        CameraItem *second = tileCamera(1);
        QVERIFY(second);
        select(second);
        for (const QString &s : {QStringLiteral("click"), QStringLiteral("type 33"), QStringLiteral("save")})
            step(s);
        QTRY_COMPARE(messages.texts, QStringList{QStringLiteral("Preset 33 saved.")});
        QCOMPARE(field()->text(), QStringLiteral("33"));
        CameraLabel *tile = nullptr;
        for (CameraLabel *label : rig.view()->viewForm().fourCameraLabels) {
            if (label->cameraItem() == second)
                tile = label;
        }
        QVERIFY(tile);
        QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
        QTRY_VERIFY(!page->ptzPanel()->selectedCamera());
        QVERIFY(!field()->isEnabled());
        QCOMPARE(field()->text(), QString());
        select(second);
        QCOMPARE(field()->text(), QStringLiteral("33"));
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageSaveTo test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainpagesaveto.moc"
