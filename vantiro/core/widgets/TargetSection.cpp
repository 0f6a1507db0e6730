/*
 * Lets a dialog choose which cameras a record applies to: all of them, chosen groups or chosen
 * devices, each picked by check boxes in a table. The owner passes its widgets and lists, may
 * store the targets of an existing record, and then sets up each table, which builds the header,
 * fills the rows and settles the header's tick. Filtering refills a table with matches only, so
 * shownDevices and shownGroups run parallel to deviceBoxes and groupBoxes, and the ids are read
 * back through that pairing. One filter line and one combo box serve both tables, so the combo box
 * is refilled when the kind changes.
 */
#include "TargetSection.h"

#include "CheckboxHeader.h"
#include "FormChild.h"

#include <AppGlobals.h>
#include <PTZDevice.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

namespace {
const QColor NdiGrey(128, 128, 128);

// The first device with that did, or null when there is no list or no match. The pointer leads
// into the list itself, so it must not be kept across a change to the list.
const PTZDevice *findDevice(const DeviceList *devices, int did)
{
    if (!devices)
        return nullptr;
    for (const PTZDevice &device : *devices) {
        if (device.did == did)
            return &device;
    }
    return nullptr;
}
} // namespace

bool TargetSection::Widgets::complete() const
{
    return rbtnAll && rbtnGroup && rbtnSelectDevice && lineEditFilter && comboBoxFilter && stackedWidget &&
           tableWidget && tableWidget_Device;
}

// The two lists are kept as pointers, not copied or owned: a later fill sees what the owner
// changed in them, and they must outlive their use here. A missing filter line or combo box just
// goes without its connection.
TargetSection::TargetSection(const Widgets &widgets, QList<PTZGroup> *groupList, DeviceList *deviceList,
                             const QString &statPrefix, QObject *parent)
    : QObject(parent), w(widgets), groups(groupList), devices(deviceList), statName(statPrefix)
{
    if (w.lineEditFilter)
        connect(w.lineEditFilter, &QLineEdit::returnPressed, this, &TargetSection::filterTable);
    if (w.comboBoxFilter)
        connect(w.comboBoxFilter, QOverload<int>::of(&QComboBox::activated), this,
                &TargetSection::handleFilterComboActivated);
}

TargetSection::~TargetSection() = default;

// Call this before the tables are filled if the fill itself is to tick the stored rows. For tables
// already filled, checkTargetsFromIds applies the same ids.
void TargetSection::setStoredTargets(int kind, const QList<int> &ids)
{
    editMode = true;
    storedKind = kind;
    storedIds = ids;
}

QTableWidget *TargetSection::tableOf(int kind) const
{
    // Any kind but KindGroups gets the device table. The result can be null when the form lacks
    // the table.
    return kind == KindGroups ? w.tableWidget : w.tableWidget_Device;
}

void TargetSection::fillFilterCombo(int kind)
{
    if (!w.comboBoxFilter)
        return;
    // While this is false, handleFilterComboActivated sends no usage event, so a refill does not
    // count as a choice by the operator.
    comboReady = false;
    w.comboBoxFilter->clear();
    if (kind == KindGroups) {
        w.comboBoxFilter->addItem(tr("Group Name"), 0);
    } else {
        // filterTable goes by the position of these entries, not by their data: 0 is the name, 1
        // the IP address, 2 the MAC address. A change of order here needs the same change there.
        w.comboBoxFilter->addItem(tr("Device Name"), 0);
        w.comboBoxFilter->addItem(tr("IP Address"), 1);
        w.comboBoxFilter->addItem(tr("Mac Address"), 2);
    }
    w.comboBoxFilter->setCurrentIndex(0);
    comboReady = true;
}

void TargetSection::initTable(int kind)
{
    QTableWidget *table = tableOf(kind);
    if (!table)
        return;
    table->setColumnCount(kind == KindGroups ? 2 : 4);
    // The combo box is shared, so after both tables are set up it holds the entries of the one set
    // up last, until groupToggled or selectDeviceToggled refills it.
    fillFilterCombo(kind);
    WidgetUtil::clearTableWidget(table);
    table->setRowCount(0);
    table->clear();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setStyleSheet(
        QStringLiteral(
            "QTableWidget{color:#FFFFFF;background-color:#313131;selection-background-color:#004b7d;}"
            "QTableWidget::vertical{padding-left:0px;border-bottom:1px solid #1a1a1a;}"
            "QTableWidget::item{border-bottom:1px solid #1a1a1a;padding-left:%1px;}")
            .arg(FormChild::layoutValue(14, 9)));
    WidgetUtil::setScrollBarStyle(table);
    // The header must exist before the fill, because the fill ends by setting the header's check
    // box and that step does nothing without a header.
    initTableHeader(kind);
    if (kind == KindGroups)
        fillGroupTable(groups ? *groups : QList<PTZGroup>());
    else
        fillDeviceTable(devices ? *devices : DeviceList());
}

