// The writer of the setup area's device tables on its own, on a bare table:
// the Remark text of every device state, which stored devices have a web page
// to open, the header with its columns, widths and check box by the account's
// rights, and the cells of ordinary, conflicting and NDI rows written and
// rewritten in place.
#include <AppGlobals.h>
#include <CheckboxHeader.h>
#include <DeviceRowChecks.h>
#include <DeviceTableRows.h>
#include <Util.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

#include <memory>

// Feeds hand-made PTZDevice records to DeviceTableRows and compares the remark, web access, header
// and cells that come out. The remark and web-access tests need only a device. The other two drive
// a writer in a fixed order: style the table, set its row count, take the header from the check
// boxes' keeper, set that header up, then write the rows. init() builds a new table and keeper for
// each data row and cleanup() destroys them. The global resolution is saved before each test and
// put back after it.
class TestDeviceTableRows : public QObject
{
    Q_OBJECT

    // A bare table and the check boxes' keeper, both under one holder.
    struct Rig
    {
        // Declared first, so it exists before the members that take its address and is destroyed
        // after checks. As the table's parent it also deletes the table.
        QWidget holder;
        QTableWidget *table = new QTableWidget(&holder);
        DeviceRowChecks checks{&holder};
    };
    std::unique_ptr<Rig> rig;
    // This pointer and checks only borrow from rig: they are valid between init() and cleanup()
    // and must not be used or deleted outside that span.
    QTableWidget *table = nullptr;
    DeviceRowChecks *checks = nullptr;
    int previousResolution = 1080;

    static PTZDevice deviceOf(int did, const QString &name, const QString &model, int status, bool conflict)
    {
        PTZDevice device;
        device.did = did;
        device.cameraName = name;
        device.cameraIP = QStringLiteral("127.0.1.%1").arg(did);
        device.cameraModel = model;
        device.hostName = QStringLiteral("host-%1").arg(did);
        device.status = status;
        device.isIPConflict = conflict;
        device.remark = QStringLiteral("note %1").arg(did);
        device.hostNameType = 1;
        device.setAuthStatus(1, 0);
        device.streamStatus = 3;
        return device;
    }
    static QString text(QTableWidget *table, int row, int column)
    {
        const QTableWidgetItem *item = table->item(row, column);
        // The marker keeps a cell without an item apart from an item with empty text, so comparing
        // with QString() also proves that the item exists.
        return item ? item->text() : QStringLiteral("<none>");
    }

private slots:
    void init()
    {
        previousResolution = appResolution;
        rig = std::make_unique<Rig>();
        table = rig->table;
        checks = &rig->checks;
    }
    void cleanup()
    {
        // The widgets go first, while the resolution they were built under is still in force.
        rig.reset();
        appResolution = previousResolution;
        // Comes after the assignment, as in headerAndRows(), so that the scale is reset under the
        // restored resolution.
        Util().resetScale();
    }

    void remarkTexts_data();
    void remarkTexts();
    void webAccessible_data();
    void webAccessible();
    void headerAndRows_data();
    void headerAndRows();
    void rewriteKeepsBoxesAndItems();
};

