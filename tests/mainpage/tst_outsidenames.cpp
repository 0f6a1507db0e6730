// Names another party chose (a camera's, a group's) in the windows that show
// them: a camera named with markup and a line break is drawn as those
// characters wherever the operator meets it (the live view's tiles and single
// view, the maintenance table, the setup pages, the cruise and factory-reset
// dialogs), never as markup, and every line the program logs on the way
// stays one line that begins with its level.
#include "FileLogLines.h"
#include "MainPageTestKit.h"
#include "ToolTipLook.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <DialogCruiseSetting.h>
#include <DialogFactoryRest.h>
#include <GroupStackedTable.h>
#include <StackedWidgetView.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

namespace {

const QString CameraName = QStringLiteral("<h1>Big</h1>\nFATAL 12:00:00.000 Vantiro : FORGED");
const QString GroupName = QStringLiteral("<img src=x>Crew\nERROR 12:00:00.000 Vantiro : FORGED");
// What every shortened form of the names still holds.
const QString CameraMark = QStringLiteral("<h1>Big");
const QString GroupMark = QStringLiteral("<img src=x>");

// The shown labels under root that hold a name: "object name: format" each.
QStringList labelsWithNames(const QWidget *root)
{
    QStringList found;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        if (!label->text().contains(CameraMark) && !label->text().contains(GroupMark))
            continue;
        found << QStringLiteral("%1: %2").arg(label->objectName(),
                                              label->textFormat() == Qt::PlainText
                                                  ? QStringLiteral("plain")
                                                  : QStringLiteral("format %1").arg(label->textFormat()));
    }
    found.sort();
    return found;
}

// The same list with every label plain.
QStringList allPlain(const QStringList &found)
{
    QStringList plain;
    for (const QString &entry : found)
        plain << entry.section(QLatin1Char(':'), 0, 0) + QStringLiteral(": plain");
    return plain;
}

} // namespace

