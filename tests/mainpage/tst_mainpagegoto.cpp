// "Go to" of the preset panel as the operator works it: preset buttons, the
// field taken by a click or Tab, typed digits, Return and Space, through the
// real page and the real keyboard and mouse routing, against a simulated VISCA
// camera in a network namespace of its own. What the field shows, what the
// page says and which preset recalls reach the camera, row by row. Then the
// preset page and the "Go to" number of each camera after changes of camera.
#include "MainPageTestKit.h"

#include <CameraItem.h>
#include <CustomLineEditText.h>
#include <DialogShowMessage.h>
#include <NetnsCamera.h>
#include <NetworkInterfaceMonitor.h>
#include <PtzControlPanel.h>
#include <PtzPresetPanel.h>
#include <StackedWidgetView.h>
#include <TemplateUtil.h>
#include <ViscaOipControl.h>

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

namespace {
const QString CamIp = QStringLiteral("10.77.43.2");
// The device monitoring's power check and the selection's inquiries may come
// at any time: only preset recalls count here.
const QString RecallPrefix = QStringLiteral("81 01 04 3f 02 ");

QString recall(int preset)
{
    return RecallPrefix + QString::fromLatin1(QByteArray(1, char(preset)).toHex()) + QStringLiteral(" ff");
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

class TstMainPageGoTo : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<NetnsCamera> camera;
    ViscaOipControl *control = nullptr;
    PageRig rig;
    DialogMainPage *page = nullptr;

    CustomLineEditText *field() const { return rig.widget<CustomLineEditText>("lineEditPointNumber"); }
    // The preset button that shows this number on the current page.
    QPushButton *presetButton(int number) const
    {
        for (int n = 1; n <= 16; ++n) {
            auto *button =
                rig.widget<QPushButton>(QStringLiteral("btnPreset_%1").arg(n).toLatin1().constData());
            if (button && button->text() == QString::number(number))
                return button;
        }
        return nullptr;
    }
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
    // The preset recalls the camera logged until the marker; the log is cleared.
    QStringList recallsUntilMarker()
    {
        return MainPageTestKit::viscaUntilMarker(page, camera.get())
            .filter(QRegularExpression(QStringLiteral("^") + RecallPrefix));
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
        if (verb == QLatin1String("press")) {
            QPushButton *button = presetButton(arg.toInt());
            QVERIFY2(button, qPrintable(what));
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (verb == QLatin1String("click")) {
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
        } else if (verb == QLatin1String("space")) {
            QVERIFY(focus);
            QTest::keyClick(focus, Qt::Key_Space);
        } else {
            QFAIL(qPrintable(what));
        }
    }

private slots:
    void initTestCase()
    {
        NetworkInterfaceMonitor::setPollInterval(20);
        camera = std::make_unique<NetnsCamera>();
        QVERIFY2(camera->start(), qPrintable(camera->error()));
        QVERIFY(camera->addLink(QStringLiteral("vg1a"), QStringLiteral("vg1b"),
                                QStringLiteral("10.77.43.1/24"), CamIp + QStringLiteral("/24")));
        QVERIFY2(camera->bind(CamIp), qPrintable(camera->error()));
        control = ViscaOipControl::acquire();
        QVERIFY(QTest::qWaitFor([this] { return !control->getBindStateList().isEmpty(); }, 10000));
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
        // One page for every case: each starts from the first camera on
        // page 1 with an empty field that does not have the focus.
        page = rig.openPage(1080);
        page->show();
        QVERIFY(QTest::qWaitForWindowActive(page));
        // The first tile's camera answers VISCA in its namespace.
        QVERIFY(tileCamera(0) && tileCamera(1));
        tileCamera(0)->device.cameraIP = CamIp;
    }
    void cleanupTestCase()
    {
        rig.closePage();
        page = nullptr;
        rig.close();
        if (control)
            ViscaOipControl::release();
        camera.reset();
    }
    void init()
    {
        if (!QApplication::activeWindow()) {
            page->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(page));
        }
        select(tileCamera(0));
        page->ptzPanel()->presets()->showPresetPage(1);
        field()->clear();
        rig.view()->setFocus();
        QTRY_VERIFY(!field()->hasFocus());
        // Only preset recalls count: inquiries of the selection may still come.
        QVERIFY(camera->clearLog());
        capture.clear();
    }

    // What is typed replaces the number shown, however the field took the
    // focus; a number above 255 is refused with a message, kept as typed,
    // and nothing goes to the camera.
    void keySequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shown");       // the field at the end
        QTest::addColumn<int>("presetPage");      // the panel's page at the end
        QTest::addColumn<QStringList>("refused"); // the numbers the page refused
        QTest::addColumn<QList<int>>("recalled"); // the presets the camera was sent
        const auto row = [](const char *name, const QString &steps, const char *shown, int presetPage,
                            const QStringList &refused, const QList<int> &recalled) {
            QTest::newRow(name) << steps.split(QLatin1Char(',')) << QString::fromLatin1(shown) << presetPage
                                << refused << recalled;
        };
        row("press 3, click, type 20", "press 3,click,type 20,return,space", "20", 2, {}, {3, 20});
        row("press 5, tab, type 20", "press 5,tab,type 20,return,space", "20", 2, {}, {5, 20});
        row("press 3, click, type 255", "press 3,click,type 255,return,space", "255", 16, {}, {3, 255});
        row("typed twice", "click,type 40,return,click,type 7,return,space", "7", 1, {}, {7});
        // Space in the field after a refusal asks for the same number again.
        row("300 refused", "click,type 300,return,space", "300", 1, {"300", "300"}, {});
        row("press 3, click, type 300", "press 3,click,type 300,return,space", "300", 1, {"300", "300"}, {3});
        row("2555 refused", "press 3,click,type 2555,return", "2555", 1, {"2555"}, {3});
        row("refused, then corrected", "click,type 300,return,type 30,return,space", "30", 2, {"300"}, {30});
        // Space in the field goes to the typed number at once, as Return and
        // then Space on its button would.
        row("click, type 20, space", "click,type 20,space", "20", 2, {}, {20});
        row("press 3, tab, type 40, space", "press 3,tab,type 40,space", "40", 3, {}, {3, 40});
        row("space twice", "click,type 17,space,space", "17", 2, {}, {17, 17});
        row("300, space refused", "click,type 300,space", "300", 1, {"300"}, {});
        row("space in an empty field", "click,space", "", 1, {}, {});
    }
    void keySequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(int, presetPage);
        QFETCH(QStringList, refused);
        QFETCH(QList<int>, recalled);
        MessageWatcher messages;
        QCOMPARE(page->presetPage(), 1);
        for (const QString &s : steps) {
            step(s);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(field()->text(), shown);
        QCOMPARE(page->presetPage(), presetPage);
        QStringList expectedTexts;
        for (const QString &number : refused)
            expectedTexts
                << QStringLiteral("There is no preset %1. Presets are numbered 0 to 255.").arg(number);
        QCOMPARE(messages.texts, expectedTexts);
        QStringList expectedRecalls;
        for (int preset : recalled)
            expectedRecalls << recall(preset);
        QCOMPARE(recallsUntilMarker(), expectedRecalls);
    }