// Relies on initTable having checked that the table exists and having set its column count, since
// labels are only applied to columns that are there.
void TargetSection::initTableHeader(int kind)
{
    QTableWidget *table = tableOf(kind);
    auto *header = new CheckboxHeader(Qt::Horizontal, table);
    if (kind == KindGroups) {
        groupHeader = header;
        connect(header, &CheckboxHeader::checkStausChange, this, &TargetSection::onGroupCheckAll);
    } else {
        deviceHeader = header;
        connect(header, &CheckboxHeader::checkStausChange, this, &TargetSection::onDeviceCheckAll);
    }
    // Not checkable while there are no rows; the header update after the fill turns it on once
    // there is at least one box.
    header->setCheckable(false);
    WidgetUtil::setTableHeaderStyle(header);
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(appResolution == 720 ? 17 : 50);
    // This replaces the table's previous header, so settings made on that one are lost. That is
    // why stretching the last section is set again below, after the widths.
    table->setHorizontalHeader(header);
    table->resizeColumnsToContents();

    struct Column
    {
        QString label;
        int width1080;
        int width720;
    };
    // The unlabelled first column holds the check boxes. The number of entries must match the
    // column count in initTable: 2 for groups, 4 for devices.
    const QList<Column> columns = kind == KindGroups
                                      ? QList<Column>{{QString(), 71, 50}, {tr("Group"), 71, 50}}
                                      : QList<Column>{{QString(), 71, 50},
                                                      {tr("Device Name"), 150, 100},
                                                      {tr("IP Address"), 250, 170},
                                                      {tr("Mac Address"), 250, 170}};
    QStringList labels;
    for (const Column &column : columns)
        labels << column.label;
    table->setHorizontalHeaderLabels(labels);
    for (int i = 0; i < columns.size(); ++i)
        table->setColumnWidth(i, FormChild::layoutValue(columns.at(i).width1080, columns.at(i).width720));
    header->setStretchLastSection(true);
    WidgetUtil::setScrollBarPadding(table);
}

// Shows exactly the given list, whole or filtered, and rebuilds every box. Rows are appended in
// list order, so shownDevices[i], deviceBoxes[i] and table row i belong together; checkedIds and
// checkTargetsFromIds depend on that.
void TargetSection::fillDeviceTable(DeviceList list)
{
    shownDevices = list;
    qDeleteAll(deviceBoxes);
    deviceBoxes.clear();
    if (deviceHeader)
        deviceHeader->setChecked(false);
    WidgetUtil::clearTableWidget(w.tableWidget_Device);
    if (w.tableWidget_Device)
        w.tableWidget_Device->setRowCount(0);
    // Stored ids count only for the kind they were stored with. A group and a device may share a
    // number, so group ids must not tick device rows.
    const bool marks = editMode && storedKind == KindDevices;
    for (const PTZDevice &device : qAsConst(shownDevices))
        addTableRow(KindDevices, device.did, device.cameraName, marks && storedIds.contains(device.did));
    updateDeviceHeaderCheck();
}

void TargetSection::fillGroupTable(QList<PTZGroup> list)
{
    shownGroups = list;
    qDeleteAll(groupBoxes);
    groupBoxes.clear();
    if (groupHeader)
        groupHeader->setChecked(false);
    WidgetUtil::clearTableWidget(w.tableWidget);
    if (w.tableWidget)
        w.tableWidget->setRowCount(0);
    const bool marks = editMode && storedKind == KindGroups;
    for (const PTZGroup &group : qAsConst(shownGroups))
        addTableRow(KindGroups, group.gid, group.groupName, marks && storedIds.contains(group.gid));
    updateGroupHeaderCheck();
}

// Reads the owner's list again, because shownDevices is a copy and does not follow changes made
// there.
void TargetSection::refreshDeviceTable()
{
    fillDeviceTable(devices ? *devices : DeviceList());
}

