/*
 * Fills a table with devices that can be ticked and turns the ticked, unlocked ones into one
 * request to add them to a group. The constructor loads the form, wires the widgets and starts the
 * bus receiver but leaves the table empty, so setGroupId and then showDevices have to follow.
 * checkBoxes and shownDevices run in step with the table rows: clearTable empties them together,
 * showDevices fills them together and saveDevice pairs them by row. Ticks pass through the two
 * rule methods, which set the header box and the Save button. The request leaves as a signal, and
 * the dialog stays open until its result comes back through receiveGroupDeviceChangeResult.
 */
#include "DialogAddGroupDevice.h"

#include "GroupDialogSupport.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <CheckboxHeader.h>
#include <DBUtil.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <EditType.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <MsgHandler.h>
#include <MsgReciverObj.h>
#include <PTZDevice.h>
#include <SettingUtil.h>
#include <TemplateUtil.h>
#include <WholeRowsItem.h>
#include <WindowTitle.h>
#include <WidgetUtil.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

namespace {
// Names both the receiver and the thread it listens on.
const char *const ReceiverTag = "DialogAddGroupDevice";
// The last column. fitNameColumn adds up the columns to its left, so a new column before it
// changes this index.
constexpr int NameColumn = 3;
} // namespace

// The order matters: the widgets must be found before they are used, and the check box header must
// be in place before setupTable styles it.
DialogAddGroupDevice::DialogAddGroupDevice(QList<PTZGroup> groupList, DeviceList devices, QWidget *parent)
    : QDialog(parent), groups(std::move(groupList)), deviceList(std::move(devices))
{
    GroupDialogSupport::ensureResources();
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogAddGroupDevice"));
    findWidgets(form);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    labelTitleText->setText(tr("Add existing device"));
    WindowTitle::set(this, labelTitleText);
    lineEditFilter->clear();
    lineEditFilter->setPlaceholderText(tr("Search"));
    comboBoxFilterList->clear();
    // The order must match FilterIp, FilterMac and FilterName, since startFilter turns the current
    // index into a filter kind.
    comboBoxFilterList->addItems({tr("IP Address"), tr("MAC Address"), tr("Device Name")});
    comboBoxFilterList->setCurrentIndex(0);
    // A styled delegate draws the popup's entries through the widget style, so style sheet rules
    // for items can apply. The combo box owns it as its parent.
    comboBoxFilterList->setItemDelegate(new QStyledItemDelegate(comboBoxFilterList));
    toolButtonSaveDevice->setEnabled(false);
    applyFonts();

    connect(toolButtonSaveDevice, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Save")); });
    connect(toolButtonCancelDevice, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Cancel")); });
    // This signal also comes when the field loses focus, so it is merely reported. The filter
    // itself runs on Return, connected below.
    connect(lineEditFilter, &QLineEdit::editingFinished, this,
            [this] { sendButtonClicked(QStringLiteral("FilterEdit")); });
    // activated comes from the user's choice, not from setCurrentIndex above. Choosing an entry is
    // reported but does not filter again; the new kind counts at the next Return.
    connect(comboBoxFilterList, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        const QString status = index == 1   ? QStringLiteral("MAC_ADDRESS")
                               : index == 2 ? QStringLiteral("DEVICE_NAME")
                                            : QStringLiteral("IP_ADDRESS");
        sendButtonClicked(QStringLiteral("FilterCombo"),
                          gaManager
                              ? gaManager->appendStringParam(QString(), QStringLiteral("Status"), status)
                              : QString());
    });
    connect(lineEditFilter, &QLineEdit::returnPressed, this, &DialogAddGroupDevice::startFilter);
    // Slots of one signal run in the order they were connected, so the click is reported before
    // the save or the cancel acts on it.
    connect(toolButtonSaveDevice, &QToolButton::clicked, this, &DialogAddGroupDevice::saveDevice);
    connect(toolButtonCancelDevice, &QToolButton::clicked, this, &DialogAddGroupDevice::cancelDevice);

    // Each of these four acquisitions is paired with a release in the destructor.
    settingUtil = TemplateUtil<SettingUtil>::acquireInstantiate();
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    dbUtil = TemplateUtil<DBUtil>::acquireInstantiate();
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();

    busThread.setObjectName(QLatin1String(ReceiverTag));
    // The receiver has no parent, so the destructor deletes it by hand once its thread has ended.
    msgReceiver = new MsgReciverObj(QLatin1String(ReceiverTag));
    msgReceiver->listenOn(&busThread);
    busThread.start(QThread::InheritPriority);
    connect(msgReceiver, &MsgReciverObj::emitGetMsgNotify, this,
            &DialogAddGroupDevice::handleMsgStructNotify);

    // The table takes over this header and deletes it. It must be installed before setupTable,
    // which styles and measures through the header pointer.
    header = new CheckboxHeader(Qt::Horizontal, tableWidgetGroupDeviceList);
    tableWidgetGroupDeviceList->setHorizontalHeader(header);
    connect(header, &CheckboxHeader::checkStausChange, this, [this](bool checked) {
        sendButtonClicked(QStringLiteral("CheckBoxAll"),
                          gaManager
                              ? gaManager->appendStringParam(QString(), QStringLiteral("Status"),
                                                             QStringLiteral("SetAll_%1").arg(checked ? 1 : 0))
                              : QString());
    });
    // Connected after the reporting lambda, so the report goes out before the row boxes change.
    connect(header, &CheckboxHeader::checkStausChange, this, &DialogAddGroupDevice::checkBoxAll);
    WidgetUtil::setScrollBarStyle(tableWidgetGroupDeviceList);
    widgetUtil.setNoFocusDelegate(tableWidgetGroupDeviceList);
    WholeRowsItem::install(tableWidgetGroupDeviceList, Util::getRowHeight());
    clearTable();
    setupTable();
}

DialogAddGroupDevice::~DialogAddGroupDevice()
{
    // First: a window taken down while shown reports its focused field's
    // leaving only later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
    // Deletes the row boxes while the table and the Save button still exist; the form's widgets go
    // later, in the base class destructor.
    clearTable();
    TemplateUtil<SettingUtil>::release(settingUtil);
    TemplateUtil<DataHandler>::release(dataHandler);
    TemplateUtil<DBUtil>::release(dbUtil);
    TemplateUtil<MsgHandler>::release(msgHandler);
    // The header belongs to the table; it goes with the form.
    header = nullptr;
    // The receiver's loop ends by itself once quit; never terminated.
    busThread.quit();
    // The receiver may be deleted only after its thread has finished, or the thread could still be
    // running inside it.
    busThread.wait();
    disconnect(msgReceiver, nullptr, this, nullptr);
    delete msgReceiver;
    msgReceiver = nullptr;
}

// The names are matched at run time against the object names in the form, so a rename there is not
// caught by the compiler. The other methods use these pointers without testing them for null.
void DialogAddGroupDevice::findWidgets(QWidget *form)
{
    FormChild formChildren(form, this,
                           QStringLiteral("DialogAddGroupDevice::DialogAddGroupDevice ; no widget %1"),
                           FormChild::Missing::StandIn);
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    lineEditFilter = formChildren.get<QLineEdit>("lineEditFilter");
    comboBoxFilterList = formChildren.get<QComboBox>("comboBoxFilterList");
    tableWidgetGroupDeviceList = formChildren.get<QTableWidget>("tableWidgetGroupDeviceList");
    toolButtonCancelDevice = formChildren.get<QToolButton>("toolButtonCancelDevice");
    toolButtonSaveDevice = formChildren.get<QToolButton>("toolButtonSaveDevice");
}

// The title gets size 14 and the rest 12, both times the program's scale. The check box header
// does not exist yet at this point, so setupTable sets its font.
void DialogAddGroupDevice::applyFonts()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    for (QWidget *widget :
         {static_cast<QWidget *>(lineEditFilter), static_cast<QWidget *>(comboBoxFilterList),
          static_cast<QWidget *>(tableWidgetGroupDeviceList), static_cast<QWidget *>(toolButtonCancelDevice),
          static_cast<QWidget *>(toolButtonSaveDevice)})
        util.setLanguageFont(widget, 12 * scale);
}

