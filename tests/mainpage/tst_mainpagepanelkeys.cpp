// The main page by keyboard, through the real page and the real keyboard
// routing, against a simulated VISCA camera in a network namespace of its own:
// a steering, zoom or focus button held by Space or Return sends one move as
// the key goes down and one stop as it comes up, whatever the keyboard's
// auto-repeat sends meanwhile (repeats marked as such, and the release and
// press pairs the window system sends unmarked when Qt reads them apart); a
// preset button with the focus is marked, not lit as the recalled one; the
// page opens with the focus on the group selector, not on About; a dialog
// gives the focus back to the button that opened it.
#include "MainPageTestKit.h"
#include "TreePaths.h"

#include <CameraItem.h>
#include <CameraLabel.h>
#include <CustomLineEditText.h>
#include <NetnsCamera.h>
#include <NetworkInterfaceMonitor.h>
#include <PtzControlPanel.h>
#include <PtzPresetPanel.h>
#include <StackedWidgetView.h>
#include <ViscaOipControl.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

namespace {
const QString CamIp = QStringLiteral("10.77.47.2");
// The panel's mark of the preset last recalled (PtzPresetPanel::RecalledProperty).
const char *const Recalled = "recalled";
// The lit preset's background.
const QColor Lit(0x05, 0x99, 0xff);

// The moves and stops of one kind of drive among the camera's messages.
struct Drives
{
    int moves = 0;
    int stops = 0;
    bool operator==(const Drives &o) const { return moves == o.moves && stops == o.stops; }
};
char *toString(const Drives &d)
{
    return qstrdup(QStringLiteral("%1 moves, %2 stops").arg(d.moves).arg(d.stops).toLatin1().constData());
}
// kind: the command's first four bytes. A pan-tilt stop ends in "03 03 ff"
// (its speeds before), a zoom or focus stop is "00 ff".
Drives count(const QStringList &messages, const QString &kind)
{
    const bool panTilt = kind == QLatin1String("81 01 06 01");
    Drives drives;
    for (const QString &m : messages) {
        if (!m.startsWith(kind + QLatin1Char(' ')))
            continue;
        if (panTilt ? m.endsWith(QLatin1String(" 03 03 ff")) : m == kind + QLatin1String(" 00 ff"))
            ++drives.stops;
        else
            ++drives.moves;
    }
    return drives;
}

// A key event as the window system delivers it: scan code and time set.
void sendKey(QWidget *to, QEvent::Type type, int key, bool autoRepeat, ulong time)
{
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? 65 : 36, 0, 0, text, autoRepeat);
    event.setTimestamp(time);
    QApplication::sendEvent(to, &event);
}

bool near(const QColor &c, const QColor &wanted)
{
    return qAbs(c.red() - wanted.red()) < 16 && qAbs(c.green() - wanted.green()) < 16 &&
           qAbs(c.blue() - wanted.blue()) < 16;
}
// Whether the button is drawn with the recalled preset's background (left
// of its number, inside any focus mark).
bool drawnLit(QPushButton *button)
{
    const QImage image = button->grab().toImage();
    return near(image.pixelColor(6, image.height() / 2), Lit);
}
// Whether the button is drawn with the focus mark's white edge.
bool drawnMarked(QPushButton *button)
{
    const QImage image = button->grab().toImage();
    return near(image.pixelColor(0, image.height() / 2), Qt::white);
}
} // namespace

Q_DECLARE_METATYPE(Drives)

