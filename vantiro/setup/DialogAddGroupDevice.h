#pragma once

#include <DeviceList.h>
#include <GroupDeviceInfo.h>
#include <MsgStruct.h>
#include <PTZGroup.h>

#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

class CheckboxHeader;
class DBUtil;
class DataHandler;
class MsgHandler;
class MsgReciverObj;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;
class SettingUtil;

// Adds existing devices to one group: every device in a table with a check
// box, the group's members checked and locked, a filter on IP address, MAC
// address or name. Save sends the additions as one request (poster 13,
// msgType 5); the main page checks the per-group limit and an accepted
// answer closes the dialog with 1. Device notices of the bus keep the shown
// addresses current. GUI thread only.
class DialogAddGroupDevice : public QDialog
{
    Q_OBJECT

public:
    // The kinds of showDevices; also the combo's indexes.
    enum FilterKind : int
    {
        FilterIp = 0,
        FilterMac = 1,
        FilterName = 2,
        FilterAll = 3
    };

    DialogAddGroupDevice(QList<PTZGroup> groups, DeviceList devices, QWidget *parent = nullptr);
    ~DialogAddGroupDevice() override;

    void setGroupId(int gid);
    void showDevices(int filterKind);

    // For checks.
    int getGroupId() const { return groupId; }
    DeviceList getShownDevices() const { return shownDevices; }
    DeviceList getDeviceList() const { return deviceList; }
    QList<QCheckBox *> rowCheckBoxes() const { return checkBoxes; }
    CheckboxHeader *checkHeader() const { return header; }
    QList<GroupDeviceInfo> getAddList() const { return addList; }

signals:
    void requestGroupDeviceChange(MsgStruct requestMsg);

public slots:
    void startFilter();
    void saveDevice();
    void cancelDevice();
    void checkBoxAll(bool isCheck);
    void checkBoxDevice();
    void receiveGroupDeviceChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void handleMsgStructNotify(MsgStruct &msgData);

private:
    void findWidgets(QWidget *form);
    void applyFonts();
    void setupTable();
    void clearTable();
    bool hasGroup() const;
    QStringList readMembers();
    void applySaveRule();
    void applyHeaderRule();
    // Widens the dialog (within its screen) until the name column shows its
    // heading and every name shown on one line beside the other columns.
    void fitNameColumn();
    void sendButtonClicked(const QString &suffix, const QString &params = QString());

    Util util;
    WidgetUtil widgetUtil;
    int groupId = 0;
    QList<PTZGroup> groups;
    DeviceList deviceList;
    DeviceList shownDevices;
    QList<QCheckBox *> checkBoxes;
    CheckboxHeader *header = nullptr;
    QList<GroupDeviceInfo> addList;

    SettingUtil *settingUtil = nullptr;
    DataHandler *dataHandler = nullptr;
    DBUtil *dbUtil = nullptr;
    MsgHandler *msgHandler = nullptr;
    // Bus notices arrive through a receiver on a thread of its own.
    QThread busThread;
    MsgReciverObj *msgReceiver = nullptr;
    const QString gaPrefix = QStringLiteral("DialogAddExistingDevice");

    QLabel *labelTitleText = nullptr;
    QLineEdit *lineEditFilter = nullptr;
    QComboBox *comboBoxFilterList = nullptr;
    QTableWidget *tableWidgetGroupDeviceList = nullptr;
    QToolButton *toolButtonCancelDevice = nullptr;
    QToolButton *toolButtonSaveDevice = nullptr;
};
