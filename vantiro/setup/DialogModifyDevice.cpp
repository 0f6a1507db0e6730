/*
 * Edits one device record, new or stored, and sends it to the opener as a request. The constructor
 * sets up an empty camera entry; setDevice turns it into an edit of a stored device, and
 * setDefaultGroup ticks a group. saveDevice checks the fields, builds a PTZDevice and emits
 * requestDeviceChange, and receiveDeviceChangeResult closes the dialog or shows the error.
 * Meanwhile a bus subscription keeps the address field current if the edited device gets a new IP.
 * The group list, the table rows and the check boxes share one index, which the methods for groups
 * rely on.
 */
#include "DialogModifyDevice.h"

#include "DialogAutoSearchDevice.h"
#include "DialogBusSubscription.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <CheckboxHeader.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <SearchCamInfo.h>
#include <SettingUtil.h>
#include <TableUtil.h>
#include <TemplateUtil.h>
#include <VantiroResources.h>
#include <WindowTitle.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QToolButton>

#include <atomic>
#include <WidgetUtil.h>

// Q_INIT_RESOURCE must not be used inside a namespace, so it has a function of its own at global
// scope.
static void initDeviceDialogQrc()
{
    Q_INIT_RESOURCE(devicedialog);
}

void ensureDeviceDialogResources()
{
    static std::atomic<bool> done{false};
    // exchange returns the previous value, so only the first call registers the dialog's
    // resources; later calls skip it.
    if (!done.exchange(true))
        initDeviceDialogQrc();
    ensureVantiroResources();
}

namespace {
// A decimal port from 1 to 65535 (the field lets up to five digits be typed).
bool isValidPort(const QString &text)
{
    // The length limit also keeps toInt within range: five digits give at most 99999, which the
    // range check then refuses. "00080" passes as 80, while "0" and "65536" fail.
    if (text.isEmpty() || text.size() > 5)
        return false;
    // Compared with plain 0 to 9 because QChar::isDigit also accepts the digits of other scripts.
    // The loop rejects signs and spaces too, which toInt would let through.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const int value = text.toInt();
    return value >= 1 && value <= 65535;
}
} // namespace

