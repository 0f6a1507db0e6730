/*
 * Fills and runs the add-or-edit dialog for a user account: it loads the form, builds a group
 * table and a device table of check boxes, validates the fields on Save and sends the result out
 * as one request. The constructor leaves the dialog in add mode, and setEditAccount then loads an
 * existing record over it. Each table's row number is also the index into its record list and its
 * check box list, so the three must stay in step. The type box decides whether the boxes are all
 * ticked and locked or open to choice. saveUser turns the ticked rows back into id lists, and
 * receiveAccountChangeResult closes the dialog or keeps it open.
 */
#include "DialogModifyUser.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <CheckboxHeader.h>
#include <EditType.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <HeldFolder.h>
#include <VantiroResources.h>
#include <WindowTitle.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTime>
#include <QToolButton>

#include <atomic>
#include <WidgetUtil.h>

// Kept outside any namespace because Q_INIT_RESOURCE declares the resource functions where it is
// used, and inside a namespace the linker would look for the wrong names.
static void initUserDialogQrc()
{
    Q_INIT_RESOURCE(userdialog);
    // The disabled arrow of the type box belongs to the setup frame's pictures.
    Q_INIT_RESOURCE(setupframe);
}

namespace {
void ensureResources()
{
    // exchange returns the old value, so just the first caller sees false and registers the
    // resources; a later dialog sees true and skips the step.
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initUserDialogQrc();
    ensureVantiroResources();
}

const QString DisabledComboLook =
    QStringLiteral("QComboBox:disabled{color: #787878}QComboBox::down-arrow{image: "
                   "url(:/picture/Picture/arrow1_disabled.png);margin-right:8px;}");

const char *SaveWhere = "DialogModifyUser::saveUser";

// Ids of the checked rows, in row order, joined by ",".
template<class Record, class IdOf>
QString checkedIds(const QList<Record> &records, const QList<QCheckBox *> &boxes, IdOf idOf)
{
    // Reads the tick alone, not whether the box is enabled, so locked rows count too. With ids 1,
    // 5, 9 and the first and third rows ticked the result is "1,9", without a trailing comma;
    // parseIds reads either form. Both lists bound the loop, so a shorter box list cannot be
    // overrun.
    QStringList ids;
    for (int row = 0; row < records.size() && row < boxes.size(); ++row)
        if (boxes.at(row)->isChecked())
            ids << QString::number(idOf(records.at(row)));
    return ids.join(QLatin1Char(','));
}

// The ids of a stored list text ("1,5,"): empty parts dropped, unsigned numbers only.
QList<uint> parseIds(const QString &text)
{
    // Bad parts are skipped rather than failing the whole list: "1, 5,,x,-3" gives 1 and 5, since
    // the blank is trimmed, the empty part is dropped, and "x" and "-3" do not convert. Duplicates
    // stay, which is harmless because ticking a box twice changes nothing.
    QList<uint> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint id = part.trimmed().toUInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}
} // namespace

// The order matters: widgets are found before they are connected, and the type box is connected
// before initDialog fills it. A caller wanting edit mode calls setEditAccount afterwards, as the
// setup here ends in add mode.
DialogModifyUser::DialogModifyUser(PTZAccount current, QList<PTZAccount> accountList,
                                   QList<PTZGroup> groupList, DeviceList deviceList, QWidget *parent)
    : QDialog(parent), currentAccount(std::move(current)), accounts(std::move(accountList)),
      groups(std::move(groupList)), devices(std::move(deviceList))
{
    // Must come before the form is loaded and styled, because a resource path that is not
    // registered yet finds no picture.
    ensureResources();
    // 1. The form; no context-help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogModifyUser"));
    findWidgets(form);
    layoutUtil.setScrollAreaStyle(scrollArea);

    // 2. Buttons and the type box.
    connect(toolButtonSaveUser, &QToolButton::clicked, this, &DialogModifyUser::saveUser);
    connect(toolButtonCancelUser, &QToolButton::clicked, this, &DialogModifyUser::pressCancel);
    connect(comboBoxType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogModifyUser::selectUserType);

    // 3. Lengths; there are no validators.
    lineEditUserName->setMaxLength(32);
    // These limits only stop overlong typing or pasting; empty fields, the e-mail's form and the
    // match of the two passwords are checked in saveUser.
    lineEditPassword->setMaxLength(32);
    lineEditConfirmPassword->setMaxLength(32);
    lineEditEmail->setMaxLength(128);
    lineEditPassword->setEchoMode(QLineEdit::Password);
    lineEditConfirmPassword->setEchoMode(QLineEdit::Password);

    // 4.
    initDialog();
    connectStatistics();
}