// Appends one row and its box. It leaves the header alone, so the caller updates that once after
// the last row.
void TargetSection::addTableRow(int kind, int id, const QString &name, bool checked)
{
    QTableWidget *table = tableOf(kind);
    if (!table)
        return;
    auto *box = new QCheckBox;
    if (kind == KindGroups) {
        // clicked comes only from the operator, not from setChecked or setCheckState. Ticking
        // boxes from code therefore does not update the header, and such code must do it itself
        // where needed.
        connect(box, &QCheckBox::clicked, this, &TargetSection::updateGroupHeaderCheck);
        groupBoxes.append(box);
    } else {
        connect(box, &QCheckBox::clicked, this, &TargetSection::updateDeviceHeaderCheck);
        deviceBoxes.append(box);
    }
    const int row = table->rowCount();
    table->insertRow(row);
    table->setRowHeight(row, Util::getRowHeight());
    box->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    box->setStyleSheet(QStringLiteral("QCheckBox {background-color: rgba(0,0,0,0);}"));
    WidgetUtil::setCheckboxStyle(box);
    // The table takes ownership of the box; the box list only refers to it.
    table->setCellWidget(row, 0, box);
    // Items never interpret markup: a name is shown as typed.
    auto *nameItem = new QTableWidgetItem(name);
    table->setItem(row, 1, nameItem);
    if (kind == KindGroups)
        return;

    // The address and MAC come from the owner's full list, looked up by id. A device no longer
    // found there keeps its name and box but has empty cells in columns 2 and 3.
    const PTZDevice *device = findDevice(devices, id);
    if (!device)
        return;
    tableUtil.setDeviceCellLabel(table, row, 2, device->getCameraIP(), 14.0, *device);
    auto *macItem = new QTableWidgetItem(device->cameraMAC);
    table->setItem(row, 3, macItem);
    // Comes after the stored mark was applied and overrides it: an NDI source whose id was stored
    // still ends up unticked, greyed and disabled.
    if (device->isNdiSource()) {
        box->setEnabled(false);
        box->setCheckState(Qt::Unchecked);
        nameItem->setForeground(NdiGrey);
        macItem->setForeground(NdiGrey);
    }
}

void TargetSection::updateDeviceHeaderCheck()
{
    if (!deviceHeader)
        return;
    // Without this exit the loop below would run zero times, leave all true and tick the header
    // over an empty table.
    if (deviceBoxes.isEmpty()) {
        deviceHeader->setCheckable(false);
        deviceHeader->setChecked(false);
        return;
    }
    // One box that is not fully ticked clears the header: with three rows and two ticked, all ends
    // false.
    bool all = true;
    for (const QCheckBox *box : qAsConst(deviceBoxes))
        all = all && box->checkState() == Qt::Checked;
    deviceHeader->setCheckable(true);
    deviceHeader->setChecked(all);
}

void TargetSection::updateGroupHeaderCheck()
{
    if (!groupHeader)
        return;
    if (groupBoxes.isEmpty()) {
        groupHeader->setCheckable(false);
        groupHeader->setChecked(false);
        return;
    }
    bool all = true;
    for (const QCheckBox *box : qAsConst(groupBoxes))
        all = all && box->checkState() == Qt::Checked;
    groupHeader->setCheckable(true);
    groupHeader->setChecked(all);
}

void TargetSection::onDeviceCheckAll(bool checked)
{
    emit usageEvent(statName + QStringLiteral("DeviceCheckBoxAll"),
                    QStringLiteral("SetAll_%1").arg(checked ? 1 : 0));
    // Reaches only the rows on show, so after a filter just the matches change. A disabled box
    // gets false whatever the header says.
    for (QCheckBox *box : qAsConst(deviceBoxes))
        box->setChecked(box->isEnabled() && checked);
}

void TargetSection::onGroupCheckAll(bool checked)
{
    emit usageEvent(statName + QStringLiteral("GroupCheckBoxAll"),
                    QStringLiteral("SetAll_%1").arg(checked ? 1 : 0));
    for (QCheckBox *box : qAsConst(groupBoxes))
        box->setChecked(box->isEnabled() && checked);
}

void TargetSection::filterTable()
{
    if (!w.lineEditFilter || !w.rbtnSelectDevice || !w.rbtnGroup)
        return;
    const QString text = w.lineEditFilter->text();
    // An empty text brings the whole list back. Here anything but the device button means groups,
    // while a non-empty text does nothing unless one of the two buttons is checked.
    if (text.isEmpty()) {
        if (w.rbtnSelectDevice->isChecked())
            fillDeviceTable(devices ? *devices : DeviceList());
        else
            fillGroupTable(groups ? *groups : QList<PTZGroup>());
        return;
    }
    if (w.rbtnSelectDevice->isChecked()) {
        const int field = w.comboBoxFilter ? w.comboBoxFilter->currentIndex() : 0;
        DeviceList found;
        if (devices) {
            for (const PTZDevice &device : qAsConst(*devices)) {
                // Without a combo box, or with no entry selected, the name is compared. The match
                // is a case-insensitive substring: "cam" finds "Lobby CAM 2".
                const QString &value = field == 1   ? device.cameraIP
                                       : field == 2 ? device.cameraMAC
                                                    : device.cameraName;
                if (value.contains(text, Qt::CaseInsensitive))
                    found.append(device);
            }
        }
        fillDeviceTable(found);
    } else if (w.rbtnGroup->isChecked()) {
        QList<PTZGroup> found;
        if (groups) {
            for (const PTZGroup &group : qAsConst(*groups)) {
                if (group.groupName.contains(text, Qt::CaseInsensitive))
                    found.append(group);
            }
        }
        fillGroupTable(found);
    }
}