// Keeps its own copy of the groups, and the rows are built from it once here. The opener's later
// changes to its list do not show up in the dialog.
DialogModifyDevice::DialogModifyDevice(QList<PTZGroup> groups, QWidget *parent)
    : QDialog(parent), groups(groups)
{
    ensureDeviceDialogResources();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogModifyDevice"));
    findWidgets(form);
    // Each of these two acquires is paired with a release in the destructor.
    settingUtil = TemplateUtil<SettingUtil>::acquireInstantiate();
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();

    lineEditCameraName->setMaxLength(42);
    lineEditCameraIP->setMaxLength(255);
    // The validator only limits typing: an empty field or "0" can still stand there as an
    // unfinished entry. That is why saveDevice checks the port again.
    lineEditCameraPort->setValidator(new QIntValidator(1, 65535, lineEditCameraPort));
    lineEditCameraPort->setMaxLength(5);
    lineEditLoginAccount->setMaxLength(32);
    lineEditCameraPassword->setMaxLength(32);
    lineEditCameraPassword->setEchoMode(QLineEdit::Password);
    lineEditCameraRemark->setMaxLength(32);

    // The ids matter: handleTypeClick gets them from idClicked, with 1 for a camera and 2 for NDI.
    // idClicked comes from user clicks and not from setChecked, so applyKind can set a radio
    // button without calling itself again.
    typeGroup = new QButtonGroup(this);
    typeGroup->setExclusive(true);
    typeGroup->addButton(radioBraxel, 1);
    typeGroup->addButton(radioNDI, 2);
    connect(typeGroup, &QButtonGroup::idClicked, this, &DialogModifyDevice::handleTypeClick);
    // A second group, so that choosing the address form does not clear the device type.
    addressGroup = new QButtonGroup(this);
    addressGroup->setExclusive(true);
    addressGroup->addButton(radioIP, 1);
    addressGroup->addButton(radioHostName, 2);
    radioIP->setChecked(true);
    for (QRadioButton *radio : {radioBraxel, radioNDI, radioIP, radioHostName})
        WidgetUtil::setRadioButtonStyle(radio);
    WidgetUtil::setScrollBarStyle(tableWidgetGroup);
    widgetUtil.setNoFocusDelegate(tableWidgetGroup);

    bus = new DialogBusSubscription(QStringLiteral("DialogModifyDevice"), this,
                                    [this](MsgStruct &msg) { handleMsgStructNotify(msg); });

    connect(toolButtonSaveDevice, &QToolButton::clicked, this, &DialogModifyDevice::saveDevice);
    connect(toolButtonCancelDevice, &QToolButton::clicked, this, &DialogModifyDevice::pressCancel);
    connect(toolButtonAutoSearch, &QToolButton::clicked, this, &DialogModifyDevice::pressAutoSearch);
    const QList<QPair<QToolButton *, QString>> buttons = {
        {toolButtonSaveDevice, QStringLiteral("Save")},
        {toolButtonCancelDevice, QStringLiteral("Canel")},
        {toolButtonAutoSearch, QStringLiteral("AutoSearch")}};
    for (const auto &entry : buttons) {
        // Copied into the lambda by value, since entry is gone when the loop ends. The same holds
        // for the edit fields below.
        const QString suffix = entry.second;
        connect(entry.first, &QToolButton::clicked, this, [this, suffix] { sendButtonClicked(suffix); });
    }
    const QList<QPair<QLineEdit *, QString>> edits = {
        {lineEditCameraName, QStringLiteral("EditName")},
        {lineEditCameraIP, QStringLiteral("EditIP")},
        {lineEditCameraPort, QStringLiteral("PortIP")},
        {lineEditLoginAccount, QStringLiteral("EditAccount")},
        {lineEditCameraPassword, QStringLiteral("EditPassword")},
        {lineEditCameraRemark, QStringLiteral("EditRemark")}};
    for (const auto &entry : edits) {
        const QString suffix = entry.second;
        // Sent when a field is left or Return is pressed. The lambda passes the field's suffix,
        // not the text typed into it.
        connect(entry.first, &QLineEdit::editingFinished, this,
                [this, suffix] { sendButtonClicked(suffix); });
    }

    WindowTitle::set(this, labelTitleText);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // These are the values of a new device. A later setDevice overwrites them, so it has to be
    // called after construction and before the dialog is run.
    lineEditCameraName->clear();
    lineEditCameraIP->clear();
    lineEditCameraPort->setText(QStringLiteral("80"));
    lineEditCameraPort->setEnabled(true);
    lineEditLoginAccount->clear();
    lineEditCameraPassword->clear();
    lineEditCameraRemark->clear();
    // Sets the radio button and the enabled fields together, so they agree from the start.
    applyKind(KindCamera);
    applyFonts();
    setGroupCheckbox();
    lineEditCameraName->setFocus();
}

// Tears down in the body, while the widgets and members still exist. That order matters for the
// bus, whose handler reads the address field and the edit state: it must be gone before they are.
DialogModifyDevice::~DialogModifyDevice()
{
    // First: a window taken down while shown reports its focused field's
    // leaving only later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
    // Drops the links to the check boxes and their pointers before the table is destroyed with
    // them.
    clearGroupRows();
    if (header)
        disconnect(header, nullptr, this, nullptr);
    if (settingUtil)
        TemplateUtil<SettingUtil>::release(settingUtil);
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
    delete autoSearch;
    autoSearch = nullptr;
    // Disconnects the bus, quits the receiver's thread, waits, deletes the receiver.
    delete bus;
    bus = nullptr;
}

