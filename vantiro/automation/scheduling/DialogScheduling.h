#pragma once

#include "ScheduleEntry.h"

#include <DeviceList.h>
#include <PTZGroup.h>
#include <TargetListDialogT.h>

#include <QList>
#include <QString>

class DialogDeviceControlSchedule;

// What the schedule list differs in from other lists of records with targets.
struct ScheduleListTraits
{
    using Entry = ScheduleEntry;
    using Record = BraxelSchedule;

    static Record &record(Entry &entry) { return entry.schedule; }
    static const Record &record(const Entry &entry) { return entry.schedule; }
    static int kind(const Record &record) { return record.scheduleObject; }
    // repeatText: "Every day", the set days ("Mon. Wed. Fri."), or "-" for none.
    static void makeOwnTexts(Record &record);
    // Repeat, On Time, Reboot Time, Off Time ("-" when that action is off),
    // Device, Group.
    static QString cellText(const Record &record, int column);
    // The same columns with the times as stored, switched on or not.
    static QString filterValue(const Record &record, int column);
};

// The modal list of every power schedule: switches single schedules on and
// off, filters the list, and adds, edits (DialogDeviceControlSchedule) and
// deletes schedules. The scheduler (Scheduling::showSchedulingDialog) hands it
// copies, connects it both ways and runs it; the dialog never writes the
// database: changes leave as signalModify / signalSchdeuleEnableChange and
// the table changes only with the scheduler's answer.
//
// GUI thread only.
class DialogScheduling : public TargetListDialogT<ScheduleListTraits>
{
    Q_OBJECT

public:
    explicit DialogScheduling(QWidget *parent = nullptr);
    ~DialogScheduling() override;

    // Heap copies of the groups and devices, then the schedules with their
    // display texts; the table is filled by initTable().
    void setScheduleList(QList<ScheduleEntry> list, QList<PTZGroup> groups, DeviceList devices);

    // For checks: the editor open now, or null.
    DialogDeviceControlSchedule *getEditor() const;

signals:
    // modifyType 0 add, 1 modify (relayed from the editor), 2 delete.
    void signalModify(int modifyType, BraxelSchedule inputSchedule, QList<int> inputList);

protected:
    QDialog *createEditor(const ScheduleEntry *entry) override;
    void refreshEditorDevices(QDialog *editor) override;
    void emitModify(int modifyType, const BraxelSchedule &record, const QList<int> &ids) override;
    void reportUsage(const QString &buttonName, const QString &status) override;

private:
    static TargetListSetup listSetup();
};
