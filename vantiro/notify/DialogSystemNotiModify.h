#pragma once

#include "NotificationEntry.h"

#include <DeviceList.h>
#include <PTZGroup.h>
#include <Util.h>

#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class TargetSection;

// The modal editor of one notification rule: its conditions (new firmware,
// lost connection), its recipients (DialogSysNotiEmail) and the cameras it
// watches (all, chosen groups or chosen cameras; the shared TargetSection).
// It checks the input and asks to save with signalNotiModify, then stays open
// until handleUpdateFinish tells it whether the change was stored. It never
// writes the database.
//
// GUI thread only. The group and device lists are the caller's (the rule list
// dialog's copies), read live; they must outlive the editor.
class DialogSystemNotiModify : public QDialog
{
    Q_OBJECT

public:
    DialogSystemNotiModify(QList<PTZGroup> *groups, DeviceList *devices, QWidget *parent = nullptr);
    ~DialogSystemNotiModify() override;

    // Edit mode for this entry: the widgets show it, a save keeps its sid and
    // its enable flag.
    void setNotificationData(NotificationEntry data);
    // The camera table again from the whole device list (an address changed).
    void refreshDeviceTable();
    // The list dialog's answer to signalNotiModify: true closes the editor;
    // false warns and keeps it open for another try.
    void handleUpdateFinish(bool finish);

    // For checks.
    const NotificationEntry &getEntry() const { return entry; }
    bool isEditMode() const { return editMode; }
    TargetSection *getTargetSection() const { return targets; }

signals:
    // editMode 0 a new rule, 1 an edited one; inputList the camera ids (kind
    // 2), the group ids (kind 3) or empty (kind 1).
    void signalNotiModify(int editMode, BraxelNotification inputNoti, QList<int> inputList);

public slots:
    void on_btnSettingEmail_clicked();
    void on_btnCancel_clicked();
    void on_btnSave_clicked();
    void zoomUI();
    void on_rbtnAll_toggled(bool checked);
    void on_rbtnGroup_toggled(bool checked);
    void on_rbtnSelectDevice_toggled(bool checked);

private:
    void loadForm();
    void connectStatistics();
    void sendWidgetStatistics();
    void sendUsage(const QString &buttonName, const QString &status);
    void filterTable();
    void initTable(int kind);

    QList<PTZGroup> *groups = nullptr;
    DeviceList *devices = nullptr;
    NotificationEntry entry;

    QLabel *labelTitle = nullptr;
    QLabel *label_Conditions = nullptr;
    QCheckBox *checkBox_Firmware = nullptr;
    QCheckBox *checkBox_Connection = nullptr;
    QLabel *label_SendEmail = nullptr;
    QPushButton *btnSettingEmail = nullptr;
    QRadioButton *rbtnAll = nullptr;
    QRadioButton *rbtnGroup = nullptr;
    QRadioButton *rbtnSelectDevice = nullptr;
    QLineEdit *lineEditFilter = nullptr;
    QComboBox *comboBoxFilter = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QTableWidget *tableWidget = nullptr;
    QTableWidget *tableWidget_Device = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnSave = nullptr;

    Util util;
    TargetSection *targets = nullptr;
    bool editMode = false;
    const QString statName = QStringLiteral("SysNotiModify");
};