// Fills the widget pointers from the loaded form. It has to run before anything else in the
// constructor touches a widget, as the rest of the class uses these pointers without testing them
// for null.
void DialogModifyDevice::findWidgets(QWidget *form)
{
    FormChild formChildren(form, this,
                           QStringLiteral("DialogModifyDevice::DialogModifyDevice ; no widget %1"),
                           FormChild::Missing::StandIn);
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    labelModifyCameraAutoSearch = formChildren.get<QLabel>("labelModifyCameraAutoSearch");
    radioBraxel = formChildren.get<QRadioButton>("radioBraxel");
    radioNDI = formChildren.get<QRadioButton>("radioNDI");
    toolButtonAutoSearch = formChildren.get<QToolButton>("toolButtonAutoSearch");
    labelModifyCameraName = formChildren.get<QLabel>("labelModifyCameraName");
    lineEditCameraName = formChildren.get<QLineEdit>("lineEditCameraName");
    labelModifyCameraIP = formChildren.get<QLabel>("labelModifyCameraIP");
    radioIP = formChildren.get<QRadioButton>("radioIP");
    radioHostName = formChildren.get<QRadioButton>("radioHostName");
    lineEditCameraIP = formChildren.get<QLineEdit>("lineEditCameraIP");
    labelCameraPort = formChildren.get<QLabel>("labelCameraPort");
    lineEditCameraPort = formChildren.get<QLineEdit>("lineEditCameraPort");
    labelLoginAccount = formChildren.get<QLabel>("labelLoginAccount");
    lineEditLoginAccount = formChildren.get<QLineEdit>("lineEditLoginAccount");
    labelCameraPassword = formChildren.get<QLabel>("labelCameraPassword");
    lineEditCameraPassword = formChildren.get<QLineEdit>("lineEditCameraPassword");
    labelCameraRemark = formChildren.get<QLabel>("labelCameraRemark");
    lineEditCameraRemark = formChildren.get<QLineEdit>("lineEditCameraRemark");
    labelGroup = formChildren.get<QLabel>("labelGroup");
    tableWidgetGroup = formChildren.get<QTableWidget>("tableWidgetGroup");
    toolButtonCancelDevice = formChildren.get<QToolButton>("toolButtonCancelDevice");
    toolButtonSaveDevice = formChildren.get<QToolButton>("toolButtonSaveDevice");
}

// The title gets size 14 and the other widgets 12, each times the scale; at a scale of 2 that is
// 28 and 24. The table's header is not in the list, because setGroupCheckbox creates it later and
// sets its font there.
void DialogModifyDevice::applyFonts()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    const QList<QWidget *> widgets = {labelModifyCameraAutoSearch,
                                      radioBraxel,
                                      radioNDI,
                                      toolButtonAutoSearch,
                                      labelModifyCameraName,
                                      lineEditCameraName,
                                      labelModifyCameraIP,
                                      radioIP,
                                      radioHostName,
                                      lineEditCameraIP,
                                      labelCameraPort,
                                      lineEditCameraPort,
                                      labelLoginAccount,
                                      lineEditLoginAccount,
                                      labelCameraPassword,
                                      lineEditCameraPassword,
                                      labelCameraRemark,
                                      lineEditCameraRemark,
                                      labelGroup,
                                      tableWidgetGroup,
                                      toolButtonCancelDevice,
                                      toolButtonSaveDevice};
    for (QWidget *widget : widgets)
        util.setLanguageFont(widget, 12 * scale);
}

void DialogModifyDevice::sendButtonClicked(const QString &suffix, const QString &params)
{
    // Without a statistics manager the click is dropped silently.
    if (gaManager)
        gaManager->sendButtonClicked(gaPrefix + suffix, params);
}

void DialogModifyDevice::warn(const QString &text)
{
    WidgetUtil::showMessage(tr("Warning"), text, this);
}

