// The device dialog: its form in both layouts, the checks of Save and the
// request it sends, editing, the answer, group boxes, bus notices and usage
// events, over a real database file and the real message bus.
#include "SetupFrameKit.h"

#include <AppGlobals.h>
#include <CheckboxHeader.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <DialogModifyDevice.h>
#include <GoogleAnalyticsManager.h>
#include <MsgUtil.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace SetupFrameKit;

namespace {
// Object names that form() looks up one by one. A widget renamed in the form has to be renamed
// here and in the child() calls below.
const QStringList FormWidgets = {"labelTitleText",
                                 "labelModifyCameraAutoSearch",
                                 "radioBraxel",
                                 "radioNDI",
                                 "toolButtonAutoSearch",
                                 "labelModifyCameraName",
                                 "lineEditCameraName",
                                 "labelModifyCameraIP",
                                 "radioIP",
                                 "radioHostName",
                                 "lineEditCameraIP",
                                 "labelCameraPort",
                                 "lineEditCameraPort",
                                 "labelLoginAccount",
                                 "lineEditLoginAccount",
                                 "labelCameraPassword",
                                 "lineEditCameraPassword",
                                 "labelCameraRemark",
                                 "lineEditCameraRemark",
                                 "labelGroup",
                                 "tableWidgetGroup",
                                 "toolButtonCancelDevice",
                                 "toolButtonSaveDevice"};

// Searches the whole tree below the dialog by object name and type. It gives null when either does
// not match, and most callers dereference the result at once, so a wrong name ends in a crash and
// not in a failed check.
template<class T> T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// Collects the dialog's requests (copies, taken during the emit) and answers
// them as the main page would.
struct RequestCatcher
{
    // Copying a message copies its data pointer, not the device behind it. After the emit, tests
    // read the device from the list below and leave the pointer in here alone.
    QList<MsgStruct> msgs;
    QList<PTZDevice> devices;
    // While this is false a request stays unanswered and the dialog waits as it does for a slow
    // main page.
    bool answer = false;
    bool answerResult = false;
    QString answerText;

    // The lambda keeps a pointer to this catcher, so the catcher must stay in place, neither moved
    // nor copied from, as long as the dialog may send. With the dialog as context the connection
    // ends with it.
    void attach(DialogModifyDevice *dialog)
    {
        // Sender and context are the same object in one thread, so the lambda runs inside the
        // emit. The device pointer is still valid then, and the lists are filled when saveDevice()
        // returns.
        QObject::connect(dialog, &DialogModifyDevice::requestDeviceChange, dialog,
                         [this, dialog](MsgStruct msg) {
                             msgs << msg;
                             devices << *static_cast<const PTZDevice *>(msg.data);
                             // The answer arrives while the dialog is still inside its own emit,
                             // so a box or a close it causes happens before saveDevice() returns.
                             if (answer)
                                 dialog->receiveDeviceChangeResult(msg, answerResult, answerText);
                         });
    }
};
} // namespace

class TestDeviceDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in this order: initTestCase() once, init() before each function and
    // each data row, cleanupTestCase() last. The tests share the database filled at the start, and
    // none of them writes to it.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void form_data();
    void form();
    void save_data();
    void save();
    void groupsInTableOrder();
    void headerBox();
    void editing();
    void editRefusesDidZero();
    void answer();
    void cancelAndClose();
    void ipNotice_data();
    void ipNotice();
    void usageEvents();

private:
    // Read anew from the model on each call; the tests pass all 16 groups or cut the list down
    // with mid().
    QList<PTZGroup> groups() const { return model.model()->getPTZGroupList(); }

    ModelRig model;
    // Created after the database is open and dropped before it closes, hence a pointer and not a
    // plain member.
    std::unique_ptr<StatsRig> stats;
    std::unique_ptr<TestLogCapture> logs;
    // The dids the database gave the two devices, so that no test depends on their actual values.
    int hostDid = 0;
    int ndiDid = 0;
};