// Puts gaPrefix before the suffix, so "Save" is reported as "DialogAddExistingDeviceSave". Without
// an analytics manager nothing is sent.
void DialogAddGroupDevice::sendButtonClicked(const QString &suffix, const QString &params)
{
    if (gaManager)
        gaManager->sendButtonClicked(gaPrefix + suffix, params);
}

void DialogAddGroupDevice::setupTable()
{
    QTableWidget *table = tableWidgetGroupDeviceList;
    // The count comes before the labels, because labels beyond the existing columns are dropped.
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({QString(), tr("IP Address"), tr("MAC Address"), tr("Device Name")});
    WidgetUtil::setTableHeaderStyle(header);
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(50);
    table->resizeColumnsToContents();
    const bool layout1080 = appResolution == 1080;
    // Fixed starting widths that replace the content sizes: 71+261+261+71 = 664 pixels at
    // resolution 1080, otherwise 55+171+171+55 = 452. The last section then stretches over what is
    // left of the table.
    const int widths[4] = {layout1080 ? 71 : 55, layout1080 ? 261 : 171, layout1080 ? 261 : 171,
                           layout1080 ? 71 : 55};
    for (int column = 0; column < 4; ++column)
        table->setColumnWidth(column, widths[column]);
}

// Takes the table back to no rows and Save to disabled. showDevices appends, so this has to run
// before the table is filled again.
void DialogAddGroupDevice::clearTable()
{
    QTableWidget *table = tableWidgetGroupDeviceList;
    toolButtonSaveDevice->setEnabled(false);
    for (QCheckBox *box : qAsConst(checkBoxes)) {
        // The box is cut off from this dialog first, so that nothing it emits while being deleted
        // reaches a slot here.
        disconnect(box, nullptr, this, nullptr);
        delete box;
    }
    checkBoxes.clear();
    shownDevices.clear();
    // The boxes are gone already; clearing must not delete them a second time.
    for (int row = 0; row < table->rowCount(); ++row)
        table->removeCellWidget(row, 0);
    WidgetUtil::clearTableWidget(table);
    table->clearContents();
    table->setRowCount(0);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
}