void DialogModifyDevice::setTitle(QString title)
{
    labelTitleText->setText(title);
    WindowTitle::set(this, title);
}

// The one place that sets the device type. Any value other than KindNdi counts as a camera. An NDI
// device uses neither port nor log-in, so those fields are disabled, but they keep their text:
// switching to NDI and back loses nothing, and saveDevice still reads them.
void DialogModifyDevice::applyKind(int type)
{
    deviceType = type == KindNdi ? KindNdi : KindCamera;
    const bool camera = deviceType == KindCamera;
    (camera ? radioBraxel : radioNDI)->setChecked(true);
    for (QWidget *widget :
         {static_cast<QWidget *>(lineEditCameraPassword), static_cast<QWidget *>(labelCameraPort),
          static_cast<QWidget *>(lineEditCameraPort), static_cast<QWidget *>(labelLoginAccount),
          static_cast<QWidget *>(lineEditLoginAccount), static_cast<QWidget *>(labelCameraPassword)})
        widget->setEnabled(camera);
}

void DialogModifyDevice::handleTypeClick(int type)
{
    // Translates the button id into the device type; the two are separate numberings and must not
    // be mixed.
    applyKind(type == 1 ? KindCamera : KindNdi);
}

// Links and pointers go first and the table after them, so no loop over groupCheckBoxes can meet a
// box that the table has removed.
void DialogModifyDevice::clearGroupRows()
{
    for (QCheckBox *box : qAsConst(groupCheckBoxes))
        disconnect(box, nullptr, this, nullptr);
    groupCheckBoxes.clear();
    WidgetUtil::clearTableWidget(tableWidgetGroup);
}

// Rebuilds the table with one row per group. Row n, groups.at(n) and groupCheckBoxes.at(n) belong
// together, so a row must not be sorted, skipped or added in one of them alone. All boxes start
// unticked, so selections have to be made after this call.
void DialogModifyDevice::setGroupCheckbox()
{
    clearGroupRows();
    tableWidgetGroup->clearContents();
    tableWidgetGroup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidgetGroup->setSelectionMode(QAbstractItemView::NoSelection);
    tableWidgetGroup->setFocusPolicy(Qt::NoFocus);
    tableWidgetGroup->verticalHeader()->hide();
    tableWidgetGroup->setColumnCount(2);
    tableWidgetGroup->setRowCount(groups.size());
    for (int row = 0; row < groups.size(); ++row) {
        tableWidgetGroup->setRowHeight(row, Util::getRowHeight());
        auto *box = new QCheckBox();
        // clicked reports the user's clicks and not setChecked, so filling the boxes from code
        // does not come back here. Code that ticks a box must call updateHeaderBox itself.
        connect(box, &QCheckBox::clicked, this, &DialogModifyDevice::checkGroupSelect);
        TableUtil::setTransparentCheckbox(box);
        WidgetUtil::setCheckboxStyle(box);
        // The table takes ownership of the cell widget, and of the item below; groupCheckBoxes
        // only borrows the pointer.
        tableWidgetGroup->setCellWidget(row, 0, box);
        groupCheckBoxes << box;
        tableWidgetGroup->setItem(row, 1, new QTableWidgetItem(groups.at(row).groupName));
    }
    const int padding = appResolution == 720 ? 9 : 14;
    tableWidgetGroup->setStyleSheet(
        QStringLiteral(
            "QTableWidget{color:#FFFFFF;background-color:#313131;selection-background-color:#004b7d;}"
            "QTableWidget::vertical{padding-left:0px;border-bottom : 1px solid #1a1a1a;}"
            "QTableWidget::item {border-bottom : 1px solid #1a1a1a;padding-left: %1px;}")
            .arg(padding));
    tableWidgetGroup->setHorizontalHeaderLabels({QString(), tr("Group")});
    // Created once and kept for later rebuilds. A second header would connect checkAllGroup again.
    if (!header) {
        header = new CheckboxHeader(Qt::Horizontal, tableWidgetGroup);
        tableWidgetGroup->setHorizontalHeader(header);
        connect(header, &CheckboxHeader::checkStausChange, this, &DialogModifyDevice::checkAllGroup);
    }
    WidgetUtil::setTableHeaderStyle(header);
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(50);
    tableWidgetGroup->resizeColumnsToContents();
    const int width = appResolution == 720 ? 30 : 71;
    tableWidgetGroup->setColumnWidth(0, width);
    // Just a starting width: the last section stretches, so the name column takes all the space
    // that the box column leaves.
    tableWidgetGroup->setColumnWidth(1, width);
    header->setStretchLastSection(true);
    WidgetUtil::setScrollBarPadding(tableWidgetGroup);
    // With no groups there is nothing to select, so the header's box is first cleared and then
    // made unavailable.
    if (groups.isEmpty()) {
        header->setChecked(false);
        header->setCheckable(false);
    } else {
        header->setCheckable(true);
    }
}