    // The preset page survives a change of camera; each camera keeps its own
    // "Go to" number, empty for a camera not shown before.
    void pageAndNumberPerCamera()
    {
        CameraItem *first = tileCamera(0);
        CameraItem *second = tileCamera(1);
        MessageWatcher messages;
        for (const QString &s :
             {QStringLiteral("click"), QStringLiteral("type 100"), QStringLiteral("return")})
            step(s);
        QCOMPARE(page->presetPage(), 7);
        QCOMPARE(field()->text(), QStringLiteral("100"));

        select(second);
        QCOMPARE(page->presetPage(), 7);
        QCOMPARE(field()->text(), QString());
        QCOMPARE(rig.widget<QPushButton>("btnPreset_1")->text(), QStringLiteral("96"));
        for (const QString &s :
             {QStringLiteral("click"), QStringLiteral("type 33"), QStringLiteral("return")})
            step(s);
        QCOMPARE(page->presetPage(), 3);

        select(first);
        QCOMPARE(page->presetPage(), 3);
        QCOMPARE(field()->text(), QStringLiteral("100"));
        QCOMPARE(rig.widget<QPushButton>("btnPreset_1")->text(), QStringLiteral("32"));
        // A preset pressed belongs to the camera it was pressed for.
        QTest::mouseClick(rig.widget<QPushButton>("btnPreset_2"), Qt::LeftButton);
        QCOMPARE(field()->text(), QStringLiteral("33"));
        for (const QString &s :
             {QStringLiteral("click"), QStringLiteral("type 97"), QStringLiteral("return")})
            step(s);
        QCOMPARE(page->presetPage(), 7);

        select(second);
        QCOMPARE(page->presetPage(), 7);
        QCOMPARE(field()->text(), QStringLiteral("33"));
        // No camera, then the same one again: its number stays.
        page->ptzPanel()->setControlPanelCamera(false, nullptr);
        select(second);
        QCOMPARE(field()->text(), QStringLiteral("33"));
        select(first);
        QCOMPARE(field()->text(), QStringLiteral("97"));
        QCOMPARE(messages.texts, QStringList());
    }

    // On an NDI source a pressed preset is marked as on a camera, and the
    // greyed Snapshot button says why it is grey; on a camera it says nothing.
    void ndiSource()
    {
        CameraItem *ndi = tileCamera(2);
        QVERIFY(ndi);
        const QString model = ndi->device.cameraModel;
        ndi->device.cameraModel = QStringLiteral("NDI");
        ndi->updateModelFlags();
        auto restore = qScopeGuard([&] {
            ndi->device.cameraModel = model;
            ndi->updateModelFlags();
        });
        auto *snapshot = rig.widget<QPushButton>("btnSnapshot");
        QVERIFY(snapshot);
        QCOMPARE(snapshot->toolTip(), QString());
        select(ndi);
        QVERIFY(!snapshot->isEnabled());
        QVERIFY2(snapshot->toolTip().contains(QLatin1String("NDI")), qPrintable(snapshot->toolTip()));
        QTest::mouseClick(presetButton(1), Qt::LeftButton);
        QCOMPARE(field()->text(), QStringLiteral("1"));
        QTRY_VERIFY(presetButton(1)->hasFocus());
        select(tileCamera(0));
        QCOMPARE(snapshot->toolTip(), QString());
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageGoTo test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainpagegoto.moc"