DialogModifyUser::~DialogModifyUser()
{
    // First: a window taken down while shown reports its focused field's
    // leaving only later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
    // Runs while the lists and table pointers are still members in use; the child widgets
    // themselves go later, in the base class destructor.
    clearRowCheckBoxes();
    // The headers belong to their tables, which go with the dialog.
    for (CheckboxHeader *header : {groupHeader, deviceHeader})
        if (header)
            disconnect(header, nullptr, this, nullptr);
}

// Sets the widget pointers that the rest of the class uses without a null check, so it has to run
// before the connections and initDialog.
void DialogModifyUser::findWidgets(QWidget *form)
{
    FormChild formChildren(form, this, QStringLiteral("DialogModifyUser::DialogModifyUser ; no widget %1"),
                           FormChild::Missing::StandIn);
    scrollArea = formChildren.get<QScrollArea>("scrollArea");
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    // Looked up directly, so this pointer is null when the form is null or has no layout of that
    // name; check it before use.
    gridLayout = form ? form->findChild<QGridLayout *>(QStringLiteral("gridLayout")) : nullptr;
    labelModifyUserName = formChildren.get<QLabel>("labelModifyUserName");
    lineEditUserName = formChildren.get<QLineEdit>("lineEditUserName");
    labelModifyPassword = formChildren.get<QLabel>("labelModifyPassword");
    lineEditPassword = formChildren.get<QLineEdit>("lineEditPassword");
    labelConfirmPassword = formChildren.get<QLabel>("labelConfirmPassword");
    lineEditConfirmPassword = formChildren.get<QLineEdit>("lineEditConfirmPassword");
    labelModifyEmail = formChildren.get<QLabel>("labelModifyEmail");
    lineEditEmail = formChildren.get<QLineEdit>("lineEditEmail");
    labelModifyType = formChildren.get<QLabel>("labelModifyType");
    comboBoxType = formChildren.get<QComboBox>("comboBoxType");
    tableWidgetGroup = formChildren.get<QTableWidget>("tableWidgetGroup");
    tableWidgetDevice = formChildren.get<QTableWidget>("tableWidgetDevice");
    toolButtonCancelUser = formChildren.get<QToolButton>("toolButtonCancelUser");
    toolButtonSaveUser = formChildren.get<QToolButton>("toolButtonSaveUser");
}

// Sizes follow the application scale: at 1.5 the title gets 21 and the other widgets 18. A widget
// added to the form needs an entry in the list to scale with them.
void DialogModifyUser::applyFonts()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    const QList<QWidget *> widgets = {labelModifyUserName,  lineEditUserName,     labelModifyPassword,
                                      lineEditPassword,     labelConfirmPassword, lineEditConfirmPassword,
                                      labelModifyEmail,     lineEditEmail,        labelModifyType,
                                      comboBoxType,         tableWidgetGroup,     tableWidgetDevice,
                                      toolButtonCancelUser, toolButtonSaveUser};
    for (QWidget *widget : widgets)
        util.setLanguageFont(widget, 12 * scale);
}