void TestDeviceDialog::initTestCase()
{
    QVERIFY(model.open());
    stats = std::make_unique<StatsRig>();
    logs = std::make_unique<TestLogCapture>();
    DataHandler *data = model.model();
    PTZDevice host;
    host.cameraName = QStringLiteral("host cam");
    host.hostName = QStringLiteral("cam-1.local");
    host.cameraIP = QStringLiteral("10.1.1.9");
    host.hostNameType = HOST_NAME_SUCCESS;
    host.loginAccount = QStringLiteral("admin");
    host.password = QStringLiteral("secret");
    host.port = QStringLiteral("8080");
    // The new did is read back from the record that was passed in, so the record has to be a
    // variable that can be changed.
    QVERIFY(data->addDevice(host));
    hostDid = host.did;
    PTZDevice ndi;
    ndi.cameraName = QStringLiteral("STUDIO (Cam 1)");
    ndi.cameraIP = QStringLiteral("10.1.1.20");
    ndi.cameraModel = QStringLiteral("NDI");
    ndi.hostNameType = USE_IP_MODE;
    QVERIFY(data->addDevice(ndi));
    ndiDid = ndi.did;
    // The host-name device is in groups 3 and 7.
    for (int i = 1; i <= 16; ++i) {
        const QList<int> members = i == 3 || i == 7 ? QList<int>{hostDid} : QList<int>{};
        // The gids must be 1 to 16 in order. Later tests rely on it: table row 2 is group 3, row 6
        // is group 7, and "3,7" is expected in requests.
        QCOMPARE(model.addGroup(QStringLiteral("Group %1").arg(i), members), i);
    }
}

void TestDeviceDialog::init()
{
    // Drops the lines of earlier tests, as several checks count lines or expect none.
    logs->clear();
    // This is a global that form() sets to 720; without the reset the tests after it would run in
    // the narrow layout.
    appResolution = 1080;
}

void TestDeviceDialog::cleanupTestCase()
{
    // The usage events have to stop before the database goes away, so this order must stay.
    stats.reset();
    model.close();
}

void TestDeviceDialog::form_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("padding");
    QTest::addColumn<int>("width");
    QTest::newRow("1080") << 1080 << 14 << 71;
    QTest::newRow("720") << 720 << 9 << 30;
}

void TestDeviceDialog::form()
{
    QFETCH(int, resolution);
    QFETCH(int, padding);
    QFETCH(int, width);
    // Set before the dialog is built, so that its constructor already sees the layout asked for.
    appResolution = resolution;
    DialogModifyDevice dialog(groups());
    for (const QString &name : FormWidgets) {
        QWidget *widget = dialog.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        // The dialog is never shown at this point, so isVisible() would be false for all of them.
        // isHidden() is true just for a child that was hidden explicitly.
        QVERIFY2(!widget->isHidden(), qPrintable(name + " came from no form"));
    }
    // Building the dialog must not log anything at level 2.
    QVERIFY(linesAt(*logs, 2).isEmpty());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Device"));
    for (Qt::WindowType flag :
         {Qt::Dialog, Qt::WindowTitleHint, Qt::CustomizeWindowHint, Qt::WindowCloseButtonHint})
        QVERIFY(dialog.windowFlags().testFlag(flag));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    auto *name = child<QLineEdit>(&dialog, "lineEditCameraName");
    QCOMPARE(name->maxLength(), 42);
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditCameraIP")->maxLength(), 255);
    for (const char *field : {"lineEditLoginAccount", "lineEditCameraPassword", "lineEditCameraRemark"})
        QCOMPARE(child<QLineEdit>(&dialog, field)->maxLength(), 32);
    auto *port = child<QLineEdit>(&dialog, "lineEditCameraPort");
    QCOMPARE(port->text(), QStringLiteral("80"));
    QCOMPARE(port->maxLength(), 5);
    // The validator limits what can be typed. It does not stop setText(), which is why save_data()
    // can still feed bad ports to the check in Save.
    QVERIFY(port->validator());
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditCameraPassword")->echoMode(), QLineEdit::Password);
    QVERIFY(child<QRadioButton>(&dialog, "radioBraxel")->isChecked());
    QVERIFY(child<QRadioButton>(&dialog, "radioIP")->isChecked());
    auto *table = child<QTableWidget>(&dialog, "tableWidgetGroup");
    QCOMPARE(table->rowCount(), 16);
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("Group 3"));
    // The cell widget has to be the check box itself, not a container around it.
    QVERIFY(qobject_cast<QCheckBox *>(table->cellWidget(0, 0)));
    QVERIFY(table->styleSheet().contains(QStringLiteral("padding-left: %1px;").arg(padding)));
    // The header's 50-pixel minimum holds over the narrow layout's width.
    QCOMPARE(table->columnWidth(0), qMax(width, 50));
    // The table must really use the dialog's own header, or the box for all groups would never be
    // seen.
    QCOMPARE(table->horizontalHeader(), dialog.groupHeader());
    QVERIFY(dialog.groupHeader()->isCheckable());
    QCOMPARE(table->rowHeight(0), resolution == 1080 ? 60 : 37);
    // The kind rule: six widgets follow the kind.
    dialog.handleTypeClick(2);
    QCOMPARE(dialog.getDeviceType(), 16);
    QVERIFY(child<QRadioButton>(&dialog, "radioNDI")->isChecked());
    for (const char *off : {"lineEditCameraPassword", "labelCameraPort", "lineEditCameraPort",
                            "labelLoginAccount", "lineEditLoginAccount", "labelCameraPassword"})
        QVERIFY2(!dialog.findChild<QWidget *>(QLatin1String(off))->isEnabled(), off);
    // Name and address are needed for both kinds, so the name stays enabled while the six above
    // are off.
    QVERIFY(name->isEnabled());
    dialog.handleTypeClick(1);
    QCOMPARE(dialog.getDeviceType(), 1);
    QVERIFY(port->isEnabled());
    // Off unless the variable names a directory; then a picture of the dialog in each layout is
    // saved there to look at. Nothing is compared with it.
    if (qEnvironmentVariableIsSet("DEVICE_DIALOG_SHOTS")) {
        dialog.setTitle(QStringLiteral("Add Device"));
        dialog.show();
        // Gives the window time to be laid out and painted before it is grabbed.
        QTest::qWait(300);
        dialog.grab().save(QStringLiteral("%1/devicedialog_%2.png")
                               .arg(qEnvironmentVariable("DEVICE_DIALOG_SHOTS"))
                               .arg(resolution));
    }
}

