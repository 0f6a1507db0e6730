#pragma once

#include <DeviceList.h>
#include <MsgStruct.h>
#include <PTZAccount.h>
#include <PTZGroup.h>

#include <LayoutUtil.h>
#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QList>
#include <QString>

class CheckboxHeader;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTableWidget;
class QToolButton;

// The modal dialog that adds a user account or edits one: name, password with
// confirmation, e-mail, type (Admin or User) and, for a User, the devices and
// groups it may use. It never writes the data model: Save checks the fields
// and emits one account request, which the setup frame passes to the main
// page; the answer comes back through receiveAccountChangeResult before the
// emit returns. exec(): 30 stored, 32 cancelled, 0 closed by the title bar.
// Stored passwords never reach its fields: in edit mode both password fields
// start empty, and an empty pair leaves the stored password as it is.
class DialogModifyUser : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ResultStored = 30;
    static constexpr int ResultCancelled = 32;
    static constexpr int TypeAdmin = 0;
    static constexpr int TypeUser = 1;

    DialogModifyUser(PTZAccount currentAccount, QList<PTZAccount> accounts, QList<PTZGroup> groups,
                     DeviceList devices, QWidget *parent = nullptr);
    ~DialogModifyUser() override;

    void setTitle(QString title);
    // Edit mode for the account with this aid; call before exec().
    void setEditAccount(int aid);

    // Ids of the checked rows in row order, joined by ","; "" when none.
    QString checkedDeviceIds() const;
    QString checkedGroupIds() const;

    // For checks.
    bool isEditing() const { return editing; }
    int getEditAid() const { return editAid; }
    CheckboxHeader *getDeviceHeader() const { return deviceHeader; }
    CheckboxHeader *getGroupHeader() const { return groupHeader; }
    QList<QCheckBox *> getDeviceCheckBoxes() const { return deviceCheckBoxes; }
    QList<QCheckBox *> getGroupCheckBoxes() const { return groupCheckBoxes; }

signals:
    void requestAccountChange(MsgStruct requestMsg);

public slots:
    void receiveAccountChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);

private slots:
    void saveUser();
    void pressCancel();
    void checkAllDevice(bool isCheck);
    void checkAllGroup(bool isCheck);
    void checkDeviceSelect();
    void checkGroupSelect();
    void selectUserType(int index);
    void enableAllDevice(bool enable);
    void enableAllGroup(bool enable);

private:
    void findWidgets(QWidget *form);
    void initDialog();
    void applyFonts();
    void buildDeviceTable();
    void buildGroupTable();
    void buildTable(QTableWidget *table, CheckboxHeader *&header, bool deviceTable);
    void clearRowCheckBoxes();
    void updateDeviceHeader();
    void updateGroupHeader();
    void checkDevicesById(const QString &ids);
    void checkGroupsById(const QString &ids);
    void connectStatistics();
    void sendButtonClicked(const QString &suffix, const QString &status = QString());
    void refuse(const QString &text);

    PTZAccount currentAccount;
    QList<PTZAccount> accounts;
    QList<PTZGroup> groups;
    DeviceList devices;

    Util util;
    LayoutUtil layoutUtil;
    TableUtil tableUtil;
    WidgetUtil widgetUtil;

    bool editing = false;
    int editAid = 0;
    // The edited account's record as given: a User editing its own account
    // sends its rights back exactly as they are stored.
    PTZAccount editedAccount;
    QString keptLastLogin;
    QString keptSnapshotFolder;
    CheckboxHeader *groupHeader = nullptr;
    CheckboxHeader *deviceHeader = nullptr;
    QList<QCheckBox *> groupCheckBoxes;
    QList<QCheckBox *> deviceCheckBoxes;
    const int tableColumnCount = 2;
    const QString gaPrefix = QStringLiteral("DialogUser");

    QScrollArea *scrollArea = nullptr;
    QLabel *labelTitleText = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLabel *labelModifyUserName = nullptr;
    QLineEdit *lineEditUserName = nullptr;
    QLabel *labelModifyPassword = nullptr;
    QLineEdit *lineEditPassword = nullptr;
    QLabel *labelConfirmPassword = nullptr;
    QLineEdit *lineEditConfirmPassword = nullptr;
    QLabel *labelModifyEmail = nullptr;
    QLineEdit *lineEditEmail = nullptr;
    QLabel *labelModifyType = nullptr;
    QComboBox *comboBoxType = nullptr;
    QTableWidget *tableWidgetGroup = nullptr;
    QTableWidget *tableWidgetDevice = nullptr;
    QToolButton *toolButtonCancelUser = nullptr;
    QToolButton *toolButtonSaveUser = nullptr;
};