void DialogModifyUser::initDialog()
{
    // 1.
    WindowTitle::set(this, labelTitleText);
    // Replaces the whole flag set, including what the constructor set before, so a hint that
    // should survive has to be named here. Changing flags hides a visible window, which is why
    // this belongs before the dialog is shown.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    applyFonts();

    // 2. Fields and the type box (filled before the tables exist: its index
    // change does nothing yet).
    lineEditUserName->clear();
    lineEditPassword->clear();
    lineEditConfirmPassword->clear();
    lineEditEmail->clear();
    comboBoxType->setEnabled(true);
    comboBoxType->clear();
    // The item order is part of the data: the index is stored as the account type in saveUser and
    // must match TypeAdmin (0) and TypeUser (1). Filling an empty box selects index 0, so a new
    // account starts as Admin.
    comboBoxType->addItems({tr("Admin"), tr("User")});
    // A styled delegate lets style sheet rules for items reach the popup list. The box is its
    // parent and frees it.
    comboBoxType->setItemDelegate(new QStyledItemDelegate(comboBoxType));
    // Appended, so the rules the box already has from the form stay in force.
    comboBoxType->setStyleSheet(comboBoxType->styleSheet() + DisabledComboLook);

    // 3.
    clearRowCheckBoxes();
    editing = false;
    lineEditUserName->setFocus();

    // 4. Group table, then device table.
    buildGroupTable();
    buildDeviceTable();

    // 5.
    selectUserType(comboBoxType->currentIndex());
}

// Empties both tables and forgets their boxes. The links to this dialog are cut first, while the
// box pointers are still valid.
void DialogModifyUser::clearRowCheckBoxes()
{
    for (QCheckBox *box : qAsConst(groupCheckBoxes))
        disconnect(box, nullptr, this, nullptr);
    for (QCheckBox *box : qAsConst(deviceCheckBoxes))
        disconnect(box, nullptr, this, nullptr);
    // The lists are emptied before the tables delete the boxes, so neither list holds a dangling
    // pointer at any moment.
    groupCheckBoxes.clear();
    deviceCheckBoxes.clear();
    // The boxes are cell widgets: clearing the tables deletes them.
    WidgetUtil::clearTableWidget(tableWidgetGroup);
    WidgetUtil::clearTableWidget(tableWidgetDevice);
}

void DialogModifyUser::buildGroupTable()
{
    buildTable(tableWidgetGroup, groupHeader, false);
}

void DialogModifyUser::buildDeviceTable()
{
    buildTable(tableWidgetDevice, deviceHeader, true);
}

// Builds either table; deviceTable picks the records, box list, labels and slots. The header is a
// reference to the member pointer, so the one made on the first build is remembered there. The box
// lists are only appended to, so clearRowCheckBoxes must have emptied them before a rebuild.
void DialogModifyUser::buildTable(QTableWidget *table, CheckboxHeader *&header, bool deviceTable)
{
    const bool viewerIsUser = !currentAccount.isAdmin();
    // 1.
    WidgetUtil::clearTableWidget(table);
    // clear() drops the header texts as well as the cells, so the labels have to be set again
    // below.
    table->clear();
    table->setRowCount(0);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // The columns must exist before the labels are set, because setHorizontalHeaderLabels stops at
    // the current column count.
    table->setColumnCount(tableColumnCount);

    // 2. Header: one CheckboxHeader per table, made on the first build.
    table->setHorizontalHeaderLabels({QString(), deviceTable ? tr("Device") : tr("Group")});
    // Connecting again on a rebuild would run each reaction twice, so the links are made together
    // with the header. The first link moves the rows' boxes and the second reports the click, for
    // instance as "SetAll_1" when ticked.
    if (!header) {
        header = new CheckboxHeader(Qt::Horizontal, table);
        if (deviceTable) {
            connect(header, &CheckboxHeader::checkStausChange, this, &DialogModifyUser::checkAllDevice);
            connect(header, &CheckboxHeader::checkStausChange, this, [this](bool checked) {
                sendButtonClicked(QStringLiteral("DeviceCheckBoxAll"),
                                  QStringLiteral("SetAll_%1").arg(checked ? 1 : 0));
            });
        } else {
            connect(header, &CheckboxHeader::checkStausChange, this, &DialogModifyUser::checkAllGroup);
            connect(header, &CheckboxHeader::checkStausChange, this, [this](bool checked) {
                sendButtonClicked(QStringLiteral("GroupCheckBoxAll"),
                                  QStringLiteral("SetAll_%1").arg(checked ? 1 : 0));
            });
        }
    }
    WidgetUtil::setTableHeaderStyle(header);
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(50);
    table->setHorizontalHeader(header);
    table->resizeColumnsToContents();
    table->setColumnWidth(0, 71);
    table->setColumnWidth(1, 71);
    // Needed again although it was set above: on the first build that call reached the table's
    // default header, which this one has replaced. Stretching also means the width of 71 given to
    // column 1 does not hold; it takes the remaining space.
    header->setStretchLastSection(true);
    header->setChecked(false);

    // 3.
    WidgetUtil::setScrollBarStyle(table);
    widgetUtil.setNoFocusDelegate(table);

    // 4. One row per entry, in list order; names are plain item text.
    const int count = deviceTable ? devices.size() : groups.size();
    // Rows must exist before cell widgets and items are placed in them. The table then owns both.
    table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        table->setRowHeight(row, Util::getRowHeight());
        auto *box = new QCheckBox();
        TableUtil::setTransparentCheckbox(box);
        WidgetUtil::setCheckboxStyle(box);
        if (deviceTable) {
            // clicked, unlike toggled, is emitted for the user's clicks and not for setChecked, so
            // code that ticks many rows does not recompute the header once per row.
            connect(box, &QCheckBox::clicked, this, &DialogModifyUser::checkDeviceSelect);
            deviceCheckBoxes << box;
        } else {
            connect(box, &QCheckBox::clicked, this, &DialogModifyUser::checkGroupSelect);
            groupCheckBoxes << box;
        }
        // A User sees its rights but cannot change them. For an administrator this is only the
        // starting state; selectUserType then locks or opens the rows by the chosen type.
        box->setEnabled(!viewerIsUser);
        table->setCellWidget(row, 0, box);
        table->setItem(
            row, 1,
            new QTableWidgetItem(deviceTable ? devices.at(row).cameraName : groups.at(row).groupName));
    }

    // 5.
    header->setStretchLastSection(true);
    WidgetUtil::setScrollBarPadding(table);

    // The header's state for the list and the viewer.
    if (count == 0) {
        header->setChecked(false);
        header->setCheckable(false);
    } else {
        header->setCheckable(!viewerIsUser);
    }
}