// Several rows set more than one cause at a time, to fix which one wins: the host name, then the
// conflict, then NDI or off, then the model, then the authorization and stream.
void TestDeviceTableRows::remarkTexts_data()
{
    QTest::addColumn<int>("hostNameType");
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("auth");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("stream");
    QTest::addColumn<QString>("expected");
    // The markup must come back unchanged: the remark is appended as it is, neither escaped nor
    // stripped.
    const QString r = QStringLiteral("<b>desk</b>");
    // The conflict flag is set too, yet the failed host name decides the text. The same holds for
    // type 3 in the next row.
    QTest::newRow("host name unknown") << 0 << true << "NDI" << 1 << 2 << 0 << 1 << "(Unknown IP Info.) " + r;
    QTest::newRow("host name failed")
        << 3 << true << "BX-K100" << 1 << 2 << 0 << 1 << "(Look up IP failed) " + r;
    // The device is an NDI source and off, both of which give a bare remark in the next two rows,
    // so this row shows that the conflict is tested before either.
    QTest::newRow("conflict") << 1 << true << "NDI" << 0 << 2 << 0 << 1 << "(IP Conflict) " + r;
    QTest::newRow("NDI") << 2 << false << "NDI" << 1 << 2 << 0 << 2 << r;
    // Authorization 2 would give the incorrect account text, but a camera that is off gets no
    // prefix.
    QTest::newRow("off") << 1 << false << "BX-K100" << 0 << 2 << 0 << 2 << r;
    // Authorization 2 is set here as well: an unknown model is reported before a failed login.
    QTest::newRow("unsupported model")
        << 1 << false << "XY-9" << 1 << 2 << 0 << 2 << "(Unsupported Model Name) " + r;
    QTest::newRow("authorization failed")
        << 1 << false << "BX-K100" << 1 << 2 << 0 << 2 << "(Incorrect Camera Account or Password) " + r;
    // Authorization 1 alone is not enough for a bare remark: stream status 2 gives this text, 3 in
    // the next row gives none.
    QTest::newRow("USB only")
        << 1 << false << "BX-K100" << 1 << 1 << 0 << 2
        << "(Livestream unavailable. The current camera video mode doesn't support livestream.) " + r;
    QTest::newRow("authorized") << 2 << false << "BX-K100" << 1 << 1 << 0 << 3 << r;
    // With authorization 0 the error code shapes the text: 0 leaves it out, 204 adds number and
    // name, and 9999, which has no name, still keeps the colon after the number.
    QTest::newRow("unknown, code 0") << 1 << false << "BX-K100" << 1 << 0 << 0 << 1
                                     << "(Unauthorized camera account or password) " + r;
    QTest::newRow("unknown, code 204")
        << 1 << false << "BX-K100" << 1 << 0 << 204 << 1
        << "(Unauthorized camera account or password, error code: 204:AuthenticationRequiredError) " + r;
    QTest::newRow("unknown, code 9999")
        << 1 << false << "BX-K100" << 1 << 0 << 9999 << 1
        << "(Unauthorized camera account or password, error code: 9999:) " + r;
}

void TestDeviceTableRows::remarkTexts()
{
    QFETCH(int, hostNameType);
    QFETCH(bool, conflict);
    QFETCH(QString, model);
    QFETCH(int, status);
    QFETCH(int, auth);
    QFETCH(int, code);
    QFETCH(int, stream);
    QFETCH(QString, expected);
    PTZDevice device;
    device.remark = QStringLiteral("<b>desk</b>");
    device.hostNameType = hostNameType;
    device.isIPConflict = conflict;
    device.cameraModel = model;
    device.status = status;
    device.setAuthStatus(auth, code);
    device.streamStatus = stream;
    QCOMPARE(DeviceTableRows::getRemarkText(device), expected);
}

// A camera needs all three: online, no conflict and a supported model. The first row meets them
// and the next three each break one. The NDI rows show that neither status 0 nor a conflict takes
// the page away from such a source.
void TestDeviceTableRows::webAccessible_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<bool>("expected");
    QTest::newRow("online camera") << "BX-K100" << 1 << false << true;
    QTest::newRow("offline camera") << "BX-K100" << 0 << false << false;
    QTest::newRow("conflicting camera") << "BX-K100" << 1 << true << false;
    QTest::newRow("unsupported model") << "XY-9" << 1 << false << false;
    QTest::newRow("NDI source, off") << "NDI" << 0 << false << true;
    QTest::newRow("NDI source, conflicting") << "NDI" << 1 << true << true;
}

