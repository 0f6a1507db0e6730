// Export and import of the device list inside the real main page, which
// answers the import's requests: an export imported again with delete-all
// restores the same devices, groups and memberships under new ids.
#include <MainPageTestKit.h>

#include <DataHandler.h>
#include <DeviceListTransfer.h>
#include <DialogImport.h>
#include <DialogImportProcessing.h>
#include <DialogMainPage.h>
#include <DialogShowMessage.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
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

} // namespace

class TestDeviceListImportMainPage : public QObject
{
    Q_OBJECT

private slots:
    void exportThenDeleteAllImport();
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

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestDeviceListImportMainPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicelistimportmainpage.moc"