void DialogModifyDevice::updateHeaderBox()
{
    if (!header)
        return;
    // Starts from false for an empty list, since "all of none" would otherwise tick the header.
    // With three boxes, of which two are ticked, the result is false; it turns true with the
    // third.
    bool all = !groupCheckBoxes.isEmpty();
    for (QCheckBox *box : qAsConst(groupCheckBoxes))
        all = all && box->isChecked();
    header->setChecked(all);
}

// Runs when the header's box changes and gives every row the same state. Setting the rows does not
// emit clicked, so checkGroupSelect is not called once per row.
void DialogModifyDevice::checkAllGroup(bool isCheck)
{
    for (QCheckBox *box : qAsConst(groupCheckBoxes))
        box->setChecked(isCheck);
    // Tested here too, because the parameter string is itself built by the manager. Ticking all
    // sends the status "SetAll_1", clearing all "SetAll_0".
    if (gaManager)
        sendButtonClicked(QStringLiteral("CheckBoxAll"),
                          gaManager->appendStringParam(QString(), QStringLiteral("Status"),
                                                       QStringLiteral("SetAll_%1").arg(isCheck ? 1 : 0)));
}

void DialogModifyDevice::checkGroupSelect()
{
    updateHeaderBox();
}

// Adds a tick and clears none. A gid that is not in the list changes nothing.
void DialogModifyDevice::setDefaultGroup(int gid)
{
    for (int row = 0; row < groups.size() && row < groupCheckBoxes.size(); ++row)
        if (groups.at(row).gid == gid)
            groupCheckBoxes.at(row)->setChecked(true);
    updateHeaderBox();
}

// Switches the dialog to editing and fills the fields from the record. From here on saveDevice
// sends the request with this did.
void DialogModifyDevice::setDevice(PTZDevice device)
{
    // A did of 0 stands for a record that could not be read: the user is warned and the dialog
    // keeps its state and fields.
    if (device.did == 0) {
        warn(tr("Fetch database error."));
        return;
    }
    editing = true;
    editedDid = device.did;
    editedDevice = device;
    lineEditCameraName->setText(device.cameraName);
    // One field serves both forms of address, and the radio button tells which it holds. Every
    // type other than USE_IP_MODE is shown as a host name.
    if (device.hostNameType == USE_IP_MODE) {
        lineEditCameraIP->setText(device.cameraIP);
    } else {
        lineEditCameraIP->setText(device.hostName);
        radioHostName->setChecked(true);
    }
    lineEditCameraPort->setEnabled(true);
    lineEditCameraPort->setText(device.port);
    lineEditLoginAccount->setText(device.loginAccount);
    lineEditCameraPassword->setText(device.password);
    lineEditCameraRemark->setText(device.remark);

    // Membership is read from the data handler by did and not taken from the record passed in.
    // Without a handler the device counts as being in no group.
    const QStringList gids = dataHandler ? dataHandler->getDeviceGroupIdList(device.did) : QStringList();
    // Repeated ids are dropped with the order kept: 3, 5, 3 becomes "3,5".
    QStringList unique;
    for (const QString &gid : gids)
        if (!unique.contains(gid))
            unique << gid;
    editedDevice.inGroup = unique.join(QLatin1Char(','));
    QSet<uint> member;
    for (const QString &part : editedDevice.inGroup.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // An entry that is not a plain number is skipped; toUInt would return 0 for it, and that
        // could match a real gid.
        const uint gid = part.toUInt(&ok);
        if (ok)
            member.insert(gid);
    }
    for (int row = 0; row < groups.size() && row < groupCheckBoxes.size(); ++row) {
        // The sign is checked before the cast, because -1 as uint would become 4294967295.
        if (groups.at(row).gid >= 0 && member.contains(uint(groups.at(row).gid))) {
            groupCheckBoxes.at(row)->setChecked(true);
            updateHeaderBox();
        }
    }
    // Has to come last: the port field was enabled above whatever the model, and this call
    // disables it again, with the log-in fields, for an NDI device.
    applyKind(device.cameraModel == QLatin1String(PTZDevice::NdiModel) ? KindNdi : KindCamera);
}

