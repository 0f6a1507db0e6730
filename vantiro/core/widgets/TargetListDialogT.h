#pragma once

#include "TargetListDialog.h"

#include <DeviceList.h>
#include <MsgStruct.h>
#include <PTZDevice.h>
#include <PTZGroup.h>
#include <TargetEntries.h>

#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <QTableWidget>

// The record-type part of a list dialog of records with targets: the dialog's
// copies of the entries, groups and devices, the rows they make, the filter,
// and the application of the engine's results and device notices.
//
// Traits names the types and the few fields that differ between record kinds:
//   using Entry;  // holds the record and `QList<int> ids`
//   using Record; // has `int sid`, `bool isEnable`, `QString deviceText`, `QString groupText`
//   static Record &record(Entry &); static const Record &record(const Entry &);
//   static int kind(const Record &);       // 1 all cameras, 2 chosen cameras, 3 chosen groups
//   static void makeOwnTexts(Record &);    // display texts beside the target texts
//   static QString cellText(const Record &, int column);   // a text column of the table
//   static QString filterValue(const Record &, int column); // what the filter looks in
//
// The concrete dialog (a Q_OBJECT class) declares its modify signal and makes
// its editor.
template<class Traits> class TargetListDialogT : public TargetListDialog
{
public:
    using Entry = typename Traits::Entry;
    using Record = typename Traits::Record;

    TargetListDialogT(QWidget *parent, const TargetListSetup &listSetup)
        : TargetListDialog(parent, listSetup), groupList(new QList<PTZGroup>), deviceList(new DeviceList)
    {
    }
    ~TargetListDialogT() override
    {
        // The editor reads the two lists: it goes first.
        delete modifyDialog.data();
        delete groupList;
        delete deviceList;
    }

    // Copies of the groups and devices, then every entry with its display texts.
    void setEntryList(const QList<Entry> &list, const QList<PTZGroup> &groups, const DeviceList &devices)
    {
        *groupList = groups;
        *deviceList = devices;
        for (Entry entry : list) {
            makeDisplayText(entry);
            allList.append(entry);
        }
    }

    // Sets the table up and shows every entry.
    void initTable()
    {
        setUpTable();
        refreshTable(allList);
        connectActionGroups();
    }

    // The engine stored a change (ok) or refused it, in which case nothing
    // changes and an open editor stays open with its warning.
    void handleModifyFinish(int modifyType, Record inputRecord, QList<int> inputList, bool ok = true)
    {
        if (!ok) {
            emit signalUpdateFinish(false);
            return;
        }
        const QString text = currentFilterText();
        const int sid = inputRecord.sid;
        if (modifyType == 0) {
            Entry entry;
            Traits::record(entry) = inputRecord;
            entry.ids = inputList;
            makeDisplayText(entry);
            allList.append(entry);
            if (text.isEmpty() || isMatchFilter(entry, text)) {
                showList.append(entry);
                addTableRow(entry);
            }
        } else if (modifyType == 1) {
            const int all = indexOfSid(allList, sid);
            if (all >= 0) {
                Traits::record(allList[all]) = inputRecord;
                allList[all].ids = inputList;
                makeDisplayText(allList[all]);
            }
            const int row = indexOfSid(showList, sid);
            if (row >= 0) {
                Traits::record(showList[row]) = inputRecord;
                showList[row].ids = inputList;
                makeDisplayText(showList[row]);
                if (text.isEmpty() || isMatchFilter(showList.at(row), text))
                    updateTableRow(row);
                else
                    removeShownRow(row);
            }
        } else {
            removeEntryBySid(sid);
        }
        emit signalUpdateFinish(true);
    }

    // The engine stored an enable change (ok), or refused it: then the row's
    // combo box shows the stored choice again.
    void handleEnableChangeFinish(int sid, bool inputEnable, bool ok = true)
    {
        const int all = indexOfSid(allList, sid);
        const int row = indexOfSid(showList, sid);
        if (!ok) {
            if (row >= 0)
                setRowEnableSilently(row, Traits::record(showList.at(row)).isEnable);
            return;
        }
        if (all >= 0)
            Traits::record(allList[all]).isEnable = inputEnable;
        if (row >= 0) {
            Traits::record(showList[row]).isEnable = inputEnable;
            updateTableRow(row);
        }
    }

    // A device-change notice (msgType 3): the copy takes the new record; an
    // open editor refills its camera table when the address or MAC changed.
    void updateDevice(MsgStruct &msg)
    {
        const auto *changed = static_cast<const PTZDevice *>(msg.data);
        if (!changed)
            return;
        for (PTZDevice &device : *deviceList) {
            if (device.did != changed->did)
                continue;
            device = *changed;
            if (modifyDialog && (msg.subMsgType & (1 | 2)))
                refreshEditorDevices(modifyDialog);
            return;
        }
    }

    // For checks.
    const QList<Entry> &getAllList() const { return allList; }
    const QList<Entry> &getShowList() const { return showList; }
    QList<PTZGroup> *getGroupList() const { return groupList; }
    DeviceList *getDeviceList() const { return deviceList; }

protected:
    // Makes the editor (entry null: a new record), connected both ways.
    virtual QDialog *createEditor(const Entry *entry) = 0;
    virtual void refreshEditorDevices(QDialog *editor) = 0;
    // Emits the concrete dialog's signalModify.
    virtual void emitModify(int modifyType, const Record &record, const QList<int> &ids) = 0;

    void makeDisplayText(Entry &entry) const
    {
        Record &record = Traits::record(entry);
        const int kind = Traits::kind(record);
        if (kind == 1) {
            record.deviceText = setup.allText;
            record.groupText = setup.allText;
        } else if (kind == 2) {
            QStringList names;
            for (const int id : qAsConst(entry.ids)) {
                for (const PTZDevice &device : qAsConst(*deviceList)) {
                    if (device.did == id) {
                        names << device.cameraName;
                        break;
                    }
                }
            }
            record.deviceText = names.join(QStringLiteral(" , "));
            record.groupText.clear();
        } else {
            QStringList names;
            for (const int id : qAsConst(entry.ids)) {
                for (const PTZGroup &group : qAsConst(*groupList)) {
                    if (group.gid == id) {
                        names << group.groupName;
                        break;
                    }
                }
            }
            record.groupText = names.join(QStringLiteral(" , "));
            record.deviceText.clear();
        }
        Traits::makeOwnTexts(record);
    }

    void refreshTable(const QList<Entry> &list)
    {
        if (&list != &showList)
            showList = list;
        clearRows();
        for (const Entry &entry : qAsConst(showList))
            addTableRow(entry);
    }

    void addTableRow(const Entry &entry)
    {
        if (!table)
            return;
        const Record &record = Traits::record(entry);
        const int row = table->rowCount();
        table->insertRow(row);
        for (int column = 0; column < textColumnCount(); ++column)
            setTextCell(row, column, Traits::cellText(record, column));
        addRowWidgets(row, record.sid, record.isEnable);
    }

    void updateTableRow(int row)
    {
        if (!table || row < 0 || row >= showList.size())
            return;
        const Record &record = Traits::record(showList.at(row));
        for (int column = 0; column < textColumnCount(); ++column)
            setTextCell(row, column, Traits::cellText(record, column));
    }

    // Both lists lose the entry; its row goes.
    void removeEntryBySid(int sid)
    {
        removeShownRow(indexOfSid(showList, sid));
        const int all = indexOfSid(allList, sid);
        if (all >= 0)
            allList.removeAt(all);
    }

    bool isMatchFilter(const Entry &entry, const QString &text) const
    {
        const Record &record = Traits::record(entry);
        for (const int column : tickedFilterColumns()) {
            if (column == TargetListSetup::EnableColumn) {
                const QString &wanted = record.isEnable ? setup.enableText : setup.disableText;
                if (text.compare(wanted, Qt::CaseInsensitive) == 0)
                    return true;
            } else if (Traits::filterValue(record, column).contains(text, Qt::CaseInsensitive)) {
                return true;
            }
        }
        return false;
    }

    // The first entry of allList with that sid; null when none.
    const Entry *findEntry(int sid) const
    {
        const int index = indexOfSid(allList, sid);
        return index < 0 ? nullptr : &allList.at(index);
    }

    void applyFilter(const QString &text) override
    {
        if (text.isEmpty()) {
            refreshTable(QList<Entry>(allList));
            return;
        }
        QList<Entry> matching;
        for (const Entry &entry : qAsConst(allList)) {
            if (isMatchFilter(entry, text))
                matching.append(entry);
        }
        refreshTable(matching);
    }

    void addEntry() override { openEditor(nullptr); }

    void editEntry(int sid) override
    {
        const Entry *found = findEntry(sid);
        if (!found)
            return;
        const Entry entry = *found;
        openEditor(&entry);
    }

    void deleteEntry(int sid) override
    {
        const Entry *found = findEntry(sid);
        if (!found)
            return;
        const Entry entry = *found;
        // Cancel is the question's default: a stray Return or Space deletes nothing.
        if (WidgetUtil::askBeforeActing(setup.deleteTitle, setup.deleteQuestion, this))
            emitModify(2, Traits::record(entry), entry.ids);
    }

    QList<PTZGroup> *groupList = nullptr;
    DeviceList *deviceList = nullptr;
    QList<Entry> allList;
    QList<Entry> showList;

private:
    static int indexOfSid(const QList<Entry> &list, int sid)
    {
        return TargetEntries::indexOfSid<Traits>(list, sid);
    }

    QString currentFilterText() const { return lineEditFilter ? lineEditFilter->text() : QString(); }

    // Only the row goes; allList keeps the entry.
    void removeShownRow(int row)
    {
        if (row < 0 || row >= showList.size())
            return;
        takeRowWidgets(row);
        showList.removeAt(row);
        if (table)
            table->removeRow(row);
    }

    void openEditor(const Entry *entry)
    {
        delete modifyDialog.data();
        modifyDialog = createEditor(entry);
        if (!modifyDialog)
            return;
        modifyDialog->exec();
        delete modifyDialog.data();
        modifyDialog = nullptr;
    }
};