// Searches the list handed over at construction, which no method here changes.
bool DialogAddGroupDevice::hasGroup() const
{
    for (const PTZGroup &group : groups) {
        if (group.hasId(groupId))
            return true;
    }
    return false;
}

// Reads the members afresh at each call, so saveDevice sees devices that joined after the table
// was filled. Without a data handler the list is empty and no device counts as a member. The ids
// are strings, so callers convert did before comparing.
QStringList DialogAddGroupDevice::readMembers()
{
    QStringList members = dataHandler ? dataHandler->getGroupDeviceIdList(groupId) : QStringList();
    members.removeDuplicates();
    return members;
}

// Stores the id without touching the table; rows already shown keep the locks worked out for the
// previous group.
void DialogAddGroupDevice::setGroupId(int gid)
{
    groupId = gid;
}

// Appends one row for each matching device after the rows already there. Calling it twice without
// clearTable between would list devices twice.
void DialogAddGroupDevice::showDevices(int filterKind)
{
    if (!hasGroup()) {
        appLog(4, QStringLiteral("DialogAddGroupDevice::showDevices ; no group gid = %1").arg(groupId));
        return;
    }
    const QStringList members = readMembers();
    const QString filter = lineEditFilter->text();
    QTableWidget *table = tableWidgetGroupDeviceList;
    for (const PTZDevice &device : qAsConst(deviceList)) {
        // An empty filter text shows every device, whatever the kind.
        bool shown = filterKind == FilterAll || filter.isEmpty();
        if (!shown) {
            const QString &field = filterKind == FilterIp    ? device.cameraIP
                                   : filterKind == FilterMac ? device.cameraMAC
                                                             : device.cameraName;
            shown = field.contains(filter, Qt::CaseSensitive);
        }
        if (!shown)
            continue;
        // The size before the append is the new row's index: the first device gets row 0 and the
        // row count becomes 1.
        const int row = shownDevices.size();
        shownDevices.append(device);
        table->setRowCount(row + 1);
        table->setRowHeight(row, Util::getRowHeight());
        auto *box = new QCheckBox();
        TableUtil::setTransparentCheckbox(box);
        WidgetUtil::setCheckboxStyle(box);
        if (members.contains(QString::number(device.did))) {
            box->setChecked(true);
            // Checked but disabled is the mark of a member. The rules below and checkBoxAll tell
            // members from new choices by this enabled state.
            box->setEnabled(false);
        }
        // clicked comes from the user, not from setChecked, so checkBoxAll can set many boxes
        // without calling checkBoxDevice for each.
        connect(box, &QCheckBox::clicked, this, &DialogAddGroupDevice::checkBoxDevice);
        checkBoxes.append(box);
        table->setCellWidget(row, 0, box);
        table->setItem(row, 1, new QTableWidgetItem(device.cameraIP));
        table->setItem(row, 2, new QTableWidgetItem(device.cameraMAC));
        table->setItem(row, 3, new QTableWidgetItem(device.cameraName));
    }
    applyHeaderRule();
    applySaveRule();
    // Comes last because it measures the names in the finished rows.
    fitNameColumn();
}