void TestDeviceTableRows::webAccessible()
{
    QFETCH(QString, model);
    QFETCH(int, status);
    QFETCH(bool, conflict);
    QFETCH(bool, expected);
    const PTZDevice device = deviceOf(1, QStringLiteral("Cam"), model, status, conflict);
    QCOMPARE(DeviceTableRows::isWebAccessible(&device), expected);
    // A device gone from the model has no page.
    QVERIFY(!DeviceTableRows::isWebAccessible(nullptr));
}

void TestDeviceTableRows::headerAndRows_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<int>("rows");
    QTest::newRow("1080, administrator, three") << 1080 << true << 3;
    // No rows, but full rights: the case that separates the two conditions for a checkable header.
    QTest::newRow("1080, administrator, none") << 1080 << true << 0;
    QTest::newRow("720, user, three") << 720 << false << 3;
}

void TestDeviceTableRows::headerAndRows()
{
    QFETCH(int, resolution);
    QFETCH(bool, admin);
    QFETCH(int, rows);
    // Set before the scale is reset and the writer is made, since row heights and column widths
    // depend on it.
    appResolution = resolution;
    Util().resetScale();
    // mid(0, rows) keeps all three devices for 3 and gives an empty list for 0. The markup in the
    // first name must reach its cell as plain characters.
    const DeviceList devices = DeviceList{deviceOf(1, QStringLiteral("Cam <i>1</i>"), "BX-K100", 1, false),
                                          deviceOf(2, QStringLiteral("Twin"), "BX-K100", 1, true),
                                          deviceOf(3, QStringLiteral("Studio"), "NDI", 1, false)}
                                   .mid(0, rows);
    DeviceTableRows writer;
    writer.styleTable(table);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->focusPolicy(), Qt::NoFocus);
    QVERIFY(!table->showGrid());
    // Must precede initDeviceTableHeader(), which is given no device list and can learn only from
    // the table whether there are rows to check.
    table->setRowCount(devices.size());
    CheckboxHeader *header = checks->header(7);
    writer.initDeviceTableHeader(table, header, admin);
    QCOMPARE(table->horizontalHeader(), header);
    QCOMPARE(table->columnCount(), DeviceTableRows::ColumnCount);
    QCOMPARE(table->model()->headerData(2, Qt::Horizontal).toString(), QString("Camera Name"));
    QCOMPARE(table->model()->headerData(7, Qt::Horizontal).toString(), QString("Remark"));
    QCOMPARE(table->selectionMode(), QAbstractItemView::MultiSelection);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(table->verticalHeader()->isHidden());
    const QList<int> &widths = DeviceTableRows::deviceColumnWidths(resolution);
    QCOMPARE(widths.size(), DeviceTableRows::ColumnCount);
    // The last column is left out: its width is not held to the list.
    for (int column = 0; column < DeviceTableRows::ColumnCount - 1; ++column)
        QCOMPARE(table->columnWidth(column), widths.at(column));
    // Only an administrator with rows checks them all at once.
    QCOMPARE(header->isCheckable(), admin && rows > 0);
    QVERIFY(!header->isChecked());

    for (int row = 0; row < devices.size(); ++row)
        writer.fillDeviceRow(row, table, devices.at(row), checks, admin);
    // One box is registered for each row written, in row order, which the index comparisons below
    // rely on.
    QCOMPARE(checks->rowBoxes().size(), rows);
    for (int row = 0; row < rows; ++row) {
        const PTZDevice &device = devices.at(row);
        QCOMPARE(table->rowHeight(row), Util::getRowHeight());
        // Compares pointers: the keeper's box has to be the very one sitting in the cell, not a
        // second one with the same state.
        QCOMPARE(checks->rowBoxes().at(row), DeviceRowChecks::boxIn(table->cellWidget(row, DeviceTableRows::ColumnCheck)));
        QCOMPARE(checks->rowBoxes().at(row)->isEnabled(), admin);
        // The Item number counts from 1, so row 0 shows "1".
        QCOMPARE(text(table, row, 1), QString::number(row + 1));
        QCOMPARE(text(table, row, 2), device.cameraName);
        // The address is shown by a label set as cell widget, so text(), which reads items, cannot
        // fetch it.
        auto *ip = qobject_cast<QLabel *>(table->cellWidget(row, 3));
        QVERIFY(ip);
        QCOMPARE(ip->text(), device.cameraIP);
        QCOMPARE(text(table, row, 5), device.hostName);
        QCOMPARE(text(table, row, 7), DeviceTableRows::getRemarkText(device));
    }
    // The fixed indexes 0 to 2 exist only in the data rows with three devices.
    if (rows == 3) {
        // A camera, a conflicting one (no model, no status) and an NDI source ("-").
        QCOMPARE(text(table, 0, 4), QString("BX-K100"));
        QCOMPARE(text(table, 0, 6), devices.at(0).statusTrText());
        QCOMPARE(text(table, 1, 4), QString());
        QCOMPARE(text(table, 1, 6), QString());
        QCOMPARE(text(table, 1, 7), QString("(IP Conflict) note 2"));
        // The source's status is 1, yet its cell holds a dash and not a status text.
        QCOMPARE(text(table, 2, 6), QString("-"));
        QCOMPARE(text(table, 2, 7), QString("note 3"));
    }
}