class TstMainPagePanelKeys : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<NetnsCamera> camera;
    ViscaOipControl *control = nullptr;
    PageRig rig;
    DialogMainPage *page = nullptr;

    CameraItem *tileCamera(int k) const
    {
        const QList<CameraItem *> items = rig.view()->cameraItems();
        return k < items.size() ? items.at(k) : nullptr;
    }
    QPushButton *preset(int n) const
    {
        return rig.widget<QPushButton>(QStringLiteral("btnPreset_%1").arg(n).toLatin1().constData());
    }
    QList<QPushButton *> litPresets() const
    {
        QList<QPushButton *> lit;
        for (int n = 1; n <= 16; ++n)
            if (drawnLit(preset(n)))
                lit << preset(n);
        return lit;
    }
    void activate()
    {
        // A closed dialog leaves no active window here; a window manager
        // gives the activation back to the page.
        if (QApplication::activeWindow() != page) {
            page->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(page));
        }
    }
    void selectCamera()
    {
        activate();
        if (page->ptzPanel()->selectedCamera() != tileCamera(0)) {
            rig.view()->selectCameraLabel(tileCamera(0));
            QTRY_COMPARE(page->ptzPanel()->selectedCamera(), tileCamera(0));
        }
    }
    // The camera's messages until the marker; the log is cleared.
    QStringList messagesUntilMarker()
    {
        return MainPageTestKit::viscaUntilMarker(page, camera.get());
    }

    // The language chosen by keyboard on the system page.
    void chooseLanguage(int index)
    {
        QVERIFY(rig.clickLabel("labelSetupBtn"));
        QVERIFY(rig.clickLabel("labelSystemBtn"));
        auto *chooser = rig.widget<QComboBox>("comboLanguageSelection");
        QVERIFY(chooser && chooser->isVisible());
        chooser->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chooser->hasFocus());
        while (chooser->currentIndex() != index) {
            const int before = chooser->currentIndex();
            QTest::keyClick(chooser, before < index ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY(chooser->currentIndex() != before);
        }
        // The language-change events are posted; what they queue runs after them.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The page speaks the language now.
        QTRY_COMPARE(rig.widget<QPushButton>("btnAbout")->text() == QLatin1String("About"), index == 0);
    }