// Only adds ticks to the rows on show; boxes already ticked stay so, even if their ids are not
// stored. KindAll has no rows and changes nothing.
void TargetSection::checkTargetsFromIds(int kind)
{
    // The shown lists, not the whole ones: after a filter, row i is shown[i].
    if (kind == KindGroups) {
        for (int i = 0; i < shownGroups.size() && i < groupBoxes.size(); ++i) {
            if (storedIds.contains(shownGroups.at(i).gid) && groupBoxes.at(i)->isEnabled())
                groupBoxes.at(i)->setChecked(true);
        }
        updateGroupHeaderCheck();
    } else if (kind == KindDevices) {
        // A disabled row is an NDI source, which can never be a target.
        for (int i = 0; i < shownDevices.size() && i < deviceBoxes.size(); ++i) {
            if (storedIds.contains(shownDevices.at(i).did) && deviceBoxes.at(i)->isEnabled())
                deviceBoxes.at(i)->setChecked(true);
        }
        updateDeviceHeaderCheck();
    }
}

void TargetSection::setTargetWidgetsVisible(bool visible)
{
    // The casts give the three pointers one common type, which the braced list needs to be
    // iterated.
    for (QWidget *widget :
         {static_cast<QWidget *>(w.lineEditFilter), static_cast<QWidget *>(w.comboBoxFilter),
          static_cast<QWidget *>(w.stackedWidget)}) {
        if (widget)
            widget->setVisible(visible);
    }
}

void TargetSection::allToggled()
{
    setTargetWidgetsVisible(false);
}

// Page 0 of the stacked widget belongs to the groups and page 1 to the devices. The combo box must
// be refilled along with the page, or its entries would not fit the table.
void TargetSection::groupToggled()
{
    setTargetWidgetsVisible(true);
    if (w.stackedWidget)
        w.stackedWidget->setCurrentIndex(0);
    fillFilterCombo(KindGroups);
}

void TargetSection::selectDeviceToggled()
{
    setTargetWidgetsVisible(true);
    if (w.stackedWidget)
        w.stackedWidget->setCurrentIndex(1);
    fillFilterCombo(KindDevices);
}

int TargetSection::checkedKind() const
{
    if (w.rbtnAll && w.rbtnAll->isChecked())
        return KindAll;
    if (w.rbtnGroup && w.rbtnGroup->isChecked())
        return KindGroups;
    if (w.rbtnSelectDevice && w.rbtnSelectDevice->isChecked())
        return KindDevices;
    // No button is checked, or the form has none of them.
    return 0;
}

void TargetSection::selectKind(int kind)
{
    QRadioButton *button = kind == KindAll       ? w.rbtnAll
                           : kind == KindGroups  ? w.rbtnGroup
                           : kind == KindDevices ? w.rbtnSelectDevice
                                                 : nullptr;
    if (button)
        button->setChecked(true);
}

// Returns ids in table order, not in the order they were stored: with 4, 7 and 9 on show and the
// first and last ticked, the result is 4, 9. For KindAll the list is empty, so the caller has to
// look at the kind as well.
QList<int> TargetSection::checkedIds(int kind) const
{
    QList<int> ids;
    if (kind == KindGroups) {
        for (int i = 0; i < groupBoxes.size() && i < shownGroups.size(); ++i) {
            if (groupBoxes.at(i)->isChecked() && groupBoxes.at(i)->isEnabled())
                ids.append(shownGroups.at(i).gid);
        }
    } else if (kind == KindDevices) {
        for (int i = 0; i < deviceBoxes.size() && i < shownDevices.size(); ++i) {
            if (deviceBoxes.at(i)->isChecked() && deviceBoxes.at(i)->isEnabled())
                ids.append(shownDevices.at(i).did);
        }
    }
    return ids;
}

// Maps a widget's object name to its usage event suffix, without the statName prefix. An empty
// result means the widget has no event here.
QString TargetSection::statisticsSuffix(const QString &objectName)
{
    if (objectName == QLatin1String("rbtnAll"))
        return QStringLiteral("TableAll");
    if (objectName == QLatin1String("rbtnGroup"))
        return QStringLiteral("TableGroup");
    if (objectName == QLatin1String("rbtnSelectDevice"))
        return QStringLiteral("TableSelectDevice");
    if (objectName == QLatin1String("lineEditFilter"))
        return QStringLiteral("FilterEdit");
    return QString();
}

void TargetSection::handleFilterComboActivated(int index)
{
    if (comboReady && w.comboBoxFilter)
        emit usageEvent(statName + QStringLiteral("FilterCombo"), w.comboBoxFilter->itemText(index));
}