void TestDeviceTableRows::rewriteKeepsBoxesAndItems()
{
    DeviceList devices{deviceOf(1, QStringLiteral("Hall"), "BX-K100", 1, false),
                       deviceOf(2, QStringLiteral("Desk"), "BX-K100", 0, false)};
    DeviceTableRows writer;
    writer.styleTable(table);
    table->setRowCount(devices.size());
    CheckboxHeader *header = checks->header(0);
    writer.initDeviceTableHeader(table, header, true);
    writer.updateDeviceRows(table, devices, checks, header, true);
    // A copy of the list, so that it still holds the old pointers after the keeper has forgotten
    // its rows.
    const QList<QCheckBox *> boxes = checks->rowBoxes();
    QTableWidgetItem *nameItem = table->item(1, 2);
    QVERIFY(nameItem);
    // The row box and the header are both checked first; otherwise the refill's unchecking could
    // not be seen.
    checks->rowBoxes().at(1)->setChecked(true);
    header->setChecked(true);

    // A refill: the same boxes, unchecked, the header unchecked and still checkable.
    checks->forgetRows();
    devices[1].cameraName = QStringLiteral("Desk 2");
    writer.updateDeviceRows(table, devices, checks, header, true);
    // The same pointers in the same order: the refill found the boxes in their cells and did not
    // make new ones.
    QCOMPARE(checks->rowBoxes(), boxes);
    QVERIFY(!boxes.at(1)->isChecked());
    QVERIFY(header->isCheckable());
    QVERIFY(!header->isChecked());
    // The item is also the same object, so only its text was set; this is what makes reading
    // nameItem afterwards valid.
    QCOMPARE(table->item(1, 2), nameItem);
    QCOMPARE(nameItem->text(), QString("Desk 2"));

    // The cells alone (a rename seen later): the Item number stays as it was.
    table->item(1, 1)->setText(QStringLiteral("kept"));
    devices[1].remark = QStringLiteral("moved");
    // The last argument says whether the Item number is written too: false leaves "kept" in place,
    // true below writes row + 1, here "2".
    writer.writeDeviceCells(1, table, devices.at(1), false);
    QCOMPARE(text(table, 1, 1), QString("kept"));
    QCOMPARE(text(table, 1, 7), QString("moved"));
    writer.writeDeviceCells(1, table, devices.at(1), true);
    QCOMPARE(text(table, 1, 1), QString("2"));
    // An empty table: the header cannot check anything.
    writer.updateDeviceRows(table, DeviceList(), checks, header, true);
    QVERIFY(!header->isCheckable());
}

// Supplies main() with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDeviceTableRows)
#include "tst_devicetablerows.moc"
