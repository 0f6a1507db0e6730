// The look where it depends on the size of the screen, on a private X server
// whose screen has the size of the layout's (1920x1080 for the 1080 layout,
// 1280x720 for the 720 one; scripts/xscreen, the layout follows the screen):
// "Add existing device" widens for the device names it shows, so that a name
// as long as the device dialog takes and the column's heading show whole,
// and stays on its screen when a name is wider than that; its rows show whole
// as it scrolls.
#include "LookCatalogue.h"
#include "LookChecks.h"

#include <DialogAddGroupDevice.h>
#include <ViewTestKit.h>

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

using namespace LookChecks;
using LookCatalogue::Shown;

class TstLookScreen : public QObject
{
    Q_OBJECT

    int layout = 0;

    // The dialog as the device page opens it, for the catalogue's devices and
    // as many again (more than the table shows at once), the last one named
    // lastName.
    static std::unique_ptr<DialogAddGroupDevice> openDevices(Shown &shown, const QString &lastName)
    {
        DeviceList devices = shown.rig.devices;
        if (devices.isEmpty())
            return nullptr;
        for (const PTZDevice &device : shown.rig.devices) {
            PTZDevice more = device;
            more.did += 1000;
            more.cameraName = device.cameraName + QStringLiteral(" 2");
            devices.append(more);
        }
        devices.last().cameraName = lastName;
        std::unique_ptr<DialogAddGroupDevice> dialog(new DialogAddGroupDevice(shown.rig.groups, devices));
        dialog->setGroupId(shown.rig.groups.value(0).gid);
        dialog->showDevices(DialogAddGroupDevice::FilterAll);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get(), 10000))
            return nullptr;
        return dialog;
    }

    static QTableWidget *deviceTable(QWidget *dialog)
    {
        return dialog->findChild<QTableWidget *>(QStringLiteral("tableWidgetGroupDeviceList"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(LookCatalogue::useProgramFont());
        const QSize screen = QGuiApplication::primaryScreen()->size();
        QVERIFY2(screen == QSize(1920, 1080) || screen == QSize(1280, 720),
                 qPrintable(QStringLiteral("screen %1x%2").arg(screen.width()).arg(screen.height())));
        layout = screen.height();
    }

    void namesShowWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("long words") << QStringLiteral("Main Warehouse Gate West Camera Mounted 12");
        QTest::newRow("widest letters") << QString(42, QLatin1Char('W'));
    }
    // A name of 42 characters, as many as the device dialog takes, shows whole
    // on one line, as does the column's heading, with no sideways scrolling
    // and no row shown in part.
    void namesShowWhole()
    {
        QFETCH(QString, name);
        Shown shown(QStringLiteral("groupDevices"), layout);
        QVERIFY(shown.widget());
        std::unique_ptr<DialogAddGroupDevice> dialog = openDevices(shown, name);
        QVERIFY(dialog);
        QTableWidget *table = deviceTable(dialog.get());
        QVERIFY(table);
        QCOMPARE(table->item(table->rowCount() - 1, 3)->text(), name);
        const int need = QFontMetrics(table->font()).horizontalAdvance(name);
        QTRY_VERIFY2(need <= table->columnWidth(3),
                     qPrintable(QStringLiteral("needs %1 px, has %2").arg(need).arg(table->columnWidth(3))));
        // With the view's margins and in the header's font, as drawn.
        QTRY_VERIFY2((cellProblems(table) + headerProblems(table->horizontalHeader())).isEmpty(),
                     qPrintable((cellProblems(table) + headerProblems(table->horizontalHeader())).join('\n')));
        QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
        const QRect screen = dialog->screen()->availableGeometry();
        QVERIFY(dialog->frameGeometry().width() <= screen.width());
        // Scrolled a row at a time to the last, no row shows in part.
        QTRY_VERIFY(table->verticalScrollBar()->isVisible());
        QTRY_VERIFY2(cutRows(table).isEmpty(), qPrintable(cutRows(table).join("; ")));
        QScrollBar *bar = table->verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            QVERIFY2(cutRows(table).isEmpty(),
                     qPrintable(QStringLiteral("at %1: ").arg(bar->value()) + cutRows(table).join("; ")));
        }
    }

    // A name wider than the screen (one an import or a camera brought): the
    // dialog takes the screen's width and no more; the rows stay whole.
    void nameWiderThanTheScreen()
    {
        Shown shown(QStringLiteral("groupDevices"), layout);
        QVERIFY(shown.widget());
        std::unique_ptr<DialogAddGroupDevice> dialog = openDevices(shown, QString(200, QLatin1Char('W')));
        QVERIFY(dialog);
        const QRect screen = dialog->screen()->availableGeometry();
        QCOMPARE(dialog->width(), screen.width());
        QTableWidget *table = deviceTable(dialog.get());
        QVERIFY(table);
        QTRY_VERIFY2(cutRows(table).isEmpty(), qPrintable(cutRows(table).join("; ")));
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstLookScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookscreen.moc"
