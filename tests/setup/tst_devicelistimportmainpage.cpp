// Export and import of the device list inside the real main page, which
// answers the import's requests: an export imported again with delete-all
// restores the same devices, groups and memberships under new ids; an import
// driven as the operator drives it (Setup -> Device -> Import, the file typed
// into the chooser, "Delete All and Import" clicked) reports every line it
// refused and every camera it left out of a group, each refusal with its
// reason, and shows the file's names as they stand.
#include <ImportByMouse.h>
#include <MainPageTestKit.h>

#include <DataHandler.h>
#include <DeviceListTransfer.h>
#include <DialogImport.h>
#include <DialogImportProcessing.h>
#include <DialogMainPage.h>
#include <DialogShowMessage.h>
#include <SetupDevicePage.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace MainPageTestKit;

namespace {

// group name -> sorted member names.
QMap<QString, QStringList> membership(DataHandler *model)
{
    QMap<QString, QStringList> result;
    for (const PTZGroup &group : model->getPTZGroupList()) {
        QStringList names;
        for (const QString &unit : group.ownCamera.split(',', Qt::SkipEmptyParts)) {
            PTZDevice device;
            names << (model->getPTZDeviceData(unit.toInt(), device) ? device.cameraName
                                                                    : QStringLiteral("?"));
        }
        names.sort();
        result.insert(group.groupName, names);
    }
    return result;
}

QString deviceLine(const QString &name, const QString &ip, int did)
{
    return QStringLiteral("%1|%2||80|admin|pw|remark|PX-10|1.0|%3").arg(name, ip).arg(did);
}

QString groupLine(const QString &name, const QString &units)
{
    return QStringLiteral("{\"GroupName\":\"%1\",\"GroupUnits\":\"%2\"}").arg(name, units);
}

} // namespace

class TestDeviceListImportMainPage : public QObject
{
    Q_OBJECT

private slots:
    void exportThenDeleteAllImport();
    void everyRefusalCountedWithItsReason();
    void devicesInTheFileAreEveryCameraLine();
    void namesFromTheFileShownAndLoggedAsTheyAre();

private:
    // The page with four stored cameras, Setup -> Device shown.
    bool openDevicePage(PageRig &rig);
    // Setup -> Device -> Import with the file of these lines, answered by
    // mouse; the boxes seen.
    QStringList importByMouse(PageRig &rig, const QString &path,
                              ImportByMouse::Stored stored = ImportByMouse::DeleteAll,
                              QStringList *confirmations = nullptr, int *conflicts = nullptr);
    QTemporaryDir dir;
};