void TestDeviceDialog::save_data()
{
    QTest::addColumn<bool>("hostMode");
    QTest::addColumn<bool>("ndi");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("box"); // the warning, or empty when sent
    QTest::addColumn<QString>("sentIP");
    QTest::addColumn<QString>("sentHost");
    QTest::addColumn<QString>("sentPort");

    const QString ipErr = QStringLiteral("Warning|IPAddress format Error.");
    const QString hostErr = QStringLiteral("Warning|Hostname format Error.");
    const QString portErr = QStringLiteral("Warning|Port format Error.");
    // All other fields are valid here, so a warning can come from the address alone.
    auto ip = [&](const char *tag, const QString &address, const QString &box, const QString &sent) {
        QTest::newRow(tag) << false << false << address << "cam"
                           << "80"
                           << "admin"
                           << "pw" << box << sent << QString() << "80";
    };
    ip("address before name", "1.2.3", ipErr, {});
    // Both the name and the address are wrong and one box is expected, the one about the address.
    // That pins the order of the checks: address first, name later.
    QTest::newRow("empty name, bad address") << false << false << "256.1.1.1"
                                             << ""
                                             << "80"
                                             << "admin"
                                             << "pw" << ipErr << ""
                                             << ""
                                             << "";
    // Parts are read as decimal numbers and written back without zeros: "001" becomes 1 and "010"
    // becomes 10, not the octal 8.
    ip("leading zeros", "192.168.001.010", {}, "192.168.1.10");
    // The empty part between the two dots is dropped, which leaves four parts, 10, 0, 0 and 1, so
    // the address is accepted.
    ip("empty part", "10..0.0.1", {}, "10.0.0.1");
    ip("256", "256.1.1.1", ipErr, {});
    ip("three parts", "1.2.3", ipErr, {});
    // The space in front is removed before sending, not refused.
    ip("leading space", " 1.2.3.4", {}, "1.2.3.4");
    ip("empty", "", ipErr, {});
    // An accepted host name is sent exactly as entered and the IP stays empty. After a warning
    // nothing is sent, so the expected host is empty too.
    auto host = [&](const char *tag, const QString &address, const QString &box) {
        QTest::newRow(tag) << true << false << address << "cam"
                           << "80"
                           << "admin"
                           << "pw" << box << QString() << (box.isEmpty() ? address : QString()) << "80";
    };
    host("host dotted", "cam-1.local", {});
    // A single space is accepted between words, while two in a row are refused further down, just
    // like two dots or two dashes.
    host("host two words", "two words", {});
    host("host leading dash", "-cam", hostErr);
    host("host trailing dash", "cam-", hostErr);
    host("host two dots", "cam..local", hostErr);
    host("host two dashes", "cam--1", hostErr);
    host("host two spaces", "a  b", hostErr);
    host("host underscore", "cam_1", hostErr);
    // A label may have at most 63 characters, so 64 is the first length to fail.
    host("host 64 label", QString(64, QLatin1Char('a')) + QStringLiteral(".local"), hostErr);
    // One character more than the 255 the address field takes in form(). As a single label it is
    // also far longer than the 64 letters refused above, so it fails with or without its last
    // letter.
    host("host 256", QString(255, QLatin1Char('a')) + QStringLiteral("b"), hostErr);
    host("host accent", QStringLiteral("caf\u00e9"), hostErr);
    host("host markup", QStringLiteral("<b>cam</b>"), hostErr);
    // An empty host name has a message of its own, while an empty IP address gets the format
    // warning.
    host("host empty", QString(), QStringLiteral("Warning|Please enter device's hostname."));
    // The address is valid and in IP mode, so the port alone decides the row.
    auto port = [&](const char *tag, const QString &value, const QString &box, const QString &sent) {
        QTest::newRow(tag) << false << false << "10.0.0.5"
                           << "cam" << value << "admin"
                           << "pw" << box << (box.isEmpty() ? QStringLiteral("10.0.0.5") : QString())
                           << QString() << sent;
    };
    port("port 0", "0", portErr, {});
    // Five digits fit the field's length limit, so the range has to be checked when saving. 65535
    // is the last port accepted and 0 is refused.
    port("port 65536", "65536", portErr, {});
    port("port 99999", "99999", portErr, {});
    port("port 65535", "65535", {}, "65535");
    // The port is sent as a number without leading zeros, "80" for "080".
    port("port 080", "080", {}, "80");
    port("port empty", "", QStringLiteral("Warning|Please enter device's port."), {});
    QTest::newRow("empty name") << false << false << "10.0.0.5"
                                << ""
                                << "80"
                                << "admin"
                                << "pw"
                                << "Warning|Please enter device's name."
                                << ""
                                << ""
                                << "";
    // The account is filled in and the password alone is missing; that is enough for the warning
    // about both.
    QTest::newRow("no password") << false << false << "10.0.0.5"
                                 << "cam"
                                 << "80"
                                 << "admin"
                                 << ""
                                 << "Warning|Please enter device's account and password."
                                 << ""
                                 << ""
                                 << "";
    // Markup in a name is no error. The name has to arrive in the request letter by letter,
    // neither stripped nor escaped.
    QTest::newRow("markup name") << false << false << "10.0.0.5"
                                 << "<b>x</b>&amp;"
                                 << "80"
                                 << "admin"
                                 << "pw"
                                 << ""
                                 << "10.0.0.5"
                                 << ""
                                 << "80";
    // The NDI kind has port, account and password switched off, so their being empty must not hold
    // up the save, and the port is sent empty.
    QTest::newRow("ndi without port and account") << false << true << "10.0.0.6"
                                                  << "STUDIO (A)"
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "10.0.0.6"
                                                  << ""
                                                  << "";
    // The name is still required for the NDI kind.
    QTest::newRow("ndi without name") << false << true << "10.0.0.6"
                                      << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "Warning|Please enter device's name."
                                      << ""
                                      << ""
                                      << "";
}

