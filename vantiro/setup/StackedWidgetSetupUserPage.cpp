// The user page of the setup area: the table of accounts, which of Edit and
// Delete the logged-in account may use on the selected row, and the add, edit
// and delete actions (the first two through the user dialog).
#include "StackedWidgetSetup.h"

#include "DialogModifyUser.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <SettingUtil.h>

#include <QHeaderView>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QToolButton>

// Rebuilds the whole table from the account copy. With resetSelection false the remembered row is
// selected again after the fill; with true selectedUserRow becomes -1 and nothing is selected. The
// selection signal is disconnected first, because emptying the table can change the selection, and
// selectUserTable would then overwrite selectedUserRow before fillUserTable has used it.
void StackedWidgetSetup::updateUserTable(bool resetSelection)
{
    record(QStringLiteral("updateUserTable(%1)").arg(int(resetSelection)));
    // 1.
    if (resetSelection)
        selectedUserRow = -1;
    // 2.
    disconnect(tableWidgetUser, &QTableWidget::itemSelectionChanged, this,
               &StackedWidgetSetup::selectUserTable);
    // Both buttons stay disabled unless fillUserTable restores a selection and selectUserTable
    // enables them again.
    toolButtonEditUser->setEnabled(false);
    toolButtonDeleteUser->setEnabled(false);
    // 3.
    WidgetUtil::clearTableWidget(tableWidgetUser);
    tableWidgetUser->clear();
    // Must be emptied together with the table: fillUserRow appends to it, so leftovers would shift
    // every row against its account.
    shownAccounts.clear();
    // 4.
    const int count = getAccountList().size();
    // 5.
    tableWidgetUser->verticalHeader()->setVisible(false);
    tableWidgetUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetUser->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidgetUser->horizontalHeader()->setStretchLastSection(true);
    // The columns must exist before the labels and widths are set; clear() above also dropped the
    // header texts, so they are set on each rebuild.
    tableWidgetUser->setColumnCount(5);
    tableWidgetUser->setHorizontalHeaderLabels(
        {tr("Item"), tr("User Name"), tr("Type"), tr("E-Mail"), tr("Last Login")});
    QHeaderView *header = tableWidgetUser->horizontalHeader();
    WidgetUtil::setTableHeaderStyle(header);
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tableWidgetUser->resizeColumnsToContents();
    // The fixed widths replace those from resizeColumnsToContents. The last column is stretched,
    // so its value gives way to the space that is left.
    static const int widths1080[] = {70, 260, 260, 350, 300};
    static const int widths720[] = {54, 170, 160, 250, 250};
    const int *widths = appResolution == 1080 ? widths1080 : widths720;
    for (int column = 0; column < 5; ++column)
        tableWidgetUser->setColumnWidth(column, widths[column]);
    // 6.
    fillUserTable(count);
    WidgetUtil::setScrollBarPadding(tableWidgetUser);
    // Reconnected only after the fill, so from here on only later selection changes reach the
    // slot.
    connect(tableWidgetUser, &QTableWidget::itemSelectionChanged, this, &StackedWidgetSetup::selectUserTable,
            Qt::UniqueConnection);
}

// Fills the rows in order and restores the selection. The count and the copy come from two
// separate reads of the list, so the loop is bounded by both.
void StackedWidgetSetup::fillUserTable(int count)
{
    const QList<PTZAccount> copy = getAccountList();
    tableWidgetUser->setRowCount(count);
    for (int row = 0; row < count && row < copy.size(); ++row)
        fillUserRow(row, copy.at(row));
    // A remembered row past the end is not restored: with row 2 remembered and two accounts left,
    // 2 < 2 fails and no row is selected.
    if (selectedUserRow >= 0 && selectedUserRow < tableWidgetUser->rowCount()) {
        tableWidgetUser->setCurrentCell(selectedUserRow, 0);
        // Called directly because the signal is still disconnected during a rebuild.
        selectUserTable();
    }
}

// Expects to be called once per row, from 0 upwards, after shownAccounts was cleared; that keeps
// shownAccounts.at(row) the account displayed in that row.
void StackedWidgetSetup::fillUserRow(int row, PTZAccount account)
{
    shownAccounts.append(account);
    tableWidgetUser->setRowHeight(row, Util::getRowHeight());
    const QStringList cells{QString::number(row + 1), account.userName,
                            // Not translated: the kind as the program stores it.
                            account.type == 0 ? QStringLiteral("admin") : QStringLiteral("user"),
                            account.email, account.lastLogin};
    for (int column = 0; column < cells.size(); ++column) {
        auto *item = new QTableWidgetItem(cells.at(column));
        item->setToolTip(cells.at(column));
        // The table takes ownership of the item.
        tableWidgetUser->setItem(row, column, item);
    }
}

