/*
 * Shows the setup area's accounts in a table and turns the selected row into permitted actions.
 * updateUserTable refills the table from the frame's account list and keeps the same accounts, in
 * row order, in shownAccounts; the selection and the actions look accounts up there.
 * selectUserTable remembers the row and sets Edit and Delete by comparing that account with the
 * logged-in one. Adding and editing run through a dialog, after which the page refills itself when
 * the change was stored. Deleting only emits requestDataChange; the frame refills the table when a
 * successful reply comes back.
 */
#include "SetupUserPage.h"

#include "DialogModifyUser.h"
#include "SetupRequestCycle.h"
#include "StackedWidgetSetup.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <FormChild.h>
#include <PathToolTip.h>
#include <PlainText.h>
#include <SettingUtil.h>

#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QToolButton>

// The texts are the setup area's: they keep its translation context.

SetupUserPage::SetupUserPage(QWidget *formPage, StackedWidgetSetup *owner)
    : SetupPage(formPage, QStringLiteral("page_2"), owner), frame(owner)
{
    // The rest of the class uses these four pointers without null checks, so the lookup asks for a
    // substitute where the form has no such widget.
    FormChild formChildren(this, this, QString::fromLatin1(formOwner()) + QStringLiteral(" ; no widget %1"),
                           FormChild::Missing::StandIn);
    toolButtonAddUser = formChildren.get<QToolButton>("toolButtonAddUser");
    toolButtonEditUser = formChildren.get<QToolButton>("toolButtonEditUser");
    toolButtonDeleteUser = formChildren.get<QToolButton>("toolButtonDeleteUser");
    tableWidgetUser = formChildren.get<QTableWidget>("tableWidgetUser");
    // The cells' tool tips in the program's tool-tip colours: the page's dark
    // sheets would give them dark letters on a dark ground.
    tableWidgetUser->setStyleSheet(tableWidgetUser->styleSheet() + PathToolTip::toolTipRule());
}

SetupUserPage::~SetupUserPage() = default;

void SetupUserPage::connectActions()
{
    connect(toolButtonAddUser, &QToolButton::clicked, this, &SetupUserPage::addUser);
    connect(toolButtonEditUser, &QToolButton::clicked, this, &SetupUserPage::editUser);
    connect(toolButtonDeleteUser, &QToolButton::clicked, this, &SetupUserPage::deleteUser);
    connect(tableWidgetUser, &QTableWidget::itemSelectionChanged, this, &SetupUserPage::selectUserTable);
    // Cells stay read-only because selectUserTable reads the account's number back from column 0;
    // typed text there would pick another account.
    tableWidgetUser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WidgetUtil::setScrollBarStyle(tableWidgetUser);
    widgetUtil.setNoFocusDelegate(tableWidgetUser);
}

QList<QAbstractButton *> SetupUserPage::countedButtons() const
{
    return {toolButtonAddUser, toolButtonEditUser, toolButtonDeleteUser};
}

// Edit and Delete start switched off for administrators too, since they depend on the chosen row;
// selectUserTable switches them on. Add needs no row, so the account's kind alone decides.
void SetupUserPage::applyAccountRights(bool admin)
{
    toolButtonEditUser->setEnabled(false);
    toolButtonDeleteUser->setEnabled(false);
    toolButtonAddUser->setEnabled(admin);
}

void SetupUserPage::retranslateTexts()
{
    toolButtonAddUser->setText(StackedWidgetSetup::tr("Add"));
    toolButtonEditUser->setText(StackedWidgetSetup::tr("Edit"));
    toolButtonDeleteUser->setText(StackedWidgetSetup::tr("Delete"));
}

QList<QWidget *> SetupUserPage::fontWidgets() const
{
    return {toolButtonAddUser, toolButtonEditUser, toolButtonDeleteUser, tableWidgetUser};
}

// The QPointer is null when no dialog exists or it has already been destroyed, and deleting null
// does nothing.
void SetupUserPage::closeDialog()
{
    delete modifyUserDialog.data();
}