void DialogModifyUser::setTitle(QString title)
{
    labelTitleText->setText(title);
    WindowTitle::set(this, title);
}

// Applies a type choice to both tables. It also runs from the type box's signal while the box is
// being filled, when no header exists yet, hence the null tests below.
void DialogModifyUser::selectUserType(int index)
{
    // 1. Only a logged-in administrator sets rights.
    if (!groupHeader || !deviceHeader || currentAccount.aid == 0 || !currentAccount.isAdmin())
        return;
    if (index == TypeAdmin) {
        // 2. An administrator uses everything.
        for (CheckboxHeader *header : {groupHeader, deviceHeader}) {
            header->setChecked(true);
            header->setCheckable(false);
        }
        // The ticks are more than display: saveUser collects them, so an Admin record carries the
        // ids of all listed groups and devices.
        for (QCheckBox *box : qAsConst(groupCheckBoxes))
            box->setChecked(true);
        for (QCheckBox *box : qAsConst(deviceCheckBoxes))
            box->setChecked(true);
        enableAllGroup(false);
        enableAllDevice(false);
    } else {
        // 3. A User's boxes are chosen one by one; their states stay.
        groupHeader->setCheckable(true);
        deviceHeader->setCheckable(true);
        enableAllGroup(true);
        enableAllDevice(true);
    }
    // 4.
    if (groups.isEmpty()) {
        // Runs after the branches on purpose: with no rows there is nothing to select, so this
        // undoes the checked or checkable state just given to the header.
        groupHeader->setChecked(false);
        groupHeader->setCheckable(false);
    }
    if (devices.isEmpty()) {
        deviceHeader->setChecked(false);
        deviceHeader->setCheckable(false);
    }
}

// Sets disabled boxes too, and since setChecked emits no clicked, checkDeviceSelect is not called
// back from here.
void DialogModifyUser::checkAllDevice(bool isCheck)
{
    for (QCheckBox *box : qAsConst(deviceCheckBoxes))
        box->setChecked(isCheck);
}

void DialogModifyUser::checkAllGroup(bool isCheck)
{
    for (QCheckBox *box : qAsConst(groupCheckBoxes))
        box->setChecked(isCheck);
}