void TestDeviceDialog::save()
{
    QFETCH(bool, hostMode);
    QFETCH(bool, ndi);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(QString, port);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, box);
    QFETCH(QString, sentIP);
    QFETCH(QString, sentHost);
    QFETCH(QString, sentPort);

    DialogModifyDevice dialog(groups());
    RequestCatcher catcher;
    catcher.attach(&dialog);
    // click() sends the same signals as a user's click; setChecked() would leave out clicked().
    if (ndi)
        child<QRadioButton>(&dialog, "radioNDI")->click();
    if (hostMode)
        child<QRadioButton>(&dialog, "radioHostName")->click();
    child<QLineEdit>(&dialog, "lineEditCameraIP")->setText(address);
    child<QLineEdit>(&dialog, "lineEditCameraName")->setText(name);
    child<QLineEdit>(&dialog, "lineEditCameraPort")->setText(port);
    child<QLineEdit>(&dialog, "lineEditLoginAccount")->setText(account);
    child<QLineEdit>(&dialog, "lineEditCameraPassword")->setText(password);
    {
        // The warning comes up inside the click below and would block the test, so the answerer
        // has to exist first. The braces end it right after the save.
        BoxAnswerer boxes;
        child<QToolButton>(&dialog, "toolButtonSaveDevice")->click();
        // Comparing the whole list also catches a second box after the expected one, or a box
        // where none should come.
        QCOMPARE(boxes.seen(), box.isEmpty() ? QStringList() : QStringList{box});
    }
    if (!box.isEmpty()) {
        // After a warning no request may have left the dialog, not even an incomplete one.
        QVERIFY(catcher.msgs.isEmpty());
        return;
    }
    QCOMPARE(catcher.msgs.size(), 1);
    const MsgStruct msg = catcher.msgs.first();
    QCOMPARE(msg.wndUid, 13);
    QCOMPARE(msg.msgType, 1);
    // 0 stands for adding; editing() expects 1 at the same place.
    QCOMPARE(msg.subMsgType, 0);
    QVERIFY(msg.msgTime.isNull());
    const PTZDevice sent = catcher.devices.first();
    // A fresh record to compare with: what the form has no field for must leave the dialog with
    // its default value.
    const PTZDevice defaults;
    QCOMPARE(sent.did, 0);
    QCOMPARE(sent.cameraIP, sentIP);
    QCOMPARE(sent.hostName, sentHost);
    // 0 is host-name mode and 1 is IP mode, as in the requests of editing().
    QCOMPARE(sent.hostNameType, hostMode ? 0 : 1);
    QCOMPARE(sent.cameraName, name);
    QCOMPARE(sent.port, sentPort);
    QCOMPARE(sent.cameraModel, ndi ? QStringLiteral("NDI") : QString());
    QCOMPARE(sent.inGroup, QString());
    QCOMPARE(sent.cameraMAC, defaults.cameraMAC);
    QCOMPARE(sent.status, defaults.status);
    QCOMPARE(sent.streamStatus, defaults.streamStatus);
    QCOMPARE(sent.isCheckedModel, defaults.isCheckedModel);
    // The catcher did not answer, so the dialog has not finished. Sending alone must not close it.
    QCOMPARE(dialog.result(), 0);
}

