#pragma once

#include "NotificationEntry.h"

#include <DeviceList.h>
#include <PTZGroup.h>
#include <TargetListDialogT.h>

#include <QList>
#include <QString>

class DialogSystemNotiModify;
class QStyledItemDelegate;

// What the notification rule list differs in from other lists of records
// with targets: two text columns, Device and Group.
struct NotificationListTraits
{
    using Entry = NotificationEntry;
    using Record = BraxelNotification;

    static Record &record(Entry &entry) { return entry.noti; }
    static const Record &record(const Entry &entry) { return entry.noti; }
    static int kind(const Record &record) { return record.notifyEnum; }
    static void makeOwnTexts(Record &) {}
    static QString cellText(const Record &record, int column);
    static QString filterValue(const Record &record, int column) { return cellText(record, column); }
};

// The modal list of every notification rule: which cameras each watches and
// whether it is on; switches single rules on and off, filters the list, and
// adds, edits (DialogSystemNotiModify) and deletes rules. The notification
// engine (SystemNotification::showNotificationDialog) hands it copies,
// connects it both ways and runs it; the dialog never writes the database:
// changes leave as signalModify / signalSchdeuleEnableChange and the table
// changes only with the engine's answer.
//
// GUI thread only.
class DialogSystemNotification : public TargetListDialogT<NotificationListTraits>
{
    Q_OBJECT

public:
    // Copies of the groups and devices, then the rules with their display
    // texts, shown in a filled table.
    DialogSystemNotification(const QList<NotificationEntry> &list, QList<PTZGroup> groups, DeviceList devices,
                             QWidget *parent = nullptr);
    ~DialogSystemNotification() override;

    // For checks: the editor open now, or null.
    DialogSystemNotiModify *getEditor() const;
    QStyledItemDelegate *getComboDelegate() const { return comboDelegate; }

signals:
    // modifyType 0 add, 1 modify (relayed from the editor), 2 delete.
    void signalModify(int modifyType, BraxelNotification inputNoti, QList<int> inputList);

protected:
    QDialog *createEditor(const NotificationEntry *entry) override;
    void refreshEditorDevices(QDialog *editor) override;
    void emitModify(int modifyType, const BraxelNotification &record, const QList<int> &ids) override;
    void reportUsage(const QString &buttonName, const QString &status) override;

private:
    static TargetListSetup listSetup();
    // A rule was switched on or saved switched on: without a usable mail relay
    // its notices cannot leave, which the operator is told once per dialog.
    void warnWithoutMailRelay(bool isEnable);

    bool mailRelayWarned = false;
};