void DialogAddGroupDevice::fitNameColumn()
{
    QTableWidget *table = tableWidgetGroupDeviceList;
    const QFontMetrics metrics(table->font());
    // The view's margin on each side of an item's text (QCommonStyle's), and
    // the grid line the cell gives up.
    const int textMargin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const int grid = table->showGrid() ? 1 : 0;
    // The heading sets the least width; a longer name raises it. A name 200 pixels wide with a
    // margin of 3 and a grid line needs 200 + 6 + 1 = 207.
    int need = header->sectionSizeHint(NameColumn);
    for (int row = 0; row < table->rowCount(); ++row) {
        if (const QTableWidgetItem *item = table->item(row, NameColumn))
            need = qMax(need, metrics.horizontalAdvance(item->text()) + 2 * textMargin + grid);
    }
    int beside = 0;
    for (int column = 0; column < NameColumn; ++column)
        beside += table->columnWidth(column);
    // Room for the vertical bar whether or not the rows need it yet.
    const int tableNeed =
        2 * table->frameWidth() + beside + need + table->verticalScrollBar()->sizeHint().width();
    // Lay out the widgets from the dialog down to the table now (a dialog not
    // shown yet lays out its inner widgets only when it shows), so that the
    // table has the width the dialog's size gives it.
    QList<QWidget *> around;
    for (QWidget *widget = table->parentWidget(); widget; widget = widget->parentWidget()) {
        // Prepending puts the dialog first and the table's direct parent last, since an outer
        // layout must size its children before they lay out their own.
        around.prepend(widget);
        if (widget == this)
            break;
    }
    for (QWidget *widget : qAsConst(around)) {
        if (QLayout *widgetLayout = widget->layout()) {
            // activate does nothing on a layout that counts as up to date, so it is marked stale
            // first.
            widgetLayout->invalidate();
            widgetLayout->activate();
        }
    }
    const int grow = tableNeed - table->width();
    if (grow <= 0)
        return;
    const QScreen *shownOn = screen();
    // Without a screen the limit equals the wanted width, so it does not cut anything.
    const int most = shownOn ? shownOn->availableGeometry().width() : width() + grow;
    // Never narrower than now: at width 500 with 200 missing and a screen of 600, min(700, 600)
    // gives 600. A dialog already wider than the screen keeps its width.
    const int wanted = qMax(width(), qMin(width() + grow, most));
    // The minimum keeps the user from narrowing the dialog again, and it stays when a later filter
    // shows shorter names.
    setMinimumWidth(wanted);
    resize(wanted, height());
}

// The header box is ticked when there are rows and each is checked. With one member and two open
// rows, it is ticked once both open rows are; clearing either one unticks it. With no rows it
// can't be used.
void DialogAddGroupDevice::applyHeaderRule()
{
    header->setCheckable(!checkBoxes.isEmpty());
    bool allChecked = !checkBoxes.isEmpty();
    bool anyOpen = false;
    for (QCheckBox *box : qAsConst(checkBoxes)) {
        allChecked = allChecked && box->isChecked();
        anyOpen = anyOpen || (box->isChecked() && box->isEnabled());
    }
    if (allChecked) {
        header->setChecked(true);
        // Only members: nothing the header could change.
        if (!anyOpen)
            header->setCheckable(false);
    } else {
        header->setChecked(false);
    }
}

// A box that is both checked and enabled is a device to add; members are checked but disabled and
// don't count.
void DialogAddGroupDevice::applySaveRule()
{
    bool canAdd = false;
    for (QCheckBox *box : qAsConst(checkBoxes))
        canAdd = canAdd || (box->isChecked() && box->isEnabled());
    toolButtonSaveDevice->setEnabled(canAdd);
}

// Rebuilds the table from deviceList, so ticks not yet saved are lost. No current entry (index -1)
// means FilterAll. setupTable also restores the fixed widths that fitNameColumn starts from.
void DialogAddGroupDevice::startFilter()
{
    const int index = comboBoxFilterList->currentIndex();
    const int kind = index == 0 ? FilterIp : index == 1 ? FilterMac : index == 2 ? FilterName : FilterAll;
    clearTable();
    setupTable();
    showDevices(kind);
}

void DialogAddGroupDevice::checkBoxAll(bool isCheck)
{
    for (QCheckBox *box : qAsConst(checkBoxes)) {
        if (box->isEnabled())
            box->setChecked(isCheck);
    }
    // Setting the boxes by code does not run checkBoxDevice, so Save is brought up to date here,
    // once for all rows.
    applySaveRule();
}