void TestDeviceDialog::groupsInTableOrder()
{
    DialogModifyDevice dialog(groups());
    RequestCatcher catcher;
    catcher.attach(&dialog);
    dialog.setDefaultGroup(7);
    // An unknown gid must neither check a box nor show up in the request.
    dialog.setDefaultGroup(999); // no such group: nothing
    // Row 2 is group 3. It is checked after group 7, yet "3,7" is expected: the list follows the
    // table, not the order of the clicks.
    dialog.groupBoxes().at(2)->click();
    child<QLineEdit>(&dialog, "lineEditCameraName")->setText(QStringLiteral("cam"));
    child<QLineEdit>(&dialog, "lineEditCameraIP")->setText(QStringLiteral("10.0.0.7"));
    child<QLineEdit>(&dialog, "lineEditLoginAccount")->setText(QStringLiteral("admin"));
    child<QLineEdit>(&dialog, "lineEditCameraPassword")->setText(QStringLiteral("pw"));
    dialog.saveDevice();
    QCOMPARE(catcher.devices.size(), 1);
    QCOMPARE(catcher.devices.first().inGroup, QStringLiteral("3,7"));
}

void TestDeviceDialog::headerBox()
{
    {
        // With no groups, "all are checked" would hold trivially. The header must stay unchecked
        // and uncheckable, even after checkGroupSelect() has worked it out again.
        DialogModifyDevice empty({});
        QCOMPARE(empty.groupHeader()->isCheckable(), false);
        QCOMPARE(empty.groupHeader()->isChecked(), false);
        empty.checkGroupSelect();
        QCOMPARE(empty.groupHeader()->isChecked(), false);
    }
    DialogModifyDevice dialog(groups().mid(0, 3));
    CheckboxHeader *header = dialog.groupHeader();
    for (int i = 0; i < 3; ++i) {
        // Checked before each click, so with none, one and two of three boxes on, the header is
        // still off. The third click turns it on.
        QCOMPARE(header->isChecked(), false);
        dialog.groupBoxes().at(i)->click();
    }
    QCOMPARE(header->isChecked(), true);
    dialog.groupBoxes().at(1)->click();
    QCOMPARE(header->isChecked(), false);
    // The header's own box checks and unchecks all.
    emit header->checkStausChange(true);
    for (QCheckBox *box : dialog.groupBoxes())
        QVERIFY(box->isChecked());
    emit header->checkStausChange(false);
    for (QCheckBox *box : dialog.groupBoxes())
        QVERIFY(!box->isChecked());
}