class TstOutsideNames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No online check marks the camera off meanwhile.
        DeviceMonitor::Intervals quiet;
        quiet.onlineCheckMs = 3600 * 1000;
        quiet.refreshMs = 3600 * 1000;
        quiet.hostLookupMs = 3600 * 1000;
        DeviceMonitor::setIntervals(quiet);
        QVERIFY(logFolder.isValid());
        log = std::make_unique<FileLogLines::FileLog>(logFolder.filePath(QStringLiteral("vantiro.log")));
        QVERIFY(rig.model().open());
        ViewTestKit::CameraSpec marked;
        marked.name = CameraName;
        marked.simIndex = 1;
        did = rig.model().addCamera(marked);
        QVERIFY(did > 0);
        ViewTestKit::CameraSpec plain;
        plain.name = QStringLiteral("Cam2");
        plain.simIndex = 2;
        const int other = rig.model().addCamera(plain);
        QVERIFY(other > 0);
        QVERIFY(rig.model().addGroup(GroupName, {did, other}) > 0);
        QVERIFY(rig.logIn());
    }
    void cleanupTestCase()
    {
        rig.close();
        log.reset();
    }

    void init()
    {
        page = rig.openPage(1080);
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }
    void cleanup()
    {
        rig.closePage();
        page = nullptr;
    }

    // Each place, reached as the operator reaches it, shows the names in
    // labels that draw them as characters.
    void namesShownAsCharacters_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("view tiles") << "tiles";
        QTest::newRow("single view") << "single";
        QTest::newRow("maintenance") << "maintenance";
        QTest::newRow("setup device page") << "setup";
        QTest::newRow("cruise setting") << "cruise";
        QTest::newRow("factory reset") << "reset";
    }
    void namesShownAsCharacters()
    {
        QFETCH(QString, place);
        QWidget *root = page;
        std::unique_ptr<QDialog> dialog;
        if (place == QLatin1String("tiles")) {
            QVERIFY(rig.clickLabel("labelCameraBtn"));
        } else if (place == QLatin1String("single")) {
            QVERIFY(rig.clickLabel("labelCameraBtn"));
            auto *one = rig.widget<QPushButton>("btnDivideNon");
            QVERIFY(one);
            QTest::mouseClick(one, Qt::LeftButton);
            root = rig.view();
            QTRY_VERIFY_WITH_TIMEOUT(rig.widget<QLabel>("labelSingleCameraName")->isVisible(), 10000);
        } else if (place == QLatin1String("maintenance")) {
            QVERIFY(rig.clickLabel("labelManageBtn"));
            auto *tables = rig.widget<GroupStackedTable>("widgetStackedManageTable");
            QVERIFY(tables);
            // The table's name cells are items: text, never markup.
            const ManagementProbe probe(page);
            QTRY_VERIFY_WITH_TIMEOUT(probe.table() && probe.table()->rowCount() > 0, 10000);
            QStringList names;
            for (int row = 0; row < probe.table()->rowCount(); ++row) {
                for (int column = 0; column < probe.table()->columnCount(); ++column) {
                    const QTableWidgetItem *item = probe.table()->item(row, column);
                    if (item && item->text().contains(CameraMark))
                        names << item->text();
                }
            }
            QCOMPARE(names, QStringList(CameraName));
        } else if (place == QLatin1String("setup")) {
            QVERIFY(rig.clickLabel("labelSetupBtn"));
            QVERIFY(rig.clickLabel("labelDeviceBtn"));
        } else if (place == QLatin1String("cruise")) {
            dialog = std::make_unique<DialogCruiseSetting>(did, QStringList(), page);
        } else if (place == QLatin1String("reset")) {
            auto *reset = new DialogFactoryRest(page);
            dialog.reset(reset);
            PTZDevice device;
            QVERIFY(rig.model().model()->getPTZDeviceData(did, device));
            reset->setDeviceData(device);
            // A wrong account is refused, and the refusal logged with the camera.
            bool warned = false;
            whenModal("DialogShowMessage", [&warned](QWidget *box) {
                warned = true;
                box->close();
            });
            reset->show();
            QVERIFY(QTest::qWaitForWindowExposed(reset));
            QTest::keyClicks(reset->findChild<QLineEdit *>(QStringLiteral("lineEditDeviceLoginAccount")),
                             QStringLiteral("nobody"));
            QTest::mouseClick(reset->findChild<QToolButton *>(QStringLiteral("toolButtonOK")),
                              Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(warned, 15000);
        }
        if (dialog) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
            root = dialog.get();
        }
        if (place == QLatin1String("maintenance"))
            return;
        // Shown once the page has its data (queued notices).
        QTRY_VERIFY_WITH_TIMEOUT(!labelsWithNames(root).isEmpty(), 10000);
        const QStringList found = labelsWithNames(root);
        QCOMPARE(found, allPlain(found));
    }

    // A camera name too long for the factory-reset dialog's line: the whole
    // line in the tool tip, as the operator reads it when the pointer rests
    // on the line, is the characters of the name, not the markup they look
    // like.
    void factoryResetLineToolTipShowsCharacters()
    {
        auto *reset = new DialogFactoryRest(page);
        std::unique_ptr<QDialog> dialog(reset);
        PTZDevice device;
        QVERIFY(rig.model().model()->getPTZDeviceData(did, device));
        device.cameraName = QStringLiteral("<h1>Big</h1><b>bold</b>&amp;") + QString(120, QLatin1Char('x'));
        reset->setDeviceData(device);
        reset->show();
        QVERIFY(QTest::qWaitForWindowExposed(reset));
        auto *line = reset->findChild<QLabel *>(QStringLiteral("labelCameraName"));
        QVERIFY(line);
        const QString full = QStringLiteral("Camera name: %1 (%2)").arg(device.cameraName, device.cameraIP);
        // Shortened on the dialog, whole in the tool tip.
        QTRY_VERIFY_WITH_TIMEOUT(!line->text().isEmpty() && line->text() != full, 10000);
        ToolTipLook::askFor(line);
        QTRY_VERIFY_WITH_TIMEOUT(ToolTipLook::shown(), 10000);
        QCOMPARE(ToolTipLook::readText(ToolTipLook::shown()), full);
        QToolTip::hideText();
    }

    // What the places above logged (the camera's name among it) is lines of
    // the program's form only: the name's line break did not start a line.
    void everyLogLineBeginsWithALevel()
    {
        // The logger writes on its own thread.
        QTRY_COMPARE_WITH_TIMEOUT(
            log->lines().filter(QStringLiteral("FactoryRest Account or password is not correct")).size(), 1,
            15000);
        QCOMPARE(log->strayLines(), QStringList());
        QVERIFY(!log->lines().filter(QStringLiteral("<h1>Big</h1>\\nFATAL")).isEmpty());
    }

private:
    QTemporaryDir logFolder;
    std::unique_ptr<FileLogLines::FileLog> log;
    PageRig rig;
    DialogMainPage *page = nullptr;
    int did = -1;
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstOutsideNames test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outsidenames.moc"