void DialogAddGroupDevice::checkBoxDevice()
{
    applyHeaderRule();
    applySaveRule();
}

void DialogAddGroupDevice::saveDevice()
{
    if (!hasGroup()) {
        appLog(4, QStringLiteral("DialogAddGroupDevice::saveDevice ; no group gid = %1").arg(groupId));
        return;
    }
    addList.clear();
    const QStringList members = readMembers();
    // Row numbers pair each box with its device. The fresh member list leaves out locked rows and
    // devices that joined since the table was filled.
    for (int row = 0; row < checkBoxes.size() && row < shownDevices.size(); ++row) {
        const int did = shownDevices.at(row).did;
        if (checkBoxes.at(row)->isChecked() && !members.contains(QString::number(did)))
            addList.append(GroupDeviceInfo(groupId, did));
    }
    if (addList.isEmpty()) {
        // Every checked device joined the group meanwhile: an empty request
        // would only come back as a database error.
        appLog(4, QStringLiteral("DialogAddGroupDevice::saveDevice ; nothing left to add to gid = %1")
                      .arg(groupId));
        toolButtonSaveDevice->setEnabled(false);
        return;
    }
    // The message carries a pointer to this local copy, which lives until the method returns, so a
    // receiver must read or copy the list during the emit.
    QList<GroupDeviceInfo> sent = addList;
    MsgStruct msg;
    msg.wndUid = MsgPoster::ModifyDeviceDialog;
    msg.msgType = MsgKind::GroupDevices;
    msg.subMsgType = EditAdd;
    msg.data = &sent;
    emit requestGroupDeviceChange(msg);
}

void DialogAddGroupDevice::cancelDevice()
{
    reject();
}

// Success closes the dialog. A failure shows the message and leaves the dialog open with its
// ticks, so the operator can try again.
void DialogAddGroupDevice::receiveGroupDeviceChangeResult(MsgStruct requestMsg, bool result, QString errorMsg)
{
    appLog(7, QStringLiteral("[%1]result=[%2] editType=[%3]")
                  .arg(QStringLiteral("DialogAddGroupDevice::receiveGroupDeviceChangeResult"))
                  .arg(result ? 1 : 0)
                  .arg(requestMsg.subMsgType));
    if (result) {
        accept();
        return;
    }
    WidgetUtil::showMessage(tr("Error"), errorMsg, this);
}

void DialogAddGroupDevice::handleMsgStructNotify(MsgStruct &msgData)
{
    if (!msgHandler)
        return;
    const char *where = "DialogAddGroupDevice::handleMsgStructNotify";
    // The data may be read only between a successful accquireData and the releaseData at the end.
    // A return added in between would have to release it as well.
    if (!msgHandler->accquireData(msgData.msgId)) {
        appLog(2, "%s ; msgHandler->accquireData(%d) false !!", where, msgData.msgId);
        WidgetUtil::showMessage(QStringLiteral("Error"),
                                QStringLiteral("%1 ; msgHandler->accquireData(%2) false !!")
                                    .arg(QLatin1String(where))
                                    .arg(msgData.msgId),
                                nullptr);
        return;
    }
    appLog(7, "%s handleMsgStructNotify %d", where, msgData.msgId);
    if (msgData.msgType == MsgKind::DeviceState && msgData.data) {
        const PTZDevice device = *static_cast<const PTZDevice *>(msgData.data);
        // Updates the full list too, so a device hidden by the filter is found by its new address
        // next time. A device not in the list is not added.
        for (PTZDevice &entry : deviceList) {
            if (entry.did == device.did)
                entry = device;
        }
        for (int row = 0; row < shownDevices.size(); ++row) {
            if (shownDevices.at(row).did != device.did)
                continue;
            shownDevices[row] = device;
            // subMsgType is a set of bits, so one notice can change both the IP and the MAC cell.
            if (msgData.subMsgType & DeviceChangeList::ChangeCameraIP) {
                if (QTableWidgetItem *item = tableWidgetGroupDeviceList->item(row, 1))
                    item->setText(device.cameraIP);
            }
            if (msgData.subMsgType & DeviceChangeList::ChangeCameraMAC) {
                if (QTableWidgetItem *item = tableWidgetGroupDeviceList->item(row, 2))
                    item->setText(device.cameraMAC);
            }
        }
    }
    appLog(7, "%s msgHandler->releaseData %d", where, msgData.msgId);
    msgHandler->releaseData(msgData.msgId);
}