// Remembers the current row for the next rebuild and sets the buttons from the logged-in account's
// rights on the account in that row.
void StackedWidgetSetup::selectUserTable()
{
    // 1.
    const int row = tableWidgetUser->currentRow();
    selectedUserRow = row;
    // The current row can stay set after its selection is removed, so the selected items are
    // checked too.
    const bool rowSelected = row >= 0 && !tableWidgetUser->selectedItems().isEmpty();
    // 2.
    QTableWidgetItem *item = rowSelected ? tableWidgetUser->item(row, 0) : nullptr;
    if (!rowSelected || row > getAccountList().size() || !item) {
        toolButtonEditUser->setEnabled(false);
        toolButtonDeleteUser->setEnabled(false);
        return;
    }
    // 3.
    const int k = item->text().toInt();
    // toInt gives 0 for text that is not a number, which this check also rejects. The first column
    // counts from 1: row 2 shows "3", so k is 3 and the account is at index 2.
    if (k < 1 || k > shownAccounts.size()) {
        toolButtonEditUser->setEnabled(false);
        toolButtonDeleteUser->setEnabled(false);
        return;
    }
    // 4.
    const int aid = shownAccounts.at(k - 1).aid;
    const PTZAccount me = getCurrentAccount();
    // An admin may edit every account and delete any but their own; another user may edit only
    // their own.
    if (isAdminAccount(me)) {
        toolButtonEditUser->setEnabled(true);
        toolButtonDeleteUser->setEnabled(aid != me.aid);
    } else {
        toolButtonEditUser->setEnabled(aid == me.aid);
    }
}

// Asks for confirmation, then sends the delete request. The account is copied from shownAccounts
// before the question opens, so a rebuild meanwhile cannot change which one is meant; the cell
// texts serve only the question.
void StackedWidgetSetup::deleteUser()
{
    const int row = tableWidgetUser->currentRow();
    if (row < 0)
        return;
    QTableWidgetItem *itemCell = tableWidgetUser->item(row, 0);
    QTableWidgetItem *nameCell = tableWidgetUser->item(row, 1);
    const QString k = itemCell ? itemCell->text() : QString();
    const QString name = nameCell ? nameCell->text() : QString();
    if (row >= shownAccounts.size()) {
        WidgetUtil::showMessage(tr("Warning"), tr("Fetch database error."), page_2);
        return;
    }
    // Which accounts may go is the main page's decision (it refuses an
    // ordinary user and the logged-in account); its refusal shows as "Error".
    PTZAccount account = shownAccounts.at(row);
    const QString question = tr("Are you sure to delete \n") + tr("Item") +
                             QStringLiteral("=[%1] \n").arg(k) + tr("User name") +
                             QStringLiteral("=[%1] ").arg(name);
    // The setup area may be destroyed while the question is open, so self is tested before any
    // member is used again.
    const QPointer<StackedWidgetSetup> self(this);
    if (!WidgetUtil::askYesNo(tr("Delete User"), question, page_2) || !self)
        return;
    MsgStruct request;
    request.wndUid = MsgPoster::SetupPage;
    request.msgType = MsgKind::AccountEdit;
    request.subMsgType = EditDelete;
    // Points to the local copy, which is valid only until this method returns, so receivers must
    // finish with it during the emit.
    request.data = &account;
    emit requestDataChange(request);
}

void StackedWidgetSetup::addUser()
{
    // 1.
    const int count = getAccountList().size();
    // Tests the size the list would have after adding: with 5 accounts it asks about 6. Without
    // settings no limit is applied here.
    if (settingUtil && settingUtil->isOverUserLimit(count + 1)) {
        WidgetUtil::showMessage(tr("Error"),
                                tr("The number of users exceeds the maximum number supported") +
                                    tr(" (max. %1).").arg(settingUtil->maxUserLimit),
                                page_2);
        return;
    }
    // 2.-3.
    delete modifyUserDialog.data();
    auto *dialog =
        new DialogModifyUser(getCurrentAccount(), getAccountList(), getGroupList(), getDeviceList(), this);
    dialog->setTitle(tr("Add User"));
    const QPointer<StackedWidgetSetup> self(this);
    const int result = runRequestDialog(dialog, modifyUserDialog, &DialogModifyUser::requestAccountChange,
                                        MsgKind::AccountEdit, &DialogModifyUser::receiveAccountChangeResult);
    // 4.
    if (self && result == DialogModifyUser::ResultStored)
        updateUserTable(false);
}

void StackedWidgetSetup::editUser()
{
    const int row = tableWidgetUser->currentRow();
    if (row < 0)
        return;
    if (row >= shownAccounts.size()) {
        WidgetUtil::showMessage(tr("Warning"), tr("Fetch database error."), page_2);
        return;
    }
    // The account is passed on by its aid, not its row, since the dialog gets a newly read account
    // list whose order may differ from the table's.
    const int aid = shownAccounts.at(row).aid;
    delete modifyUserDialog.data();
    auto *dialog =
        new DialogModifyUser(getCurrentAccount(), getAccountList(), getGroupList(), getDeviceList(), this);
    dialog->setTitle(tr("Edit User"));
    dialog->setEditAccount(aid);
    const QPointer<StackedWidgetSetup> self(this);
    const int result = runRequestDialog(dialog, modifyUserDialog, &DialogModifyUser::requestAccountChange,
                                        MsgKind::AccountEdit, &DialogModifyUser::receiveAccountChangeResult);
    if (self && result == DialogModifyUser::ResultStored)
        updateUserTable(false);
}
