#pragma once

#include "SetupPage.h"

#include <MsgStruct.h>
#include <PTZAccount.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QList>
#include <QPointer>

class QAbstractButton;
class QTableWidget;
class QToolButton;
class StackedWidgetSetup;

// The setup area's user page: the table of accounts, which of Edit and Delete
// the logged-in account may use on the selected row, and the add, edit and
// delete actions (the first two through the user dialog). It reads the
// frame's copies and asks for changes through requestDataChange.
class SetupUserPage : public SetupPage
{
    Q_OBJECT

public:
    // Takes over formPage ("page_2" of the setup form; null when it failed to load).
    SetupUserPage(QWidget *formPage, StackedWidgetSetup *frame);
    ~SetupUserPage() override;

    // The buttons and the table selection to their actions (the frame counts
    // the clicks first, so it calls this after its own links).
    void connectActions();
    // The buttons whose clicks are counted, in the frame's order.
    QList<QAbstractButton *> countedButtons() const;

    // Rebuilds the table from the frame's account copy; resetSelection forgets
    // the row to select again.
    void updateUserTable(bool resetSelection);
    // Which buttons the logged-in account may use before a row is chosen.
    void applyAccountRights(bool admin);
    // Forgets the rows shown (the table is rebuilt before they are used again).
    void forgetShownAccounts() { shownAccounts.clear(); }
    void retranslateTexts();
    QList<QWidget *> fontWidgets() const;
    // Deletes the user dialog while it runs (the frame goes).
    void closeDialog();
    // A stored log-in time ("yyyy.MM.dd-hh:mm:ss.zzz") as the table shows it, to
    // the second; a text of any other form as stored.
    static QString shownLastLogin(const QString &stored);

public slots:
    void addUser();
    void editUser();
    void deleteUser();
    void selectUserTable();

signals:
    // A change of one account (the page's own delete), for the main page.
    void requestDataChange(MsgStruct requestMsg);

private:
    void fillUserTable(int count);
    void fillUserRow(int row, PTZAccount account);
    // Add (edit false) or edit of the account aid, then the table again when stored.
    void runUserDialog(const QString &title, bool edit, int aid);

    StackedWidgetSetup *frame = nullptr;
    Util util;
    WidgetUtil widgetUtil;
    int selectedUserRow = -1;
    // The header's look is given once: the table is refilled at every visit.
    bool headerStyled = false;
    QList<PTZAccount> shownAccounts;
    QPointer<QDialog> modifyUserDialog;

    QToolButton *toolButtonAddUser = nullptr;
    QToolButton *toolButtonEditUser = nullptr;
    QToolButton *toolButtonDeleteUser = nullptr;
    QTableWidget *tableWidgetUser = nullptr;
};