void DialogModifyUser::updateDeviceHeader()
{
    if (!deviceHeader)
        return;
    // Handled apart because the loop below would leave "all" true for an empty list and show a
    // ticked header over no rows.
    if (deviceCheckBoxes.isEmpty()) {
        deviceHeader->setChecked(false);
        deviceHeader->setCheckable(false);
        return;
    }
    // The header is ticked only if each row is: with three rows ticked and one not, it is
    // unticked. This shows the state after single clicks and after rights are loaded.
    bool all = true;
    for (QCheckBox *box : qAsConst(deviceCheckBoxes))
        all = all && box->isChecked();
    deviceHeader->setChecked(all);
}

void DialogModifyUser::updateGroupHeader()
{
    if (!groupHeader)
        return;
    if (groupCheckBoxes.isEmpty()) {
        groupHeader->setChecked(false);
        groupHeader->setCheckable(false);
        return;
    }
    bool all = true;
    for (QCheckBox *box : qAsConst(groupCheckBoxes))
        all = all && box->isChecked();
    groupHeader->setChecked(all);
}

void DialogModifyUser::checkDeviceSelect()
{
    updateDeviceHeader();
}

void DialogModifyUser::checkGroupSelect()
{
    updateGroupHeader();
}

// Only access changes; a disabled box keeps its tick and is still counted by checkedIds.
void DialogModifyUser::enableAllDevice(bool enable)
{
    for (QCheckBox *box : qAsConst(deviceCheckBoxes))
        box->setEnabled(enable);
}

void DialogModifyUser::enableAllGroup(bool enable)
{
    for (QCheckBox *box : qAsConst(groupCheckBoxes))
        box->setEnabled(enable);
}

// Only adds ticks, so a caller replacing a selection must clear the rows first. An id without a
// matching row ticks nothing.
void DialogModifyUser::checkDevicesById(const QString &ids)
{
    for (uint id : parseIds(ids)) {
        // The sign test comes before the cast: a did of -1 would turn into 4294967295 as a uint
        // and could match a stored number.
        for (int row = 0; row < devices.size() && row < deviceCheckBoxes.size(); ++row)
            if (devices.at(row).did >= 0 && uint(devices.at(row).did) == id)
                deviceCheckBoxes.at(row)->setChecked(true);
        updateDeviceHeader();
    }
    // Also covers an empty id list, where the loop never runs but the header must still follow the
    // rows. setChecked does not trigger the click slot that would otherwise do this.
    updateDeviceHeader();
}

void DialogModifyUser::checkGroupsById(const QString &ids)
{
    for (uint id : parseIds(ids)) {
        for (int row = 0; row < groups.size() && row < groupCheckBoxes.size(); ++row)
            if (groups.at(row).gid >= 0 && uint(groups.at(row).gid) == id)
                groupCheckBoxes.at(row)->setChecked(true);
        updateGroupHeader();
    }
    updateGroupHeader();
}

// Loads one account over the add-mode state left by the constructor, relying on the tables already
// being built.
void DialogModifyUser::setEditAccount(int aid)
{
    // 1.
    editing = true;
    // saveUser sends this id back and uses it to leave the account's own record out of the
    // duplicate checks.
    editAid = aid;
    keptLastLogin.clear();

    // 2.
    const PTZAccount *found = nullptr;
    for (const PTZAccount &account : qAsConst(accounts)) {
        if (account.aid == aid) {
            found = &account;
            break;
        }
    }
    if (!found) {
        WidgetUtil::showMessage(tr("Warning"), tr("Find account error"), this);
        return;
    }
    // A copy, so saveUser can later return the stored type and rights whatever the widgets show.
    editedAccount = *found;

    // 3. The stored credential never goes into a field: both password fields
    // stay empty, which means "unchanged" on Save.
    lineEditUserName->setText(editedAccount.userName);
    lineEditEmail->setText(editedAccount.email);
    lineEditPassword->clear();
    lineEditConfirmPassword->clear();
    const int index = editedAccount.isAdmin() ? TypeAdmin : TypeUser;
    comboBoxType->setCurrentIndex(index);
    // Called directly because setCurrentIndex signals only a change: the box already stands at
    // Admin, so loading an Admin would signal nothing. For a User it may run twice, with the same
    // result.
    selectUserType(index);

    // 4. A User's rights, row by row.
    if (!editedAccount.isAdmin()) {
        // The constructor ticked all rows for an administrator viewing the initial Admin type, and
        // the switch to User kept those ticks. Without this reset the account would appear to own
        // everything. A stored "1,5," then ticks just the rows with ids 1 and 5.
        for (QCheckBox *box : qAsConst(groupCheckBoxes))
            box->setChecked(false);
        for (QCheckBox *box : qAsConst(deviceCheckBoxes))
            box->setChecked(false);
        checkDevicesById(editedAccount.ownCamera);
        checkGroupsById(editedAccount.ownGroup);
    }

    // 5.
    keptLastLogin = editedAccount.lastLogin;
    keptSnapshotFolder = editedAccount.snapshotFolder;

    // 6. Nobody changes their own type, and a User changes no type.
    if (editedAccount.aid == currentAccount.aid || !currentAccount.isAdmin())
        comboBoxType->setEnabled(false);
}