// The selection signal is disconnected during the refill. Otherwise emptying the table could run
// selectUserTable, which would overwrite selectedUserRow with -1 and lose the row that
// fillUserTable has to select again.
void SetupUserPage::updateUserTable(bool resetSelection)
{
    // 1.
    if (resetSelection)
        selectedUserRow = -1;
    // 2.
    disconnect(tableWidgetUser, &QTableWidget::itemSelectionChanged, this, &SetupUserPage::selectUserTable);
    toolButtonEditUser->setEnabled(false);
    toolButtonDeleteUser->setEnabled(false);
    // 3.
    WidgetUtil::clearTableWidget(tableWidgetUser);
    // This removes the header items as well as the cells, so the column labels have to be set
    // again below.
    tableWidgetUser->clear();
    shownAccounts.clear();
    // 4.
    const int count = frame->getAccountList().size();
    // 5.
    tableWidgetUser->verticalHeader()->setVisible(false);
    tableWidgetUser->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetUser->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidgetUser->horizontalHeader()->setStretchLastSection(true);
    tableWidgetUser->setColumnCount(5);
    tableWidgetUser->setHorizontalHeaderLabels(
        {StackedWidgetSetup::tr("Item"), StackedWidgetSetup::tr("User Name"), StackedWidgetSetup::tr("Type"),
         StackedWidgetSetup::tr("E-Mail"), StackedWidgetSetup::tr("Last Login")});
    QHeaderView *header = tableWidgetUser->horizontalHeader();
    // Appended once, not at every refill, or the sheet grows with each visit.
    if (!headerStyled)
        WidgetUtil::setTableHeaderStyle(header);
    headerStyled = true;
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tableWidgetUser->resizeColumnsToContents();
    static const int widths1080[] = {70, 260, 260, 350, 300};
    static const int widths720[] = {54, 170, 160, 250, 250};
    // Any layout size other than 1080 takes the smaller widths. The last column also stretches, so
    // it fills whatever room the first four leave.
    const int *widths = appResolution == 1080 ? widths1080 : widths720;
    for (int column = 0; column < 5; ++column)
        tableWidgetUser->setColumnWidth(column, widths[column]);
    // 6.
    fillUserTable(count);
    WidgetUtil::setScrollBarPadding(tableWidgetUser);
    // Linked again only after the rows are in place; the unique connection keeps one selection
    // change from running the slot twice.
    connect(tableWidgetUser, &QTableWidget::itemSelectionChanged, this, &SetupUserPage::selectUserTable,
            Qt::UniqueConnection);
}

// Rows are filled only as far as both count and the fresh copy of the list reach.
void SetupUserPage::fillUserTable(int count)
{
    const QList<PTZAccount> copy = frame->getAccountList();
    tableWidgetUser->setRowCount(count);
    for (int row = 0; row < count && row < copy.size(); ++row)
        fillUserRow(row, copy.at(row));
    // A remembered row that no longer exists is not restored: row 4 in a table that now has 4 rows
    // (0 to 3) fails the test, and Edit and Delete stay off.
    if (selectedUserRow >= 0 && selectedUserRow < tableWidgetUser->rowCount()) {
        tableWidgetUser->setCurrentCell(selectedUserRow, 0);
        // Called by hand because the selection signal is still disconnected here, so
        // setCurrentCell alone would not set the buttons.
        selectUserTable();
    }
}

// Rows must be added in order from 0 after shownAccounts was cleared, since append is what makes
// the list index equal the row. The account comes by value: the unchanged one is stored first,
// then lastLogin is shortened in the local copy for display.
void SetupUserPage::fillUserRow(int row, PTZAccount account)
{
    shownAccounts.append(account);
    tableWidgetUser->setRowHeight(row, Util::getRowHeight());
    // The log-in time to the second; the stored text keeps its milliseconds.
    account.lastLogin = shownLastLogin(account.lastLogin);
    // The kind in the operator's language; the stored account keeps its type.
    const QStringList cells{QString::number(row + 1), account.userName,
                            account.type == 0 ? StackedWidgetSetup::tr("admin")
                                              : StackedWidgetSetup::tr("user"),
                            account.email, account.lastLogin};
    // The cells follow the order of the five header labels, and the first holds the row number
    // counted from 1.
    for (int column = 0; column < cells.size(); ++column) {
        auto *item = new QTableWidgetItem(cells.at(column));
        // A user's name and e-mail address are shown as their characters.
        item->setToolTip(plainToolTip(cells.at(column)));
        // The table takes ownership of the item and deletes it when the cells are cleared.
        tableWidgetUser->setItem(row, column, item);
    }
}

// A matching text has 23 characters; cutting the last four, the point and three digits, leaves 19.
// The pattern covers the whole text, so a time without milliseconds is not cut.
QString SetupUserPage::shownLastLogin(const QString &stored)
{
    static const QRegularExpression withMilliseconds(
        QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}-\\d{2}:\\d{2}:\\d{2}\\.\\d{3}$"));
    return withMilliseconds.match(stored).hasMatch() ? stored.left(stored.size() - 4) : stored;
}

void SetupUserPage::selectUserTable()
{
    // 1.
    const int row = tableWidgetUser->currentRow();
    selectedUserRow = row;
    // A current cell can remain after the selection is cleared, so both are checked.
    const bool rowSelected = row >= 0 && !tableWidgetUser->selectedItems().isEmpty();
    // 2.
    QTableWidgetItem *item = rowSelected ? tableWidgetUser->item(row, 0) : nullptr;
    if (!rowSelected || row > frame->getAccountList().size() || !item) {
        toolButtonEditUser->setEnabled(false);
        toolButtonDeleteUser->setEnabled(false);
        return;
    }
    // 3.
    const int k = item->text().toInt();
    // The number counts from 1 and the list from 0: the third row shows 3 and uses index 2. Text
    // that is not a number converts to 0 and is refused here.
    if (k < 1 || k > shownAccounts.size()) {
        toolButtonEditUser->setEnabled(false);
        toolButtonDeleteUser->setEnabled(false);
        return;
    }
    // 4.
    const int aid = shownAccounts.at(k - 1).aid;
    const PTZAccount me = frame->getCurrentAccount();
    // An administrator may edit every account shown but not delete the one logged in.
    if (isAdminAccount(me)) {
        toolButtonEditUser->setEnabled(true);
        toolButtonDeleteUser->setEnabled(aid != me.aid);
    } else {
        // An ordinary user may edit only its own account. Delete is not touched here; it stays as
        // the refill left it, switched off.
        toolButtonEditUser->setEnabled(aid == me.aid);
    }
}