void TestDeviceDialog::editing()
{
    DialogModifyDevice dialog(groups());
    RequestCatcher catcher;
    catcher.attach(&dialog);
    // The host-name device was added first. If the list were empty, value(0) would give a default
    // record and the next check would fail cleanly.
    PTZDevice stored = model.model()->getPTZDeviceList().value(0);
    QCOMPARE(stored.did, hostDid);
    dialog.setDevice(stored);
    QVERIFY(dialog.isEditing());
    QVERIFY(child<QRadioButton>(&dialog, "radioHostName")->isChecked());
    // In host-name mode the one address field shows the host name, not the device's IP 10.1.1.9.
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditCameraIP")->text(), QStringLiteral("cam-1.local"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditCameraPort")->text(), QStringLiteral("8080"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditCameraPassword")->text(), QStringLiteral("secret"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditCameraPassword")->echoMode(), QLineEdit::Password);
    // Rows 2 and 6 are groups 3 and 7, the ones the device was put into by initTestCase().
    QVERIFY(dialog.groupBoxes().at(2)->isChecked());
    QVERIFY(dialog.groupBoxes().at(6)->isChecked());
    QVERIFY(!dialog.groupBoxes().at(0)->isChecked());
    QCOMPARE(dialog.getDeviceType(), 1);

    // Saved in IP mode: the host name is not sent.
    child<QRadioButton>(&dialog, "radioIP")->click();
    child<QLineEdit>(&dialog, "lineEditCameraIP")->setText(QStringLiteral("10.1.1.10"));
    dialog.saveDevice();
    QCOMPARE(catcher.msgs.size(), 1);
    QCOMPARE(catcher.msgs.first().subMsgType, 1);
    const PTZDevice sent = catcher.devices.first();
    // An edit has to keep the did, as it is what ties the request to the stored device.
    QCOMPARE(sent.did, hostDid);
    QCOMPARE(sent.hostName, QString());
    QCOMPARE(sent.cameraIP, QStringLiteral("10.1.1.10"));
    QCOMPARE(sent.hostNameType, 1);
    // The group boxes were not touched, so the memberships go back as they were loaded; an empty
    // list here would mean they got lost.
    QCOMPARE(sent.inGroup, QStringLiteral("3,7"));

    // An NDI source comes up as one.
    DialogModifyDevice ndiDialog(groups());
    PTZDevice ndi;
    // Looked up by did and not by position. If it were missing, the record would stay at its
    // defaults and the checks below would fail.
    for (const PTZDevice &device : model.model()->getPTZDeviceList())
        if (device.did == ndiDid)
            ndi = device;
    ndiDialog.setDevice(ndi);
    QCOMPARE(ndiDialog.getDeviceType(), 16);
    QVERIFY(child<QRadioButton>(&ndiDialog, "radioIP")->isChecked());
    QCOMPARE(child<QLineEdit>(&ndiDialog, "lineEditCameraIP")->text(), QStringLiteral("10.1.1.20"));
    // Loading a device has to apply the kind rule as well, not just move the radio button.
    QVERIFY(!child<QLineEdit>(&ndiDialog, "lineEditLoginAccount")->isEnabled());
}