void TestDeviceListImportMainPage::exportThenDeleteAllImport()
{
    PageRig rig;
    QVERIFY(rig.openModel(4));
    QVERIFY(rig.logIn(false));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    QVERIFY(setup);
    DataHandler *model = rig.model().model();
    const QMap<QString, QStringList> before = membership(model);
    QStringList namesBefore;
    int maxBefore = 0;
    for (const PTZDevice &device : model->getPTZDeviceList()) {
        namesBefore << device.cameraName;
        maxBefore = qMax(maxBefore, device.did);
    }
    namesBefore.sort();

    QTemporaryDir dir;
    DeviceListTransfer *transfer = DeviceListTransfer::of(setup);
    transfer->setReplyTimeout(2000);
    transfer->setFolderChooser([&](QWidget *, const QString &, const QString &) { return dir.path(); });
    QStringList boxes;
    QTimer driver;
    connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<DialogShowMessage *>(modal)) {
            auto *title = box->findChild<QLabel *>(QStringLiteral("labelTitleText"));
            boxes << (title ? title->text() : QString());
            box->done(1);
        } else if (auto *confirm = qobject_cast<DialogImport *>(modal)) {
            if (confirm->property("handled").toBool())
                return;
            confirm->setProperty("handled", true);
            QPointer<DialogImport> guard(confirm);
            QTimer::singleShot(0, confirm, [guard] {
                guard->deleteAllBox()->click();
                guard->importButton()->click();
            });
        }
    });
    driver.start(5);
    QMetaObject::invokeMethod(setup, "exportDevice", Qt::DirectConnection);
    const QStringList files = QDir(dir.path()).entryList({"*.csv"});
    QCOMPARE(files.size(), 1);
    const QString path = dir.filePath(files.first());
    transfer->setFileChooser([&](QWidget *, const QString &, const QString &, const QString &) {
        const QString chosen = path;
        transfer->setFileChooser(
            [](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
        return chosen;
    });
    QSignalSpy finished(setup, &StackedWidgetSetup::replyImportFinished);
    QMetaObject::invokeMethod(setup, "importDevice", Qt::DirectConnection);
    QCOMPARE(finished.size(), 1);
    QVERIFY2(transfer->importErrorText.isEmpty(), qPrintable(transfer->importErrorText));
    QStringList namesAfter;
    for (const PTZDevice &device : model->getPTZDeviceList()) {
        namesAfter << device.cameraName;
        QVERIFY(device.did > maxBefore);
    }
    namesAfter.sort();
    QCOMPARE(namesAfter, namesBefore);
    QCOMPARE(membership(model), before);
    // The main page's own copies follow.
    QCOMPARE(rig.page()->getDeviceList().size(), namesBefore.size());
    QCOMPARE(setup->getDeviceList().size(), namesBefore.size());
}

bool TestDeviceListImportMainPage::openDevicePage(PageRig &rig)
{
    if (!rig.openModel(4) || !rig.logIn(false) || !rig.openPage())
        return false;
    rig.page()->show();
    if (!QTest::qWaitForWindowExposed(rig.page()))
        return false;
    return rig.clickLabel("labelSetupBtn") && rig.clickLabel("labelDeviceBtn") &&
           QTest::qWaitFor([&rig] { return rig.setup()->devicePage()->deviceTable() != nullptr; });
}

QStringList TestDeviceListImportMainPage::importByMouse(PageRig &rig, const QString &path,
                                                       ImportByMouse::Stored stored, QStringList *confirmations,
                                                       int *conflicts)
{
    DeviceListTransfer::of(rig.setup())->setReplyTimeout(20000);
    auto *import = rig.setup()->findChild<QToolButton *>(QStringLiteral("toolButtonImport"));
    if (!import || !import->isVisible() || !import->isEnabled())
        return {QStringLiteral("no Import button")};
    ImportByMouse operatorHand(path, stored);
    QSignalSpy finished(rig.setup(), &StackedWidgetSetup::replyImportFinished);
    // The chooser opens again after an import that could not run; a second
    // one is cancelled (nothing typed).
    ImportByMouse::clickButton(import);
    if (confirmations)
        *confirmations = operatorHand.confirmationTexts;
    if (conflicts)
        *conflicts = operatorHand.conflicts;
    if (operatorHand.choosers != 1 || operatorHand.confirmations != 1 || finished.size() != 1)
        return {QStringLiteral("choosers %1, confirmations %2, imports %3")
                    .arg(operatorHand.choosers)
                    .arg(operatorHand.confirmations)
                    .arg(finished.size())};
    return operatorHand.boxes;
}

// A line with a name longer than a camera name may be, a group line that is
// no JSON object, and a group of the file naming 21 cameras where 16 fit:
// the summary counts the refused lines with the lines of the file and with
// the devices and groups not imported, and the five cameras left out of the
// group, and each refusal says why.
void TestDeviceListImportMainPage::everyRefusalCountedWithItsReason()
{
    PageRig rig;
    QVERIFY(openDevicePage(rig));
    QStringList lines;
    lines << deviceLine(QString(74, QLatin1Char('L')), QStringLiteral("127.0.7.99"), 99);
    QStringList units;
    for (int i = 1; i <= 21; ++i) {
        lines << deviceLine(QStringLiteral("Cam%1").arg(i), QStringLiteral("127.0.7.%1").arg(i), i);
        units << QString::number(i);
    }
    lines << groupLine(QStringLiteral("Big"), units.join(QLatin1Char(',')));
    lines << QStringLiteral("{\"GroupName\":\"Broken\"");
    const QString path = dir.filePath(QStringLiteral("refusals.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    file.close();

    const QStringList boxes = importByMouse(rig, path);
    const QString readErrors =
        QStringLiteral("Item=[1],ErrorMsg=[The camera name is longer than 42 characters.]\n"
                       "Group=[1],ErrorMsg=[Data formate Error]\n");
    const QString stepErrors =
        QStringLiteral("Group Name=[Big],ErrorMsg=[The number of devices in a group exceeds "
                       "the maximum number supported:16]\n");
    QCOMPARE(boxes,
             QStringList(
                 {QStringLiteral("Error|") + readErrors,
                  QStringLiteral("Warning|The accounts of type User also lose the cameras and groups given to "
                                 "them: they see no camera until they are given the imported ones under "
                                 "Setup → User.\n\nAre you sure you want to delete all? The original data "
                                 "cannot be recovered after Delete All. Continue?"),
                  QStringLiteral("Import|Import result: \n\nImport device=[22]\nImport group=[2]\n"
                                 "Added device=[21]\nReplaced device=[0]\nFailed device=[1]\n"
                                 "Added group=[1]\nMerged group=[0]\nFailed group=[1]\n"
                                 "Device left out of group=[5]\n"),
                  QStringLiteral("Error|") + readErrors + stepErrors}));

    DataHandler *model = rig.model().model();
    QCOMPARE(model->getPTZDeviceList().size(), 21);
    QCOMPARE(model->getPTZGroupList().size(), 1);
    QCOMPARE(model->getPTZGroupList().first().ownCamera.split(',', Qt::SkipEmptyParts).size(), 16);
}

// The operator's file of 21 camera lines over the four stored cameras: 16
// new cameras, 4 at the stored cameras' addresses (Replace, for all) and one
// line refused for its port. The confirmation and the summary both count the
// 21 lines of the file, and the summary's added, replaced and not imported
// add up to them.
void TestDeviceListImportMainPage::devicesInTheFileAreEveryCameraLine()
{
    PageRig rig;
    QVERIFY(openDevicePage(rig));
    DataHandler *model = rig.model().model();
    const DeviceList storedBefore = model->getPTZDeviceList();
    QCOMPARE(storedBefore.size(), 4);
    QStringList lines;
    for (int i = 1; i <= 16; ++i)
        lines << deviceLine(QStringLiteral("New%1").arg(i), QStringLiteral("127.0.9.%1").arg(i), 100 + i);
    for (int i = 0; i < storedBefore.size(); ++i)
        lines << deviceLine(QStringLiteral("Moved%1").arg(i + 1), storedBefore.at(i).cameraIP, 200 + i);
    lines << QStringLiteral("Bad|127.0.9.99||0|admin|pw|remark|PX-10|1.0|300");
    const QString path = dir.filePath(QStringLiteral("twentyone.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    file.close();

    QStringList confirmations;
    int conflicts = 0;
    const QStringList boxes = importByMouse(rig, path, ImportByMouse::KeepStored, &confirmations, &conflicts);
    QCOMPARE(conflicts, 1);
    QCOMPARE(confirmations.size(), 1);
    QVERIFY2(confirmations.first().contains(QStringLiteral("Current added device: 4\n")),
             qPrintable(confirmations.first()));
    QVERIFY2(confirmations.first().contains(QStringLiteral("Import device: 21\nImport group: 0\n")),
             qPrintable(confirmations.first()));
    const QString readErrors = QStringLiteral("Item=[21],ErrorMsg=[Port format Error.]\n");
    QCOMPARE(boxes, QStringList({QStringLiteral("Error|") + readErrors,
                                 QStringLiteral("Import|Import result: \n\nImport device=[21]\nImport group=[0]\n"
                                                "Added device=[16]\nReplaced device=[4]\nFailed device=[1]\n"
                                                "Added group=[0]\nMerged group=[0]\nFailed group=[0]\n"
                                                "Device left out of group=[0]\n"),
                                 QStringLiteral("Error|") + readErrors}));
    QCOMPARE(model->getPTZDeviceList().size(), 20);
}

// A group of the file whose name looks like markup and holds a line break,
// too full to take all its cameras: the error box shows its name as the file
// has it, and the log line that names it keeps to one line.
void TestDeviceListImportMainPage::namesFromTheFileShownAndLoggedAsTheyAre()
{
    PageRig rig;
    QVERIFY(openDevicePage(rig));
    QStringList lines;
    QStringList units;
    for (int i = 1; i <= 17; ++i) {
        lines << deviceLine(QStringLiteral("Cam%1").arg(i), QStringLiteral("127.0.8.%1").arg(i), i);
        units << QString::number(i);
    }
    // In JSON the line break is written \n.
    lines << groupLine(QStringLiteral("<i>Big</i>\\nERROR forged"), units.join(QLatin1Char(',')));
    const QString path = dir.filePath(QStringLiteral("names.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    file.close();

    TestLogCapture logs;
    const QStringList boxes = importByMouse(rig, path);
    QVERIFY2(boxes.size() == 3, qPrintable(boxes.join(QStringLiteral("\n---\n"))));
    QVERIFY2(boxes.at(1).contains(QStringLiteral("Device left out of group=[1]\n")), qPrintable(boxes.at(1)));
    QCOMPARE(boxes.at(2),
             QStringLiteral("Error|Group Name=[<i>Big</i>\nERROR forged],ErrorMsg=[The number of "
                            "devices in a group exceeds the maximum number supported:16]\n"));
    const QStringList logged = logs.matching(QStringLiteral("Append device to group failed!"));
    QCOMPARE(logged,
             QStringList(QStringLiteral("Append device to group failed!group Name=[<i>Big</i>\\nERROR "
                                        "forged] did=[%1]")
                             .arg(rig.model().model()->getPTZDeviceList().last().did)));
}

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestDeviceListImportMainPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicelistimportmainpage.moc"