QString DialogModifyUser::checkedDeviceIds() const
{
    return checkedIds(devices, deviceCheckBoxes, [](const PTZDevice &device) { return device.did; });
}

QString DialogModifyUser::checkedGroupIds() const
{
    return checkedIds(groups, groupCheckBoxes, [](const PTZGroup &group) { return group.gid; });
}

// Only tells the user; the caller must return itself. The dialog stays open with its fields as
// typed.
void DialogModifyUser::refuse(const QString &text)
{
    WidgetUtil::showMessage(tr("Warning"), text, this);
}

// Checks the fields in a fixed order and stops at the first failure, so one press shows one
// message and nothing is sent until all checks pass.
void DialogModifyUser::saveUser()
{
    const QString where = QLatin1String(SaveWhere);
    const QString userName = lineEditUserName->text();
    const QString password = lineEditPassword->text();
    const QString confirm = lineEditConfirmPassword->text();
    const QString email = lineEditEmail->text();

    // 1.
    if (userName.isEmpty()) {
        appLog(3, QStringLiteral("[%1] user name is null").arg(where));
        refuse(tr("Please enter user name."));
        return;
    }
    // 2. An edit with both fields empty keeps the stored password.
    if (!editing && password.isEmpty()) {
        appLog(3, QStringLiteral("[%1] password is null").arg(where));
        refuse(tr("Please enter password."));
        return;
    }
    // 3.
    if (!Util::isValidEmail(email)) {
        appLog(3,
               QStringLiteral("[%1] E-Mail format Error={%2}").arg(where, HeldFolder::printableName(email)));
        refuse(tr("E-Mail format Error."));
        return;
    }
    // 4.
    for (const PTZAccount &account : qAsConst(accounts)) {
        // Without this skip, an edit that keeps its e-mail would be refused as a duplicate of
        // itself.
        if (editing && account.aid == editAid)
            continue;
        if (account.email == email) {
            appLog(3, QStringLiteral("[%1] E-Mail has already existed={%2}")
                          .arg(where, HeldFolder::printableName(email)));
            refuse(tr("E-Mail has already existed."));
            return;
        }
    }
    // 5.
    if (password != confirm) {
        // This also catches an edit where just one password field was filled, for example "abc"
        // against an empty confirmation. Two empty fields match and pass.
        appLog(3, QStringLiteral("[%1] Password is not match").arg(where));
        refuse(tr("Password is not matched."));
        return;
    }
    // 6. Names stay unique in edit mode too (a rename must not copy another
    // account's name: log-in by name would become ambiguous).
    for (const PTZAccount &account : qAsConst(accounts)) {
        if (editing && account.aid == editAid)
            continue;
        if (account.userName == userName) {
            refuse(tr("UserName has already existed."));
            return;
        }
    }

    PTZAccount record;
    // A new account has no id yet and goes out with 0.
    record.aid = editing ? editAid : 0;
    record.userName = userName;
    // Clear within this call; empty in an edit means unchanged. The data model
    // stores a salted hash.
    record.password = password;
    record.email = email;
    if (editing && !currentAccount.isAdmin()) {
        // A User's tables are disabled and show only its own narrowed lists:
        // its rights go back exactly as stored, so they never read as a change.
        record.type = editedAccount.type;
        record.ownGroup = editedAccount.ownGroup;
        record.ownCamera = editedAccount.ownCamera;
    } else {
        // Works as the type because the box's items stand in the order of the type constants.
        record.type = comboBoxType->currentIndex();
        record.ownGroup = checkedGroupIds();
        record.ownCamera = checkedDeviceIds();
    }
    if (editing) {
        record.lastLogin = keptLastLogin;
        record.snapshotFolder = keptSnapshotFolder;
    }

    MsgStruct request;
    request.wndUid = MsgPoster::ModifyUserDialog;
    request.msgType = MsgKind::AccountEdit;
    request.subMsgType = editing ? EditModify : EditAdd;
    // Points at a local variable, so receivers must read or copy the record before the emit
    // returns. A queued connection would deliver the pointer after the record is gone.
    request.data = &record;
    request.msgTime = QTime();
    // Kept last because the answer arrives within this call: on success done() has already ended
    // the dialog when control comes back.
    emit requestAccountChange(request);
}

