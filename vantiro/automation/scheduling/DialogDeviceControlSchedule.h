#pragma once

#include "ScheduleEntry.h"

#include <DeviceList.h>
#include <PTZGroup.h>
#include <TargetEditorDialog.h>

#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class ScheduleSettingSpinBox;

// The modal editor of one power schedule: weekdays, the power-on, reboot and
// power-off times, and the cameras it applies to (all, chosen groups or chosen
// cameras; the shared TargetSection in the TargetEditorDialog frame). It
// checks the input and asks to save with signalScheduleModify, then stays open
// until handleUpdateFinish tells it whether the change was stored. It never
// writes the database.
//
// GUI thread only. The group and device lists are the caller's (the schedule
// list dialog's copies), read live; they must outlive the editor.
class DialogDeviceControlSchedule : public TargetEditorDialog
{
    Q_OBJECT

public:
    DialogDeviceControlSchedule(QList<PTZGroup> *groups, DeviceList *devices, QWidget *parent = nullptr);
    ~DialogDeviceControlSchedule() override;

    // Edit mode for this entry: the widgets show it, a save keeps its sid and
    // its enable flag.
    void setScheduleData(ScheduleEntry entry);

    // For checks.
    const ScheduleEntry &getEntry() const { return entry; }

signals:
    // editMode 0 a new schedule, 1 an edited one; inputList the camera ids
    // (kind 2), the group ids (kind 3) or empty (kind 1).
    void signalScheduleModify(int editMode, BraxelSchedule inputSchedule, QList<int> inputList);

public slots:
    void on_btnSave_clicked();

protected:
    void reportUsage(const QString &buttonName, const QString &status) override;

private:
    static TargetEditorSetup editorSetup();
    void onEveryDayStateChanged(int state);
    void onDayStateChanged(int state);
    QList<QCheckBox *> dayBoxes() const;
    // One action's box and time fields from the record.
    void showAction(QCheckBox *box, ScheduleSettingSpinBox *hour, ScheduleSettingSpinBox *minute, bool on,
                    QString &time);
    // The record's time and flag from the action's box and fields.
    static void readAction(const QCheckBox *box, const ScheduleSettingSpinBox *hour,
                           const ScheduleSettingSpinBox *minute, bool &on, QString &time);

    ScheduleEntry entry;

    QLabel *label_Repeat = nullptr;
    QCheckBox *checkBox_EveryDay = nullptr;
    QCheckBox *checkBox_Mon = nullptr;
    QCheckBox *checkBox_Tue = nullptr;
    QCheckBox *checkBox_Wed = nullptr;
    QCheckBox *checkBox_Thu = nullptr;
    QCheckBox *checkBox_Fri = nullptr;
    QCheckBox *checkBox_Sat = nullptr;
    QCheckBox *checkBox_Sun = nullptr;
    QCheckBox *checkBox_OnTime = nullptr;
    QCheckBox *checkBox_OffTime = nullptr;
    QCheckBox *checkBox_RebootTime = nullptr;
    ScheduleSettingSpinBox *spinBox_OnTime_HR = nullptr;
    ScheduleSettingSpinBox *spinBox_OnTime_MIN = nullptr;
    ScheduleSettingSpinBox *spinBox_OffTime_HR = nullptr;
    ScheduleSettingSpinBox *spinBox_OffTime_MIN = nullptr;
    ScheduleSettingSpinBox *spinBox_Reboot_HR = nullptr;
    ScheduleSettingSpinBox *spinBox_Reboot_MIN = nullptr;
    QLabel *label_HR_OnTime = nullptr;
    QLabel *label_HR_OffTime = nullptr;
    QLabel *label_HR_Reboot = nullptr;
    QLabel *label_Min_OnTime = nullptr;
    QLabel *label_Min_OffTime = nullptr;
    QLabel *label_Min_Reboot = nullptr;
    QLabel *label_9 = nullptr;
    QLabel *label_10 = nullptr;
    QLabel *label_11 = nullptr;

    // Lets one programmatic clearing of "Every Day" pass without clearing the days.
    bool everyDayGuard = true;
};
