#pragma once

#include "NotificationEntry.h"

#include <DeviceList.h>
#include <PTZGroup.h>
#include <TargetEditorDialog.h>

#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

// The modal editor of one notification rule: its conditions (new firmware,
// lost connection), its recipients (DialogSysNotiEmail) and the cameras it
// watches (all, chosen groups or chosen cameras; the shared TargetSection in
// the TargetEditorDialog frame). It checks the input and asks to save with
// signalNotiModify, then stays open until handleUpdateFinish tells it whether
// the change was stored. It never writes the database.
//
// GUI thread only. The group and device lists are the caller's (the rule list
// dialog's copies), read live; they must outlive the editor.
class DialogSystemNotiModify : public TargetEditorDialog
{
    Q_OBJECT

public:
    DialogSystemNotiModify(QList<PTZGroup> *groups, DeviceList *devices, QWidget *parent = nullptr);
    ~DialogSystemNotiModify() override;

    // Edit mode for this entry: the widgets show it, a save keeps its sid and
    // its enable flag.
    void setNotificationData(NotificationEntry data);

    // For checks.
    const NotificationEntry &getEntry() const { return entry; }

signals:
    // editMode 0 a new rule, 1 an edited one; inputList the camera ids (kind
    // 2), the group ids (kind 3) or empty (kind 1).
    void signalNotiModify(int editMode, BraxelNotification inputNoti, QList<int> inputList);

public slots:
    void on_btnSettingEmail_clicked();
    void on_btnSave_clicked();

protected:
    void reportUsage(const QString &buttonName, const QString &status) override;

private:
    static TargetEditorSetup editorSetup();

    NotificationEntry entry;

    QLabel *label_Conditions = nullptr;
    QCheckBox *checkBox_Firmware = nullptr;
    QCheckBox *checkBox_Connection = nullptr;
    QLabel *label_SendEmail = nullptr;
    QPushButton *btnSettingEmail = nullptr;
};