// Checks the address first, then the name, then port and log-in. The first failure warns and
// returns, so the user sees one message at a time, all typed texts stay and nothing is sent.
// Success does not close the dialog; that waits for the result.
void DialogModifyDevice::saveDevice()
{
    const QString name = lineEditCameraName->text();
    const QString port = lineEditCameraPort->text();
    const QString account = lineEditLoginAccount->text();
    const QString password = lineEditCameraPassword->text();
    const QString remark = lineEditCameraRemark->text();
    const bool ipMode = radioIP->isChecked();
    QString ip;
    QString hostName;
    if (ipMode) {
        // The normalized address is both checked and stored, so the record may differ from the
        // text in the field.
        ip = Util::normalizeIP(lineEditCameraIP->text());
        if (!Util::isValidIPv4(ip)) {
            warn(tr("IPAddress format Error."));
            return;
        }
    } else {
        hostName = lineEditCameraIP->text();
        if (hostName.isEmpty()) {
            warn(tr("Please enter device's hostname."));
            return;
        }
        if (!Util::isValidHostName(hostName)) {
            warn(tr("Hostname format Error."));
            return;
        }
    }
    if (name.isEmpty()) {
        warn(tr("Please enter device's name."));
        return;
    }
    // Port, account and password are required of cameras only; an NDI device may be saved with
    // them empty.
    if (deviceType != KindNdi) {
        if (port.isEmpty()) {
            warn(tr("Please enter device's port."));
            return;
        }
        if (!isValidPort(port)) {
            warn(tr("Port format Error."));
            return;
        }
        if (account.isEmpty() || password.isEmpty()) {
            warn(tr("Please enter device's account and password."));
            return;
        }
    }

    PTZDevice device;
    // A did of 0 marks a new device; an edit keeps the did of the record it came from.
    device.did = editing ? editedDid : 0;
    device.cameraName = name;
    device.cameraIP = ip;
    device.hostName = hostName;
    // Leading zeros dropped ("080" is port 80), so stored ports compare as numbers do.
    device.port = deviceType != KindNdi && isValidPort(port) ? QString::number(port.toInt()) : port;
    device.loginAccount = account;
    device.password = password;
    device.remark = remark;
    // Ticked groups with the gids 2 and 7 give "2,7", and no tick gives an empty string. This is
    // the same comma-separated form that setDevice splits.
    QStringList checked;
    for (int row = 0; row < groups.size() && row < groupCheckBoxes.size(); ++row)
        if (groupCheckBoxes.at(row)->isChecked())
            checked << QString::number(groups.at(row).gid);
    device.inGroup = checked.join(QLatin1Char(','));
    // NDI devices are recognised by this model string when they are loaded again; for a camera the
    // model is left empty.
    device.cameraModel = deviceType == KindNdi ? QString::fromLatin1(PTZDevice::NdiModel) : QString();
    // Only one of cameraIP and hostName is filled, and this field says which. A host name goes out
    // as HOST_NAME_UNKNOWN, which setDevice would show as a host name again.
    device.hostNameType = ipMode ? USE_IP_MODE : HOST_NAME_UNKNOWN;

    // The request points at the local device, so the receiver must finish with it, or copy it,
    // before emit returns. The sub-type is 1 for a change and 0 for an add.
    MsgStruct request;
    request.wndUid = MsgPoster::ModifyDeviceDialog;
    request.msgType = MsgKind::DeviceEdit;
    request.subMsgType = editing ? 1 : 0;
    request.data = &device;
    request.msgTime = QTime();
    emit requestDeviceChange(request);
}