void TestDeviceDialog::editRefusesDidZero()
{
    DialogModifyDevice dialog(groups());
    RequestCatcher catcher;
    catcher.attach(&dialog);
    // The record was never stored, so its did is 0 and there is nothing in the database to edit.
    PTZDevice none;
    none.cameraName = QStringLiteral("ghost");
    {
        BoxAnswerer boxes;
        dialog.setDevice(none);
        QCOMPARE(boxes.seen(), QStringList{QStringLiteral("Warning|Fetch database error.")});
    }
    // The refused record leaves no trace: the dialog is not editing and the name "ghost" was not
    // filled in.
    QVERIFY(!dialog.isEditing());
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditCameraName")->text(), QString());
    child<QLineEdit>(&dialog, "lineEditCameraName")->setText(QStringLiteral("cam"));
    child<QLineEdit>(&dialog, "lineEditCameraIP")->setText(QStringLiteral("10.0.0.8"));
    child<QLineEdit>(&dialog, "lineEditLoginAccount")->setText(QStringLiteral("admin"));
    child<QLineEdit>(&dialog, "lineEditCameraPassword")->setText(QStringLiteral("pw"));
    dialog.saveDevice();
    // The dialog can still be used after the refusal, and what it sends is an add, not an edit of
    // did 0.
    QCOMPARE(catcher.msgs.value(0).subMsgType, 0);
}

void TestDeviceDialog::answer()
{
    DialogModifyDevice dialog(groups());
    RequestCatcher catcher;
    catcher.attach(&dialog);
    catcher.answer = true;
    catcher.answerText = QStringLiteral("This device's IP is already existing.");
    child<QLineEdit>(&dialog, "lineEditCameraName")->setText(QStringLiteral("dup"));
    // The NDI device has this address, but the refusal comes from the catcher's text; the database
    // is not asked here.
    child<QLineEdit>(&dialog, "lineEditCameraIP")->setText(QStringLiteral("10.1.1.20"));
    child<QLineEdit>(&dialog, "lineEditLoginAccount")->setText(QStringLiteral("admin"));
    child<QLineEdit>(&dialog, "lineEditCameraPassword")->setText(QStringLiteral("pw"));
    // open() shows the dialog and returns, whereas exec() would block. It has to be shown for the
    // isVisible() checks to mean anything.
    dialog.open();
    {
        BoxAnswerer boxes;
        dialog.saveDevice();
        QCOMPARE(boxes.seen(), QStringList{QStringLiteral("Error|This device's IP is already existing.")});
    }
    // A refusal keeps the dialog open with its input, so the user can correct it and save again.
    QVERIFY(dialog.isVisible());
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditCameraName")->text(), QStringLiteral("dup"));
    QCOMPARE(child<QLineEdit>(&dialog, "lineEditCameraIP")->text(), QStringLiteral("10.1.1.20"));
    QVERIFY(linesAt(*logs, 7).contains(
        QStringLiteral("[DialogModifyDevice::receiveDeviceChangeResult]result=[0] editType=[0]")));
    // The same input is now accepted. The second request also shows that a refusal does not block
    // the next save.
    catcher.answerResult = true;
    dialog.saveDevice();
    QCOMPARE(catcher.msgs.size(), 2);
    // Success closes the dialog with 40, not with QDialog::Accepted, which is 1.
    QCOMPARE(dialog.result(), 40);
    QVERIFY(!dialog.isVisible());
}

void TestDeviceDialog::cancelAndClose()
{
    DialogModifyDevice dialog(groups());
    dialog.setDevice(model.model()->getPTZDeviceList().value(0));
    // exec() blocks, so the click is queued first and runs once the dialog's own event loop has
    // started.
    QTimer::singleShot(0, child<QToolButton>(&dialog, "toolButtonCancelDevice"), &QToolButton::click);
    // Cancel has a result of its own, 42. Closing the window gives 0, the usual QDialog::Rejected,
    // so callers can tell the two apart.
    QCOMPARE(dialog.exec(), 42);
    // Cancel also ends the editing state that setDevice() began.
    QVERIFY(!dialog.isEditing());
    DialogModifyDevice other(groups());
    QTimer::singleShot(0, &other, &QDialog::close);
    QCOMPARE(other.exec(), 0);
}

void TestDeviceDialog::ipNotice_data()
{
    QTest::addColumn<bool>("hostMode");
    QTest::addColumn<bool>("otherDid");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("follows");
    QTest::newRow("edited did, IP mode") << false << false << 1 << true;
    // The mask is 17 here. The IP bit has to be tested as a bit, since comparing the mask with 1
    // would miss this notice.
    QTest::newRow("mask with more bits") << false << false << (1 | 16) << true;
    QTest::newRow("host-name mode") << true << false << 1 << false;
    QTest::newRow("another did") << false << true << 1 << false;
    QTest::newRow("no IP bit") << false << false << 16 << false;
}