// Success ends exec() with ResultStored. A failure shows the given text and leaves the dialog open
// with its input, so the user can correct it and save again.
void DialogModifyUser::receiveAccountChangeResult(MsgStruct requestMsg, bool result, QString errorMsg)
{
    const QString where = QStringLiteral("DialogModifyUser::receiveAccountChangeResult");
    appLog(7, QStringLiteral("[%1]result=[%2] editType=[%3]")
                  .arg(where)
                  .arg(result ? 1 : 0)
                  .arg(requestMsg.subMsgType));
    if (result) {
        appLog(4, QStringLiteral("[%1]result=[%2] editUser=[%3] userName=[%4]")
                      .arg(where)
                      .arg(1)
                      .arg(editing ? 1 : 0)
                      .arg(HeldFolder::printableName(lineEditUserName->text())));
        done(ResultStored);
        return;
    }
    appLog(3, QStringLiteral("[%1]result=[%2] editUser=[%3] userName=[%4] errorMsg=[%5]")
                  .arg(where)
                  .arg(0)
                  .arg(editing ? 1 : 0)
                  .arg(HeldFolder::printableName(lineEditUserName->text()), errorMsg));
    WidgetUtil::showMessage(tr("Error"), errorMsg, this);
}

void DialogModifyUser::pressCancel()
{
    // After a cancel isEditing() therefore reads false, while a stored edit leaves it true.
    editing = false;
    done(ResultCancelled);
}

// Does nothing without a statistics manager. The event name is the prefix plus the suffix: "Type"
// with status "Admin" is sent as "DialogUserType" with a Status parameter; an empty status sends
// no parameters.
void DialogModifyUser::sendButtonClicked(const QString &suffix, const QString &status)
{
    if (!gaManager)
        return;
    const QString params = status.isEmpty()
                               ? QString()
                               : gaManager->appendStringParam(QString(), QStringLiteral("Status"), status);
    gaManager->sendButtonClicked(gaPrefix + suffix, params);
}

// Slots run in the order they were connected, so the Save and Cancel reports go out after saveUser
// or pressCancel has returned, and a refused Save is reported as well.
void DialogModifyUser::connectStatistics()
{
    connect(toolButtonSaveUser, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Save")); });
    connect(toolButtonCancelUser, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Cancel")); });
    const QList<QPair<QLineEdit *, QString>> edits = {
        {lineEditUserName, QStringLiteral("EditName")},
        {lineEditPassword, QStringLiteral("EditPassword")},
        {lineEditConfirmPassword, QStringLiteral("PortConfirmPassword")},
        {lineEditEmail, QStringLiteral("EditEmail")}};
    for (const auto &entry : edits) {
        // Copied so that the lambda can capture it by value; the list it comes from is gone once
        // this method ends.
        const QString suffix = entry.second;
        // editingFinished comes when Return is pressed or focus leaves, not for each key. Only the
        // field's suffix is reported, never the text typed.
        connect(entry.first, &QLineEdit::editingFinished, this,
                [this, suffix] { sendButtonClicked(suffix); });
    }
    // activated is emitted for the user's choice only, so the index set by setEditAccount is not
    // reported as a click.
    connect(comboBoxType, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        sendButtonClicked(QStringLiteral("Type"),
                          index == TypeAdmin ? QStringLiteral("Admin") : QStringLiteral("User"));
    });
}
