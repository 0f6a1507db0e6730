#pragma once

#include <MsgStruct.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class CheckboxHeader;
class DataHandler;
class DialogAutoSearchDevice;
class DialogBusSubscription;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QToolButton;
class SettingUtil;

// The modal dialog that adds one device (a camera of the maker or an NDI
// source) or edits one: kind, name, address (IPv4 or host name), port,
// account, password, remark and groups. It never writes the data model: Save
// checks the fields and emits one request, which the setup frame passes to the
// main page; the answer comes back through receiveDeviceChangeResult before
// the emit returns. exec(): 40 stored, 42 cancelled, 0 closed by the title bar.
// GUI thread only; bus notices arrive through its own receiver thread.
class DialogModifyDevice : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ResultStored = 40;
    static constexpr int ResultCancelled = 42;
    static constexpr int KindCamera = 1;
    static constexpr int KindNdi = 16;

    explicit DialogModifyDevice(QList<PTZGroup> groups, QWidget *parent = nullptr);
    ~DialogModifyDevice() override;

    void setTitle(QString title);
    void setDefaultGroup(int gid);
    void setDevice(PTZDevice device);

    // For checks.
    bool isEditing() const { return editing; }
    int getDeviceType() const { return deviceType; }
    CheckboxHeader *groupHeader() const { return header; }
    QList<QCheckBox *> groupBoxes() const { return groupCheckBoxes; }
    DialogAutoSearchDevice *autoSearchDialog() const { return autoSearch; }

signals:
    void requestDeviceChange(MsgStruct requestMsg);

public slots:
    void saveDevice();
    void pressCancel();
    void checkAllGroup(bool isCheck);
    void checkGroupSelect();
    void setGroupCheckbox();
    void pressAutoSearch();
    void handleTypeClick(int type);
    void receiveDeviceChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);
    void handleMsgStructNotify(MsgStruct &msgData);

private:
    void findWidgets(QWidget *form);
    void applyFonts();
    void applyKind(int type);
    void updateHeaderBox();
    void clearGroupRows();
    void sendButtonClicked(const QString &suffix, const QString &params = QString());
    void warn(const QString &text);

    QList<PTZGroup> groups;
    QList<QCheckBox *> groupCheckBoxes;
    CheckboxHeader *header = nullptr;
    bool editing = false;
    int editedDid = 0;
    PTZDevice editedDevice;
    int deviceType = KindCamera;
    DialogAutoSearchDevice *autoSearch = nullptr;
    const QString gaPrefix = QStringLiteral("DialogDevice");
    DialogBusSubscription *bus = nullptr;
    SettingUtil *settingUtil = nullptr;
    DataHandler *dataHandler = nullptr;
    Util util;
    WidgetUtil widgetUtil;

    QButtonGroup *typeGroup = nullptr;
    QButtonGroup *addressGroup = nullptr;
    QLabel *labelTitleText = nullptr;
    QLabel *labelModifyCameraAutoSearch = nullptr;
    QRadioButton *radioBraxel = nullptr;
    QRadioButton *radioNDI = nullptr;
    QToolButton *toolButtonAutoSearch = nullptr;
    QLabel *labelModifyCameraName = nullptr;
    QLineEdit *lineEditCameraName = nullptr;
    QLabel *labelModifyCameraIP = nullptr;
    QRadioButton *radioIP = nullptr;
    QRadioButton *radioHostName = nullptr;
    QLineEdit *lineEditCameraIP = nullptr;
    QLabel *labelCameraPort = nullptr;
    QLineEdit *lineEditCameraPort = nullptr;
    QLabel *labelLoginAccount = nullptr;
    QLineEdit *lineEditLoginAccount = nullptr;
    QLabel *labelCameraPassword = nullptr;
    QLineEdit *lineEditCameraPassword = nullptr;
    QLabel *labelCameraRemark = nullptr;
    QLineEdit *lineEditCameraRemark = nullptr;
    QLabel *labelGroup = nullptr;
    QTableWidget *tableWidgetGroup = nullptr;
    QToolButton *toolButtonCancelDevice = nullptr;
    QToolButton *toolButtonSaveDevice = nullptr;
};