void TestDeviceDialog::ipNotice()
{
    QFETCH(bool, hostMode);
    QFETCH(bool, otherDid);
    QFETCH(int, mask);
    QFETCH(bool, follows);
    DialogModifyDevice dialog(groups());
    PTZDevice device = model.model()->getPTZDeviceList().value(0);
    device.hostNameType = hostMode ? HOST_NAME_SUCCESS : USE_IP_MODE;
    dialog.setDevice(device);
    auto *field = child<QLineEdit>(&dialog, "lineEditCameraIP");
    const QString before = field->text();
    PTZDevice notice = device;
    // The other did belongs to a device that really exists, so the notice is a valid one, just not
    // for the device being edited.
    notice.did = otherDid ? ndiDid : hostDid;
    notice.cameraIP = QStringLiteral("10.9.9.9");
    MsgUtil poster;
    QVERIFY(poster.postDevice(3, 3, mask, notice));
    // A second notice marks when the first has surely been handled.
    PTZDevice marker;
    // No device has this did, so the marker is logged by the dialog but cannot change the field.
    marker.did = 4242;
    QVERIFY(poster.postDevice(3, 3, 1, marker));
    const QString handled =
        QStringLiteral("[DialogModifyDevice::handleMsgStructNotify] msgType=[3] subMsgType=[1]");
    // With mask 1 both notices write this same line, so two are awaited. With 17 or 16 the first
    // one's line differs and the marker's single line is enough. This relies on the bus delivering
    // in the order of posting.
    QTRY_VERIFY_WITH_TIMEOUT(linesAt(*logs, 7).filter(handled).size() >= (mask == 1 ? 2 : 1), 10000);
    // Without the marker an unchanged field would prove nothing, as the notice might simply not
    // have arrived yet.
    QCOMPARE(field->text(), follows ? QStringLiteral("10.9.9.9") : before);
}

void TestDeviceDialog::usageEvents()
{
    DialogModifyDevice dialog(groups().mid(0, 2));
    // Drops what building the dialog logged, so that the events counted below come from the
    // actions that follow.
    logs->clear();
    // The signal is emitted directly, which saves typing and moving the focus; the order of the
    // fields is the order expected below.
    for (const char *edit : {"lineEditCameraName", "lineEditCameraIP", "lineEditCameraPort",
                             "lineEditLoginAccount", "lineEditCameraPassword", "lineEditCameraRemark"})
        emit child<QLineEdit>(&dialog, edit)->editingFinished();
    emit dialog.groupHeader()->checkStausChange(true);
    emit dialog.groupHeader()->checkStausChange(false);
    {
        // The form is empty, so Save brings up a warning that has to be answered. The event must
        // be logged even though nothing is sent.
        BoxAnswerer boxes;
        child<QToolButton>(&dialog, "toolButtonSaveDevice")->click();
    }
    child<QToolButton>(&dialog, "toolButtonCancelDevice")->click();
    // Six fields, the header twice, Save and Cancel make ten. The events may arrive late, so the
    // count is awaited before the list is compared.
    QTRY_COMPARE_WITH_TIMEOUT(buttonEvents(*logs).size(), 10, 10000);
    QCOMPARE(buttonEvents(*logs),
             QStringList({"DialogDeviceEditName", "DialogDeviceEditIP", "DialogDevicePortIP",
                          "DialogDeviceEditAccount", "DialogDeviceEditPassword", "DialogDeviceEditRemark",
                          "DialogDeviceCheckBoxAll", "DialogDeviceCheckBoxAll", "DialogDeviceSave",
                          "DialogDeviceCanel"}));
    // The event list holds names alone; whether all boxes were set or cleared is found in the full
    // text of the lines.
    const QString all = logs->texts().join(QLatin1Char('\n'));
    QVERIFY(all.contains(QStringLiteral("SetAll_1")));
    QVERIFY(all.contains(QStringLiteral("SetAll_0")));
}

int main(int argc, char **argv)
{
    // Has to run before the QApplication is created, which is why the test has its own main.
    initApplication();
    QApplication app(argc, argv);
    // Declared after the application, so it is destroyed first, while the application still
    // exists.
    TestDeviceDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicedialog.moc"
