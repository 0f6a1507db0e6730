// The device page inside the real main page, which answers its requests
// checked against the logged-in account and applies them to the data model.
#include "DevicePageKit.h"
#include "SetupFrameKit.h"

#include <MainPageTestKit.h>

#include <DataHandler.h>
#include <DialogMainPage.h>
#include <DialogSortDeviceList.h>
#include <GroupStackedTable.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

using namespace MainPageTestKit;
using DevicePageKit::ModalScript;

class TestDeviceSetupPageMainPage : public QObject
{
    Q_OBJECT

private slots:
    void ordinaryUserForcedDelete();
    void administratorDeletesAndOrders();
};

void TestDeviceSetupPageMainPage::ordinaryUserForcedDelete()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(true));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    setup->refreshGroupTables(true, true);
    QCoreApplication::processEvents();
    QTableWidget *table = setup->deviceTable();
    QVERIFY(table);
    const int rows = table->rowCount();
    QVERIFY(rows > 0);
    for (QCheckBox *box : setup->deviceRowCheckBoxes())
        QVERIFY(!box->isEnabled());
    auto *remove = setup->findChild<QToolButton *>("toolButtonDeleteDevice");
    QVERIFY(!remove->isEnabled());
    // Forced past the disabled controls: the main page refuses.
    QCheckBox *box = setup->deviceRowCheckBoxes().at(0);
    box->setEnabled(true);
    box->click();
    remove->setEnabled(true);
    ModalScript script;
    remove->click();
    QTRY_COMPARE(script.boxes.size(), 2);
    QVERIFY(script.boxes.at(0).startsWith("Delete Camera|Do you want to delete \n\nItem=[1] "));
    QCOMPARE(script.boxes.at(1), QString("Error|Need administrator permission"));
    PTZDevice stored;
    QVERIFY(rig.model().model()->getPTZDeviceData(rig.dids.at(0), stored));
    QCOMPARE(table->rowCount(), rows);
}

void TestDeviceSetupPageMainPage::administratorDeletesAndOrders()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(false));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    setup->refreshGroupTables(true, true);
    QCoreApplication::processEvents();
    QTableWidget *table = setup->deviceTable();
    QVERIFY(table);
    const int rows = table->rowCount();
    setup->deviceRowCheckBoxes().at(0)->click();
    QCoreApplication::processEvents();
    ModalScript script;
    script.onDialog = [](QDialog *dialog) { dialog->done(DialogSortDeviceList::ResultSaved); };
    setup->findChild<QToolButton *>("toolButtonDeleteDevice")->click();
    QTRY_COMPARE(script.boxes.size(), 1);
    PTZDevice stored;
    QVERIFY(!rig.model().model()->getPTZDeviceData(rig.dids.at(0), stored));
    // Rebuilt by the answer, nothing selected.
    QTRY_COMPARE(setup->deviceTable()->rowCount(), rows - 1);
    QCOMPARE(setup->getSelectedDeviceRow(), -1);
    QCOMPARE(setup->getDeviceList().size(), rows - 1);
    // The order of the shown list saved by the page; the main page follows the notice.
    setup->findChild<QToolButton *>("toolButtonSortDevice")->click();
    QTRY_COMPARE(script.dialogs, QStringList{"DialogSortDeviceList"});
    QCOMPARE(script.boxes.size(), 1);
    QCOMPARE(setup->deviceTable()->rowCount(), rows - 1);
}

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestDeviceSetupPageMainPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicesetuppagemainpage.moc"
