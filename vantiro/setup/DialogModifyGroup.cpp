/*
 * Shows the device groups in a table and lets the user add, rename or delete them, working on its
 * own copy of the group list. Add and Edit run a name dialog whose request is passed on through
 * handleGroupChange, while Delete emits its request itself. The answer enters through
 * receiveGroupChangeResult, which changes the list only on success, rebuilds the table and then
 * hands the answer on to the name dialog. The list is guarded by groupsLock, and selectedRow
 * carries the selection across a rebuild.
 */
#include "DialogModifyGroup.h"

#include "DialogGroupAddModify.h"
#include "GroupDialogSupport.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <DataHandler.h>
#include <EditType.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <HeldFolder.h>
#include <MsgHandler.h>
#include <SettingUtil.h>
#include <TemplateUtil.h>
#include <WindowTitle.h>

#include <QHeaderView>
#include <QLabel>
#include <QReadLocker>
#include <QScreen>
#include <QTableWidget>
#include <QTime>
#include <QToolButton>
#include <QWriteLocker>

DialogModifyGroup::DialogModifyGroup(QList<PTZGroup> groupList, QWidget *parent)
    : QDialog(parent), groups(std::move(groupList))
{
    GroupDialogSupport::ensureResources();
    settingUtil = TemplateUtil<SettingUtil>::acquireInstantiate();
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();

    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogModifyGroup"));
    findWidgets(form);
    WindowTitle::set(this, labelTitleText);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    applyFonts();
    WidgetUtil::setScrollBarStyle(tableWidgetGroup);
    widgetUtil.setNoFocusDelegate(tableWidgetGroup);

    // Qt calls slots in the order they were connected. These lambdas come before addGroup,
    // editGroup and deleteGroup because those block in a modal loop, and the click would otherwise
    // be reported only after that dialog had closed.
    connect(toolButtonAddGroup, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Add")); });
    connect(toolButtonEditGroup, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Edit")); });
    connect(toolButtonDeleteGroup, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Delete")); });
    connect(tableWidgetGroup, &QTableWidget::itemSelectionChanged, this,
            [this] { sendButtonClicked(QStringLiteral("ItemSelect")); });
    connect(toolButtonAddGroup, &QToolButton::clicked, this, &DialogModifyGroup::addGroup);
    connect(toolButtonEditGroup, &QToolButton::clicked, this, &DialogModifyGroup::editGroup);
    connect(toolButtonDeleteGroup, &QToolButton::clicked, this, &DialogModifyGroup::deleteGroup);

    fillTable();
    toolButtonEditGroup->setEnabled(false);
    toolButtonDeleteGroup->setEnabled(false);
    toolButtonAddGroup->setEnabled(true);
}

DialogModifyGroup::~DialogModifyGroup()
{
    // The name dialog goes first, while the members it is connected to still exist. The selection
    // connection is cut before the table is cleared, so that selectGroupTable does not run on a
    // half-emptied table.
    dropNameDialog();
    disconnect(selectionConnection);
    WidgetUtil::clearTableWidget(tableWidgetGroup);
    // Balances the three acquireInstantiate calls of the constructor; an instance acquired there
    // needs its release here.
    TemplateUtil<SettingUtil>::release(settingUtil);
    TemplateUtil<DataHandler>::release(dataHandler);
    TemplateUtil<MsgHandler>::release(msgHandler);
}

// Must run before the title, fonts, styles and connections are set up, since the pointers filled
// here are used from then on without a null check.
void DialogModifyGroup::findWidgets(QWidget *form)
{
    FormChild formChildren(form, this, QStringLiteral("DialogModifyGroup::DialogModifyGroup ; no widget %1"),
                           FormChild::Missing::StandIn);
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    tableWidgetGroup = formChildren.get<QTableWidget>("tableWidgetGroup");
    toolButtonAddGroup = formChildren.get<QToolButton>("toolButtonAddGroup");
    toolButtonEditGroup = formChildren.get<QToolButton>("toolButtonEditGroup");
    toolButtonDeleteGroup = formChildren.get<QToolButton>("toolButtonDeleteGroup");
}

void DialogModifyGroup::applyFonts()
{
    // The base sizes are multiplied by the application scale: at 1.5 the title gets 21 and the
    // buttons and table get 18.
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    for (QWidget *widget :
         {static_cast<QWidget *>(toolButtonAddGroup), static_cast<QWidget *>(toolButtonEditGroup),
          static_cast<QWidget *>(toolButtonDeleteGroup), static_cast<QWidget *>(tableWidgetGroup)})
        util.setLanguageFont(widget, 12 * scale);
}

void DialogModifyGroup::sendButtonClicked(const QString &suffix)
{
    // With no analytics manager the click is dropped and the button's own action still runs.
    if (gaManager)
        gaManager->sendButtonClicked(gaPrefix + suffix, QString());
}

// Returns a copy taken under the read lock, so the caller can walk it without holding the lock and
// does not see later changes.
QList<PTZGroup> DialogModifyGroup::getGroups()
{
    QReadLocker lock(&groupsLock);
    return groups;
}

void DialogModifyGroup::selectGroupTable()
{
    // fillTable uses this stored row to restore the selection. With no current row it becomes -1,
    // which turns Edit and Delete off.
    selectedRow = tableWidgetGroup->currentRow();
    int count;
    {
        QReadLocker lock(&groupsLock);
        count = groups.size();
    }
    const bool usable = selectedRow >= 0 && selectedRow <= count;
    toolButtonEditGroup->setEnabled(usable);
    toolButtonDeleteGroup->setEnabled(usable);
}

// Has to be repeated on each rebuild, because QTableWidget::clear also removes the header labels.
void DialogModifyGroup::setupHeader()
{
    tableWidgetGroup->setColumnCount(2);
    tableWidgetGroup->setHorizontalHeaderLabels({tr("Index"), tr("Name")});
    QHeaderView *header = tableWidgetGroup->horizontalHeader();
    WidgetUtil::setTableHeaderStyle(header);
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(true);
    tableWidgetGroup->resizeColumnsToContents();
    const bool layout1080 = appResolution == 1080;
    tableWidgetGroup->setColumnWidth(0, layout1080 ? 70 : 55);
    tableWidgetGroup->setColumnWidth(1, layout1080 ? 260 : 55);
    tableWidgetGroup->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Edit and Delete act on the current row alone, so only one row may be selected at a time.
    tableWidgetGroup->setSelectionMode(QAbstractItemView::SingleSelection);
    // Names cannot be typed into the table: a rename has to go through editGroup, so that the list
    // changes only after the request was answered with success.
    tableWidgetGroup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidgetGroup->verticalHeader()->setVisible(false);
}

void DialogModifyGroup::fillTable()
{
    // The rebuild's own selection changes are not the user's.
    disconnect(selectionConnection);
    WidgetUtil::clearTableWidget(tableWidgetGroup);
    tableWidgetGroup->clear();
    tableWidgetGroup->setRowCount(0);
    setupHeader();
    // Works on a copy, so groupsLock is not held while widgets are rebuilt and signals may fire.
    const QList<PTZGroup> shown = getGroups();
    tableWidgetGroup->setRowCount(shown.size());
    for (int row = 0; row < shown.size(); ++row) {
        tableWidgetGroup->setRowHeight(row, Util::getRowHeight());
        // This is the position counted from 1, not the gid: the group at list index 0 shows 1, and
        // the numbers close up after a delete.
        tableWidgetGroup->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        tableWidgetGroup->setItem(row, 1, new QTableWidgetItem(shown.at(row).groupName));
    }
    // selectedRow outlives the clearing above because its connection is cut. A row past the new
    // end is not restored.
    if (selectedRow >= 0 && selectedRow < shown.size()) {
        // Selecting the cell does not reach selectGroupTable while the connection is cut, hence
        // the direct call after it.
        tableWidgetGroup->setCurrentCell(selectedRow, 0);
        selectGroupTable();
    }
    selectionConnection = connect(tableWidgetGroup, &QTableWidget::itemSelectionChanged, this,
                                  &DialogModifyGroup::selectGroupTable);
    toolButtonAddGroup->setEnabled(true);
    // Also covers the case where no row was restored: the stored row is then reset from the table
    // and both buttons go grey.
    selectGroupTable();
    WidgetUtil::setScrollBarPadding(tableWidgetGroup);
}

// Gives the index of the first match or -1, so a table row leads to its own group only if names
// are unique. The index holds only until the list next changes.
int DialogModifyGroup::findGroupByName(const QString &name)
{
    QReadLocker lock(&groupsLock);
    for (int i = 0; i < groups.size(); ++i) {
        if (groups.at(i).hasGroupName(name))
            return i;
    }
    return -1;
}

void DialogModifyGroup::detachNameDialog()
{
    // A closed name dialog no longer answers: a later delete's refusal must
    // not reach it as well.
    if (!groupAddModify)
        return;
    disconnect(groupAddModify, nullptr, this, nullptr);
    disconnect(this, nullptr, groupAddModify, nullptr);
}

// Deletes the dialog at once rather than through the event loop, so it must not be called from one
// of that dialog's own signals. Safe to call with no dialog present.
void DialogModifyGroup::dropNameDialog()
{
    if (!groupAddModify)
        return;
    disconnect(groupAddModify, nullptr, this, nullptr);
    disconnect(this, nullptr, groupAddModify, nullptr);
    delete groupAddModify.data();
    groupAddModify.clear();
}

DialogGroupAddModify *DialogModifyGroup::newNameDialog(const QString &title, bool editing)
{
    // At most one name dialog is kept, so a reply cannot also reach an older one.
    dropNameDialog();
    auto *dialog = new DialogGroupAddModify(this);
    groupAddModify = dialog;
    dialog->setTitle(title);
    dialog->setEditMode(editing);
    // Direct connections make request and reply plain nested calls. MsgStruct carries a raw data
    // pointer, which a queued call could find dangling.
    connect(dialog, &DialogGroupAddModify::requestGroupChange, this, &DialogModifyGroup::handleGroupChange,
            Qt::DirectConnection);
    connect(this, &DialogModifyGroup::replyGroupChangeResult, dialog,
            &DialogGroupAddModify::receiveGroupChangeResult, Qt::DirectConnection);
    if (appCurrentScreen)
        connect(appCurrentScreen.data(), &QScreen::geometryChanged, dialog,
                &DialogGroupAddModify::systemResolutionChange);
    return dialog;
}

void DialogModifyGroup::addGroup()
{
    int count;
    {
        // The lock is scoped to the read. A message box or exec() runs its own event loop, and a
        // list change arriving there would wait forever for the write lock on this same thread.
        QReadLocker lock(&groupsLock);
        count = groups.size();
    }
    // Asks about the count after the addition: with 5 groups it tests 6.
    if (settingUtil->isOverGroupLimit(count + 1)) {
        WidgetUtil::showMessage(tr("Error"),
                                tr("The number of group exceeds the maximum number supported") +
                                    tr(" (max. %1).").arg(settingUtil->maxGroupLimit),
                                this);
        return;
    }
    runNameDialog(newNameDialog(tr("Add Group"), false),
                  QStringLiteral("DialogModifyGroup::addGroup ; abort adding Group"));
}

void DialogModifyGroup::editGroup()
{
    // With no current row, nameItem is null and index becomes -1, so that case and a name no
    // longer in the list end in the same error message.
    const int row = tableWidgetGroup->currentRow();
    QTableWidgetItem *nameItem = row >= 0 ? tableWidgetGroup->item(row, 1) : nullptr;
    const int index = nameItem ? findGroupByName(nameItem->text()) : -1;
    if (index < 0) {
        WidgetUtil::showMessage(tr("Error"), tr("Fetch database error."), this);
        return;
    }
    PTZGroup group;
    {
        QReadLocker lock(&groupsLock);
        group = groups.at(index);
    }
    DialogGroupAddModify *dialog = newNameDialog(tr("Edit Group"), true);
    dialog->setGroup(group);
    dialog->setGroupName(group.groupName);
    runNameDialog(dialog, QStringLiteral("DialogModifyGroup::editGroup ; abort editing Group"));
}

void DialogModifyGroup::runNameDialog(DialogGroupAddModify *dialog, const QString &abortLine)
{
    // exec() runs a nested event loop in which this dialog may be destroyed; after that no member
    // may be touched.
    const QPointer<DialogModifyGroup> self(this);
    const int result = dialog->exec();
    if (!self)
        return;
    if (result == DialogGroupAddModify::ResultAccepted) {
        dropNameDialog();
        fillTable();
    } else {
        // Kept until the next Add or Edit, or the end of this dialog.
        appLog(4, abortLine);
        detachNameDialog();
    }
}

void DialogModifyGroup::deleteGroup()
{
    const int row = tableWidgetGroup->currentRow();
    QTableWidgetItem *indexItem = row >= 0 ? tableWidgetGroup->item(row, 0) : nullptr;
    QTableWidgetItem *nameItem = row >= 0 ? tableWidgetGroup->item(row, 1) : nullptr;
    const int index = nameItem ? findGroupByName(nameItem->text()) : -1;
    if (!indexItem || index < 0) {
        WidgetUtil::showMessage(tr("Error"), tr("Fetch database error."), this);
        return;
    }
    // The request points to this copy, not into the list. The entry may be removed while the
    // request is being answered, and the answer is still passed on with the same pointer
    // afterwards.
    PTZGroup group;
    {
        QReadLocker lock(&groupsLock);
        group = groups.at(index);
    }
    const QString question = tr("Are you sure to delete \n") + tr("Group ID") +
                             QStringLiteral("=[%1] \n").arg(indexItem->text().toInt()) + tr("Group Name") +
                             QStringLiteral("=[%1] \n").arg(group.groupName);
    if (!WidgetUtil::askBeforeActing(tr("Delete Group"), question, this))
        return;
    MsgStruct msg;
    msg.wndUid = MsgPoster::ModifyGroupDialog;
    msg.msgType = MsgKind::GroupEdit;
    msg.subMsgType = EditDelete;
    // Points to a local variable, so receivers must finish with it before the emit returns.
    msg.data = &group;
    msg.msgTime = QTime::currentTime();
    emit requestGroupChange(msg);
}

void DialogModifyGroup::handleGroupChange(MsgStruct requestMsg)
{
    // The request may carry no group; the log then shows gid 0 and an empty name. Copying the
    // struct does not copy the group behind data.
    const auto *group = static_cast<const PTZGroup *>(requestMsg.data);
    appLog(7, QStringLiteral("[%1]modify group gid=[%2]name=[%3] editType=[%4] ")
                  .arg(QStringLiteral("DialogModifyGroup::handleGroupChange"))
                  .arg(group ? group->gid : 0)
                  .arg(group ? HeldFolder::printableName(group->groupName) : QString())
                  .arg(requestMsg.subMsgType));
    emit requestGroupChange(requestMsg);
}

void DialogModifyGroup::receiveGroupChangeResult(MsgStruct requestMsg, bool result, QString errorMsg)
{
    const auto *group = static_cast<const PTZGroup *>(requestMsg.data);
    appLog(7, QStringLiteral("[%1]modify group gid=[%2]name=[%3] editType=[%4] result=[%5] error=[%6]")
                  .arg(QStringLiteral("DialogModifyGroup::receiveGroupChangeResult"))
                  .arg(group ? group->gid : 0)
                  .arg(group ? HeldFolder::printableName(group->groupName) : QString())
                  .arg(requestMsg.subMsgType)
                  .arg(result)
                  .arg(errorMsg));
    // A delete is not started from a name dialog, so its refusal is shown here. Refused adds and
    // edits are left to the reply below.
    if (requestMsg.subMsgType == EditDelete) {
        if (!result)
            WidgetUtil::showMessage(tr("Error"), errorMsg, nullptr);
        else
            selectedRow = -1;
    }
    // A refusal leaves list and table untouched. On a successful delete selectedRow is already -1
    // here; otherwise deleting row 2 of 4 would select the group that moved up into its place.
    if (result && group) {
        modifyGroupData(requestMsg.subMsgType, *group);
        fillTable();
    }
    // Sent on success and failure alike, and last, so the list and table are up to date when the
    // name dialog reacts.
    emit replyGroupChangeResult(requestMsg, result, errorMsg);
}

void DialogModifyGroup::modifyGroupData(int editType, PTZGroup group)
{
    // Held until return, log calls included. getGroups and findGroupByName take the same lock and
    // must not be called from here; the caller rebuilds the table only afterwards.
    QWriteLocker lock(&groupsLock);
    appLog(7, QStringLiteral("[%1] editType=[%2],gid=[%3] groupName=[%4]")
                  .arg(QStringLiteral("DialogModifyGroup::modifyGroupData"))
                  .arg(editType)
                  .arg(group.gid)
                  .arg(HeldFolder::printableName(group.groupName)));
    int found = -1;
    // Matches by gid, since a rename changes the name: gid 7 going from "Hall" to "Lobby" still
    // finds its old entry.
    for (int i = 0; i < groups.size(); ++i) {
        if (groups.at(i).hasId(group.gid)) {
            found = i;
            break;
        }
    }
    // For an unknown gid only an add changes the list; an edit or delete is logged and dropped.
    if (found < 0) {
        if (editType == EditAdd)
            groups.append(group);
        else
            appLog(3, QStringLiteral("[%1] No Group existed editType=[%2],gid=[%3] groupName=[%4]")
                          .arg(QStringLiteral("DialogModifyGroup::modifyGroupData"))
                          .arg(editType)
                          .arg(group.gid)
                          .arg(HeldFolder::printableName(group.groupName)));
        return;
    }
    // For a known gid an add is logged and ignored, so no gid is entered twice. An edit replaces
    // the entry in place, which keeps its row and thus the restored selection.
    if (editType == EditAdd)
        appLog(3, QStringLiteral("[%1] Group existed editType=[%2],gid=[%3] groupName=[%4]")
                      .arg(QStringLiteral("DialogModifyGroup::modifyGroupData"))
                      .arg(editType)
                      .arg(group.gid)
                      .arg(HeldFolder::printableName(group.groupName)));
    else if (editType == EditModify)
        groups[found] = group;
    else if (editType == EditDelete)
        groups.removeAt(found);
}