// Asks first, then sends the request; the table is not changed here. On success the frame calls
// updateUserTable(true), which also forgets the selected row.
void SetupUserPage::deleteUser()
{
    const int row = tableWidgetUser->currentRow();
    if (row < 0)
        return;
    QTableWidgetItem *itemCell = tableWidgetUser->item(row, 0);
    QTableWidgetItem *nameCell = tableWidgetUser->item(row, 1);
    const QString k = itemCell ? itemCell->text() : QString();
    const QString name = nameCell ? nameCell->text() : QString();
    // The list can be shorter than the table: forgetShownAccounts empties it while the rows remain
    // visible until the next refill.
    if (row >= shownAccounts.size()) {
        WidgetUtil::showMessage(StackedWidgetSetup::tr("Warning"),
                                StackedWidgetSetup::tr("Fetch database error."), this);
        return;
    }
    // Which accounts may go is the main page's decision (it refuses an
    // ordinary user and the logged-in account); its refusal shows as "Error".
    PTZAccount account = shownAccounts.at(row);
    const QString question = StackedWidgetSetup::tr("Are you sure to delete \n") +
                             StackedWidgetSetup::tr("Item") + QStringLiteral("=[%1] \n").arg(k) +
                             StackedWidgetSetup::tr("User name") + QStringLiteral("=[%1] ").arg(name);
    // The page may be destroyed while the question is open, so it is checked before any further
    // use of its members.
    const QPointer<SetupUserPage> self(this);
    if (!WidgetUtil::askBeforeActing(StackedWidgetSetup::tr("Delete User"), question, this) || !self)
        return;
    MsgStruct request;
    // With this sender the frame's receiveDataChangeResult shows the error text if the request
    // fails.
    request.wndUid = MsgPoster::SetupPage;
    request.msgType = MsgKind::AccountEdit;
    request.subMsgType = EditDelete;
    // This points to a local copy that ends with this method, so a receiver must read or copy it
    // during the emit and not keep the address.
    request.data = &account;
    emit requestDataChange(request);
}

void SetupUserPage::addUser()
{
    // 1.
    const int count = frame->getAccountList().size();
    SettingUtil *settings = frame->settings();
    // The limit is tested for the number after adding: with 4 accounts it asks about 5. Without
    // settings the test is skipped.
    if (settings && settings->isOverUserLimit(count + 1)) {
        WidgetUtil::showMessage(
            StackedWidgetSetup::tr("Error"),
            StackedWidgetSetup::tr("The number of users exceeds the maximum number supported") +
                StackedWidgetSetup::tr(" (max. %1).").arg(settings->maxUserLimit),
            this);
        return;
    }
    // 2.-4.
    runUserDialog(StackedWidgetSetup::tr("Add User"), false, 0);
}

// Only the account's aid is passed on; the dialog gets its data from the frame's current lists,
// not from the row shown.
void SetupUserPage::editUser()
{
    const int row = tableWidgetUser->currentRow();
    if (row < 0)
        return;
    if (row >= shownAccounts.size()) {
        WidgetUtil::showMessage(StackedWidgetSetup::tr("Warning"),
                                StackedWidgetSetup::tr("Fetch database error."), this);
        return;
    }
    runUserDialog(StackedWidgetSetup::tr("Edit User"), true, shownAccounts.at(row).aid);
}

// Any earlier dialog is deleted first, so modifyUserDialog refers to one dialog at most. The aid
// is ignored when adding.
void SetupUserPage::runUserDialog(const QString &title, bool edit, int aid)
{
    delete modifyUserDialog.data();
    // The frame is the dialog's parent: it deletes a dialog still open when it goes.
    auto *dialog = new DialogModifyUser(frame->getCurrentAccount(), frame->getAccountList(),
                                        frame->getGroupList(), frame->getDeviceList(), frame);
    dialog->setTitle(title);
    if (edit)
        dialog->setEditAccount(aid);
    const QPointer<SetupUserPage> self(this);
    const int result =
        SetupRequestCycle::runDialog(frame, dialog, modifyUserDialog, &DialogModifyUser::requestAccountChange,
                                     MsgKind::AccountEdit, &DialogModifyUser::receiveAccountChangeResult);
    // The page is checked first because it may have gone while the dialog ran. Passing false keeps
    // the remembered row, so an edited account is selected again after the refill.
    if (self && result == DialogModifyUser::ResultStored)
        updateUserTable(false);
}