void DialogModifyDevice::pressCancel()
{
    // Ends the edit before closing, so a device message that arrives afterwards no longer writes
    // to the address field.
    editing = false;
    done(ResultCancelled);
}

// The opener calls this with the outcome of the request. Success closes the dialog with
// ResultStored; a refusal shows the error and leaves the fields as typed, so the user can correct
// them and save again. The data pointer of the request is not used here.
void DialogModifyDevice::receiveDeviceChangeResult(MsgStruct requestMsg, bool result, QString errorMsg)
{
    appLog(7, QStringLiteral("[%1]result=[%2] editType=[%3]")
                  .arg(QStringLiteral("DialogModifyDevice::receiveDeviceChangeResult"))
                  .arg(result ? 1 : 0)
                  .arg(requestMsg.subMsgType));
    if (result) {
        done(ResultStored);
        return;
    }
    WidgetUtil::showMessage(tr("Error"), errorMsg, this);
}

// Runs the search as a nested dialog and takes over the chosen entry. Any other result leaves the
// fields untouched.
void DialogModifyDevice::pressAutoSearch()
{
    delete autoSearch;
    autoSearch = new DialogAutoSearchDevice(this);
    autoSearch->searchDevice();
    const int result = autoSearch->exec();
    if (result == DialogAutoSearchDevice::ResultChosen && autoSearch) {
        const SearchCamInfo entry = autoSearch->getSelectedDevice();
        // A search result carries an IP address, so the address form is set to match; with the
        // host name still selected, saveDevice would check and store it as a name.
        radioIP->setChecked(true);
        lineEditCameraName->setText(entry.name);
        lineEditCameraIP->setText(entry.ipAdr);
        // Port and type are set anew as well, while account, password, remark and groups stay. The
        // edit state also stays: during an edit the found address is saved to the same device
        // record.
        lineEditCameraPort->setText(QStringLiteral("80"));
        applyKind(entry.model == QLatin1String(PTZDevice::NdiModel) ? KindNdi : KindCamera);
    }
    delete autoSearch;
    autoSearch = nullptr;
}

// Handles messages from the bus subscription. Only device-state messages that carry data are of
// interest.
void DialogModifyDevice::handleMsgStructNotify(MsgStruct &msgData)
{
    if (msgData.msgType != MsgKind::DeviceState || !msgData.data)
        return;
    // The sub-type is a set of bits, so the address bit is tested with & and may come together
    // with others; a comparison with == would miss those messages.
    if (!(msgData.subMsgType & DeviceChangeList::ChangeCameraIP))
        return;
    const auto *device = static_cast<const PTZDevice *>(msgData.data);
    // Updates the field only for the device being edited and only in IP mode, where it replaces
    // whatever is typed there. This keeps a save from writing the old address back. In host name
    // mode the field holds a name and must not be overwritten with an address.
    if (editing && device->did == editedDid && radioIP->isChecked())
        lineEditCameraIP->setText(device->cameraIP);
}