private slots:
    void initTestCase()
    {
        NetworkInterfaceMonitor::setPollInterval(20);
        camera = std::make_unique<NetnsCamera>();
        QVERIFY2(camera->start(), qPrintable(camera->error()));
        QVERIFY(camera->addLink(QStringLiteral("vk1a"), QStringLiteral("vk1b"),
                                QStringLiteral("10.77.47.1/24"), CamIp + QStringLiteral("/24")));
        QVERIFY2(camera->bind(CamIp), qPrintable(camera->error()));
        control = ViscaOipControl::acquire();
        QVERIFY(QTest::qWaitFor([this] { return !control->getBindStateList().isEmpty(); }, 10000));
        // The program's translations, where it reads them.
        QVERIFY(QFileInfo::exists(VANTIRO_QM_DIR + QStringLiteral("/Vantiro_ko_KR.qm")));
        QVERIFY(QDir::setCurrent(VANTIRO_QM_DIR));
        QVERIFY(rig.openModel());
        QVERIFY(rig.logIn());
        page = rig.openPage(1080);
        page->show();
        QVERIFY(QTest::qWaitForWindowActive(page));
        QVERIFY(tileCamera(0));
        tileCamera(0)->device.cameraIP = CamIp;
    }
    void cleanupTestCase()
    {
        // The page unselects the camera as it closes: the focus is not left
        // on a control of the panel that greys.
        if (auto *groups = rig.widget<QComboBox>("comboBoxGroupList"))
            groups->setFocus(Qt::OtherFocusReason);
        rig.closePage();
        page = nullptr;
        rig.close();
        if (control)
            ViscaOipControl::release();
        camera.reset();
    }

    // First: the page as it opened. The operator's first Return opens nothing.
    void pageOpensOnTheGroupSelector()
    {
        QCOMPARE(QApplication::focusWidget(), rig.widget<QComboBox>("comboBoxGroupList"));
        bool aboutOpened = false;
        whenModal("DialogAboutPage", [&](QWidget *dialog) {
            aboutOpened = true;
            qobject_cast<QDialog *>(dialog)->reject();
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(100);
        QVERIFY(!aboutOpened);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void heldKeyMovesUntilReleased_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("kind");
        const QString panTilt = QStringLiteral("81 01 06 01");
        const QString zoom = QStringLiteral("81 01 04 07");
        const QString focus = QStringLiteral("81 01 04 08");
        for (int key : {int(Qt::Key_Space), int(Qt::Key_Return)}) {
            const char *k = key == Qt::Key_Space ? "Space" : "Return";
            QTest::addRow("up, %s", k) << QByteArray("btnDirUp") << key << panTilt;
            QTest::addRow("down left, %s", k) << QByteArray("btnDirLoLeft") << key << panTilt;
            QTest::addRow("zoom in, %s", k) << QByteArray("btnIncZoom") << key << zoom;
            QTest::addRow("zoom out, %s", k) << QByteArray("btnDecZoom") << key << zoom;
            QTest::addRow("focus far, %s", k) << QByteArray("btnIncFocus") << key << focus;
        }
    }
    void heldKeyMovesUntilReleased()
    {
        QFETCH(QByteArray, button);
        QFETCH(int, key);
        QFETCH(QString, kind);
        selectCamera();
        auto *held = rig.widget<QPushButton>(button.constData());
        QVERIFY(held);
        // The focus buttons work in manual focus.
        if (!held->isEnabled())
            QTest::mouseClick(rig.widget<QPushButton>("btnAutoFocus"), Qt::LeftButton);
        QVERIFY(held->isEnabled());
        held->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(held->hasFocus());
        messagesUntilMarker();

        ulong time = 1000;
        QTest::keyPress(held, Qt::Key(key));
        // The keyboard's repeats: marked pairs, and pairs read apart, which
        // come unmarked with one time.
        for (int i = 0; i < 4; ++i) {
            time += 33;
            sendKey(held, QEvent::KeyRelease, key, true, time);
            sendKey(held, QEvent::KeyPress, key, true, time);
            time += 33;
            sendKey(held, QEvent::KeyRelease, key, false, time);
            sendKey(held, QEvent::KeyPress, key, false, time);
        }
        QVERIFY(held->isDown());
        QCOMPARE(count(messagesUntilMarker(), kind), (Drives{1, 0}));
        QVERIFY(held->isDown());

        QTest::keyRelease(held, Qt::Key(key));
        QTRY_VERIFY(!held->isDown());
        QCOMPARE(count(messagesUntilMarker(), kind), (Drives{0, 1}));
        QVERIFY(held->hasFocus());
    }

    // A held key's release goes to whatever has the focus once it left the
    // button: the button lets go as the focus leaves, and its stop reaches
    // the camera it moved, also when that camera was unselected meanwhile.
    void heldKeyStopsWhenLeft_data()
    {
        QTest::addColumn<bool>("byTile"); // else the group selector is clicked
        QTest::addColumn<int>("key");
        for (int key : {int(Qt::Key_Space), int(Qt::Key_Return)}) {
            const char *k = key == Qt::Key_Space ? "Space" : "Return";
            QTest::addRow("focus clicked away, %s", k) << false << key;
            QTest::addRow("camera unselected on its tile, %s", k) << true << key;
        }
    }
    void heldKeyStopsWhenLeft()
    {
        QFETCH(bool, byTile);
        QFETCH(int, key);
        const QString panTilt = QStringLiteral("81 01 06 01");
        selectCamera();
        auto *held = rig.widget<QPushButton>("btnDirUp");
        QVERIFY(held && held->isEnabled());
        held->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(held->hasFocus());
        messagesUntilMarker();

        QTest::keyPress(held, Qt::Key(key));
        sendKey(held, QEvent::KeyRelease, key, true, 2000);
        sendKey(held, QEvent::KeyPress, key, true, 2000);
        QCOMPARE(count(messagesUntilMarker(), panTilt), (Drives{1, 0}));

        if (byTile) {
            CameraLabel *tile = nullptr;
            for (CameraLabel *label : page->findChildren<CameraLabel *>())
                if (label->cameraItem() == tileCamera(0) && label->isVisible())
                    tile = label;
            QVERIFY(tile);
            QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
            QTRY_VERIFY(!page->ptzPanel()->selectedCamera());
            QVERIFY(!held->isDown());
            // Selected again for the marker that ends the camera's messages.
            selectCamera();
        } else {
            auto *groups = rig.widget<QComboBox>("comboBoxGroupList");
            QTest::mouseClick(groups, Qt::LeftButton, Qt::NoModifier, QPoint(4, groups->height() / 2));
            QTRY_VERIFY(!held->hasFocus());
            // The list the click opened closes again.
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        }
        QVERIFY(!held->isDown());
        QCOMPARE(count(messagesUntilMarker(), panTilt), (Drives{0, 1}));

        // The key comes up somewhere else: nothing more is sent.
        if (QWidget *now = QApplication::focusWidget())
            QTest::keyRelease(now, Qt::Key(key));
        QTest::qWait(100);
        QCOMPARE(count(messagesUntilMarker(), panTilt), (Drives{0, 0}));
    }

    // The recalled preset is the one lit; the focus, by Tab or by "Go to"
    // and Return, has the focus mark and leaves the preset unlit.
    void focusedPresetIsNotLit()
    {
        selectCamera();
        page->ptzPanel()->presets()->showPresetPage(1);
        QTest::mouseClick(preset(3), Qt::LeftButton);
        QTRY_VERIFY(preset(3)->hasFocus());
        QCOMPARE(litPresets(), QList<QPushButton *>{preset(3)});
        QVERIFY(preset(3)->property(Recalled).toBool());

        for (int n = 4; n <= 6; ++n) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), preset(n));
            QVERIFY(drawnMarked(preset(n)));
            QVERIFY(!drawnMarked(preset(n - 1)));
            QVERIFY(!preset(n)->property(Recalled).toBool());
            QCOMPARE(litPresets(), QList<QPushButton *>{preset(3)});
        }

        // "Go to" 20 and Return: found on page 2, not recalled; Space recalls it.
        auto *field = rig.widget<CustomLineEditText>("lineEditPointNumber");
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("20"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), preset(5));
        QCOMPARE(preset(5)->text(), QStringLiteral("20"));
        QVERIFY(drawnMarked(preset(5)));
        QCOMPARE(litPresets(), QList<QPushButton *>());
        QTest::keyClick(preset(5), Qt::Key_Space);
        QTRY_COMPARE(litPresets(), QList<QPushButton *>{preset(5)});

        // Back on page 1, the preset recalled before is no longer lit.
        QTest::mouseClick(rig.widget<QPushButton>("btnPresetPreviousPage"), Qt::LeftButton);
        QCOMPARE(preset(3)->text(), QStringLiteral("2"));
        QCOMPARE(litPresets(), QList<QPushButton *>());
    }

    // A dialog opened by a click gives the focus back to its button as it closes.
    void dialogGivesTheFocusBack_data()
    {
        QTest::addColumn<QByteArray>("tab");    // the page's tab label, or empty
        QTest::addColumn<QByteArray>("subTab"); // the setup page's tab label, or empty
        QTest::addColumn<QByteArray>("opener");
        QTest::addColumn<QByteArray>("dialog");
        QTest::addColumn<int>("language"); // chosen on the system page first; -1 none
        QTest::newRow("Cruise Setting") << QByteArray("labelCameraBtn") << QByteArray() << QByteArray("btnCruiseSetting")
                                        << QByteArray("DialogCruiseSetting") << -1;
        QTest::newRow("Group List") << QByteArray("labelSetupBtn") << QByteArray("labelDeviceBtn")
                                    << QByteArray("toolButtonGroup") << QByteArray("DialogModifyGroup") << -1;
        QTest::newRow("Cruise Setting in Korean")
            << QByteArray("labelCameraBtn") << QByteArray() << QByteArray("btnCruiseSetting")
            << QByteArray("DialogCruiseSetting") << 2;
        QTest::newRow("Group List in Chinese") << QByteArray("labelSetupBtn") << QByteArray("labelDeviceBtn")
                                               << QByteArray("toolButtonGroup") << QByteArray("DialogModifyGroup")
                                               << 1;
    }
    void dialogGivesTheFocusBack()
    {
        QFETCH(QByteArray, tab);
        QFETCH(QByteArray, subTab);
        QFETCH(QByteArray, opener);
        QFETCH(QByteArray, dialog);
        QFETCH(int, language);
        selectCamera();
        if (language >= 0)
            chooseLanguage(language);
        QVERIFY(rig.clickLabel(tab.constData()));
        if (!subTab.isEmpty())
            QVERIFY(rig.clickLabel(subTab.constData()));
        auto *button = rig.widget<QAbstractButton>(opener.constData());
        QVERIFY(button);
        QTRY_VERIFY(button->isVisible() && button->isEnabled());
        // The focus is somewhere else on the page first.
        auto *about = rig.widget<QPushButton>("btnAbout");
        about->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(about->hasFocus());

        bool shown = false;
        whenModal(dialog.constData(), [&](QWidget *modal) {
            shown = true;
            QTest::keyClick(modal, Qt::Key_Escape);
            if (modal->isVisible())
                qobject_cast<QDialog *>(modal)->reject();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(shown);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        activate();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(button));
        if (language >= 0)
            chooseLanguage(0);
        QVERIFY(rig.clickLabel("labelCameraBtn"));
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPagePanelKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainpagepanelkeys.moc"
